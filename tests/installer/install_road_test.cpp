// The DVD install road from end to end: the real program under Xvfb, driven by real clicks and
// typing (XTest), on generated discs bind-mounted in this test's private mount namespace (which
// the program shares, so the test can swap the disc while it runs), with a test HOME. One program
// run per test drives many checks; every wait is a bounded count of looks at the program's log,
// where the wizard writes each page it shows and each question it asks. The screens are kept as
// PNGs in <build>/shots/install_road/.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../engine/engine_fixture.h"
#include "harness/mount_ns.h"
#include "harness/program_user.h"
#include "FILE_compress.h"
#include "md5.h"

namespace {

std::string strip_slash(const std::string& p) { return p.substr(0, p.size() - 1); }

// Sample-disc sets shared by the tests of this binary: two discs, one disc, and one disc of
// which one archive is damaged.
vt_temp_dir* g_sets = nullptr;
std::string two_discs() { return g_sets->path + "two/"; }
std::string one_disc() { return g_sets->path + "one/disc1/"; }
std::string damaged_disc() { return g_sets->path + "damaged/disc1/"; }
const char* kDamaged = "Instructions/Manual.txt";

class SetsEnv : public ::testing::Environment {
 public:
  void SetUp() override {
    g_sets = new vt_temp_dir("sets");
    ASSERT_EQ(make_sample_discs(strip_slash(two_discs())), 0);
    ASSERT_EQ(make_sample_discs(strip_slash(g_sets->path + "one/"), "--discs 1"), 0);
    ASSERT_EQ(make_sample_discs(strip_slash(g_sets->path + "damaged/"), "--discs 1"), 0);
    // The archive keeps its name, but its data is cut short: unpacking this one file fails.
    std::string a = damaged_disc() + "Vantrel 10/Vantrel/" + kDamaged + ".zip";
    ASSERT_EQ(truncate(a.c_str(), 60), 0);
  }
  void TearDown() override { delete g_sets; }
};
const auto* sets_env = ::testing::AddGlobalTestEnvironment(new SetsEnv);

class Road : public ::testing::Test {
 protected:
  void SetUp() override {
    VT_REQUIRE_MOUNT_NS();
    vt_mkdirs(mnt);
  }
  void TearDown() override {
    if (u && u->running()) {
      u->close_window();
      u->wait_exit();
    }
    delete u;
    if (!mounted_.empty()) vt_ns_unmount(mounted_);
  }
  void insert(const std::string& disc) {
    ASSERT_EQ(vt_ns_bind(strip_slash(disc), strip_slash(mnt)), 0);
    mounted_ = strip_slash(mnt);
  }
  void eject() {
    ASSERT_EQ(vt_ns_unmount(mounted_), 0);
    mounted_.clear();
  }
  void start(const std::vector<std::string>& env = {}) {
    u = new program_user(home.path, "shots/install_road/");
    ASSERT_TRUE(u->start_program({"--lang=en"}, env, work.path))
        << "the program's window never appeared";
  }
  // Waits for a log line holding needle; fails the test when it never comes.
  std::string wait(const std::string& needle) { return u->wait_line(needle); }
  // The needed size of the last disk-space text in the log.
  std::string needed() { return u->disk_need(); }
  void shot(const std::string& name) { u->shot(name); }
  // Welcome, destination (the name typed over the disc's, by type_name when given), licence,
  // map with the given tiles (column, row) picked, then CONTINUE into the install.
  void walk_to_install(const std::string& name, const std::vector<std::pair<int, int>>& tiles,
                       const std::string& tag, const std::function<void()>& type_name = nullptr) {
    wait("Wizard page: Vantrel 9 Installer | next=1");
    u->click_continue();
    wait("Wizard page: Pick Install Destination");
    u->click(720, 200);
    usleep(300000);  // a few frames, so the field holds the focus before the keys come
    u->key(XK_End);
    for (int i = 0; i < 12; ++i) u->key(XK_BackSpace);
    if (type_name)
      type_name();
    else
      u->type(name);
    wait("I will create the folder '" + name + "'");
    if (type_name) shot(tag + "_name");
    u->click_continue();
    wait("Wizard page: End User License Agreement | next=0");
    u->click(250, 300);
    wait("Wizard page: End User License Agreement | next=1");
    u->click_continue();
    wait("Wizard page: Select Scenery | next=1");
    for (auto t : tiles) {
      // The needed size follows every change of the tiles: each press is seen before the next.
      std::string before = needed();
      u->click_tile(t.first, t.second);
      for (int i = 0; i < 2000 && needed() == before; ++i) usleep(50000);
      EXPECT_NE(needed(), before) << "the tile press was not seen";
    }
    shot(tag + "_map");
    u->click_continue();
  }

  vt_temp_dir home{"home"}, work{"work"};
  std::string mnt = work / "media/dvd/";
  program_user* u = nullptr;

 private:
  std::string mounted_;
};

// The directory of a disc, read into the model of this process.
void read_disc_directory(const std::string& disc, const std::string& tmp) {
  reset_engine_state();
  ASSERT_EQ(zip_to_file(disc + "Vantrel 10/directory.txt.zip", tmp, nullptr, 0), 0);
  ASSERT_EQ(read_directory(tmp + "directory.txt", ""), 3);
}

// Every file of the copy that the directory wants on this system is complete (its MD5 is the
// directory's), or absent where allowed. Returns how many are complete.
int check_copy(const std::string& dest, bool absent_ok) {
  int complete = 0;
  for (size_t e = 0; e < sim_info.size(); ++e) {
    const file_version_struct& v = sim_info[e].current();
    if (v.wanted_md5 == "GONE" || !want_this_f((int)e, (int)sim_info[e].versions.size() - 1))
      continue;
    std::string rel = v.path;
    trim_dest_folder(rel);
    if (!vt_exists(dest + rel)) {
      EXPECT_TRUE(absent_ok) << rel << " is missing";
      continue;
    }
    std::string md5;
    EXPECT_EQ(calc_file_md5(dest + rel, md5), 0) << rel;
    EXPECT_EQ(md5, v.wanted_md5) << rel << " is not the directory's";
    ++complete;
  }
  return complete;
}

// The whole road on two discs: the wizard asks for disc 2, the disc is swapped, CONTINUE, and
// the finish page says the installation was successful. Every installed file is the
// directory's, scenery of tiles not picked is absent, the copy is registered once.
TEST_F(Road, TwoDiscInstallWithADiscSwap) {
  insert(two_discs() + "disc1/");
  start();
  // Tiles (column, row): 40 N 80 W and 34 S 151 E picked; 51 N 0 E and 35 N 139 E not.
  walk_to_install("My Vantrel", {{10, 13}, {33, 5}}, "two_disc");
  wait("Starting install at ");
  wait("Wizard page: Installing Vantrel - Please Change DVDs | next=1 back=1 | Please insert DVD "
       "number 2 and click continue.");
  shot("two_disc_change");
  eject();
  insert(two_discs() + "disc2/");
  u->click_continue();
  std::string done = wait("Wizard page: Finished Installing Vantrel");
  EXPECT_NE(done.find("| Installation was successful. [Run Vantrel Now]"), std::string::npos) << done;
  shot("two_disc_finished");
  u->click_quit_right();  // QUIT on the finish page
  EXPECT_EQ(u->wait_exit(), 0) << u->output();

  std::string dest = home / "My Vantrel/";
  read_disc_directory(two_discs() + "disc1/", work.path);
  stg.want_tile[10][13] = stg.want_tile[33][5] = 1;
  int unpicked = 0;
  for (auto& h : sim_info) {
    file_version_struct& v = h.current();
    if (!v.is_global || stg.want_tile[v.lon_index][v.lat_index]) continue;
    std::string rel = v.path;
    trim_dest_folder(rel);
    EXPECT_FALSE(vt_exists(dest + rel)) << rel;
    v.wanted_md5 = "GONE";
    ++unpicked;
  }
  EXPECT_GE(unpicked, 2);
  EXPECT_GE(check_copy(dest, false), 12);
  EXPECT_EQ(vt_read_file(home / ".vantrel/vantrel_install.txt"), dest + "\n");
}

// A damaged archive brings the error question; Continue ends with the error finish text, and
// every other file is installed.
TEST_F(Road, DamagedArchiveAndContinue) {
  insert(damaged_disc());
  start();
  walk_to_install("Vantrel 10", {}, "damaged");
  std::string q = wait("Question: An error occurred during installation:");
  EXPECT_NE(q.find("Vantrel 10/Instructions/"), std::string::npos) << q;
  shot("damaged_error_question");
  u->click_in(997, 96, 31);  // Continue
  wait("Answer: Continue");
  std::string done = wait("Wizard page: Finished Installing Vantrel");
  EXPECT_NE(done.find("| There were errors during the install"), std::string::npos) << done;
  EXPECT_EQ(done.find("[Run Vantrel Now]"), std::string::npos) << done;
  shot("damaged_finished");
  u->click_quit_right();
  EXPECT_EQ(u->wait_exit(), 0);

  read_disc_directory(damaged_disc(), work.path);
  std::string dest = home / "Vantrel 10/";
  EXPECT_FALSE(vt_exists(dest + kDamaged));
  for (auto& h : sim_info)
    if (h.current().is_global || h.current().path == std::string("Vantrel/") + kDamaged)
      h.current().wanted_md5 = "GONE";  // no tile picked; the damaged one failed
  EXPECT_GE(check_copy(dest, false), 10);
}

// Cancel in the error question brings the stop question; its Cancel deletes the partial copy
// and nothing beside it, and the wizard is back on the map.
TEST_F(Road, CancelDeletesThePartialCopyOnly) {
  vt_mkdirs(home / "Beside");
  vt_write_file(home / "Beside/keep.txt", "keep");
  insert(damaged_disc());
  start();
  walk_to_install("Vantrel 10", {}, "cancel");
  wait("Question: An error occurred during installation:");
  u->click_in(997, 96, 56);  // Cancel
  wait("Question: Are you sure you want to cancel the installation?");
  shot("cancel_stop_question");
  u->click_in(997, 96, 56);  // Cancel: stop and delete
  wait("Answer: Cancel");
  wait("Wizard page: Select Scenery");
  EXPECT_FALSE(vt_exists(home / "Vantrel 10"));
  EXPECT_EQ(vt_read_file(home / "Beside/keep.txt"), "keep");
  u->close_window();
  EXPECT_EQ(u->wait_exit(), 0);
}

// Closing the window while the install runs (its error question up, the pools still busy)
// ends the run cleanly: status 0, and every file on disk complete or absent.
TEST_F(Road, CloseDuringTheInstall) {
  insert(damaged_disc());
  start();
  walk_to_install("Vantrel 10", {{10, 13}}, "close");
  wait("Question: An error occurred during installation:");
  u->close_window();
  EXPECT_EQ(u->wait_exit(), 0) << u->output();
  read_disc_directory(damaged_disc(), work.path);
  check_copy(home / "Vantrel 10/", true);
}

// A French keyboard on the X server, with Compose on the right Alt key, and real key presses:
// dead circumflex then e types "ê", Shift with it (dead diaeresis) then e types "ë", Compose,
// apostrophe, e types "é". The install name shows them and the folder the install makes carries
// it, with no stand-in letter for a dead key or Compose. The program runs in a UTF-8 locale, as
// a French desktop's would.
TEST_F(Road, AccentedNameFromDeadKeysAndCompose) {
  // NOTE: the X server resets its keyboard to the default when its last client leaves: the
  // guard holds a connection from before the layout is set until it is put back.
  struct layout_guard {
    Display* held = XOpenDisplay(nullptr);
    int set = vt_sh("setxkbmap -layout fr -option -option compose:ralt");
    ~layout_guard() {
      vt_sh("setxkbmap -layout us -option");
      if (held) XCloseDisplay(held);
    }
  } layout;
  ASSERT_NE(layout.held, nullptr);
  ASSERT_EQ(layout.set, 0) << "setxkbmap";
  insert(one_disc());
  start({"LC_CTYPE=C.UTF-8"});
  const std::string name = "For\xC3\xAAt No\xC3\xABl \xC3\xA9t\xC3\xA9";  // Forêt Noël été
  walk_to_install(name, {}, "accents", [&] {
    u->type("For");
    u->key(XK_dead_circumflex);
    u->type("et No");
    u->key(XK_dead_diaeresis, true);
    u->type("el ");
    u->key(XK_Multi_key);
    u->key(XK_apostrophe);
    u->type("et");
    u->key(XK_Multi_key);
    u->key(XK_apostrophe);
    u->type("e");
  });
  std::string done = wait("Wizard page: Finished Installing Vantrel");
  EXPECT_NE(done.find("| Installation was successful."), std::string::npos) << done;
  shot("accents_finished");
  u->click_quit_right();
  EXPECT_EQ(u->wait_exit(), 0) << u->output();

  // The install's folder is the only folder in the home folder: none with a stray letter.
  std::vector<std::string> folders;
  for (const auto& e : std::filesystem::directory_iterator(home.path))
    if (e.is_directory() && e.path().filename().string()[0] != '.')
      folders.push_back(e.path().filename().string());
  EXPECT_EQ(folders, std::vector<std::string>{name});
  EXPECT_FALSE(std::filesystem::is_empty(home.path + name));
}

}  // namespace
