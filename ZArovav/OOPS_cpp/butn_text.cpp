// The text field: see butn_text.h.
#include "butn_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "OGL_draw.h"
#include "OGL_font.h"
#include "OGL_state.h"
#include "UTL_clipboard.h"
#include "ZORB_VK.h"
#include "butn.h"
#include "butn_emit.h"
#include "butn_focus.h"
#include "butn_utf8.h"
#include "help.h"
#include "hl_alert.h"
#include "hl_event.h"
#include "hl_types.h"
#include "mbar.h"
#include "ogle.h"
#include "xtim.h"

namespace {

// The one engine record and what its callbacks read: the bound string and the field's geometry.
OGLE_Rec* ogle = nullptr;
int focused_field_id = 0;
std::string* OGLE_input = nullptr;
int OGLE_x = 0, OGLE_y = 0, OGLE_entry_dx = 0;
float OGLE_dx = 0, OGLE_dy = 0;
int OGLE_edit = 0;
// The string the engine last laid out, and its text then: pages that share one field bind
// different strings at the same place, and the program may change a bound string itself.
const std::string* laid_out = nullptr;
std::string laid_out_text;

// The key queue of all text fields, filled by the focus ring.
const int kSlots = focus_queue_size;
int char_slot[kSlots], vkey_slot[kSlots], flag_slot[kSlots], id_slot[kSlots];
int ctr_slot = 0;

const char* text_begin() { return OGLE_input->data(); }
const char* text_end() { return OGLE_input->data() + OGLE_input->size(); }

void GetVisibleBounds(OGLE_Rec*, float* r) {
  r[0] = (float)OGLE_x;
  r[1] = (float)(OGLE_y - 2);
  r[2] = (float)(OGLE_x + OGLE_entry_dx);
  r[3] = (float)(OGLE_y + 9);
}
// The wrap width is the field's width plus 1024, and never less than the whole text's width plus
// 1024: the text stays on one line whatever its length and scrolls sideways.
void GetLogicalBounds(OGLE_Rec*, float* r) {
  float text_w = OGL_measure_range((const unsigned char*)text_begin(),
                                   (const unsigned char*)text_end());
  r[0] = (float)OGLE_x - OGLE_dx;
  r[1] = (float)(OGLE_y - 2) - OGLE_dy;
  r[2] = (float)OGLE_x + std::max((float)OGLE_entry_dx, text_w) - OGLE_dx + 1024;
  r[3] = (float)(OGLE_y + 9) - OGLE_dy;
}
void SetLogicalHeight(OGLE_Rec*, float) {}
void ScrollTo(OGLE_Rec*, float dx, float dy) {
  OGLE_dx = dx;
  OGLE_dy = dy;
}
void GetText(OGLE_Rec*, const char** b, const char** e) {
  *b = text_begin();
  *e = text_end();
}
void ReplaceTextFunc(OGLE_Rec*, int from, int to, const char* b, const char* e) {
  OGLE_edit = 1;
  int len = (int)OGLE_input->size();
  from = std::min(std::max(from, 0), len);
  to = std::min(std::max(to, from), len);
  if (b && e > b)
    OGLE_input->replace((size_t)from, (size_t)(to - from), b, (size_t)(e - b));
  else
    OGLE_input->erase((size_t)from, (size_t)(to - from));
}
float GetLineHeight(OGLE_Rec*) { return 11; }
float MeasureString(OGLE_Rec*, const char* b, const char* e) {
  return OGL_measure_range((const unsigned char*)b, (const unsigned char*)e);
}
int FitStringFwd(OGLE_Rec*, const char* b, const char* e, float w) {
  return (int)(OGL_fit_forward((const unsigned char*)b, (const unsigned char*)e, w) -
               (const unsigned char*)b);
}
int FitStringRev(OGLE_Rec*, const char* b, const char* e, float w) {
  return (int)((const unsigned char*)e -
               OGL_fit_reverse((const unsigned char*)b, (const unsigned char*)e, w));
}
// The field draws every line where its text starts; the engine's position is not needed for
// one line.
void DrawString(OGLE_Rec*, const char* b, const char* e, float, float) {
  btn_text(50, (float)OGLE_x - OGLE_dx, (float)OGLE_y - OGLE_dy, std::string(b, e), 9999, 0, 0);
}
void DrawSelection(OGLE_Rec*, const float* r) {
  if (r[0] != r[2])
    btn_fill(62, 1, r[0], r[1], r[2] - r[0], r[3] - r[1]);
  else {
    float next;
    btn_line(50, BTN_caret_alpha(xtim.run_time, &next), r[0], r[1], r[2], r[3]);
    frame_redraw_within(next - xtim.run_time);
  }
}
const char* WordBreak(OGLE_Rec*, const char* b, const char* e) { return BTN_word_break(b, e); }
const char* MBCS_Next(OGLE_Rec*, const char* p) {
  return BTN_utf8_after(text_begin(), text_end(), p);
}
int MBCS_NextPos(OGLE_Rec*, int pos) { return BTN_utf8_next_pos(text_begin(), text_end(), pos); }
int MBCS_PrevPos(OGLE_Rec*, int pos) { return BTN_utf8_prev_pos(text_begin(), text_end(), pos); }

const OGLE_Callbacks OGLE_cbs = {GetVisibleBounds, GetLogicalBounds, SetLogicalHeight, ScrollTo,
                                 GetText,          ReplaceTextFunc,  GetLineHeight,    MeasureString,
                                 FitStringFwd,     FitStringRev,     DrawString,       DrawSelection,
                                 WordBreak,        MBCS_Next,        MBCS_NextPos,     MBCS_PrevPos};

void bind(std::string* text, float x, float y, float w) {
  OGLE_input = text;
  OGLE_x = (int)x;
  OGLE_y = (int)(y - 1);
  OGLE_entry_dx = (int)w;
}

// Lays the bound text out again when it is another string than the one laid out last, or the
// same string with other text (the texts are short); another string starts unscrolled.
void sync_layout(std::string* text, bool force) {
  if (text != laid_out) OGLE_dx = OGLE_dy = 0;
  if (!force && text == laid_out && *text == laid_out_text) return;
  OGLE_Repaginate(ogle);
  laid_out = text;
  laid_out_text = *text;
}

std::string selected_bytes() {
  int s = 0, e = 0;
  OGLE_GetSelection(ogle, &s, &e);
  return OGLE_input->substr((size_t)s, (size_t)(e - s));
}

// One queued key press for the bound field.
void apply_key(int c, int vkey, int flags) {
  int shift = flags & zorb_ShiftFlag;
  int s = 0, e = 0;
  OGLE_GetSelection(ogle, &s, &e);
  if (flags & zorb_ControlFlag) {
    if (vkey == ZORB_VK_X) {  // Control+X: copy and delete the selection; nothing without one
      if (s != e) {
        UTL_SetTextToClipboard(selected_bytes());
        OGLE_Key(ogle, 8, 0);
      }
      return;
    }
    if (vkey == ZORB_VK_C) {  // Control+C
      UTL_SetTextToClipboard(selected_bytes());
      return;
    }
    if (vkey == ZORB_VK_V) {  // Control+V: only the printable part of the clipboard's text
      std::string clip, kept;
      if (!UTL_GetTextFromClipboard(clip)) return;
      for (char ch : clip)
        if ((unsigned char)ch >= 0x20 && ch != 0x7F) kept += ch;
      if (!kept.empty()) OGLE_ReplaceText(ogle, s, e, kept.data(), kept.data() + kept.size());
      return;
    }
  }
  switch (vkey) {
    case ZORB_VK_DELETE:
      OGLE_DeleteForward(ogle);
      return;
    case ZORB_VK_HOME:
      OGLE_MoveTo(ogle, 0, shift);
      return;
    case ZORB_VK_END:
      OGLE_MoveTo(ogle, (int)OGLE_input->size(), shift);
      return;
    default:
      break;
  }
  if (BTN_key_without_text(vkey)) return;
  if (c == 8 || (c >= 28 && c <= 31)) {  // Backspace and the arrows
    OGLE_Key(ogle, (char)c, shift);
    return;
  }
  if (BTN_is_control_char(c)) return;
  char bytes[4];
  int n = BTN_utf8_encode(c, bytes);
  if (n > 0) OGLE_Key_MBCS(ogle, n, bytes, shift);
}

}  // namespace

float BTN_caret_alpha(float t, float* next) {
  // A quarter of the pulse's period: the steps begin where the pulse is at its middle, its top,
  // its middle and its bottom, so the caret keeps the pulse's range and pace.
  const float step = 2.0f * 3.14159265f / 15.0f / 4.0f;
  float k = std::floor(std::max(t, 0.0f) / step);
  // A clock time that float rounding leaves a hair short of a step's start still moves on.
  if ((k + 1) * step <= t) k += 1;
  *next = (k + 1) * step;
  return xtim_pulse(k * step);
}

int BTN_enterstring(float x, float y, std::string* text, int max_bytes, std::string label,
                    float width, int autofocus) {
  int id = BTN_text_field_id(x, y);
  if (!ogle) ogle = OGLE_Create(&OGLE_cbs, nullptr);

  float mx = mnw.mouse_x, my = mnw.mouse_y;
  int clicked = mbar.open_menu == -1 && mnw.mouse_down_now && mx >= x && mx <= x + width &&
                my >= y && my <= y + 8;
  int take = clicked || (autofocus && BTN_no_focus_yet());
  int has_focus = BTN_register_focus(id, char_slot, vkey_slot, flag_slot, id_slot, &ctr_slot,
                                     kSlots, focus_mask_text_field, take);
  OGLE_edit = 0;

  if (has_focus) {
    bind(text, x, y, width);
    const bool new_field = id != focused_field_id;
    if (new_field) {
      // A field gaining the focus by Tab or autofocus starts with its whole text selected; one
      // gaining it by a click starts with the caret at the click.
      OGLE_dx = OGLE_dy = 0;
      if (!clicked) OGLE_SetSelection(ogle, 0, (int)text->size());
    }
    sync_layout(text, new_field);
    focused_field_id = id;
    int s = 0, e = 0;
    OGLE_GetSelection(ogle, &s, &e);
    int len = (int)text->size();
    e = std::min(std::max(e, 0), len);
    s = std::min(std::max(s, 0), e);
    OGLE_SetSelection(ogle, s, e);  // the caller may have shortened the text
    if (mnw.mouse_down_now)
      OGLE_Click(ogle, mx, my, 0);
    else if (mnw.mouse_held)
      OGLE_Drag(ogle, mx, my);
  }

  // Keys queued for this field. Only a field the engine is bound to can apply them: keys left
  // for a field that has since lost the engine to another are dropped, never typed elsewhere.
  if (ctr_slot <= 0) {
    ctr_slot = 0;
  } else {
    bool held = false;
    bool bound = id == focused_field_id;
    if (bound && !has_focus) {
      bind(text, x, y, width);
      sync_layout(text, false);
    }
    int n = std::min(ctr_slot, kSlots);
    for (int i = 0; i < n; ++i) {
      if (id_slot[i] != 0) held = true;
      if (id_slot[i] != id) continue;
      if (bound && !(flag_slot[i] & zorb_UpFlag) && (char_slot[i] != 0 || vkey_slot[i] != 0))
        apply_key(char_slot[i], vkey_slot[i], flag_slot[i]);
      char_slot[i] = vkey_slot[i] = flag_slot[i] = id_slot[i] = 0;
    }
    if (!held) ctr_slot = 0;
  }

  std::string left, right, tip;
  BTN_expand_label(label, left, right, tip);
  BTN_frame1(9, x + width / 2 - 2, y + 3, width + 10, 57);
  BTN_util_draw_label(x - 12, y, 0, left, 0);
  BTN_util_draw_label(x + width + 6, y, 2, right, 0);
  OGL_scissors(x - 1, y - 3, width + 2, 11);
  if (has_focus)
    OGLE_Draw(ogle, 1);
  else
    btn_text(50, x, y - 1, *text, 9999, 0, 0);
  OGL_scissors_end();

  if (mx >= x && mx <= x + width && my >= y - 5 && my <= y + 15) help.tip_text = tip;

  if (OGLE_edit && max_bytes >= 0 && text->size() > (size_t)max_bytes) {
    BTN_utf8_cut(*text, (size_t)max_bytes);
    if (focused_field_id == id) {
      bind(text, x, y, width);
      sync_layout(text, true);
      int s = 0, e = 0;
      OGLE_GetSelection(ogle, &s, &e);
      OGLE_SetSelection(ogle, s, e);
    }
  }
  return OGLE_edit;
}

// A user's edit never reaches this limit: the buffer overload holds edits below it.
static const size_t kBufferTextLimit = 500;

int BTN_enterstring_buffer(float x, float y, char* buffer, int room, int max_bytes,
                           std::string label, float width, int autofocus) {
  std::string s = buffer;
  int limit = std::min(max_bytes, (int)kBufferTextLimit - 1);
  if (room >= 0) limit = std::min(limit, room);
  int r = BTN_enterstring(x, y, &s, limit, label, width, autofocus);
  if (s.size() >= kBufferTextLimit)
    __MACIBM_alert(0, "String too long!", s, "", "", t_crash, "hl_string", 129);
  std::memcpy(buffer, s.c_str(), s.size() + 1);
  return r;
}
