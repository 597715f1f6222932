// The path fields without a window: what their text field shows and what typing in it writes
// back, keys dispatched through the real focus ring as the key layer hands them over.
#include "OGL_extensions.h"
#include "OOPS_cpp/widget_fixture.h"
#include "butn_file.h"
#include "butn_focus.h"

namespace {

struct PathFields : widget_test {
  void SetUp() override {
    widget_test::SetUp();
    focus_id = 0;
    // The text field draws its text itself: its glyph textures need a size limit (no GL runs).
    glExt.max_tex_size = 4096;
  }
  // A press at the right end of a field at (100, 200), 200 wide: it takes the focus with the
  // caret at the end of the text.
  template <class F>
  void focus(F draw) {
    BTN_begin_focus_ring();
    press(299, 203);
    draw();
    next_frame();
  }
  // Characters typed, then one frame to consume them.
  template <class F>
  void type(const std::vector<int>& chars, F draw) {
    for (int c : chars) {
      BTN_dispatch_to_focus(c, 0, 8);
      BTN_dispatch_to_focus(c, 0, 16);
    }
    BTN_begin_focus_ring();
    draw();
    next_frame();
  }
};

TEST_F(PathFields, StringFieldShowsTheLastComponentAndTypingReplacesThePath) {
  std::string path = "Output/situations/flight.sit";
  auto draw = [&] { return BTN_select_path_stl(100, 200, 999, 9, &path, 40, "", 200, 0); };
  focus(draw);
  EXPECT_EQ(path, "Output/situations/flight.sit");
  type({'x'}, draw);
  EXPECT_EQ(path, "flight.sitx");
  // The command types show and edit the whole path.
  std::string cmd = "sim/general/left";
  auto draw_cmd = [&] { return BTN_select_path_stl(100, 200, 998, 23, &cmd, 40, "", 200, 0); };
  focus(draw_cmd);
  type({'_', 'f'}, draw_cmd);
  EXPECT_EQ(cmd, "sim/general/left_f");
}

TEST_F(PathFields, FileFieldWritesAnEditBackToTheNameBuffer) {
  char name[8] = "abc";
  std::string folder = "dir/old.txt";
  auto draw = [&] { return BTN_select_file_chr(100, 200, 998, 0, name, &folder, 8, "", 200); };
  focus(draw);
  type({'d'}, draw);
  EXPECT_STREQ(name, "abcd") << "typing reaches the buffer";
  EXPECT_EQ(folder, "dir/old.txt") << "the folder changes only with the dialog";
  // The field holds 8 bytes, the buffer 7 and its zero: the cut never splits a character.
  type({0xE9, 0xE9}, draw);
  EXPECT_STREQ(name, "abcd\xC3\xA9");
}

TEST_F(PathFields, PathBufferIsCutToItsSize) {
  char path[6] = "a/b";
  auto draw = [&] { return BTN_select_path_chr(100, 200, 998, 0, path, 6, "", 200, 0); };
  focus(draw);
  type({'w', 'x', 'y', 'z', 'v'}, draw);
  EXPECT_STREQ(path, "bwxyz");
}

}  // namespace
