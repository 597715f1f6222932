#pragma once
// The disk-space block the destination, scenery and repair steps draw under their text, and the
// size texts. Sizes are kilobytes; file-system sizes are bytes divided by 1000.
#include <string>

// The disk-space block's usual first baseline, and the lowest baseline a page's body may take
// above a block whose first line stands at y (a blank row between them).
const float disk_space_y = 130;
inline float disk_space_body_lowest(float y = disk_space_y) { return y + 20; }

// Draws the disk-space block for dest_dir_path's file system with one of the two status texts
// (both already translated). 1 when the free space exceeds the need, else 0; 1 without drawing
// when the file system cannot be queried (logged once per path). The block's first line stands
// at y (UI units). Main thread, GL current.
int UTIL_disk_space(const std::string& enough_text, const std::string& short_text,
                    float y = disk_space_y);

// The block's text and whether the need fits, from the file system's total and free bytes and
// the need in kilobytes. One comparison decides both: a need equal to the free space is short.
// Main thread (it translates).
std::string disk_space_text(unsigned long long total_bytes, unsigned long long free_bytes,
                            float need_kb, const std::string& enough_text,
                            const std::string& short_text, int* fits);

// disk_space_text, and its "Disk space:" line in the log when the page (wizard_page_serial), the
// destination, the needed size or the verdict changed since the last line; a change of the
// free space alone writes nothing. Main thread.
std::string disk_space_shown(unsigned long long total_bytes, unsigned long long free_bytes,
                             float need_kb, const std::string& enough_text,
                             const std::string& short_text, int* fits);

// A size in kilobytes as text: "%.1f GB" above 1,024,000 KB, "%.0f MB" above 1,024 KB, else
// "%.0f KB". Any thread.
std::string size_string(float kb);
// "%d" of an int; a printf format applied to a float. Any thread.
std::string int_str(int v);
std::string flt_str(const char* format, float v);
