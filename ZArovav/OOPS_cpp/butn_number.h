#pragma once
// The cell-editing fields: a number field edited one digit cell at a time (BTN_flt_range and its
// wrappers), a fixed-length character field edited one character cell at a time (BTN_chars), a
// read-only number display and a latitude and longitude editor made of four number fields.
//
// A field at (x, y) is a row of 10-unit cells. The hot cell takes typed characters and Up and
// Down; Left and Right move it; the arrows above and below each cell step that cell. Fields join
// the focus ring with the id (int)x * 8192 + (int)y and take the focus by a press into their row.
// The hot cell index is one per field kind, shared by every field of that kind. Labels follow the
// widget label rule (butn.h) and are translated by the caller.
//
// Digit and decimal counts are 0..10; the fields refuse any other count (nothing drawn, the value
// untouched, result 0). Digit arithmetic is 64-bit. Main thread only, GL context current.
#include <cstdint>
#include <string>

#include "OGL_font.h"

// The hot cell of each field kind; set by a press into a field, clamped into the focused field's
// cells on every call.
extern int BTN_number_hot_digit;
extern int BTN_chars_hot_digit;

// The number field: digits cells, decimals of them after the point; *value is kept inside
// [min, max] and what the cells can show, rounded to decimals places. text is not used.
// Returns 1 when a key or an arrow changed the value in this call.
int BTN_flt_range(float x, float y, float* value, int digits, int decimals, float min, float max,
                  std::string label, const char* text);
// A read-only number; no focus, no input.
void BTN_display_number(float x, float y, float value, int digits, int decimals,
                        const std::string& label, charset_t charset);
// The character field over the first length bytes of cells (a zero byte after them is the
// caller's). Returns 1 when a key or an arrow changed a cell in this call, else 0.
int BTN_chars(float x, float y, char* cells, int length, std::string label);
// Four fields editing a longitude and a latitude as whole degrees and minutes; *x, *y give the
// column and the row above the first field, and *y moves down 100. Returns 1 on any change.
int enter_lat_lon(float* x, float* y, float* longitude, float* latitude);

// ---- Wrappers --------------------------------------------------------------------------------

// Grid placement: the field's right end at 75 * (i + 1), its row at 50 * j + 25.
int BTN_flt_rangeij(float i, float j, float* value, int digits, int decimals, float min, float max,
                    std::string label);
// The int and double fields work on the value in double precision and write it back only when a
// key or an arrow changed it in this call: a value the caller set is never rounded or clamped
// behind its back, and every value the cells can show comes back exactly.
// An int with 0 decimals; a change is written back truncated to the int's range.
int BTN_int_range(float x, float y, int* value, int digits, float min, float max,
                  std::string label);
// An int of digits cells (1..10), negative values when allow_negative.
int BTN_int(float x, float y, int* value, int digits, int allow_negative, std::string label);
// A double in [min, max].
int BTN_dob_range(float x, float y, double* value, int digits, int decimals, float min, float max,
                  std::string label);
// A float bounded by what the cells can show, negative values when allow_negative.
int BTN_flt(float x, float y, float* value, int digits, int decimals, int allow_negative,
            std::string label);
int BTN_fltij(float i, float j, float* value, int digits, int decimals, int allow_negative,
              std::string label);
void BTN_weight(float x, float y, float* value, int digits, int decimals, std::string label);
// A double bounded by what the cells can show, negative values when allow_negative.
int BTN_dob(float x, float y, double* value, int digits, int decimals, int allow_negative,
            std::string label);
// A number field whose tool-tip says which way the axis ("x", "y", "z") runs from the aircraft's
// reference point; axis '-' passes the label unchanged. text is not used.
int BTN_xyz(float x, float y, float* value, float min, float max, std::string label, char axis,
            int digits, int decimals, const char* text);
int BTN_xyz(float x, float y, float* value, int allow_negative, std::string label, char axis,
            int digits, int decimals, const char* text);
// The label BTN_xyz passes on.
std::string BTN_xyz_label(const std::string& label, char axis);

// ---- The fields' rules without drawing (the widgets use them; tests call them directly) -------

// The largest value digits cells with decimals of them after the point can show (999 for 3
// digits, 99.9 with 1 decimal; 0.9 / 10^decimals for 0 digits). Negative for a digit count
// outside 0..10 (no bound).
double BTN_number_cap(int digits, int decimals);
// One queued key for a number field: Left and Right move *hot (wrapping), Up and Down step the
// hot cell, a digit replaces it and moves *hot right, "+" and "-" set the sign where the range
// allows. Returns 1 when the value was marked changed. Unclamped.
int BTN_number_key(double* value, int* hot, int digits, int decimals, double min, double max,
                   int character, int vkey);
// The clamp of every call: into [min, max], into what the cells show, rounded to decimals
// places (halves away from zero).
double BTN_number_clamp(double value, int digits, int decimals, double min, double max);
// The alphabet of the character field: blank, "0".."9", "A".."Z", "-". The index of a character
// (upper-cased; anything else counts as "0"), and the character of an index (wrapping).
int BTN_chars_index(int character);
char BTN_chars_symbol(int index);
// One queued key for a character field of length cells. Returns 1 when a cell changed.
int BTN_chars_key(char* cells, int length, int* hot, int character, int vkey);
// Degrees and minutes of an angle: g truncated toward zero; minutes |a - g| * 60 when g != 0,
// a * 60 (signed) when g == 0. lower_bound is the minutes field's minimum.
void BTN_split_angle(float angle, float* degrees, float* minutes, float* lower_bound);
float BTN_join_angle(float degrees, float minutes);
