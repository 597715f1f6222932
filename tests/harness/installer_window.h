#pragma once
// The installer's own window for tests that run wizard frames in-process on the test's X server:
// a private home, the framework up with English texts, the picture buttons main loads after
// start-up, and a blank step, so no disc scan runs behind the test. Opened by a gtest global
// environment before the first test; the window and the home folder live until the process ends.
#include <gtest/gtest.h>

#include "harness/test_env.h"
#include "hl_event.h"
#include "hl_init.h"
#include "hl_types.h"
#include "install_state.h"
#include "tman.h"
#include "wizard.h"

inline int vt_blank_step(int, wizard_screen&) { return 0; }

class vt_installer_window : public ::testing::Environment {
 public:
  explicit vt_installer_window(const char* program) : program_(program) {}
  void SetUp() override {
    home = new vt_temp_dir("home");
    vt_set_home(home->path);
    const char* argv[] = {program_, "--lang=en"};
    MACIBM_init(2, argv);
    tman.load_texture(tex_fail_quit, 362, 0x48242, tex_load_now, installer_button_sheet(mnw.lang));
    g_wizard = vt_blank_step;
    for (int i = 0; i < 3; ++i) MACIBM_event_proc();
  }
  vt_temp_dir* home = nullptr;  // the private home folder, never freed

 private:
  const char* program_;
};

// Registers the window for the test program; returns it, for its home folder.
inline vt_installer_window* vt_add_installer_window(const char* program) {
  auto* w = new vt_installer_window(program);
  ::testing::AddGlobalTestEnvironment(w);
  return w;
}
