#pragma once
// STAND-IN: zip and 7z extraction, replaced by the archives/MD5 issue.
#include <string>

// Any thread. With a null name and flag 0 every item goes into dest (ending in '/').
// 0 on success, else a non-zero code (20001 archive not readable, 20004 short write, errno).
int zip_to_file(const std::string& archive, const std::string& dest, std::string* name, int flag);
int p7z_to_file(const std::string& archive, const std::string& dest, std::string* name, int flag);
