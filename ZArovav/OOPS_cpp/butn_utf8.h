#pragma once
// UTF-8 helpers of the text widgets: encoding a typed character, stepping over characters the
// way the text field's engine callbacks do (bytes 0x80..0xBF are continuation bytes), cutting a
// text to a byte limit at a character boundary, and the keys a text widget never enters. Pure
// functions; any thread.
#include <string>

// Encodes code point c as UTF-8 into out (4 bytes of room); returns the byte count, 0 for a
// value that is no character (negative, a UTF-16 surrogate, above U+10FFFF).
int BTN_utf8_encode(int c, char* out);

// True for a continuation byte (0x80..0xBF).
inline bool BTN_utf8_cont(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

// The first byte of the character after the one holding p, inside [begin, end]; end at the end.
const char* BTN_utf8_after(const char* begin, const char* end, const char* p);
// The position of the next character after pos; pos + 1 when pos is at or past the end.
int BTN_utf8_next_pos(const char* begin, const char* end, int pos);
// The position of the character before pos; -1 at position 0.
int BTN_utf8_prev_pos(const char* begin, const char* end, int pos);
// The end of the word at p, or of the white-space run at p and the word after it; end when the
// text ends first. A word ends at the first white-space byte after it.
const char* BTN_word_break(const char* p, const char* end);

// Cuts text to at most max_bytes bytes without splitting a character: a character that would
// be cut in two goes whole. True when the text changed.
bool BTN_utf8_cut(std::string& text, size_t max_bytes);

// Keys without text that text fields and lists never take as characters, whatever character a
// queued key carries: Page Up and Page Down, the function keys, Insert, Clear, Select, Print,
// Execute, Snapshot and Help. (The key layer gives such keys no character.)
bool BTN_key_without_text(int vkey);

// True for the characters a text may never hold: the C0 controls, DEL and the C1 controls.
bool BTN_is_control_char(int c);
