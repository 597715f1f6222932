#pragma once
// The widget toolkit's immediate-mode widgets: labels, atlas sprites, horizontal and vertical
// strips, nine-slice panels, sub-window backgrounds, close boxes, tabs and the heading dial; push
// buttons, check boxes, radio buttons and the pop-up choice; the vertical scroll bar and the
// horizontal slider.
//
// Every widget is drawn by calling it in each frame in which it is to be seen; the call draws it
// and returns at once whether the user acted on it in this frame, reacting to the mouse press of
// the frame (never its release). Positions are floats in UI units from the lower-left corner of
// the current sub-window, y up; the sub-window's origin is added when vertices are emitted.
// Skins come from the interface atlas (texture slot 359, 512 x 512) or, for the wizard's panels
// and picture buttons, from the picture-button sheet (slot 362, 1024 x 128), tinted with palette
// colour 57.
//
// A widget label holds up to three parts: the text (before the last "|", or before the last "{"
// without a "|") drawn on or left of the widget, the extra part (between that "|" and the last
// "{") drawn right of it, and the help (after the last "{"), which becomes the tool-tip while the
// mouse is over the widget. Callers pass translated text; nothing here translates.
//
// Misuse by code (a bad skin style, a slider index outside 0..3, more than 300 pop-up texts)
// raises a crash alert with a fixed message. Main thread only, GL context current.
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Labels

// Splits a label into its text, extra and help parts; one blank on each side of a "|" or "{" is
// dropped first. Never fails.
void BTN_expand_label(std::string label, std::string& text, std::string& extra, std::string& help);

// How one label part is laid out: up to two lines, and the rise of the first baseline (5 when the
// part was split, else 0). A part beginning with "-" loses the "-" and is never split; other parts
// over 12 bytes, unless centred, are split at the blank, "-" or "/" nearest their middle.
struct BTN_label_lines {
  std::string line1, line2;
  float rise = 0;
};
BTN_label_lines BTN_label_layout(const std::string& part, int justification);

// Draws one label part at (x, y): justification 0 ends the text at x, 1 centres it on x, 2 starts
// it at x; any other value draws nothing. Highlight draws in colour 91, else 48.
void BTN_util_draw_label(float x, float y, int justification, const std::string& text,
                         int highlight);

// ---------------------------------------------------------------------------------------------
// Sprites, strips and panels

// One sprite of the interface atlas: 2 x half_w by 2 x half_h centred at (x, y), cut around the
// atlas pixel (atlas_x, atlas_y) with the same half sizes.
void BTN_util_element(float x, float y, float atlas_x, float atlas_y, float half_w, float half_h,
                      int colour);
// A horizontal strip of a style 0..5 or 7..13 centred at (x, y). Another style: crash alert.
void BTN_frame1(int style, float x, float y, float width, int colour);
// The vertical strip (style 6, the scroll-bar trough) centred at (x, y), which must be whole
// numbers. Another style or a fractional centre: crash alert.
void BTN_frame0(int style, float x, float y, float height);
// A nine-slice panel of a style 14..23 around the rectangle, with its title. Another style:
// crash alert.
void BTN_frame2(int style, float left, float bottom, float width, float height, std::string title,
                float opacity);
// A BTN_frame2 panel whose negative margins and sizes take their defaults (left and bottom 10,
// width up to 10 from the right edge, height up to 28 + top_gap from the top edge). Writes the
// point 10 right of and 10 above the panel's rectangle to the outputs that are not null.
void BTN_subwin(float top_gap, int style, float left, float bottom, float width, float height,
                std::string title, float* right_out, float* top_out);
// The background of the whole current sub-window, titled with its title (close_look: the style
// with close boxes). inner 1 adds a bar 50 below the top, 24 nothing, any other value an inner
// panel of that style.
void BTN_fillwin(int close_look, int inner);
// Draws the current sub-window's two close boxes; 1 when this frame's press lies in either.
int BTN_zap_boxes(int pressed_look);
// The close-box geometry, the one place that owns it: 1 when (x, y), sub-window relative, lies in
// the left box, 2 in the right box, else 0 (edges included). Any thread.
int BTN_zap_box_hit(float x, float y, float win_dx, float win_dy);
// One tab of a grid of tabs; a press sets *selected = value and returns 1.
int BTN_tab(int column, int row, int* selected, int value, std::string label);
// A heading dial at (x, y) that shows *heading (degrees) and sets it while the mouse is held
// over the dial.
void plot_dir(float x, float y, float* heading, int second_look);

// ---------------------------------------------------------------------------------------------
// Clickable widgets (mouse only; none joins the focus ring)

// A push button centred at (x, y); width <= 0 takes the label text's width + 21. lit draws the
// lit look; feedback 1 or 2 shows the pressed look at once on a press (a mid-frame buffer swap),
// 2 also highlights the label while lit. hint is drawn right of the button unless it is "-".
// Returns 1 on a press in the button in this frame. Blocked while a menu is open.
int BTN_action(float x, float y, float width, int lit, int feedback, std::string label,
               std::string hint);
// A check box (radio_look: the radio-button look) at (x, y) bound to *value (0 off, other on);
// a press toggles it and returns 1. Blocked while a menu is open.
int BTN_bool(float x, float y, int* value, std::string label, int radio_look);
// A radio button, on while *value == constant; a press sets *value = constant. Returns
// BTN_bool's result.
int BTN_is_int(float x, float y, int* value, int constant, std::string label);
// Check boxes on a byte, a signed char and a bool.
int BTN_xbyt(float x, float y, unsigned char* value, std::string label);
int BTN_xchr(float x, float y, char* value, std::string label);
int BTN_xbol(float x, float y, bool* value, std::string label);
// A pop-up choice showing texts[*index] of the texts split at the separator; a press opens its
// list (run by the menu table `mbar`); returns 1 in the frame in which a picked row was stored
// into *index. More than 300 texts: crash alert.
int BTN_textlist(float x, float y, int* index, std::string texts, std::string label,
                 char separator);
// The pop-up choice's shown width for its widest text m in the current language; its frame is
// this (or the shown text's width, when wider) plus 28 wide.
float BTN_textlist_shown_width(float m);
// The texts of a pop-up choice, split at the separator (a trailing separator gives an empty last
// text, an empty string one empty text). Stops at 301 texts.
std::vector<std::string> BTN_split_texts(const std::string& texts, char separator);

// ---------------------------------------------------------------------------------------------
// Sliders

// Grab flags of the vertical sliders, one per index 0..3: 1 while that slider's thumb is dragged.
extern int slider_grabbed[4];
// The vertical scroll bar in the column centred on x (a whole number) between bottom and top,
// bound to *value in min (top) .. max (bottom). Returns the grab flag. An index outside 0..3:
// crash alert.
int BTN_vert_slider(int index, float x, float bottom, float top, int min, int max, int* value);
// Where the vertical slider's thumb is centred for a value (the thumb position rule).
float BTN_vert_thumb(float bottom, float top, int min, int max, int value);
// A horizontal slider from left to left + width at height y, bound to *value in min..max; fill
// colour 81 draws no fill; draggable lets the held mouse set *value. Returns 1 in a frame in which
// the mouse set *value.
int BTN_horz_slider(float left, float y, float width, int fill_colour, float min, float max,
                    float* value, int draggable, std::string label, std::string caption);

// ---------------------------------------------------------------------------------------------
// Drawing record (tests)

// One drawing operation of the toolkit and the menus, in UI units relative to the current
// sub-window (the origin not added). Quads carry image pixels: s0, t0 at the (x0, y0) corner,
// s1, t1 at the (x1, y1) corner.
struct BTN_draw_op {
  char kind = 0;     // 'q' textured quad, 'f' filled rectangle, 'l' line, 't' text, 's' swap
  int slot = 0;      // 'q': texture slot (359 interface atlas, 362 picture-button sheet)
  int colour = 0;    // palette colour
  float alpha = 1;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // 'q', 'f': corners; 'l': ends; 't': position
  float s0 = 0, t0 = 0, s1 = 0, t1 = 0;
  std::string text;  // 't'
  int just = 0;      // 't': 0 left, 1 centred, 2 right
};
// While ops is not null, every drawing of the toolkit and the menus is appended there instead of
// reaching GL (and no buffer is swapped). Main thread.
void BTN_record_to(std::vector<BTN_draw_op>* ops);
