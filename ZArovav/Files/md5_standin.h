#pragma once
// STAND-IN: MD5 of a file, replaced by the archives/MD5 issue.
#include <string>

// Any thread. 0 with out = 32 lower-case hex digits; 20006 when unreadable, out unchanged.
int calc_file_md5(const std::string& path, std::string& out);
