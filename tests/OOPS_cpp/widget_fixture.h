#pragma once
// Shared set-up of the widget and menu tests without a window: an 800 x 600 main screen, a clean
// input record and menu table, and the toolkit drawing into a record instead of GL.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "butn.h"
#include "help.h"
#include "hl_types.h"
#include "mbar.h"
#include "wins.h"

// A crash alert prints on standard output and aborts; the death test reads standard error.
#define EXPECT_CRASH_ALERT(stmt, text)                                                   \
  EXPECT_EXIT(                                                                            \
      {                                                                                   \
        dup2(2, 1);                                                                       \
        stmt;                                                                             \
        _exit(99);                                                                        \
      },                                                                                  \
      ::testing::KilledBySignal(SIGABRT), text)

struct widget_test : ::testing::Test {
  std::vector<BTN_draw_op> ops;

  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    wins.cur_win = 0;
    wins.pix_dx = 800;
    wins.pix_dy = 600;
    wins.swin_x = wins.swin_y = 0;
    wins.swin_dx = 800;
    wins.swin_dy = 600;
    mnw = mnw_struct();
    mbar.mbar_nuke_menus(1);
    mbar.open_menu = -1;
    mbar.popup_id = mbar.popup_pick_id = mbar.popup_pick_row = 0;
    mbar.mbar_clear_popup();
    help.tip_text = "unset";
    BTN_record_to(&ops);
  }
  void TearDown() override { BTN_record_to(nullptr); }

  // A press of this frame at (x, y).
  void press(float x, float y) {
    mnw.mouse_x = x;
    mnw.mouse_y = y;
    mnw.mouse_down_now = 1;
    mnw.mouse_held = 1;
  }
  void hover(float x, float y) {
    mnw.mouse_x = x;
    mnw.mouse_y = y;
    mnw.mouse_down_now = 0;
  }
  // The next frame: the press flag of the last one is gone, the record is emptied.
  void next_frame() {
    mnw.mouse_down_now = 0;
    ops.clear();
  }

  std::vector<BTN_draw_op> of_kind(char kind) const {
    std::vector<BTN_draw_op> out;
    for (const BTN_draw_op& op : ops)
      if (op.kind == kind) out.push_back(op);
    return out;
  }
  int count(char kind) const { return (int)of_kind(kind).size(); }
  // Quads cut from the atlas with their lower-left image pixel at (s0, t0).
  int sprites_at(float s0, float t0) const {
    int n = 0;
    for (const BTN_draw_op& op : ops)
      if (op.kind == 'q' && op.s0 == s0 && op.t0 == t0) ++n;
    return n;
  }
  // The texts drawn, in order.
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const BTN_draw_op& op : ops)
      if (op.kind == 't') out.push_back(op.text);
    return out;
  }
};
