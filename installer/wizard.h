#pragma once
// The wizard engine: the step type and the screen a step fills each frame, the current step
// `g_wizard`, the flow's step list, the picture buttons cut from the language's sheet, and the
// pieces of one frame that APP_update puts together. Main thread only.
#include <string>
#include <vector>

struct wizard_screen;
// A step: first is 1 when the step did not run in the previous frame. A non-zero result moves
// the wizard to the screen's Next target at the end of the frame.
typedef int (*wizard_step)(int first, wizard_screen& screen);
// Asked when QUIT is pressed: non-zero lets the program end.
typedef int (*wizard_quit_callback)();

// What one step shows in one frame; built empty by the engine before each call.
struct wizard_screen {
  std::string title;
  std::string body;
  wizard_step back = nullptr;  // null greys GO BACK
  wizard_step next = nullptr;  // null greys CONTINUE; wizard_quit makes it QUIT
  float progress = -1.0f;      // below 0: no bar and no progress text
  std::string progress_text;
  int step_flag = 0;           // set by some web steps; the engine does not read it
  std::vector<std::string> choice_labels;
  std::vector<wizard_step> choice_targets;
  wizard_quit_callback quit_callback = nullptr;
  // 1: the step's result moves to Next as to a page shown in this frame (its first-frame work
  // is not done again): a step that refuses to start sends the user back to their page as it was.
  int resume_next = 0;
  // 1: the step polls work every frame (a scan, a download, a pass): its page is never left
  // to the slower pace of a still page.
  int working = 0;
  // At or above 0: the step's work only waits until this frame-clock time (a retry's pause),
  // so its page may be drawn at the still page's pace while its texts and bar stay the same,
  // and is drawn again by then, working or not.
  float idle_until = -1.0f;
  // Texts inside the body (paths) that are shortened in their middle when the body needs more
  // rows than its room; the log keeps the body whole.
  std::vector<std::string> body_paths;
  // The lowest baseline the body's rows may take: above what the step draws under its text.
  // Below 0: above the progress bar, or above the panel's bottom edge.
  float body_lowest = -1.0f;
};

extern wizard_step g_wizard;                // the current step; null ends the program
extern std::vector<std::string> step_names; // translated titles of the current flow's steps
extern std::vector<wizard_step> step_funcs; // parallel to step_names

// One entry of a flow's step list: the title, translated where the list is written (a literal
// passed to UTL_translate_string, so the table check sees it), and the step.
struct flow_step {
  std::string title;
  wizard_step step;
};
// The one way a flow declares its steps: makes `steps` the step list (step_names, step_funcs).
// Main thread.
void declare_flow(const std::vector<flow_step>& steps);

// The sidebar lists the flow's step names from x = kSidebarTextLeft, one row each, 20 units
// apart (a second row would land between two steps), within kSidebarTextWidth: the panel's
// border is drawn at about x = 199.
const float kSidebarTextLeft = 30, kSidebarTextWidth = 164;
// A step name as the sidebar draws it: its text and style (0 regular, 1 bold).
struct sidebar_row {
  std::string text;
  int style;
};
// The current step's name is bold when that fits kSidebarTextWidth, else regular like the
// others (its colour marks it); a name too wide even in the regular face is cut to its head and
// "...".
sidebar_row wizard_sidebar_row(const std::string& name, bool current);

// The licence step's tick: cleared on every entry to the destination step. (The flows' run flags
// live with the flows' work steps.)
extern int accept_eula;

// Texel column where picture r begins, by language (0 English .. 5 Spanish); picture p spans
// rows p to p + 1.
extern const float btn_cuts[8][6];
enum picture_t { pic_quit = 0, pic_go_back, pic_continue, pic_select_all, pic_select_none };

// A step that ends the program: sets app_done and returns 1.
int wizard_quit(int first, wizard_screen& screen);

// Draws picture button `picture` of the current language with its bottom edge at y (align 0
// centred on x, 1 left edge at x, -1 right edge at x); width_out gets the background's width
// (picture width + 20). enabled 0 shows no hover or pressed look; look 2 is greyed. Returns 1
// when a mouse button went down in the picture this frame, whatever enabled says.
int interface_rect(float x, float y, int picture, int align, int* width_out, int enabled, int look);

// Writes "what: text" to the log when the text differs from the last one logged for `what`, so
// the log tells what the user was shown (pages, disk-space texts) without a line per frame.
void wizard_log_shown(const std::string& what, const std::string& text);

// --- The frame's rules, apart from the drawing ----------------------------------------------

// Where a page's body and choices stand: the body's rows, the first at y 440 and each 10 below
// the one before, wrapped to 540 units at x 230; the choices 25 apart, centred on x 500.
const float wizard_body_top = 440, wizard_body_pitch = 10, wizard_body_wrap = 540;
const float wizard_choice_y = 350, wizard_choice_pitch = 25;
// A choice's strip is 26 units high around its centre; a row of text reaches 4 below its
// baseline; the panel's bottom edge is at y 50 and the progress bar is centred on y 155.
const float wizard_choice_half = 13, wizard_row_descent = 4, wizard_panel_bottom = 50;
const float wizard_bar_top = 163;
// A tick box (BTN_bool) at y reaches up to y + 12.
const float wizard_box_top = 12;
struct wizard_layout {
  std::vector<std::string> rows;  // the body as drawn, row by row
  float last_row_y = 0;           // the lowest row's baseline (wizard_body_top with no rows)
  float first_choice_y = 0;       // the first choice's centre; the others follow 25 apart
};
// The page's body and choices: the choices stand at their usual place, or lower so as to stay
// below the body; the body flows top-down and stops above the choices, the step's own widgets
// (body_lowest) and the progress bar. A body that needs more rows than its room has its paths
// (body_paths) shortened in their middle, so that every word of the sentence shows; only when
// that is not enough are its last rows left off, the last one shown ending in "...". Rows are
// wrapped by the font's own walk, the one OGL_string draws with. Main thread (it measures).
wizard_layout wizard_page_layout(const wizard_screen& screen);

// Where a picture lies: left and right edges, bottom and top, and the background's width.
struct picture_box {
  float left, right, bottom, top;
  int bg_width;
};
// The box of a picture for a language index (any index outside 0..5 reads as English).
picture_box interface_rect_box(float x, float y, int picture, int align, int lang);

// Right end of the progress bar's fill for a progress value (a started bar is never empty).
float wizard_progress_end(float progress);

// Calls the current step with the first-frame flag (1 exactly when it is not the step called in
// the previous frame) on a fresh screen; returns the step's result.
int wizard_call_step(wizard_screen& screen);
// Changes whenever a step runs its first frame: the wizard shows another page, or a page anew.
int wizard_page_serial();
// Forgets the step called in the previous frame (the next call counts as a first frame).
void wizard_forget_last();

// 1 when a frame's page is still, so the frame pump may draw it at a slower pace: the step
// neither moved on (result, same_step) nor polls work (working, a progress bar, work handed to
// the pump; a step whose work only waits, idle_until, counts as not working), and its texts
// and bar are those of the previous frame.
int wizard_page_still(const wizard_screen& screen, int result, int same_step, int same_text,
                      int work_pending);

// The band of a working page that its bar and the bar's line lie in, in UI units from the
// window's bottom, across the whole window.
const float wizard_band_bottom = 95, wizard_band_top = 180;

// What a frame knows of itself before it draws, for wizard_band_only.
struct wizard_band_facts {
  int last_was_bar_page = 0;   // this page's previous frame, just before this one, showed a
                               // working page with its bar and did not move on
  int input = 0;               // X events were handled in this frame
  int drawn_by_time = 0;       // the previous frame drew something that changes by time alone
  int mouse_held = 0;          // a mouse button is held (a press changes the page by itself)
  int can_show_part = 0;       // the display can show part of a frame
  int ground_kept = 0;         // the page's ground is put back as kept, without painting
};
// 1 when a frame may draw only the band and show only it, as long as its page then turns out
// the same as in the previous frame outside the band (the caller compares, after the step):
// while an install runs, only the bar and its line move, and the software renderer of many
// machines would otherwise spend a few milliseconds of every processor on each frame, which the
// install's workers want.
int wizard_band_only(const wizard_band_facts& f);
// The frames of the run that drew and showed only the band.
int wizard_band_frames();

// The step that is current after a frame: from `now`, a pressed choice (index, or -1), then the
// right-hand button, then GO BACK, then the step's result, each applied when its target is set
// (a pressed choice applies even with a null target), so the later one wins.
wizard_step wizard_after_frame(wizard_step now, const wizard_screen& screen, int choice,
                               int right_pressed, int back_pressed, int result);
