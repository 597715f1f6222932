#pragma once
// The preferences file: a few key and value lines behind the framework's text-file header,
// read once at start-up and written when the program ends normally. "--pref:" + key on the
// command line overrides a key for one run. Main thread only.
#include <map>
#include <string>

// Reads a whole preferences file into a map (mode 0) or writes keys as they are asked for
// (mode 1); any other mode does nothing.
class scan_class {
 public:
  // Mode 1 opens the shared writer `ouf` on a temporary name beside path; the destructor
  // renames it over path once everything is written, so a crash never leaves half a file.
  scan_class(const std::string& path, int mode);
  ~scan_class();
  scan_class(const scan_class&) = delete;
  scan_class& operator=(const scan_class&) = delete;

  // Mode 1: writes "key value" (CR and LF dropped from the value) and returns 0. Mode 0: fills
  // `fill` from "--pref:"+key or from the file and returns 1, or returns 0 leaving it alone.
  int fetch_or_get(const std::string& write, std::string& fill, const std::string& key);
  // The same for an int, written with "%d"; a value that is not a number reads as its leading
  // digits (0 when none).
  int int_io(int* value, const std::string& key);

 private:
  int mode_;
  std::string path_, temp_path_;
  std::map<std::string, std::string> values_;
};

class pref_class {
 public:
  // type 11: the installer preferences; 10 screen settings, 12 calibration (never asked for
  // by this program). mode 0 reads, 1 writes.
  void IO_set(int type, int mode);
  void IO_sta(int, int, std::string) {}
};
extern pref_class pref;

// Name of the installer preferences file inside the preferences folder.
extern const char* const kPrefFileName;
