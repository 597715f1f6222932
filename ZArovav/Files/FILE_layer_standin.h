// STAND-IN: declarations of the path rules, the error texts and the built-in resources, replaced
// by the files issue (FILE_paths.h, FILE_errors.h, UTL_resources.h). Include FILE_layer.h, which
// takes the real headers as soon as they exist; this file and FILE_layer_standin.cpp then do
// nothing and can be deleted.
#pragma once
#include <string>

enum file_error_code {
  err_zip_open = 20001,        // a zip or 7z archive cannot be opened
  err_zip_short_read = 20002,  // short read of a zip entry
  err_zip_create = 20003,      // a zip archive cannot be created
  err_zip_short_write = 20004, // short write of a 7z item
  err_file_open_read = 20006   // a file cannot be opened for reading
};

// Makes a path full (application folder in front of a relative one) and resolves each component
// without regard to case where the path does not exist as written. Any thread.
void set_path_to_full(std::string& path);
// The sentence for a file-layer result code; empty for 0, "Error code %d" for unknown codes.
std::string error_str(int code);
// Strips a leading "RESOURCE:" and answers 1, else 0 with the path unchanged.
int UTL_path_is_resource(std::string& path);
// The bytes of a built-in file, or null (size left unchanged) when there is none.
char* UTL_resource_get_memory(const std::string& name, int& size);
