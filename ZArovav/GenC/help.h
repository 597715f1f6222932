#pragma once
// `help`: tool-tips and the mouse cursor. Widgets leave the tool-tip of the control under the
// pointer in tip_text and the pointer shape they want in mnw.cursor_kind while they are drawn;
// once per frame mouse_help_per_wind draws the tip after a second of rest, hides the pointer after
// ten idle seconds on the main screen, shows or hides the system pointer and draws sprite pointers.
// Main thread only.
#include <X11/Xlib.h>

#include <string>

class help_class {
 public:
  std::string tip_text;  // this frame's tool-tip; emptied by every mouse_help_per_wind

  // The per-frame pass for sub-window win_id (also called by every sub-window switch).
  void mouse_help_per_wind(int win_id);
};

extern help_class help;

// Where and how large the tool-tip box is for a tip of text_bytes bytes with the pointer at
// (mouse_x, mouse_y), sub-window relative: text left x, text bottom y, text height h.
void help_tip_place(size_t text_bytes, float mouse_x, float mouse_y, float* x, float* y,
                    float* h);

// A sprite pointer: texel rectangle of the interface atlas and its shift. Kinds 3..24; any other
// kind from 3 up gives the sprite of kind 20. held selects the held look of kinds 18 and 19.
struct help_sprite_t {
  int s0, s1, t0, t1;  // columns left..right, rows bottom..top
  int shift_x, shift_y;
};
help_sprite_t help_sprite(int kind, int held);

// Whether the system pointer is currently shown (1) or hidden (0). Main thread.
int help_os_mouse_showing();
