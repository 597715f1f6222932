#pragma once
// The framework's own open and save dialog and the three path fields that open it.
//
// The dialog shows one folder at a time, the work folder, as a list with type-ahead; a pop-up
// offers every folder level from the program's folder down to the work folder; the save dialog
// has a file-name field; the open dialog of flight-plan files (".fdr") shows the comment of the
// highlighted file. It runs its own frame loop in sub-window 998 ("Open") or 999 ("Save") until
// a choice, a cancel or a change of sub-window. Paths are relative to the program's folder (the
// working folder), use "/" and end in "/" for folders; an empty work folder is the program's
// folder itself.
//
// A dialog kind other than 998 or 999, or a file type outside 0..23, is a programming error
// (crash alert). Main thread only, GL context current.
#include <string>
#include <vector>

// Runs the dialog. *path on entry: a path whose folder part is the start folder, or empty (the
// file type's own folder). Returns 1 when a file was chosen (then *path holds it), 0 on Cancel,
// Escape, a closed window, or when its sub-window was left another way (*path unchanged).
int BTN_opensave(int open_save, int file_type, std::string* path);
// The dialog's background for one frame; preview is the highlighted path ("-" for none).
void stand_io_dialog(int open_save, int file_type, std::string preview);

// A path field: a folder icon that opens the dialog and a text field bound to *path (showing
// only the last component, or the whole path for the command types 22 and 23); limit is the
// field's byte limit. Returns 1 in the frame in which the icon was clicked and the dialog ran,
// whatever the dialog returned, else 0.
int BTN_select_path_stl(float x, float y, int open_save, int file_type, std::string* path,
                        int limit, std::string label, float width, int autofocus);
// A folder string plus a file name in a char buffer of size bytes (its zero included). An edit
// in the field and a chosen file are written back to the buffer, cut to size - 1 bytes at a
// character boundary; after the icon, *folder becomes the whole path.
int BTN_select_file_chr(float x, float y, int open_save, int file_type, char* name,
                        std::string* folder, int size, std::string label, float width);
// A path in a char buffer of size bytes, written back every frame, cut the same way.
int BTN_select_path_chr(float x, float y, int open_save, int file_type, char* path, int size,
                        std::string label, float width, int autofocus);

// ---- The dialog's rules without drawing (the dialog uses them; tests call them directly) ------

// Where the last component of a path starts: after the last "/" found searching backward from
// the last byte, that byte skipped when it is a "/" and the path has 3 bytes or more. 0 when
// there is no such "/". ("a/b.sit" 2; "a/b/" 2; "a/" 2, an empty last component.)
size_t opensave_last_component_at(const std::string& path);
// The path without its last component, and the component itself.
std::string opensave_folder_of(const std::string& path);
std::string opensave_last_component(const std::string& path);
// The folder the dialog starts in for *path and a file type.
std::string opensave_start_folder(const std::string& path, int file_type);
// The folder a file type starts in when the path is empty, and what the save dialog appends.
std::string opensave_type_folder(int file_type);
std::string opensave_extension(int file_type);
// The name the save dialog returns for a typed name: a name of more than 4 bytes whose fourth
// byte from the end is "." loses its last 4 bytes, then the type's extension is appended.
std::string opensave_save_name(const std::string& typed, int file_type);
// The longest name or path the dialogs and path fields hand on, in bytes; a longer one is refused
// with a notice.
const size_t opensave_text_limit = 499;

// The folder levels of a work folder: the staircase names (each component with "-" shown as a
// blank), the level prefixes (prefix 0 is the program's folder "", prefix k the work folder up to
// and including the "/" after its k-th component; at most 300) and the pop-up text ("Kestrow
// folder" and the names of the levels that have a prefix, joined by "-").
struct opensave_levels_t {
  std::vector<std::string> names;
  std::vector<std::string> prefixes;
  std::string popup;
};
opensave_levels_t opensave_levels(const std::string& work);
// The level whose prefix is the work folder, or old_level when none is.
int opensave_level(const opensave_levels_t& levels, const std::string& work, int old_level);

// The comment of a flight-plan file: after a text header of version 1, the rest of the first
// record line whose word (up to NUL, LF, CR or ",") is "COMM" in any case; empty when the file
// cannot be opened, has another header, or has no such record. The scan stops at the file's end.
std::string fdr_comment(const std::string& path);

// Test hook: when set, called once in every pass of the dialog just before the pass's frame
// runs, with what the pass showed. Main thread.
struct opensave_pass_t {
  int open_save;
  const std::string& work;
  const std::vector<std::string>& names;
  int selected;
  int scroll;  // the list's centre row
  const std::string& file_name;
  int level;
  const std::string& comment;
};
extern void (*opensave_pass_hook)(const opensave_pass_t& pass);
