#pragma once
// The text-editing engine: caret, selection, editing keys, clicks and drags, a word-wrapped line
// layout, drawing calls and scroll requests for one piece of editable text. The engine owns
// neither the text nor the font nor the screen: it works on byte offsets into a text its owner
// hands out, on widths the owner measures and on rectangles in the owner's coordinates (y up),
// all through the sixteen callbacks given at creation. One thread: the owner's (the main thread
// here); callbacks run synchronously inside the engine's operations.
//
// Rectangles are four floats: left, bottom, right, top. The visible bounds are the window the
// text is seen through; the logical bounds the area of the laid-out text (its left and top edges
// are the layout's origin, its width the wrap width). The scroll offset is (visible left -
// logical left, visible bottom - logical bottom).
#include <vector>

struct OGLE_Rec;

// The owner's callbacks, in slot order. Each takes the record first.
struct OGLE_Callbacks {
  void (*GetVisibleBounds)(OGLE_Rec*, float* rect);
  void (*GetLogicalBounds)(OGLE_Rec*, float* rect);
  void (*SetLogicalHeight)(OGLE_Rec*, float height);  // lines x line height, after every layout
  void (*ScrollTo)(OGLE_Rec*, float dx, float dy);    // make the scroll offset (dx, dy)
  void (*GetText)(OGLE_Rec*, const char** begin, const char** end);
  // Replace bytes [from, to) by [begin, end); begin == end deletes.
  void (*ReplaceText)(OGLE_Rec*, int from, int to, const char* begin, const char* end);
  float (*GetLineHeight)(OGLE_Rec*);
  float (*MeasureString)(OGLE_Rec*, const char* begin, const char* end);
  int (*FitStringFwd)(OGLE_Rec*, const char* begin, const char* end, float width);  // bytes
  int (*FitStringRev)(OGLE_Rec*, const char* begin, const char* end, float width);  // unused
  void (*DrawString)(OGLE_Rec*, const char* begin, const char* end, float x, float y);
  // One selection rectangle; left == right is the caret.
  void (*DrawSelection)(OGLE_Rec*, const float* rect);
  // End of the word (or of the white-space run and the word after it) starting at begin.
  const char* (*WordBreak)(OGLE_Rec*, const char* begin, const char* end);
  // First byte of the character after the one holding p.
  const char* (*MBCS_Next)(OGLE_Rec*, const char* p);
  int (*MBCS_NextPos)(OGLE_Rec*, int pos);  // may pass the length at the end
  int (*MBCS_PrevPos)(OGLE_Rec*, int pos);  // may be -1 at position 0
};

struct OGLE_Rec {
  OGLE_Callbacks cb;
  void* ref = nullptr;           // the owner's, handed back by OGLE_GetRef
  std::vector<int> line_starts;  // first byte of each line, ascending, first 0 once laid out
  int sel_start = 0, sel_end = 0;  // start <= end; equal is a caret
  int end_active = 1;            // 1: the end is the moving (caret) side; 0: the start
  float goal_x = -1;             // x from the line start that Up and Down keep; -1 none
};

// A new record (selection 0..0, no layout yet: call OGLE_Repaginate before the first draw).
// The caller owns it and frees it with OGLE_Destroy (null does nothing).
OGLE_Rec* OGLE_Create(const OGLE_Callbacks* callbacks, void* ref);
void OGLE_Destroy(OGLE_Rec* rec);
void* OGLE_GetRef(OGLE_Rec* rec);
// Either pointer may be null.
void OGLE_GetSelection(OGLE_Rec* rec, int* start, int* end);
// Sets the selection as given, ordered and clamped into the text; no layout, no scrolling.
void OGLE_SetSelection(OGLE_Rec* rec, int start, int end);
// Lays the whole text out again from the first line.
void OGLE_Repaginate(OGLE_Rec* rec);
// Draws the visible lines: selection, text, and the caret when show_caret is set and the
// selection is empty.
void OGLE_Draw(OGLE_Rec* rec, int show_caret);
// Asks the owner to scroll so that the active end of the selection is visible.
void OGLE_RevealSelection(OGLE_Rec* rec);
// An edit by the owner (a paste): the selection follows, the text is replaced and laid out.
// Replacing exactly the selection leaves the new bytes selected; inserting at the caret leaves
// the caret after them. The selection is kept inside the text afterwards.
void OGLE_ReplaceText(OGLE_Rec* rec, int from, int to, const char* begin, const char* end);
// One editing key as one byte: 8 Backspace, 28..31 Left, Right, Up, Down (extend: Shift), any
// other byte is entered over the selection (owners filter the bytes they do not want entered).
void OGLE_Key(OGLE_Rec* rec, char key, int extend);
// One character of count bytes entered over the selection (count 1 is OGLE_Key).
void OGLE_Key_MBCS(OGLE_Rec* rec, int count, const char* bytes, int extend);
// A mouse press at (x, y): the caret goes to the nearest position; extend moves one end.
void OGLE_Click(OGLE_Rec* rec, float x, float y, int extend);
// The mouse moved with its button held: the active end follows it.
void OGLE_Drag(OGLE_Rec* rec, float x, float y);

// Moves the caret to pos (extend: only the active end, as a drag would), then reveals it.
// Home and End of a one-line field use it with 0 and the length.
void OGLE_MoveTo(OGLE_Rec* rec, int pos, int extend);
// Forward delete: the selection, else the character after the caret; nothing at the end.
void OGLE_DeleteForward(OGLE_Rec* rec);

// The layout's helpers, for the owner and its tests: the position nearest a point, and the
// position one or more lines up (negative) or down from pos at goal_x (set when it is -1).
int OGLE_CoordToCharPos(OGLE_Rec* rec, float x, float y);
int OGLE_CharPosVerticalAdjust(OGLE_Rec* rec, int pos, int lines, float& goal_x);

// The same engine as a class: derive and implement the sixteen operations; the object is its
// record's owner reference. Nothing in the program derives from it.
class OGLE {
 public:
  OGLE();
  virtual ~OGLE();
  OGLE(const OGLE&) = delete;
  OGLE& operator=(const OGLE&) = delete;

  virtual void GetVisibleBounds(float* rect) = 0;
  virtual void GetLogicalBounds(float* rect) = 0;
  virtual void SetLogicalHeight(float height) = 0;
  virtual void ScrollTo(float dx, float dy) = 0;
  virtual void GetText(const char** begin, const char** end) = 0;
  virtual void ReplaceText(int from, int to, const char* begin, const char* end) = 0;
  virtual float GetLineHeight() = 0;
  virtual float MeasureString(const char* begin, const char* end) = 0;
  virtual int FitStringFwd(const char* begin, const char* end, float width) = 0;
  virtual int FitStringRev(const char* begin, const char* end, float width) = 0;
  virtual void DrawString(const char* begin, const char* end, float x, float y) = 0;
  virtual void DrawSelection(const float* rect) = 0;
  virtual const char* WordBreak(const char* begin, const char* end) = 0;
  virtual const char* MBCS_Next(const char* p) = 0;
  virtual int MBCS_NextPos(int pos) = 0;
  virtual int MBCS_PrevPos(int pos) = 0;

  void Key(char key, int extend) { OGLE_Key(rec_, key, extend); }
  void Key_MBCS(int count, char* bytes, int extend) { OGLE_Key_MBCS(rec_, count, bytes, extend); }
  void Click(float x, float y, int extend) { OGLE_Click(rec_, x, y, extend); }
  void Drag(float x, float y) { OGLE_Drag(rec_, x, y); }
  void SetSelection(int start, int end) { OGLE_SetSelection(rec_, start, end); }
  void GetSelection(int* start, int* end) { OGLE_GetSelection(rec_, start, end); }
  void Repaginate() { OGLE_Repaginate(rec_); }
  void RevealSelection() { OGLE_RevealSelection(rec_); }
  void Draw(int show_caret) { OGLE_Draw(rec_, show_caret); }
  void DoReplaceText(int from, int to, const char* begin, const char* end) {
    OGLE_ReplaceText(rec_, from, to, begin, end);
  }

 private:
  static void GetVisibleBoundsCB(OGLE_Rec*, float*);
  static void GetLogicalBoundsCB(OGLE_Rec*, float*);
  static void SetLogicalHeightCB(OGLE_Rec*, float);
  static void ScrollToCB(OGLE_Rec*, float, float);
  static void GetTextCB(OGLE_Rec*, const char**, const char**);
  static void ReplaceTextCB(OGLE_Rec*, int, int, const char*, const char*);
  static float GetLineHeightCB(OGLE_Rec*);
  static float MeasureStringCB(OGLE_Rec*, const char*, const char*);
  static int FitStringFwdCB(OGLE_Rec*, const char*, const char*, float);
  static int FitStringRevCB(OGLE_Rec*, const char*, const char*, float);
  static void DrawStringCB(OGLE_Rec*, const char*, const char*, float, float);
  static void DrawSelectionCB(OGLE_Rec*, const float*);
  static const char* WordBreakCB(OGLE_Rec*, const char*, const char*);
  static const char* MBCS_NextCB(OGLE_Rec*, const char*);
  static int MBCS_NextPosCB(OGLE_Rec*, int);
  static int MBCS_PrevPosCB(OGLE_Rec*, int);
  static const OGLE_Callbacks kTrampolines;

  OGLE_Rec* rec_;
};
