#pragma once
// STAND-IN: the folder-name rule of the disc scan (scan_dvd.h), until the disc-scan work lands
// and this file goes.
#include <string>

// 1 when a name can be one folder's name: not empty, not "." or "..", no "/", no control
// character. Any thread.
int folder_name_ok(const std::string& name);
