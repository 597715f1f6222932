#pragma once
// The texts and ratios of the web steps: a download rate and a time left as sentence
// fragments, the overall fraction shown by the progress bar, and the page texts built from the
// scheduler's state. Every number is defined for
// any input: a zero need, a zero rate, negative or non-finite values never give NaN to a bar or
// a text. Main thread (they translate).
#include <string>

// A float truncated toward zero into an int: NaN gives 0, values beyond the int range the
// nearest end. Any thread.
int web_whole(double v);

// "%1:rate% kilobyte(s)/second" with the rate truncated, the form chosen by that number.
std::string rate_str(float kb_per_second);
// Seconds below 120, minutes below 7200, else hours; truncated, the form chosen by the number.
// The thresholds apply before truncation; a NaN falls into the hours row (0 hours).
std::string time_str(float seconds);

// The time-left fragment of the install summary: time_str(remaining / rate) when the rate is
// positive and the estimate finite; "0 seconds" when nothing remains; else "an unknown time"
// (nothing has been downloaded yet, so there is no rate to estimate with).
std::string web_time_left(float remaining_kb, float kb_per_second);

// The installed share of the update: done / need in 0..1. A need of 0 (nothing to install) is
// complete (1); a NaN is 0.
float web_fraction(float done, float need);
// One smoothing pass of the bar: (1 - 5 dt) x previous + 5 dt x target, clamped to 0..1, with
// a non-finite frame time or result keeping the previous value (itself clamped).
float web_smooth(float previous, float target, float dt);

// --- Texts of the web steps (translated and filled; they read http, next, servers, stg) ------
// Percentage of the directory archive on HTTP slot 1: -1 while the server has not sent its
// length, 0 without a connection (or for an empty body).
int web_directory_percent();
// "I am checking the net ..." for that percentage.
std::string web_directory_progress_text(int percent);
// What the scheduler does now, by stg's current action, with crnt_file_name.
std::string web_action_text();
// The install summary (time left, rate, servers) and one paragraph per server, at clock time
// now (seconds). The page shows it from the pass's start: while no rate is measured (the pass's
// first seconds, or less than a kilobyte a second) the summary says that the time left is not
// known yet, and a mirror's line gives no rate while its own is not measured in that sense.
std::string web_install_body(float now);
// When every stream only waits (paused after a failure, or run out with nothing left to take
// over), the clock time at which the page next changes by itself: the end of the first pause
// or the next step of its countdown. -1 while any stream has work.
float web_streams_idle_until(float now);
// The search steps' sentence once the list or the directory has failed too often in a row,
// with the last error; empty while the servers have not been given up on yet. An attempt that
// failed writing into the temporary folder is told at once, as that folder's trouble.
std::string web_unreachable_text();
// 1 when the comparison found nothing to install and nothing to delete.
int web_nothing_to_update();


// The "-path" folder with its trailing "/" when it holds an installed copy, else empty (logged).
std::string web_path_copy();
