// The real program under Xvfb on the project's sample discs, mounted read-only in a private mount
// namespace by the same script run.sh uses, with a test HOME; driven by real clicks and typing
// (XTest). What the wizard showed is read back from the log's page lines, and every screen is
// kept as a PNG in <build>/wizard_shots/ to be looked at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <string>

#include "UTL_translate.h"
#include "harness/language_scope.h"
#include "harness/program_user.h"
#include "harness/test_env.h"
#include "wins.h"
#include "wizard.h"
#include "world_map.h"

namespace {

class WizardProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    set_ = new vt_temp_dir("wizset");
    ASSERT_EQ(vt_sh("python3 '" + vt_source_dir() + "/tools/sample_discs/make_sample_discs.py' --out '" +
                    set_->path + "discs' >/dev/null"),
              0);
  }
  static void TearDownTestSuite() {
    delete set_;
    set_ = nullptr;
  }
  void SetUp() override {
    if (vt_sh("unshare --mount true 2>/dev/null || unshare --map-root-user --mount true 2>/dev/null") != 0)
      GTEST_SKIP() << "private mount namespace unavailable";
  }
  std::string discs() { return set_->path + "discs"; }
  static vt_temp_dir* set_;
  vt_temp_dir mounts{"mounts"};
};
vt_temp_dir* WizardProgram::set_ = nullptr;

// The pixels of an 800 x 600 screenshot, 3 bytes each, top row first ("" when unreadable).
std::string shot_pixels(const std::string& png) {
  const std::string rgb = png + ".rgb";
  if (vt_sh("convert '" + png + "' -depth 8 'rgb:" + rgb + "'") != 0) return "";
  std::string b = vt_read_file(rgb);
  unlink(rgb.c_str());
  return b.size() == 800 * 600 * 3 ? b : "";
}
// How many pixels of the design-area box [x0, x1) x [y0, y1) (y up) are dark as text is, and
// how many are not light as the panel is.
struct box_count {
  int dark = 0, not_light = 0;
};
box_count count_box(const std::string& px, int x0, int x1, int y0, int y1) {
  box_count n;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const unsigned char* p = reinterpret_cast<const unsigned char*>(&px[((600 - 1 - y) * 800 + x) * 3]);
      n.dark += p[0] + p[1] + p[2] < 360;
      n.not_light += p[0] < 200 || p[1] < 200 || p[2] < 200;
    }
  return n;
}

TEST_F(WizardProgram, InstallFlowInEnglish) {
  vt_temp_dir home("home");
  // The chooser opens on the home folder with its middle entry selected: "Other".
  vt_mkdirs(home / "Alpha");
  vt_mkdirs(home / "Other");
  vt_mkdirs(home / "Taken");
  program_user u(home.path, "wizard_shots/en_", "en", 0);
  ASSERT_TRUE(u.start_on_discs(discs(), mounts.path)) << "the program's window never appeared";

  // Welcome: the disc's install is named, CONTINUE leads on, GO BACK is greyed.
  ASSERT_TRUE(u.wait_log("Wizard page: Vantrel 9 Installer | next=1 back=0 | Welcome to the "
                         "Vantrel 9 Installer.  I will guide you through the process of "
                         "installing Vantrel 10."));
  u.shot("01_welcome");

  // Destination: the home folder and the disc's name, with the desktop note and the space.
  u.click_continue();
  ASSERT_TRUE(u.wait_log("Wizard page: Pick Install Destination for Vantrel 10. | next=1 back=1 | "
                         "I will create the folder 'Vantrel 10' inside the folder '" +
                         home.path + "'.\\n\\n(The folder Vantrel 10 will appear on your desktop.)"));
  ASSERT_TRUE(u.wait_disk("to install Vantrel 9 at this location."));
  u.shot("02_destination");

  // A typed name updates the text. Keys reach the field from the frame after the click that
  // focused it on, so the name is emptied until the page says so, then typed.
  u.click(720, 200);
  u.key(XK_End);
  u.backspace(14);
  ASSERT_TRUE(u.wait_log("next=0 back=1 | Please pick a name for your Vantrel 9 installation..."));
  u.type("My Copy");
  ASSERT_TRUE(u.wait_log("I will create the folder 'My Copy' inside the folder '" + home.path + "'"));
  u.shot("03_typed_name");

  // The name of an existing folder greys CONTINUE.
  u.backspace(9);
  ASSERT_TRUE(u.wait_log("next=0 back=1 | Please pick a name for your Vantrel 9 installation..."));
  u.type("Taken");
  ASSERT_TRUE(u.wait_log("next=0 back=1 | The folder 'Taken' already exists inside the folder '" +
                         home.path + "'."));
  u.shot("04_existing_folder");
  u.type("2");
  ASSERT_TRUE(u.wait_log("next=1 back=1 | I will create the folder 'Taken2'"));

  // "Change Destination" opens the folder chooser (sub-window 998, centred); its "Select" gives
  // the selected folder, which becomes the parent, and the desktop note goes.
  ASSERT_TRUE(u.click_to_open(290, 203, 998));
  u.shot("05_chooser");
  u.click_in(998, 510, 28);
  ASSERT_TRUE(u.wait_log("next=1 back=1 | I will create the folder 'Taken2' inside the folder '" +
                         home.path + "Other/'.\n"));
  u.shot("06_chosen_parent");

  // Licence: CONTINUE greyed until the box is ticked.
  u.click_continue();
  ASSERT_TRUE(u.wait_log("Wizard page: End User License Agreement | next=0 back=1 | You may use"));
  u.shot("07_licence");
  u.click(250, 300);
  ASSERT_TRUE(u.wait_log("Wizard page: End User License Agreement | next=1 back=1"));
  u.shot("08_licence_ticked");

  // Map: SELECT ALL and SELECT NONE change the needed size, and so does a press on a tile.
  u.click_continue();
  ASSERT_TRUE(u.wait_log("Wizard page: Select Scenery | next=1 back=1"));
  ASSERT_TRUE(u.wait_disk("with the selected scenery."));
  std::string none_need = u.disk_need();
  ASSERT_NE(none_need, "");
  u.shot("09_map");
  u.click_select_all();
  ASSERT_TRUE(u.wait_need(none_need, true));
  u.shot("10_map_all");
  u.click_select_none();
  ASSERT_TRUE(u.wait_need(none_need, false));
  // The tile of 40 N 80 W: column 10, row 13.
  u.click_tile(10, 13);
  ASSERT_TRUE(u.wait_need(none_need, true));
  u.shot("11_map_one_tile");

  // GO BACK returns step by step: licence (still ticked), destination, welcome.
  u.click_go_back();
  ASSERT_TRUE(u.wait_log("Wizard page: End User License Agreement | next=1 back=1"));
  u.click_go_back();
  ASSERT_TRUE(u.wait_log("Wizard page: Pick Install Destination for Vantrel 10. | next=1 back=1 | "
                         "I will create the folder 'Taken2' inside the folder '" +
                         home.path + "Other/'"));
  u.click_go_back();
  ASSERT_TRUE(u.wait_log("Wizard page: Vantrel 9 Installer | next=1 back=0"));

  vt_run_result r = u.finish();
  EXPECT_EQ(r.status, 0) << r.output;
}

// A double-click on the folder chooser's "Cancel": the first click closes the chooser, and the
// second, with the mouse not moved, lands where the pointer really is on the destination page
// (empty ground), not at the chooser's "Cancel" position taken as a main-screen point (QUIT).
TEST_F(WizardProgram, DoubleClickOnTheChoosersCancelOnlyCancels) {
  vt_temp_dir home("home");
  program_user u(home.path, "wizard_shots/cancel_", "en", 0);
  ASSERT_TRUE(u.start_on_discs(discs(), mounts.path)) << "the program's window never appeared";
  ASSERT_TRUE(u.wait_log("Wizard page: Vantrel 9 Installer | next=1 back=0"));
  u.click_continue();
  ASSERT_TRUE(u.wait_log("Wizard page: Pick Install Destination for Vantrel 10. | next=1 back=1"));
  ASSERT_TRUE(u.click_to_open(290, 203, 998));
  u.click_in(998, 35, 28);  // "Cancel"
  u.click_here();
  u.shot("after_double_click");
  // Events are handled in order: CONTINUE is seen only after the second press was.
  u.click_continue();
  ASSERT_TRUE(u.wait_log("Wizard page: End User License Agreement | next=0 back=1"));
  vt_run_result r = u.finish();
  EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(WizardProgram, InstallFlowInGerman) {
  vt_temp_dir home("home");
  program_user u(home.path, "wizard_shots/de_", "de", 2);
  ASSERT_TRUE(u.start_on_discs(discs(), mounts.path)) << "the program's window never appeared";
  ASSERT_TRUE(u.wait_log("Wizard page: Vantrel 9 Installationsprogramm | next=1 back=0 | "
                         "Willkommen beim Installationsprogramm von Vantrel 9."));
  u.shot("01_welcome");
  u.click_continue();
  ASSERT_TRUE(u.wait_log("Wizard page: Installationsziel für Vantrel 10 wählen. | next=1 back=1"));
  ASSERT_TRUE(u.wait_disk("An diesem Ort ist genügend freier Speicherplatz"));
  u.shot("02_destination");
  u.click_continue();
  ASSERT_TRUE(u.wait_log("| next=0 back=1 | Sie dürfen Vantrel 9"));
  u.click(250, 300);
  ASSERT_TRUE(u.wait_log("| next=1 back=1 | Sie dürfen Vantrel 9"));
  u.shot("03_licence_ticked");
  u.click_continue();
  ASSERT_TRUE(u.wait_log("Wizard page: Szenerie auswählen | next=1 back=1"));
  ASSERT_TRUE(u.wait_disk("mit der gewählten Szenerie"));
  std::string before = u.disk_need();
  ASSERT_NE(before, "");
  u.click_select_all();
  ASSERT_TRUE(u.wait_need(before, true));
  u.shot("04_map_all");
  u.click_go_back();
  ASSERT_TRUE(u.wait_log("| next=1 back=1 | Sie dürfen Vantrel 9"));
  vt_run_result r = u.finish();
  EXPECT_EQ(r.status, 0) << r.output;
}

// The install's map page in four languages: the whole text stands above the map, the sentence
// that asks for a click on the map included, and a click on a tile with scenery (40 N 80 W)
// picks it. Screens are kept in <build>/wizard_shots/map_<lang>_*.png.
TEST_F(WizardProgram, InstallMapPageInFourLanguages) {
  const struct {
    const char* code;
    int lang;
  } langs[] = {{"en", 0}, {"de", 2}, {"fr", 1}, {"ru", 3}};
  for (const auto& l : langs) {
    SCOPED_TRACE(l.code);
    language in(l.lang);
    auto tr = [](const char* english) { return std::string(UTL_translate_string(english)); };
    vt_temp_dir home("home");
    program_user u(home.path, std::string("wizard_shots/map_") + l.code + "_", l.code, l.lang);
    ASSERT_TRUE(u.start_on_discs(discs(), mounts.path)) << "the program's window never appeared";
    ASSERT_TRUE(u.wait_log("| next=1 back=0 | "));
    u.click_continue();
    ASSERT_TRUE(u.wait_log("| next=1 back=1 | " + tr("I will create the folder '%1:install name%' inside the folder '%2:parent folder%'.").substr(0, 8)));
    u.click_continue();
    const std::string licence = tr("You may use Vantrel 9 for any non-commercial purpose.");
    ASSERT_TRUE(u.wait_log("| next=0 back=1 | " + licence));
    u.click(250, 300);
    ASSERT_TRUE(u.wait_log("| next=1 back=1 | " + licence));
    u.click_continue();
    std::string body = tr(
        "Please pick the scenery you would like to install now.  You can use this installer to add "
        "more scenery or remove scenery later.  If you fly into an area with no scenery installed, "
        "you will see only ocean.\n\nClick on the world map to pick select regions to install.");
    for (size_t at = body.find('\n'); at != std::string::npos; at = body.find('\n', at))
      body.replace(at, 1, "\\n");
    ASSERT_TRUE(u.wait_log("Wizard page: " + tr("Select Scenery") + " | next=1 back=1 | " + body));
    ASSERT_TRUE(u.wait_disk(tr("You have enough free disk space to install Vantrel 9 with the selected scenery.")));
    const std::string none_need = u.disk_need();
    ASSERT_NE(none_need, "");
    u.shot("map");
    // On the screen: the text's last row (the click sentence) is drawn, and the panel shows
    // between that row and the map.
    wizard_screen page;
    page.body = tr(
        "Please pick the scenery you would like to install now.  You can use this installer to add "
        "more scenery or remove scenery later.  If you fly into an area with no scenery installed, "
        "you will see only ocean.\n\nClick on the world map to pick select regions to install.");
    page.body_lowest = kMapPageBodyLowest;
    const wizard_layout lay = wizard_page_layout(page);
    ASSERT_EQ(lay.rows.back(), page.body.substr(page.body.rfind('\n') + 1)) << "the click sentence, one row";
    const std::string px = shot_pixels(vt_binary_dir() + "/wizard_shots/map_" + l.code + "_map.png");
    ASSERT_FALSE(px.empty());
    const int row = (int)lay.last_row_y, map_top = (int)(kMapBottom + kMapHeight);
    EXPECT_GT(count_box(px, 230, 500, row - 1, row + 8).dark, 40) << "the click sentence is not drawn";
    EXPECT_EQ(count_box(px, (int)kMapLeft, (int)(kMapLeft + kMapWidth), map_top + 1,
                        row - (int)wizard_row_descent).not_light, 0)
        << "no panel between the text and the map";
    u.click_tile(10, 13);
    ASSERT_TRUE(u.wait_need(none_need, true));
    u.shot("map_one_tile");
    vt_run_result r = u.finish();
    EXPECT_EQ(r.status, 0) << r.output;
  }
}

}  // namespace
