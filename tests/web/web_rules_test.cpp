// Rules of the web flows that need no window: which "-path" folder the update takes.
#include <gtest/gtest.h>

#include "engine/engine_fixture.h"
#include "harness/log_test.h"
#include "install_state.h"
#include "web_texts.h"

namespace {
struct PathCopy : vt_log_test {
  vt_temp_dir root{"pathcopy"};
  void TearDown() override {
    cmd_line_path.clear();
    dest_dir_path.clear();
    vt_log_test::TearDown();
  }
};
}  // namespace

// A "-path" folder gets its trailing "/" and is taken only when it holds an installed copy;
// otherwise the flow picks a copy as usual, and dest_dir_path is left as it was.
TEST_F(PathCopy, OnlyAnInstalledCopy) {
  for (const char* f : {"Airfoils", "Instructions", "Output", "Resources"}) vt_mkdirs(root / ("sim/" + std::string(f)));
  vt_mkdirs(root / "plain/Output");
  dest_dir_path = "/kept/";
  struct row {
    std::string path, want;
  } rows[] = {
      {"", ""},
      {root / "sim", root / "sim/"},
      {root / "sim/", root / "sim/"},
      {root / "plain", ""},
      {root / "missing", ""},
  };
  for (const row& r : rows) {
    cmd_line_path = r.path;
    EXPECT_EQ(web_path_copy(), r.want) << r.path;
    EXPECT_EQ(dest_dir_path, "/kept/");
  }
  EXPECT_NE(log().find("The -path folder " + root.path + "plain/ holds no installed copy of Vantrel"),
            std::string::npos);
}
