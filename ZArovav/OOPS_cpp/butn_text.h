#pragma once
// The single-line text field. Immediate-mode: call it every frame it is to be seen; it joins the
// frame's focus ring, applies the keys queued for it, draws itself and reports an edit. Editing
// (caret, selection, scrolling) is the text-editing engine's (ogle.h): one engine for the whole
// program, bound to the focused field. Text is UTF-8; no control character is ever entered.
// Main thread only.
#include <cstddef>
#include <string>
#include <type_traits>

// Draws and runs the field at (x, y) (the text's left edge and baseline, UI units), width wide,
// bound to *text, which must be the same object from frame to frame while the field has the
// focus. An edit never leaves more than max_bytes bytes (cut back to a whole character); a text
// the caller passes in keeps its length until the first edit. label: text "|" right text "{"
// tool-tip, translated by the caller. autofocus: take the keyboard when nothing else has it.
// Returns 1 when the text was edited in this call. Return is not taken by the field: it reaches
// the frame as return_hit.
int BTN_enterstring(float x, float y, std::string* text, int max_bytes, std::string label,
                    float width, int autofocus);

// What both buffer forms below run: room is the most bytes the buffer holds before its zero,
// or -1 when only max_bytes is known.
int BTN_enterstring_buffer(float x, float y, char* buffer, int room, int max_bytes,
                           std::string label, float width, int autofocus);

// The same on a zero-terminated buffer that holds at least max_bytes + 1 bytes. Edits are held
// to max_bytes and to 499 bytes at most; a result of 500 bytes or more can only come from the
// caller's own text and is a programming error (crash alert "String too long!"). A char array
// is also held to its own size (the overload below); a plain pointer is trusted to max_bytes.
template <class P, std::enable_if_t<std::is_same<P, char*>::value, int> = 0>
int BTN_enterstring(float x, float y, P buffer, int max_bytes, std::string label, float width,
                    int autofocus) {
  return BTN_enterstring_buffer(x, y, buffer, -1, max_bytes, label, width, autofocus);
}
template <size_t N>
int BTN_enterstring(float x, float y, char (&buffer)[N], int max_bytes, std::string label,
                    float width, int autofocus) {
  return BTN_enterstring_buffer(x, y, buffer, (int)N - 1, max_bytes, label, width, autofocus);
}

// The caret's alpha at clock time t (seconds of the frame clock): the clock's pulse held in four
// steps a period (0.8, 1.0, 0.8, 0.6), each the pulse where its step begins. A focused field on a
// still page is then drawn again only when its caret changes, about ten times a second, not in
// every frame. *next: the clock time at which the next step begins.
float BTN_caret_alpha(float t, float* next);

// The field's focus id: (int)x * 8192 + (int)y.
inline int BTN_text_field_id(float x, float y) { return (int)x * 8192 + (int)y; }
