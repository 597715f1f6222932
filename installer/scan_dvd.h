#pragma once
// The disc scan: finds the installation disc, reads its version file for the install name, and
// unpacks and reads its directory file. Main thread only.
#include <string>

// One pass of the scan; each call does only what is still missing (disc, name, directory).
void UTIL_scan_dvd();

// Reads a disc's "dvd_version.txt" at path. Returns -1 when the file cannot be opened or its
// header is not a version-900 "DVD" header, else 1 with name set to the last "VERSION" record's
// name, or 0 when there is none or that name cannot be a folder name (name untouched).
int read_dvd_version(const std::string& path, std::string& name);

// 1 when a name can be one folder's name (FILE_name_ok: not empty, not "." or "..", no "/", no
// control character) of at most 255 bytes (NAME_MAX). Any thread.
int folder_name_ok(const std::string& name);
