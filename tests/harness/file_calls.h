#pragma once
// Counts the system calls that reach files and folders (opening, looking at, reading a folder,
// making, renaming and removing entries, reading and writing, descriptors) made by a piece of
// code, as the kernel sees them: the code runs in a child process that this one traces with
// ptrace, and every call the child enters is counted by its number, whatever library made it.
#include <functional>
#include <map>
#include <string>
#include <vector>

// The file calls of each stretch, by name ("openat", "newfstatat", ...).
typedef std::map<std::string, int> vt_file_calls;

// Runs body in a forked child traced by this process. body calls mark() to begin a stretch and
// again to end it, any number of times; stretches gets the file calls of each stretch in turn,
// and status body's return value (the child's exit status; -1 when it did not exit). Returns
// false, with why, when the child cannot be traced here. body must not use this process's
// threads (only the calling thread lives on in the child). Call from the test's own thread.
bool vt_count_file_calls(const std::function<int(const std::function<void()>& mark)>& body,
                         std::vector<vt_file_calls>& stretches, int& status, std::string& why);

// "openat 3, newfstatat 2": a stretch for a failure message.
std::string vt_file_calls_text(const vt_file_calls& calls);
