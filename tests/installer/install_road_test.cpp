// The DVD install road from end to end: the real program under Xvfb, driven by real clicks and
// typing (XTest), on generated discs bind-mounted in this test's private mount namespace (which
// the program shares, so the test can swap the disc while it runs), with a test HOME. One program
// run per test drives many checks; every wait is a bounded count of looks at the program's log,
// where the wizard writes each page it shows and each question it asks. The screens are kept as
// PNGs in <build>/shots/install_road/.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include "../engine/engine_fixture.h"
#include "harness/mount_ns.h"
#include "harness/open_gate.h"
#include "harness/program_user.h"
#include "harness/refused_calls.h"
#include "harness/window_frames.h"
#include "FILE_compress.h"
#include "FILE_errors.h"
#include "ins_tasks.h"
#include "md5.h"

namespace {

std::string strip_slash(const std::string& p) { return p.substr(0, p.size() - 1); }

// Sample-disc sets shared by the tests of this binary: two discs; one disc; one disc of which one
// archive is damaged; two discs with a few hundred small files on disc 1, and a copy of that set
// with the same archive damaged.
vt_temp_dir* g_sets = nullptr;
std::string two_discs() { return g_sets->path + "two/"; }
std::string one_disc() { return g_sets->path + "one/disc1/"; }
std::string damaged_disc() { return g_sets->path + "damaged/disc1/"; }
// The one-disc set with every name on the disc in capitals, as a disc made where names are
// spelt so shows them.
std::string capitals_disc() { return g_sets->path + "capitals/disc1/"; }
std::string many_discs() { return g_sets->path + "many/"; }
std::string many_damaged() { return g_sets->path + "many_damaged/"; }
// One disc whose extra files are large (kBigKb each, incompressible): a write can fail part-way.
std::string big_disc_set() { return g_sets->path + "big/"; }
const int kBig = 16, kBigKb = 256;
// One disc whose extra files are larger than the pass reads into memory: each archive is copied
// to the temporary folder before it is unpacked.
std::string temp_copy_set() { return g_sets->path + "temp_copy/"; }
const int kTempCopies = 6, kTempCopyKb = 1536;
const char* kDamaged = "Instructions/Manual.txt";
const int kMany = 300;
// The archive of filler file i on disc 1 of a set.
std::string filler_archive(const std::string& set, int i) {
  char name[64];
  snprintf(name, sizeof name, "Resources/filler/%03d/file_%05d.bin", i / 100, i);
  return set + "disc1/Vantrel 10/Vantrel/" + name + ".zip";
}

// How often what occurs in text.
int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

class SetsEnv : public ::testing::Environment {
 public:
  void SetUp() override {
    g_sets = new vt_temp_dir("sets");
    ASSERT_EQ(make_sample_discs(strip_slash(two_discs())), 0);
    ASSERT_EQ(make_sample_discs(strip_slash(g_sets->path + "one/"), "--discs 1"), 0);
    ASSERT_EQ(make_sample_discs(strip_slash(g_sets->path + "damaged/"), "--discs 1"), 0);
    ASSERT_EQ(vt_sh("cp -a '" + g_sets->path + "one' '" + g_sets->path + "capitals' && cd '" +
                    capitals_disc() + "' && find . -depth -mindepth 1 | while IFS= read -r p; do "
                    "n=$(basename \"$p\" | tr a-z A-Z); [ \"$n\" = \"$(basename \"$p\")\" ] || "
                    "mv \"$p\" \"$(dirname \"$p\")/$n\" || exit 1; done"),
              0);
    // The archive keeps its name, but its data is cut short: unpacking this one file fails.
    std::string a = damaged_disc() + "Vantrel 10/Vantrel/" + kDamaged + ".zip";
    ASSERT_EQ(truncate(a.c_str(), 60), 0);
    ASSERT_EQ(make_sample_discs(strip_slash(many_discs()),
                                "--extra-files " + std::to_string(kMany) + " --extra-kb 1"),
              0);
    ASSERT_EQ(vt_sh("cp -a '" + strip_slash(many_discs()) + "' '" + strip_slash(many_damaged()) + "'"), 0);
    a = many_damaged() + "disc1/Vantrel 10/Vantrel/" + kDamaged + ".zip";
    ASSERT_EQ(truncate(a.c_str(), 60), 0);
    ASSERT_EQ(make_sample_discs(strip_slash(big_disc_set()),
                                "--discs 1 --extra-files " + std::to_string(kBig) +
                                    " --extra-kb " + std::to_string(kBigKb)),
              0);
    ASSERT_EQ(make_sample_discs(strip_slash(temp_copy_set()),
                                "--discs 1 --extra-files " + std::to_string(kTempCopies) +
                                    " --extra-kb " + std::to_string(kTempCopyKb)),
              0);
  }
  void TearDown() override { delete g_sets; }
};
const auto* sets_env = ::testing::AddGlobalTestEnvironment(new SetsEnv);

// The path's line in the list before the install: written by an earlier run, or there before.
struct listed_way {
  const char* tag;
  bool earlier_run;  // else the list names the path before the install
  std::string line;  // the path's line in the list before the install
};

class Road : public ::testing::Test {
 protected:
  // A folder of the user's takes a new copy's path while its install runs, the path listed in
  // each of these ways before (see the tests that call it).
  void users_folder_in_the_copys_place(const std::vector<listed_way>& ways);

  void SetUp() override {
    VT_REQUIRE_MOUNT_NS();
    vt_mkdirs(mnt);
  }
  void TearDown() override {
    if (u && u->running()) {
      u->close_window();
      // A program that a failed test left in a question may not end on a close request.
      if (u->wait_exit(1200) < 0) {
        u->send_signal(SIGKILL);
        u->wait_exit();
      }
    }
    delete u;
    if (!mounted_.empty()) vt_ns_unmount(mounted_);
    for (auto d = detach_.rbegin(); d != detach_.rend(); ++d) umount2(d->c_str(), MNT_DETACH);
  }
  void insert(const std::string& disc) {
    ASSERT_EQ(vt_ns_bind(strip_slash(disc), strip_slash(mnt)), 0);
    mounted_ = strip_slash(mnt);
  }
  void eject() {
    ASSERT_EQ(vt_ns_unmount(mounted_), 0);
    mounted_.clear();
  }
  // The program with HOME at home_path (default: the test's home folder), through launcher
  // when given.
  void start(const std::vector<std::string>& env = {}, const std::string& home_path = "",
             const std::vector<std::string>& launcher = {}) {
    u = new program_user(home_path.empty() ? home.path : home_path, "shots/install_road/");
    lost_ = false;  // a new run: its waits start afresh
    ASSERT_TRUE(u->start_program({"--lang=en"}, env, work.path, launcher))
        << "the program's window never appeared";
  }
  // Waits for the install's prompt for disc n (counted from 1), keeps its screen under
  // shot_name when given, then puts disc n of the set in the drive and clicks CONTINUE.
  void change_disc(const std::string& set, int n, const std::string& shot_name = "") {
    wait("Wizard page: Installing Vantrel - Please Change DVDs | next=1 back=1 | Please insert DVD "
         "number " + std::to_string(n) + " and click continue.");
    if (!shot_name.empty()) shot(shot_name);
    eject();
    insert(set + "disc" + std::to_string(n) + "/");
    u->click_continue();
  }
  // Waits for the install's finish page, whose text must hold want, keeps its screen under
  // shot_name when given, and quits there; the program ends with status 0.
  void finish(const std::string& want, const std::string& shot_name = "") {
    std::string done = wait("Wizard page: Finished Installing Vantrel");
    EXPECT_NE(done.find(want), std::string::npos) << done;
    if (done.empty()) return;
    if (!shot_name.empty()) shot(shot_name);
    u->click_quit_right();  // QUIT on the finish page
    EXPECT_EQ(u->wait_exit(), 0) << u->output();
  }
  // Waits for a log line holding needle; fails the test when it never comes. Once a wait has
  // failed the program is not where the test thinks: later waits return "" at once rather than
  // each waiting out its bound.
  std::string wait(const std::string& needle) {
    if (lost_) return "";
    std::string line = u->wait_line(needle);
    lost_ = line.empty();
    return line;
  }
  // The parent a test picks in the folder chooser: "Other", the middle one of three folders made
  // in the home folder (the chooser opens there with its middle folder selected).
  std::string chooser_parent() {
    for (const char* f : {"Alpha", "Other", "Taken"}) vt_mkdirs(home / f);
    return home / "Other/";
  }
  // The test's own mount on folder is detached when the test ends, however it ends.
  void detach_at_end(const std::string& folder) { detach_.push_back(strip_slash(folder)); }
  // The one question of a run that goes wrong part-way: it must hold each of wants; its screen
  // is kept as <tag>_question, and Continue is clicked. Disc 2 of disc2_set is put in when
  // given. The run must finish telling of errors (screen <tag>_finished) and ask nothing else.
  // Returns the log.
  std::string continue_past_the_error(const std::vector<std::string>& wants,
                                      const std::string& tag, const std::string& disc2_set = "") {
    std::string q = wait("Question: An error occurred during installation:");
    for (const std::string& want : wants) EXPECT_NE(q.find(want), std::string::npos) << q;
    shot(tag + "_question");
    u->click_in(997, 96, 31);  // Continue
    wait("Answer: Continue");
    if (!disc2_set.empty()) change_disc(disc2_set, 2);
    finish("| There were errors during the install", tag + "_finished");
    const std::string log = u->log();
    EXPECT_EQ(count_of(log, "Question: "), 1) << log.substr(0, 20000);
    return log;
  }
  std::string copy_gone_answered(const std::string& dest, const std::string& tag,
                                 bool replaced_inside = false);
  // After a run whose new copy at dest was replaced (offered false), or was away at the run's
  // end and is back now (offered true): the registration file names dest or no longer does, and
  // a new run (on disc, whose welcome page it keeps as <tag>_next_run) offers the copy to run or
  // repair, or greets as on a computer without a copy.
  void expect_next_run(const std::string& dest, const std::string& disc, const std::string& tag,
                       bool offered) {
    const std::string reg = vt_read_file(home / ".vantrel/vantrel_install.txt");
    // A line names the copy with or without its trailing "/".
    const bool listed = ("\n" + reg).find("\n" + dest + "\n") != std::string::npos ||
                        ("\n" + reg).find("\n" + strip_slash(dest) + "\n") != std::string::npos;
    EXPECT_EQ(listed, offered) << reg;
    delete u;
    u = nullptr;
    if (!mounted_.empty()) eject();
    insert(disc);
    start();
    const std::string page = wait("Wizard page: Vantrel 9 Installer | ");
    EXPECT_EQ(page.find("You already have Vantrel 9 installed") != std::string::npos, offered)
        << page;
    EXPECT_EQ(page.find("Repair Vantrel") != std::string::npos, offered) << page;
    if (!offered) {
      EXPECT_NE(page.find("| next=1"), std::string::npos) << page;
    }
    shot(tag + "_next_run");
    u->close_window();
    EXPECT_EQ(u->wait_exit(), 0) << u->output();
    eject();
  }
  void expect_replaced_copy_forgotten(const std::string& dest, const std::string& disc,
                                      const std::string& tag) {
    expect_next_run(dest, disc, tag, false);
  }
  void expect_copy_offered_again(const std::string& dest, const std::string& disc,
                                 const std::string& tag) {
    expect_next_run(dest, disc, tag, true);
  }
  // The needed size of the last disk-space text in the log.
  std::string needed() { return u->disk_need(); }
  void shot(const std::string& name) { u->shot(name); }
  // Welcome, destination (the name typed over the disc's, by type_name when given; with
  // chosen_parent, the parent picked in the folder chooser, which opens on the home folder with
  // its middle folder selected), licence, map with the given tiles (column, row) picked, then
  // CONTINUE into the install.
  // before_go, when given, runs just before that last CONTINUE.
  void walk_to_install(const std::string& name, const std::vector<std::pair<int, int>>& tiles,
                       const std::string& tag, const std::string& chosen_parent = "",
                       const std::function<void()>& type_name = nullptr,
                       const std::function<void()>& before_go = nullptr) {
    wait("Wizard page: Vantrel 9 Installer | next=1");
    u->click_continue();
    focus_name_field(wait("Wizard page: Pick Install Destination"));
    u->key(XK_End);
    for (int i = 0; i < 12; ++i) u->key(XK_BackSpace);
    if (type_name)
      type_name();
    else
      u->type(name);
    wait("I will create the folder '" + name + "'");
    if (type_name) shot(tag + "_name");
    if (!chosen_parent.empty()) {
      float w = 0, h = 0;
      ASSERT_EQ(wins_dialog_size(998, &w, &h, nullptr), 1);
      float x0 = std::round((800 - w) / 2), y0 = std::round((600 - h) / 2);
      std::string header = u->pixel(x0 + 280, y0 + h - 8);
      u->click(290, 203);  // "Change Destination"
      ASSERT_TRUE(u->wait_pixel_change(x0 + 280, y0 + h - 8, header));
      u->click(x0 + 510, y0 + 28);  // "Select"
      wait("I will create the folder '" + name + "' inside the folder '" + chosen_parent + "'");
    }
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
    if (before_go) before_go();
    u->click_continue();
  }

  // Clicks into the install-name field of the destination page (page: its log line) and waits
  // until the field holds the focus. Keys that come before the frame that sees the click are not
  // the field's and are dropped, so End and Backspace are sent again, until the page names the
  // folder shorter by what they took (bounded).
  void focus_name_field(const std::string& page) {
    const std::string lead = "I will create the folder '";
    size_t b = page.find(lead);
    ASSERT_NE(b, std::string::npos) << page;
    b += lead.size();
    const std::string name = page.substr(b, page.find('\'', b) - b);
    ASSERT_FALSE(name.empty()) << page;
    const size_t from = u->log().size();
    u->click(720, 200);
    for (int i = 0; i < 1200 && u->running(); ++i) {
      if (i % 40 == 0) {
        u->key(XK_End);
        u->key(XK_BackSpace);
      }
      const std::string l = u->log();
      for (size_t p = l.find(lead, from); p != std::string::npos; p = l.find(lead, p + 1)) {
        const size_t q = p + lead.size();
        const std::string now = l.substr(q, l.find('\'', q) - q);
        if (now.size() < name.size() && name.compare(0, now.size(), now) == 0) return;
      }
      usleep(50000);
    }
    FAIL() << "the name field never took the keys\n" << u->log_after_mark();
  }

  vt_temp_dir home{"home"}, work{"work"};
  std::string mnt = work / "media/dvd/";
  program_user* u = nullptr;

 private:
  std::string mounted_;
  std::vector<std::string> detach_;
  bool lost_ = false;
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
// the finish page says the installation was successful, with no sanitizer report on the way
// (the set holds an empty file). Every installed file is the directory's, scenery of tiles not
// picked is absent, the copy is registered once.
TEST_F(Road, TwoDiscInstallWithADiscSwap) {
  insert(two_discs() + "disc1/");
  start();
  // Tiles (column, row): 40 N 80 W and 34 S 151 E picked; 51 N 0 E and 35 N 139 E not.
  walk_to_install("My Vantrel", {{10, 13}, {33, 5}}, "two_disc");
  wait("Starting install at ");
  change_disc(two_discs(), 2, "two_disc_change");
  finish("| Installation was successful. [Run Vantrel Now]", "two_disc_finished");
  EXPECT_EQ(u->output().find("runtime error"), std::string::npos) << u->output();

  std::string dest = home / "My Vantrel/";
  // The set's empty file is there, empty.
  EXPECT_TRUE(vt_exists(dest + "Instructions/empty.txt"));
  EXPECT_EQ(vt_read_file(dest + "Instructions/empty.txt"), "");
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

// A copy installed under a home of about 300 bytes whose registration file cannot be written
// (a folder stands in its place): the finish page says so, and why it matters, in full above
// "Run Vantrel Now" (looked at in its screenshot; the table of page layouts proves the rule).
TEST_F(Road, UnrecordedCopyUnderALongHomeIsTold) {
  std::string long_home = home.path;
  for (int i = 0; long_home.size() < 290; ++i) long_home += "Pilot " + std::to_string(i) + " Überflüge/";
  ASSERT_TRUE(vt_mkdirs(long_home + ".vantrel/vantrel_install.txt"));
  insert(one_disc());
  start({}, long_home);
  walk_to_install("My Vantrel", {}, "unrecorded");
  finish("\\n\\nVantrel was installed, but I could not record it in " + long_home +
             ".vantrel/vantrel_install.txt (" + error_str(EISDIR) +
             "), so this installer will not find it later to repair it or to change its "
             "scenery. [Run Vantrel Now]",
         "unrecorded_long_home_finished");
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

// A disc whose every name is in capitals ("VANTREL 10/VANTREL/GLOBAL SCENERY/.../+40-080.DSF.7Z"):
// every archive is found and unpacked, 7z and zip alike, and the install with every tile picked
// ends as a success with every file the directory's. The same in a Turkish locale, whose C
// library lowers no "I" to "i" ("INSTRUCTIONS", "AIRFOILS").
TEST_F(Road, ADiscInCapitalsInstallsEveryFile) {
  ASSERT_TRUE(vt_exists(capitals_disc() + "VANTREL 10/DIRECTORY.TXT.ZIP"));
  insert(capitals_disc());
  for (const std::string& locale : vt_name_locales()) {
    SCOPED_TRACE(locale);
    const std::string tag = locale == vt_turkish_locale ? "capitals_turkish" : "capitals";
    vt_sh("rm -rf '" + home / "Vantrel 10" + "' '" + home / ".vantrel" + "'");
    start(vt_locale_env(locale));
    walk_to_install("Vantrel 10", {{10, 13}, {33, 5}, {18, 14}, {31, 12}}, tag);
    finish("| Installation was successful. [Run Vantrel Now]", tag + "_finished");
    EXPECT_EQ(u->log().find("failed with error"), std::string::npos) << u->log();
    read_disc_directory(one_disc(), work.path);
    int scenery = 0;
    for (auto& h : sim_info) scenery += h.current().is_global;
    EXPECT_GE(scenery, 5);
    EXPECT_GE(check_copy(home / "Vantrel 10/", false), 10 + scenery);
    // One spelling of each folder: the disc's capitals never made a second one.
    EXPECT_EQ(vt_run({"sh", "-c", "cd '" + home / "Vantrel 10" + "' && find . -type d | "
                     "tr A-Z a-z | sort | uniq -d"}).output, "");
    delete u;
    u = nullptr;
  }
}

std::string tree_below(const std::string& folder);

// Between the destination page and the map's CONTINUE, a folder of the user's (with files at
// three of the copy's own paths) takes the new copy's path, or the path becomes a link to it, or
// a link that leads nowhere.
// The install makes its own folder or none: the user is told that the folder is there now, the
// destination page comes back, and nothing is written into the user's folder or listed.
TEST_F(Road, AFolderThatAppearsAtTheNewCopysPathGetsNothingWritten) {
  const std::string dest = home / "Vantrel 10", mine = home / "Mine";
  read_disc_directory(one_disc(), work.path);
  std::vector<std::string> own;  // three of the copy's paths
  for (auto& h : sim_info) {
    std::string rel = h.current().path;
    trim_dest_folder(rel);
    if (!h.current().is_global && own.size() < 3) own.push_back(rel);
  }
  ASSERT_EQ(own.size(), 3u);
  insert(one_disc());
  for (const std::string way : {"folder", "link", "dangling_link"}) {
    SCOPED_TRACE(way);
    vt_sh("rm -rf '" + dest + "' '" + mine + "' '" + home / ".vantrel" + "'");
    const bool dangling = way == "dangling_link";
    const std::string users = way == "folder" ? dest : mine;
    start();
    walk_to_install("Vantrel 10", {}, "appeared_" + way, "", nullptr, [&] {
      for (const std::string& rel : own) {
        if (dangling) break;
        ASSERT_TRUE(vt_mkdirs(users + "/" + rel.substr(0, rel.rfind('/') + 1)));
        ASSERT_TRUE(vt_write_file(users + "/" + rel, "the user's own " + rel));
      }
      if (users != dest) {
        ASSERT_EQ(symlink(mine.c_str(), dest.c_str()), 0) << strerror(errno);
      }
    });
    const std::string before = tree_below(users);
    wait("Something already stands at " + dest + "/: no new copy is made there");
    shot("appeared_" + way + "_notice");
    u->click_in(994, 210, 18);  // "Understood"
    wait("\nThe folder 'Vantrel 10' already exists inside the folder '" + home.path +
         "'.\nPlease change the install name or destination.\n");
    const std::string page = wait("Wizard page: Pick Install Destination");
    EXPECT_NE(page.find("already exists inside the folder"), std::string::npos) << page;
    u->close_window();
    EXPECT_EQ(u->wait_exit(), 0) << u->output();
    EXPECT_EQ(sanitizer_report(u->output()), "");
    const std::string log = u->log();
    EXPECT_EQ(log.find("Installation was successful"), std::string::npos);
    EXPECT_EQ(log.find("Starting install at"), std::string::npos) << log;
    EXPECT_EQ(tree_below(users), before) << "the user's folder changed";
    if (dangling) {
      EXPECT_FALSE(vt_exists(mine)) << "the install wrote through the link";
    }
    struct stat st;
    ASSERT_EQ(lstat(dest.c_str(), &st), 0);
    EXPECT_EQ(S_ISLNK(st.st_mode), users != dest);
    EXPECT_EQ(vt_read_file(home / ".vantrel/vantrel_install.txt").find(dest), std::string::npos)
        << vt_read_file(home / ".vantrel/vantrel_install.txt");
    delete u;
    u = nullptr;
  }
}

// Cancel in the error question brings the stop question; its Cancel deletes the partial copy
// and nothing beside it, the log counts what it deleted, and the wizard is back on the map.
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
  // The log says what went, and nothing untrue about it.
  const std::string log = u->log();
  const size_t deleted = log.find("Deleted the partial copy " + home / "Vantrel 10/" + ": ");
  ASSERT_NE(deleted, std::string::npos) << log.substr(log.size() > 8000 ? log.size() - 8000 : 0);
  EXPECT_NE(log.substr(deleted, log.find('\n', deleted) - deleted).find(" folders"),
            std::string::npos);
  EXPECT_EQ(log.find("nothing of it was installed"), std::string::npos);
  u->close_window();
  EXPECT_EQ(u->wait_exit(), 0);
}

// Closing the window while the install runs (its error question up, the pools still busy, the
// copy locked) ends the run cleanly: status 0, nothing from the sanitizers, and every file on
// disk complete or absent.
TEST_F(Road, CloseDuringTheInstall) {
  insert(damaged_disc());
  start();
  walk_to_install("Vantrel 10", {{10, 13}}, "close");
  wait("Question: An error occurred during installation:");
  u->close_window();
  EXPECT_EQ(u->wait_exit(), 0) << u->output();
  EXPECT_EQ(sanitizer_report(u->output()), "");
  read_disc_directory(damaged_disc(), work.path);
  check_copy(home / "Vantrel 10/", true);
}

// SIGTERM (a logout) in the middle of the install ends it as cleanly as a close does.
TEST_F(Road, SigtermDuringTheInstall) {
  insert(damaged_disc());
  start();
  walk_to_install("Vantrel 10", {}, "sigterm");
  wait("Question: An error occurred during installation:");
  u->send_signal(SIGTERM);
  EXPECT_EQ(u->wait_exit(), 0) << u->output();
  EXPECT_EQ(sanitizer_report(u->output()), "");
  EXPECT_EQ(u->log().find("Wizard page: Finished Installing Vantrel"), std::string::npos);
  read_disc_directory(damaged_disc(), work.path);
  check_copy(home / "Vantrel 10/", true);
}

// Another program holding the registration locks while a new install starts: the folder
// ~/.vantrel that older builds lock (every account can open it) and the lock file of this
// user's own. The registration waits a few seconds at most, then goes on without the lock and
// says so in the log: the window still answers a close, which ends the run cleanly.
TEST_F(Road, HeldRegistrationLocksNeverFreezeTheWindow) {
  const std::string prefs = home / ".vantrel", dest = home / "Vantrel 10";
  ASSERT_TRUE(vt_mkdirs(prefs));
  struct held_lock {
    int fd;
    explicit held_lock(int f) : fd(f) {
      if (fd >= 0 && flock(fd, LOCK_EX) != 0) fd = -1;
    }
    ~held_lock() {
      if (fd >= 0) close(fd);
    }
  } folder(open(prefs.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
      file(open((prefs + "/vantrel_install.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  ASSERT_GE(folder.fd, 0);
  ASSERT_GE(file.fd, 0);
  insert(one_disc());
  start();
  walk_to_install("Vantrel 10", {}, "held_lock");
  // The run makes the copy's folder, then registers it, in one step of the frame thread.
  for (int i = 0; i < 1200 && !vt_exists(dest); ++i) usleep(50000);
  ASSERT_TRUE(vt_exists(dest)) << "the install never started";
  u->close_window();
  EXPECT_EQ(u->wait_exit(1200), 0) << "the window did not answer the close";
  EXPECT_EQ(sanitizer_report(u->output()), "");
  EXPECT_NE(u->log().find("WARNING: could not lock the registration lock " + prefs +
                          "/vantrel_install.lock"),
            std::string::npos)
      << u->log();
}

// A user's own files named after the list (a backup, a dated copy) beside it, and beside its
// target when the list is a link into a folder of dotfiles. A new install registers its copy
// (a change of the list, which sweeps the leftovers of killed rewrites), is closed at its first
// disc prompt and drops its line again: every such file of the user's is as it was.
TEST_F(Road, UsersFilesBesideTheListStay) {
  const std::string prefs = home / ".vantrel/", dots = home / "dotfiles/";
  const std::string list = prefs + "vantrel_install.txt", dest = home / "Vantrel 10/";
  const std::string old_line = home / "Old copy/\n";
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "the list is a link" : "the list is a file");
    vt_sh("rm -rf '" + prefs + "' '" + dots + "'");
    ASSERT_TRUE(vt_mkdirs(prefs));
    std::vector<std::string> users;
    for (const std::string& dir : linked ? std::vector<std::string>{prefs, dots}
                                         : std::vector<std::string>{prefs})
      for (const char* n : {"vantrel_install.txt.backup", "vantrel_install.txt.2026v1"})
        users.push_back(dir + n);
    if (linked) {
      ASSERT_TRUE(vt_mkdirs(dots));
      ASSERT_TRUE(vt_write_file(dots + "vantrel_install.txt", old_line));
      ASSERT_EQ(symlink((dots + "vantrel_install.txt").c_str(), list.c_str()), 0);
    } else {
      ASSERT_TRUE(vt_write_file(list, old_line));
    }
    for (const std::string& f : users) ASSERT_TRUE(vt_write_file(f, "the user's own " + f));
    auto users_files_stay = [&](const char* after) {
      for (const std::string& f : users)
        EXPECT_EQ(vt_read_file(f), "the user's own " + f) << f << " changed " << after;
    };
    insert(one_disc());
    start();
    walk_to_install("Vantrel 10", {}, "users_files", "", nullptr, [&] { eject(); });
    wait("Wizard page: Installing Vantrel - Please Change DVDs | next=1 back=1 | Please insert "
         "DVD number 1 and click continue.");
    EXPECT_EQ(vt_read_file(list), old_line + dest + "\n");
    users_files_stay("after the new install");
    u->close_window();
    EXPECT_EQ(u->wait_exit(), 0) << u->output();
    EXPECT_EQ(vt_read_file(list), old_line) << "the line was not dropped";
    users_files_stay("after the drop");
    struct stat st;
    EXPECT_TRUE(lstat(list.c_str(), &st) == 0 && S_ISLNK(st.st_mode) == linked);
    delete u;
    u = nullptr;
  }
}

// Two runs of one account change the list at once. Run A, a new install, is cancelled at its
// first disc prompt (GO BACK, then its Cancel: the copy is deleted, then its line dropped),
// while run B, a second installer of the same account (a HOME of its own, for a log of its own,
// whose ~/.vantrel is the same folder), installs another copy:
// - "stuck": another process holds the registration lock throughout;
// - "slow": A's rewrite of the list, under the lock, is held at the making of its temporary
//   file for as long as B takes, longer than the lock's wait.
// B's install is told successful and its copy is in the list afterwards; a line whose drop A
// told done is gone; A's window answers its close.
TEST_F(Road, TwoRunsChangingTheListAtOnceLoseNoLine) {
  vt_temp_dir home2("home2");
  const std::string prefs = home / ".vantrel", list = prefs + "/vantrel_install.txt";
  const std::string a_copy = home / "Vantrel 10/", b_copy = home2 / "Vantrel 10/";
  ASSERT_TRUE(vt_mkdirs(prefs));
  ASSERT_EQ(symlink(prefs.c_str(), (home2 / ".vantrel").c_str()), 0);
  {
    folder_open_gate probe(prefs, {});
    if (!probe.available()) GTEST_SKIP() << "cannot hold a file's opening here: " << probe.reason();
  }
  for (const std::string way : {"stuck", "slow"}) {
    SCOPED_TRACE(way);
    vt_sh("rm -rf '" + a_copy + "' '" + b_copy + "' '" + list + "'");
    insert(one_disc());
    start();
    walk_to_install("Vantrel 10", {}, "at_once_a_" + way, "", nullptr, [&] { eject(); });
    wait("Wizard page: Installing Vantrel - Please Change DVDs | next=1 back=1 | Please insert "
         "DVD number 1 and click continue.");
    ASSERT_EQ(vt_read_file(list), a_copy + "\n");
    int stuck = -1;
    if (way == "stuck") {
      stuck = open((prefs + "/vantrel_install.lock").c_str(), O_RDWR | O_CLOEXEC);
      ASSERT_EQ(flock(stuck, LOCK_EX), 0);
    }
    // The temporary file of a rewrite (of this build's naming and of older builds').
    folder_open_gate gate(prefs, {".vantrel_install.txt.", "vantrel_install.txt."});
    ASSERT_TRUE(gate.available()) << gate.reason();
    u->click_go_back();
    wait("Question: Are you sure you want to cancel the installation?");
    u->click_in(997, 96, 56);  // Cancel: stop and delete
    wait("Answer: Cancel");
    // A is held in its rewrite, or done with the drop (back on the map).
    for (int i = 0; i < 1200 && !gate.held() &&
                    u->log().find("Wizard page: Select Scenery", u->log().find("Answer: Cancel")) ==
                        std::string::npos;
         ++i)
      usleep(50000);
    if (way == "slow") {
      ASSERT_TRUE(gate.held()) << "A's rewrite never began\n" << u->log_after_mark();
    }

    insert(one_disc());
    program_user* other = new program_user(home2.path, "shots/install_road/b_");
    ASSERT_TRUE(other->start_program({"--lang=en"}, {}, work.path)) << "B's window never appeared";
    std::swap(u, other);  // the fixture's walk drives B
    walk_to_install("Vantrel 10", {}, "at_once_b_" + way);
    finish("| Installation was successful. [Run Vantrel Now]", "at_once_b_" + way + "_finished");
    EXPECT_EQ(sanitizer_report(u->output()), "");
    std::swap(u, other);
    delete other;
    eject();

    gate.release();
    wait("Wizard page: Select Scenery");
    u->close_window();
    EXPECT_EQ(u->wait_exit(1200), 0) << "A did not answer its close";
    EXPECT_EQ(sanitizer_report(u->output()), "");
    if (stuck >= 0) close(stuck);
    const std::string text = vt_read_file(list), a_log = u->log();
    EXPECT_NE(text.find(b_copy + "\n"), std::string::npos) << "B's copy is not registered\n" << text;
    EXPECT_FALSE(vt_exists(a_copy));
    const bool dropped = a_log.find("Removed " + a_copy + " from the registration file") !=
                         std::string::npos;
    EXPECT_EQ(dropped, way == "slow") << a_log.substr(a_log.size() > 6000 ? a_log.size() - 6000 : 0);
    if (dropped) {
      EXPECT_EQ(text.find(a_copy), std::string::npos) << "the dropped line came back";
    }
    delete u;
    u = nullptr;
  }
}

// The append of the new copy's line cut by a full disk: ~/.vantrel on a tmpfs of its own, which
// the install fills just before it starts so that the list's last page has room for the home
// folder's path only. The finish page tells that the copy could not be recorded; the list is as
// it was, and the next run offers no copy (a part line would name the home folder, there).
TEST_F(Road, AppendCutByAFullDiskOffersNoOtherFolder) {
  const std::string prefs = home / ".vantrel", list = prefs + "/vantrel_install.txt";
  ASSERT_TRUE(vt_mkdirs(prefs));
  ASSERT_EQ(vt_ns_tmpfs(prefs, "64k"), 0);
  detach_at_end(prefs + "/");
  const size_t page = 4096;
  std::string text;
  for (int i = 0; text.size() < page - home.path.size(); ++i)
    text += "/gone/copy " + std::to_string(i) + "/\n";
  text.resize(page - home.path.size() - 1);
  text += "\n";
  ASSERT_TRUE(vt_write_file(list, text));
  insert(one_disc());
  start();
  walk_to_install("Vantrel 10", {}, "full_prefs", "", nullptr, [&] {
    vt_sh("dd if=/dev/zero of='" + prefs + "/filler' bs=4096 2>/dev/null");
  });
  finish("\\n\\nVantrel was installed, but I could not record it in " + list +
             " (No space left on device",
         "full_prefs_finished");
  EXPECT_EQ(vt_read_file(list), text);
  delete u;
  u = nullptr;
  start();
  const std::string first = wait("Wizard page: Vantrel 9 Installer");
  EXPECT_NE(first.find("| Welcome to the Vantrel 9 Installer."), std::string::npos) << first;
  u->close_window();
  EXPECT_EQ(u->wait_exit(), 0);
}

// No temporary file of an unpack is left anywhere below folder.
void expect_no_partial_files(const std::string& folder);

// A new install that ends at its first disc prompt (disc 1 taken out after the map page), before
// it placed a file: closed, QUIT, SIGTERM, or GO BACK and its Cancel. No folder the run made is
// left, the copy is not registered, and the next run takes the same name again (each way is
// such a next run); the user's folders beside it stay.
TEST_F(Road, NewInstallEndedAtItsFirstDiscPromptLeavesNothing) {
  vt_mkdirs(home / "Beside");
  vt_write_file(home / "Beside/keep.txt", "keep");
  const std::string dest = home / "Vantrel 10";
  const std::string reg = home / ".vantrel/vantrel_install.txt";
  for (const std::string way : {"close", "QUIT", "SIGTERM", "GO BACK"}) {
    SCOPED_TRACE(way);
    insert(one_disc());
    start();
    walk_to_install("Vantrel 10", {}, "first_prompt", "", nullptr, [&] { eject(); });
    wait("Wizard page: Installing Vantrel - Please Change DVDs | next=1 back=1 | Please insert "
         "DVD number 1 and click continue.");
    ASSERT_TRUE(vt_exists(dest + "/Output")) << "the run made no folders";
    ASSERT_NE(vt_read_file(reg).find(dest + "/\n"), std::string::npos) << "nor registered them";
    if (way == "close") {
      u->close_window();
    } else if (way == "QUIT") {
      u->click_quit();
    } else if (way == "SIGTERM") {
      u->send_signal(SIGTERM);
    } else {
      u->click_go_back();
      wait("Question: Are you sure you want to cancel the installation?");
      u->click_in(997, 96, 56);  // Cancel: stop and delete
      wait("Answer: Cancel");
      wait("Wizard page: Select Scenery");
      EXPECT_FALSE(vt_exists(dest));
      EXPECT_EQ(vt_read_file(reg).find(dest), std::string::npos) << vt_read_file(reg);
      u->close_window();
    }
    EXPECT_EQ(u->wait_exit(), 0) << u->output();
    EXPECT_EQ(sanitizer_report(u->output()), "");
    EXPECT_FALSE(vt_exists(dest)) << vt_sh("find '" + dest + "'");
    EXPECT_EQ(vt_read_file(reg).find(dest), std::string::npos) << vt_read_file(reg);
    EXPECT_EQ(vt_read_file(home / "Beside/keep.txt"), "keep");
    delete u;
    u = nullptr;
  }
}

// The files below folder with the MD5 of each, one a line, sorted by path.
std::string files_below(const std::string& folder);
bool wait_for_a_placed_file(const std::string& folder);

// GO BACK and its Cancel at the first disc prompt of a new install delete the copy the run made,
// and never a folder of the user's:
// - "exchanged": the copy's path is exchanged with a folder of the user's (one rename) once the
//   deletion's checks are done, in the middle of its walk: the program is held inside its open
//   of a folder only the walk of the copy opens;
// - "exchanged_empty": the same with an empty folder of the user's, which a removal of the top
//   folder by its path would take;
// - "mounted": a folder of the user's is bind-mounted inside the partial copy;
// - "mounted_old_kernel": the same with the program's statx answering as a kernel before 4.11
//   does (ENOSYS, under a seccomp filter): the C library's emulation gives no mount id, as no
//   kernel before 5.8 gives one, and the bind mount has the device of the copy;
// - "replaced": the copy folder is moved away and an empty folder of the user's takes its path,
//   then the window is closed: the lock's release takes no folder that is not the one it made.
// Every file of the user's stays as it was; a deletion that could not finish is told with its
// notice (that the folder at the path was left as it is, once the user's folder holds it), and
// the wizard goes back to the choice of the destination.
TEST_F(Road, GoBackDeleteLeavesTheUsersFilesAlone) {
  const std::string dest = home / "Vantrel 10";
  const std::string mine = home / "Mine";
  std::string no_gate;
  {
    open_gate probe(work.path, true);
    if (!probe.available()) no_gate = probe.reason();
  }
  const std::vector<std::string> old_kernel = {vt_refuse_calls_launcher(),
                                               std::to_string(ENOSYS), "statx"};
  vt_run_result no_filter = vt_run({old_kernel[0], old_kernel[1], old_kernel[2], "/bin/true"});
  for (const std::string way :
       {"exchanged", "exchanged_empty", "mounted", "mounted_old_kernel", "replaced"}) {
    SCOPED_TRACE(way);
    const bool exchanged = way.compare(0, 9, "exchanged") == 0;
    if (exchanged && !no_gate.empty()) {
      std::cout << "[  SKIPPED ] the \"" << way
                << "\" way: cannot hold a folder's opening here: " << no_gate << "\n";
      continue;
    }
    if (way == "mounted_old_kernel" && no_filter.status != 0) {
      std::cout << "[  SKIPPED ] the \"" << way << "\" way: cannot refuse statx here: "
                << no_filter.output << "\n";
      continue;
    }
    vt_sh("rm -rf '" + dest + "' '" + mine + "' '" + home / ".vantrel" + "'");
    ASSERT_TRUE(vt_mkdirs(way == "exchanged_empty" ? mine : mine + "/sub"));
    for (int i = 0; way != "exchanged_empty" && i < 5; ++i)
      ASSERT_TRUE(vt_write_file(mine + "/sub/letter_" + std::to_string(i) + ".txt",
                                "the user's own " + std::to_string(i)));
    const std::string before = files_below(mine);
    struct stat mine_st;
    ASSERT_EQ(stat(mine.c_str(), &mine_st), 0) << strerror(errno);
    const bool mounted = way.compare(0, 7, "mounted") == 0;
    insert(one_disc());
    start({}, "", way == "mounted_old_kernel" ? old_kernel : std::vector<std::string>());
    walk_to_install("Vantrel 10", {}, "go_back_" + way, "", nullptr, [&] { eject(); });
    wait("Wizard page: Installing Vantrel - Please Change DVDs | next=1 back=1 | Please insert "
         "DVD number 1 and click continue.");
    ASSERT_TRUE(vt_exists(dest + "/Output")) << "the run made no folders";
    std::string users = mine;  // where the user's files are once the run is over
    if (way == "replaced") {
      ASSERT_EQ(rename(dest.c_str(), (home / ".bin").c_str()), 0) << strerror(errno);
      ASSERT_TRUE(vt_mkdirs(dest));
      u->close_window();
      EXPECT_EQ(u->wait_exit(), 0) << u->output();
      EXPECT_TRUE(vt_exists(dest)) << "the lock's release removed the folder that took the path";
      vt_sh("rm -rf '" + home / ".bin" + "'");
    } else {
      if (mounted) {
        ASSERT_EQ(vt_ns_bind(mine, dest + "/Output", false), 0);
        detach_at_end(dest + "/Output/");
      }
      // A folder the program never made nor looks into: only the walk of the deletion opens it,
      // and it does so after the checks (which look at the copy by its path, and open nothing).
      std::unique_ptr<open_gate> gate;
      if (exchanged) {
        ASSERT_TRUE(vt_mkdirs(dest + "/held"));
        ASSERT_TRUE(vt_write_file(dest + "/held/inside.txt", "the copy's"));
        gate.reset(new open_gate(dest + "/held", true));
        ASSERT_TRUE(gate->available()) << gate->reason();
      }
      u->click_go_back();
      wait("Question: Are you sure you want to cancel the installation?");
      u->click_in(997, 96, 56);  // Cancel: stop and delete
      wait("Answer: Cancel");
      if (exchanged) {
        ASSERT_TRUE(gate->wait_held()) << "the deletion never opened the folder inside the copy";
        ASSERT_EQ(renameat2(AT_FDCWD, dest.c_str(), AT_FDCWD, mine.c_str(), RENAME_EXCHANGE), 0)
            << strerror(errno);
        gate->release();
        users = dest;
      }
      wait("Could not delete the partial copy " + dest + "/: ");
      shot("go_back_" + way + "_notice");
      u->click_in(994, 210, 18);  // "Understood"
      // The user's folder that holds the path now is told as left there, never as the copy; a
      // copy that could not be emptied is told as still there.
      wait(exchanged ? "\nI have left the folder at this location as it is:\n" + dest +
                           "/\nIt is no longer the one I was installing Vantrel into.\n"
                     : "\nI could not delete the partially installed copy of Vantrel.\n");
      wait("Wizard page: Pick Install Destination");
      u->close_window();
      EXPECT_EQ(u->wait_exit(), 0) << u->output();
    }
    EXPECT_EQ(sanitizer_report(u->output()), "");
    EXPECT_EQ(files_below(users), before) << "the user's files changed";
    if (exchanged) {
      struct stat st;
      EXPECT_TRUE(stat(dest.c_str(), &st) == 0 && st.st_dev == mine_st.st_dev &&
                  st.st_ino == mine_st.st_ino)
          << "the user's folder is gone";
      EXPECT_EQ(vt_run({"find", mine, "-mindepth", "1"}).output, "")
          << "the copy (now where the user's folder was) was not emptied";
    }
    if (mounted) {
      // The partial copy is still at its path: its line stays, so that it can be found.
      EXPECT_NE(vt_read_file(home / ".vantrel/vantrel_install.txt").find(dest + "/\n"),
                std::string::npos)
          << vt_read_file(home / ".vantrel/vantrel_install.txt");
      ASSERT_EQ(umount2((dest + "/Output").c_str(), 0), 0) << strerror(errno);
      EXPECT_EQ(vt_run({"find", dest, "-type", "f"}).output, "")
          << "the partial copy's files stayed";
    } else {
      // The user's folder holds the path now: it is no copy to run or repair.
      expect_replaced_copy_forgotten(dest + "/", one_disc(), "go_back_" + way);
    }
    delete u;
    u = nullptr;
  }
}

// Ctrl-C (SIGINT) and Ctrl-\ (SIGQUIT) in the terminal that started the program, in the middle of
// the pass (one archive's copy held open), end the run as a close does: the files already
// queued are finished, no partial file is left, status 0, and the copy's lock is free again.
TEST_F(Road, TerminalSignalsMidPassEndTheRunCleanly) {
  for (int sig : {SIGINT, SIGQUIT}) {
    SCOPED_TRACE(sig);
    open_gate gate(filler_archive(many_discs(), 100));
    if (!gate.available()) GTEST_SKIP() << "cannot hold a file's opening here: " << gate.reason();
    const std::string name = "Vantrel " + std::to_string(sig);
    insert(many_discs() + "disc1/");
    start();
    walk_to_install(name, {}, "signal_" + std::to_string(sig));
    ASSERT_TRUE(gate.wait_held()) << "the pass never reached the held file";
    u->send_signal(sig);
    wait("Stopping the install: finishing the ");
    gate.release();
    EXPECT_EQ(u->wait_exit(), 0) << u->output();
    EXPECT_EQ(sanitizer_report(u->output()), "");
    const std::string dest = home / (name + "/");
    expect_no_partial_files(dest);
    read_disc_directory(many_discs() + "disc1/", work.path);
    EXPECT_GT(check_copy(dest, true), 0);
    int fd = open(dest.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << "the copy is still locked";
    close(fd);
    delete u;
    u = nullptr;
    eject();
    // The next run starts as on a computer without a copy: its first page is the same.
    vt_sh("rm -rf '" + dest + "' '" + home / ".vantrel" + "'");
  }
}

// True for an entry a copy without scenery holds: current, not withdrawn, for this system.
bool wanted_without_scenery(size_t e) {
  const file_version_struct& v = sim_info[e].current();
  return !v.is_global && v.wanted_md5 != "GONE" &&
         want_this_f((int)e, (int)sim_info[e].versions.size() - 1);
}

// After a pass that skipped files for one cause: every file of the set's first disc that a copy
// without scenery holds and that is absent from dest has a line of its own in the log (the
// question's or a skipped line), one question was asked for them all, and what is there is
// complete. Returns how many are absent.
int expect_each_absent_file_told(const std::string& set, const std::string& dest,
                                 const std::string& log, const std::string& tmp) {
  read_disc_directory(set + "disc1/", tmp);
  int absent = 0;
  for (size_t e = 0; e < sim_info.size(); ++e) {
    if (!wanted_without_scenery(e)) continue;
    const file_version_struct& v = sim_info[e].current();
    std::string rel = v.path;
    trim_dest_folder(rel);
    if (vt_exists(dest + rel)) continue;
    ++absent;
    EXPECT_NE(log.find(v.path + ".zip to the folder"), std::string::npos) << rel << " is not in the log";
  }
  EXPECT_EQ(count_of(log, "Skipped, as answered for this cause: "), absent - 1) << log.substr(0, 20000);
  for (auto& h : sim_info)
    if (h.current().is_global) h.current().wanted_md5 = "GONE";
  check_copy(dest, true);
  return absent;
}

// The install started with the last disc of an earlier install still in the drive: the run
// checks the disc before it copies anything and asks for disc 1 (no failed-file box), then for
// disc 2, and every file ends as the directory has it.
TEST_F(Road, StartedWithTheLastDiscAsksForTheFirst) {
  insert(two_discs() + "disc2/");
  start();
  walk_to_install("My Vantrel", {{10, 13}, {33, 5}}, "last_disc_first");
  wait("Starting install at ");
  change_disc(two_discs(), 1, "last_disc_first_asks_for_1");
  change_disc(two_discs(), 2);
  finish("| Installation was successful. [Run Vantrel Now]");
  const std::string log = u->log();
  EXPECT_EQ(count_of(log, "Question: "), 0) << log;
  EXPECT_EQ(log.find("I was unable to copy"), std::string::npos) << log;

  std::string dest = home / "My Vantrel/";
  read_disc_directory(two_discs() + "disc1/", work.path);
  for (auto& h : sim_info)
    if (h.current().is_global && !(h.current().lon_index == 10 && h.current().lat_index == 13) &&
        !(h.current().lon_index == 33 && h.current().lat_index == 5))
      h.current().wanted_md5 = "GONE";
  EXPECT_GE(check_copy(dest, false), 12);
}

// The disc is pulled while the pass stands at a damaged file's question (a hand on the drive
// while the box is up): after Continue the files that could not be read bring back the disc
// prompt, not a box each; with the disc back the pass goes on, then asks for disc 2, and every
// file but the damaged one ends complete.
TEST_F(Road, DiscPulledMidPassAsksForItAgain) {
  insert(many_damaged() + "disc1/");
  start();
  walk_to_install("Vantrel 10", {}, "pulled");
  wait("Question: An error occurred during installation:");
  eject();
  u->click_in(997, 96, 31);  // Continue
  wait("Answer: Continue");
  wait("Wizard page: Installing Vantrel - Please Change DVDs | next=1 back=1 | Please insert DVD "
       "number 1 and click continue.");
  shot("pulled_asks_again");
  insert(many_damaged() + "disc1/");
  u->click_continue();
  change_disc(many_damaged(), 2);
  finish("| There were errors during the install");
  const std::string log = u->log();
  EXPECT_EQ(count_of(log, "Question: An error occurred"), 1) << log;

  read_disc_directory(many_damaged() + "disc1/", work.path);
  for (auto& h : sim_info)
    if (h.current().is_global || h.current().path == std::string("Vantrel/") + kDamaged)
      h.current().wanted_md5 = "GONE";
  EXPECT_FALSE(vt_exists(home / "Vantrel 10/" + kDamaged));
  EXPECT_GE(check_copy(home / "Vantrel 10/", false), kMany + 10);
}

// QUIT while the pass is in the middle of a few hundred files: the copy of one archive is held
// open (the disc drive stalls there), QUIT is clicked, and the drive is let go once QUIT waits.
// The program finishes only what was queued (at most the copy pool's 30 beyond the held file),
// queues nothing after QUIT, and ends; every file on disk is complete.
TEST_F(Road, QuitMidPassQueuesNothingMore) {
  const int held = 100;
  open_gate gate(filler_archive(many_discs(), held));
  if (!gate.available()) GTEST_SKIP() << "cannot hold a file's opening here: " << gate.reason();
  insert(many_discs() + "disc1/");
  start();
  walk_to_install("Vantrel 10", {}, "quit");
  ASSERT_TRUE(gate.wait_held()) << "the pass never reached the held file";
  wait("Wizard page: Installing Vantrel | next=0 back=1");
  shot("quit_mid_pass");
  u->click_quit();
  wait("Stopping the install: finishing the ");
  gate.release();
  EXPECT_EQ(u->wait_exit(), 0) << u->output();
  const std::string log = u->log();
  // One stop, after which nothing was queued that would need a second one at the exit.
  EXPECT_EQ(count_of(log, "Stopping the install: "), 1) << log;

  read_disc_directory(many_discs() + "disc1/", work.path);
  std::string dest = home / "Vantrel 10/";
  int held_entry = -1;
  for (size_t e = 0; e < sim_info.size(); ++e)
    if (filler_archive(many_discs(), held).find(sim_info[e].current().path + ".zip") != std::string::npos)
      held_entry = (int)e;
  ASSERT_GE(held_entry, 0);
  // The order of the pass: the wanted files of disc 1, largest unpack work first.
  std::vector<int> order;
  for (size_t e = 0; e < sim_info.size(); ++e)
    if (wanted_without_scenery(e) && sim_info[e].current().disk_num == 0) order.push_back((int)e);
  std::stable_sort(order.begin(), order.end(),
                   [](int a, int b) { return unpack_cost(a) > unpack_cost(b); });
  const size_t held_at = std::find(order.begin(), order.end(), held_entry) - order.begin();
  ASSERT_LT(held_at, order.size());
  for (size_t k = held_at + 30; k < order.size(); ++k) {
    std::string rel = sim_info[order[k]].current().path;
    trim_dest_folder(rel);
    EXPECT_FALSE(vt_exists(dest + rel)) << rel << " was queued after QUIT";
  }
  EXPECT_GT(order.size() - held_at, 100u);
  for (auto& h : sim_info)
    if (h.current().is_global) h.current().wanted_md5 = "GONE";
  // Every file before the held one was copied ahead of it and unpacked before the end.
  EXPECT_GE(check_copy(dest, true), (int)held_at);
}

// The band a frame that shows only the bar's band shows, in window pixels from the bottom.
const int kBandBottom = (int)std::floor(wizard_band_bottom), kBandTop = (int)std::ceil(wizard_band_top);

// Pixels (of 800 x 600) that differ between two screens of the window; first_row: the first's
// row from the top.
size_t pixels_differing(const std::string& a, const std::string& b, size_t* first_row) {
  size_t differ = 0;
  *first_row = 0;
  for (size_t p = 0; p + 3 <= a.size() && p + 3 <= b.size(); p += 3)
    if (a.compare(p, 3, b, p, 3) != 0 && differ++ == 0) *first_row = p / (800 * 3);
  return differ;
}

// The pass line's count of frames that showed only the bar's band; -1 when the line has none.
int band_frames_of_pass(const std::string& line) {
  std::smatch m;
  std::regex band_count("longest frame [0-9.e+-]+ ms, ([0-9]+) frames showed only the bar's band");
  return std::regex_search(line, m, band_count) ? std::stoi(m[1]) : -1;
}

// While a pass runs without input, its frames draw and show only the band of the bar and its
// line; the window then shows what a frame drawn whole shows. The pass is held twice: the
// pointer is moved to an empty spot while it waits on the first file (a frame drawn whole), and
// the bar and its line then move on to the second held file in frames that show only the band.
// The X server's reports of what the window shows tell when each frame came.
TEST_F(Road, BarOnlyFramesShowWhatAWholeFrameShows) {
  open_gate first(filler_archive(many_discs(), 100)), second(filler_archive(many_discs(), 200));
  if (!first.available()) GTEST_SKIP() << "cannot hold a file's opening here: " << first.reason();
  insert(many_discs() + "disc1/");
  start();
  walk_to_install("Vantrel 10", {}, "band");
  ASSERT_TRUE(first.wait_held()) << "the pass never reached the first held file";
  wait("Wizard page: Installing Vantrel | next=0 back=1");
  window_frames frames(u->window(), kBandBottom, kBandTop);
  ASSERT_TRUE(frames.available()) << "the X server reports no damage";
  u->move(500, 300);  // the body's empty middle: no button lights up, no tip comes
  // The move's frame is whole (at most one frame already under way comes before it); the band
  // frames after it show the page as it stands.
  frames.mark();
  ASSERT_TRUE(frames.wait_band_run(3)) << frames.counts();
  const std::string before = u->window_rgb();
  first.release();
  ASSERT_TRUE(second.wait_held()) << "the pass never reached the second held file";
  // The pass queues its last copy in the frame after the hold at the latest, and its bar stands
  // still from the next frame's step on: the third band frame from now shows where it stays.
  frames.mark();
  ASSERT_TRUE(frames.wait_band_run(3)) << frames.counts();
  const std::string banded = u->window_rgb();
  // A key with no meaning here is input: the next frame is drawn and shown whole, and nothing on
  // the page changes for it.
  frames.mark();
  u->key(XK_Shift_L);
  ASSERT_TRUE(frames.wait_whole()) << frames.counts();
  const std::string whole = u->window_rgb();
  ASSERT_FALSE(banded.empty());
  ASSERT_EQ(banded.size(), whole.size());
  EXPECT_NE(before, banded) << "the bar and its line did not move between the held files";
  size_t first_row = 0;
  EXPECT_EQ(pixels_differing(banded, whole, &first_row), 0u)
      << "the first at pixel row " << first_row << " from the top";
  shot("band_whole");
  second.release();
  change_disc(many_discs(), 2, "");
  EXPECT_GT(band_frames_of_pass(wait("Install pass done: ")), 0)
      << "no frame of the pass showed only its band";
  finish("| Installation was successful.");
}

// The installer's window has no background: where another window leaves it, the X server leaves
// that window's picture until the program draws there, and a new size gives the frames a new
// back buffer. So after each such change the frames are drawn and shown whole until the window
// shows the page again, and only then does the pass go on showing only the bar's band. A window
// of the test's own stays over the top-left corner, so the installer's window stays partly
// covered and the server tells of no change in its visibility; the pointer stands outside.
// After each change and three frames in a row that showed only the band, with no input, the
// window must show what a frame drawn whole shows; the band frames go on all the while.
TEST_F(Road, BandFramesWaitForAWholeFrameAfterTheWindowWasDisturbed) {
  open_gate gate(filler_archive(many_discs(), 100));
  if (!gate.available()) GTEST_SKIP() << "cannot hold a file's opening here: " << gate.reason();
  insert(many_discs() + "disc1/");
  start();
  walk_to_install("Vantrel 10", {}, "disturbed");
  ASSERT_TRUE(gate.wait_held()) << "the pass never reached the held file";
  wait("Wizard page: Installing Vantrel | next=0 back=1");
  window_frames frames(u->window(), kBandBottom, kBandTop);
  ASSERT_TRUE(frames.available()) << "the X server reports no damage";
  int wx = 0, wy = 0;
  test_window::origin(u->window(), &wx, &wy);
  // Off the buttons first, where the page keeps the pointer once it has left the window; the
  // keys still reach the window, which holds the keyboard.
  u->move(500, 300);
  u->move(1000, 300);
  test_window::focus(u->window());
  test_window corner(wx, wy, 90, 60, 0x3060c0);
  ASSERT_TRUE(corner.ok());
  frames.mark();
  ASSERT_TRUE(frames.wait_band_run(3)) << "under the corner window: " << frames.counts();

  struct disturbance {
    const char* what;
    std::function<void()> act;
  };
  const disturbance cases[] = {
      {"a window mapped over the body and unmapped",
       [&] {
         test_window over(wx + 250, wy + 200, 300, 150, 0xd04020);
         frames.mark();
         EXPECT_TRUE(frames.wait_frames(2)) << "a frame begun while it covers the body";
         over.unmap();
       }},
      {"a window dragged across the body",
       [&] {
         // From the body's left, down across the bar's band, to beside the window; a frame is
         // begun at each step, as when a hand drags it.
         test_window dragged(wx + 60, wy + 120, 160, 120, 0x20a040);
         for (int x = 60; x <= 840; x += 60) {
           dragged.move(wx + x, wy + 120 + (x - 60) / 3);
           frames.mark();
           EXPECT_TRUE(frames.wait_frames(2)) << "a frame begun at step " << x;
         }
       }},
      {"the window resized to 900 x 700 and back",
       [&] {
         // Band frames at the new size: the program has taken it (a frame already under way
         // may show its band once more, at the old place).
         test_window::resize(u->window(), 900, 700);
         frames.mark();
         EXPECT_TRUE(frames.wait_band_run(2, 900, 700)) << "at 900 x 700: " << frames.counts();
         test_window::resize(u->window(), 800, 600);
       }},
  };
  for (const disturbance& c : cases) {
    c.act();
    frames.mark();
    EXPECT_TRUE(frames.wait_band_run(3, 800, 600)) << c.what << ": " << frames.counts();
    const std::string banded = u->window_rgb();
    frames.mark();
    u->key(XK_Shift_L);
    EXPECT_TRUE(frames.wait_whole(800, 600)) << c.what << ": " << frames.counts();
    const std::string whole = u->window_rgb();
    ASSERT_FALSE(banded.empty()) << c.what;
    ASSERT_EQ(banded.size(), whole.size()) << c.what;
    size_t first_row = 0;
    EXPECT_EQ(pixels_differing(banded, whole, &first_row), 0u)
        << c.what << ": the first at pixel row " << first_row << " from the top";
  }
  gate.release();
  change_disc(many_discs(), 2, "");
  EXPECT_GT(band_frames_of_pass(wait("Install pass done: ")), 0)
      << "no frame of the pass showed only its band";
  finish("| Installation was successful.");
}

// A destination that fills up during the pass (a small file system: it has the bytes the page
// asks for, but too few files): one question for the cause, Continue, and every later file that
// fails for it is skipped with a log line of its own; the other disc is still asked for.
TEST_F(Road, FullDestinationAsksOncePerCause) {
  const std::string parent = chooser_parent();
  // Room for every folder of a copy and twenty files more.
  vt_run_result dirs = vt_run({"sh", "-c", "cd '" + many_discs() + "' && for d in disc*; do (cd \"$d/Vantrel 10\" && find Vantrel -type d); done | sort -u | wc -l"});
  int folders = atoi(dirs.output.c_str());
  ASSERT_GT(folders, 5) << dirs.output;
  std::string opts = "size=64m,nr_inodes=" + std::to_string(folders + 8 + 20);
  ASSERT_EQ(mount("tmpfs", strip_slash(parent).c_str(), "tmpfs", 0, opts.c_str()), 0) << strerror(errno);
  insert(many_discs() + "disc1/");
  start();
  walk_to_install("Vantrel 10", {}, "full", parent);
  const std::string log =
      continue_past_the_error({"No space left on device"}, "full", many_discs());

  std::string dest = parent + "Vantrel 10/";
  EXPECT_GT(expect_each_absent_file_told(many_discs(), dest, log, work.path), kMany / 2);
  umount2(strip_slash(parent).c_str(), MNT_DETACH);
}

void expect_no_partial_files(const std::string& folder) {
  vt_run_result r = vt_run({"find", folder, "-name", ".vt~*"});
  EXPECT_EQ(r.output, "") << "partial files were left";
}

// The destination's file system runs out of blocks in the middle of the pass: another program
// fills it while the pass waits on the disc, so that the next unpack's write fails part-way
// through its file. One question names the cause, Continue, and every later file that fails for
// it is skipped with a log line of its own; nothing wrong or half-written is left under a file's
// name, and no partial file beside one.
TEST_F(Road, DiskOutOfBlocksMidUnpackAsksOnce) {
  const int held = kBig / 2;
  open_gate gate(filler_archive(big_disc_set(), held));
  if (!gate.available()) GTEST_SKIP() << "cannot hold a file's opening here: " << gate.reason();
  const std::string parent = chooser_parent();
  ASSERT_EQ(vt_ns_tmpfs(strip_slash(parent), "32m"), 0);
  detach_at_end(parent);
  insert(big_disc_set() + "disc1/");
  start();
  walk_to_install("Vantrel 10", {}, "blocks", parent);
  ASSERT_TRUE(gate.wait_held()) << "the pass never reached the held file";
  // The other program fills the file system, then gives back less room than one large file
  // needs (unpacks still running may take some of it meanwhile).
  int fd = open((parent + "filler").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  static const char zeros[65536] = {};
  off_t size = 0;
  for (ssize_t n; (n = write(fd, zeros, sizeof zeros)) > 0;) size += n;
  EXPECT_EQ(errno, ENOSPC);
  ASSERT_GT(size, (off_t)kBigKb * 512);
  ASSERT_EQ(ftruncate(fd, size - (off_t)kBigKb * 512), 0);
  close(fd);
  gate.release();

  const std::string log = continue_past_the_error({"No space left on device"}, "blocks");
  EXPECT_NE(log.find("could not write: No space left on device"), std::string::npos)
      << "no write failed part-way\n" << log.substr(0, 20000);

  std::string dest = parent + "Vantrel 10/";
  EXPECT_GE(expect_each_absent_file_told(big_disc_set(), dest, log, work.path), kBig - held);
  expect_no_partial_files(dest);
}

// The copy folder is removed while the pass runs: one question names the folder, Continue, and
// every later file is skipped with a log line; the other disc is still asked for, and nothing
// makes the folder again.
TEST_F(Road, CopyFolderRemovedMidPassAsksOnce) {
  const int held = 100;
  open_gate gate(filler_archive(many_discs(), held));
  if (!gate.available()) GTEST_SKIP() << "cannot hold a file's opening here: " << gate.reason();
  insert(many_discs() + "disc1/");
  start();
  walk_to_install("Vantrel 10", {}, "gone");
  ASSERT_TRUE(gate.wait_held()) << "the pass never reached the held file";
  const std::string dest = home / "Vantrel 10/";
  // The folder goes in one step, as a file manager moves it to the bin: a file that fails from
  // then on finds it gone. (Removing it file by file races with the unpacks still writing into
  // it: one that fails while the top folder still stands is a failure of that file alone.)
  ASSERT_EQ(rename(strip_slash(dest).c_str(), (home / ".bin").c_str()), 0) << strerror(errno);
  gate.release();

  const std::string log = copy_gone_answered(dest, "gone");
  EXPECT_FALSE(vt_exists(dest)) << "the removed folder was made again";
  // Only moved away: once it is back, its line still finds it.
  EXPECT_NE(log.find("The copy " + dest + " is not at its path; its line stays"),
            std::string::npos) << log.substr(0, 20000);
  ASSERT_EQ(rename((home / ".bin").c_str(), strip_slash(dest).c_str()), 0) << strerror(errno);
  expect_copy_offered_again(dest, many_discs() + "disc1/", "gone");
}

// The disk the copy is on is unmounted while the pass runs (lazily: the program still has files
// open on it), the user answers Continue, and the disk is mounted again after the run: the copy
// is back with what the pass placed, and its line still finds it.
TEST_F(Road, CopyDiskUnmountedMidPassKeepsItsLine) {
  const int held = 100;
  open_gate gate(filler_archive(many_discs(), held));
  if (!gate.available()) GTEST_SKIP() << "cannot hold a file's opening here: " << gate.reason();
  const std::string parent = chooser_parent(), disk = work / "disk";
  vt_mkdirs(disk);
  ASSERT_EQ(vt_ns_tmpfs(disk, "64m"), 0);
  detach_at_end(disk + "/");
  ASSERT_EQ(vt_ns_bind(disk, strip_slash(parent), false), 0);
  detach_at_end(parent);
  insert(many_discs() + "disc1/");
  start();
  walk_to_install("Vantrel 10", {}, "unmounted", parent);
  ASSERT_TRUE(gate.wait_held()) << "the pass never reached the held file";
  const std::string dest = parent + "Vantrel 10/";
  // The files read before the held one are still being unpacked: on a busy machine the reader is
  // far ahead of the unpackers. The disk goes once one of them is in place under its own name.
  ASSERT_TRUE(wait_for_a_placed_file(dest)) << "no file was placed while the disc was held";
  ASSERT_EQ(umount2(strip_slash(parent).c_str(), MNT_DETACH), 0) << strerror(errno);
  gate.release();

  copy_gone_answered(dest, "unmounted");
  ASSERT_EQ(vt_ns_bind(disk, strip_slash(parent), false), 0);
  EXPECT_NE(files_below(dest), "") << "the disk mounted again holds what the pass placed";
  expect_copy_offered_again(dest, many_discs() + "disc1/", "unmounted");
}

// Waits until a file stands under its own name somewhere below folder (not a partial ".vt~"
// file of an unpack in progress); false when none came within two minutes.
bool wait_for_a_placed_file(const std::string& folder) {
  for (int i = 0; i < 2400; ++i) {
    vt_run_result r = vt_run({"find", folder, "-type", "f", "!", "-name", ".vt~*", "-print", "-quit"});
    if (!r.output.empty()) return true;
    usleep(50000);
  }
  return false;
}

// The files below folder with the MD5 of each, one a line, sorted by path.
std::string files_below(const std::string& folder) {
  return vt_run({"sh", "-c", "cd '" + folder + "' && find . -type f -exec md5sum {} + | sort -k 2"})
      .output;
}

// What the user sees once the copy folder was removed or replaced while the pass of many_discs()
// ran: one question names the folder (and nothing else does), Continue, disc 2 is still asked
// for, every later file is skipped with a line of its own, and the finish page tells of errors,
// never of success. A folder inside the copy that something now stands in for (replaced_inside)
// is told as replaced, the copy's own folder as gone. Returns the log.
std::string Road::copy_gone_answered(const std::string& dest, const std::string& tag,
                                     bool replaced_inside) {
  const std::string gone = replaced_inside
                               ? "The folder " + dest + " was replaced while I was installing"
                               : "The folder I am installing into, " + dest + ", is gone";
  const std::string log = continue_past_the_error({gone}, tag, many_discs());
  EXPECT_EQ(count_of(log, gone), 1) << log.substr(0, 20000);
  EXPECT_GT(count_of(log, "Skipped, as answered for this cause: "), kMany / 4)
      << log.substr(0, 20000);
  EXPECT_EQ(log.find("Installation was successful"), std::string::npos);
  return log;
}

// The copy folder is moved away while the pass runs and a new folder with the same subfolders
// is made at its path (as a user restoring the folder's layout would): nothing of the pass is
// written into the new folder, one question names the folder, and the run ends with errors.
TEST_F(Road, CopyFolderReplacedMidPassWritesNothingIntoTheNewOne) {
  const int held = 100;
  open_gate gate(filler_archive(many_discs(), held));
  if (!gate.available()) GTEST_SKIP() << "cannot hold a file's opening here: " << gate.reason();
  insert(many_discs() + "disc1/");
  start();
  walk_to_install("Vantrel 10", {}, "replaced");
  ASSERT_TRUE(gate.wait_held()) << "the pass never reached the held file";
  const std::string dest = home / "Vantrel 10/";
  ASSERT_EQ(rename(strip_slash(dest).c_str(), (home / ".bin").c_str()), 0) << strerror(errno);
  ASSERT_EQ(vt_sh("cd '" + home / ".bin" + "' && find . -type d -exec mkdir -p '" + dest +
                  "{}' ';'"),
            0);
  ASSERT_TRUE(vt_exists(dest + "Resources/filler/000"));
  gate.release();

  copy_gone_answered(dest, "replaced");
  EXPECT_EQ(files_below(dest), "") << "files were written into the new folder";
  expect_no_partial_files(dest);
  expect_replaced_copy_forgotten(dest, many_discs() + "disc1/", "replaced");
}

// The folders below folder, one a line, sorted by path, then its files with the MD5 of each.
std::string tree_below(const std::string& folder) {
  return vt_run({"sh", "-c", "cd '" + folder + "' && find . -type d | sort"}).output +
         files_below(folder);
}

// A new install into HOME/VT whose path already has its line in the list finds it there as its
// own: left by an earlier run (a new install into the same path whose folder was moved away for
// good at its disc-2 prompt, then closed: its line stays), or there before the install for any
// other reason, also spelt otherwise (the list edited by hand): without its trailing "/", with
// "//" or "/./" inside, through another folder and "..", through a link, or in other letters;
// each leads to the same folder. A folder of the user's (five files in a subfolder) takes the
// copy's path while the pass runs: the run's end drops the line, whatever its spelling, the next
// run greets as on a computer without a copy (so no repair is offered for the user's folder),
// and nothing is ever written into it or beside it.
void Road::users_folder_in_the_copys_place(const std::vector<listed_way>& ways) {
  const std::string dest = home / "VT/", mine = home / "Mine";
  const std::string list = home / ".vantrel/vantrel_install.txt";
  ASSERT_TRUE(vt_mkdirs(home / "x"));
  ASSERT_EQ(symlink(strip_slash(dest).c_str(), (home / "link").c_str()), 0);
  for (const listed_way& w : ways) {
    SCOPED_TRACE(w.tag);
    vt_sh("rm -rf '" + dest + "' '" + mine + "' '" + home / ".vantrel" + "' '" + home / ".bin" +
          "'");
    ASSERT_TRUE(vt_mkdirs(mine + "/sub"));
    for (int i = 0; i < 5; ++i)
      ASSERT_TRUE(vt_write_file(mine + "/sub/letter_" + std::to_string(i) + ".txt",
                                "the user's own " + std::to_string(i)));
    const std::string before = tree_below(mine);
    if (w.earlier_run) {
      insert(two_discs() + "disc1/");
      start();
      walk_to_install("VT", {}, std::string(w.tag) + "_first");
      wait("Wizard page: Installing Vantrel - Please Change DVDs | next=1 back=1 | Please insert "
           "DVD number 2 and click continue.");
      ASSERT_EQ(rename(strip_slash(dest).c_str(), (home / ".bin").c_str()), 0) << strerror(errno);
      u->close_window();
      EXPECT_EQ(u->wait_exit(), 0) << u->output();
      vt_sh("rm -rf '" + home / ".bin" + "'");
      delete u;
      u = nullptr;
      eject();
    } else {
      ASSERT_TRUE(vt_mkdirs(home / ".vantrel"));
      ASSERT_TRUE(vt_write_file(list, w.line + "\n"));
    }
    ASSERT_EQ(vt_read_file(list), w.line + "\n") << "the path's line is not in the list";

    const int held = 100;
    open_gate gate(filler_archive(many_discs(), held));
    if (!gate.available()) GTEST_SKIP() << "cannot hold a file's opening here: " << gate.reason();
    insert(many_discs() + "disc1/");
    start();
    walk_to_install("VT", {}, w.tag);
    ASSERT_TRUE(gate.wait_held()) << "the pass never reached the held file";
    ASSERT_EQ(rename(strip_slash(dest).c_str(), (home / ".bin").c_str()), 0) << strerror(errno);
    ASSERT_EQ(rename(mine.c_str(), strip_slash(dest).c_str()), 0) << strerror(errno);
    gate.release();

    copy_gone_answered(dest, w.tag);
    EXPECT_EQ(tree_below(dest), before) << "the pass wrote into the user's folder";
    // The run found the line as its own and added none: the list is left empty.
    EXPECT_EQ(vt_read_file(list), "");
    expect_replaced_copy_forgotten(dest, many_discs() + "disc1/", w.tag);
    EXPECT_EQ(tree_below(dest), before) << "the user's folder changed";
    // A path built on the folder without its "/" would lie beside it (HOME/VTResources, say),
    // one built on the line as spelt in a folder of its own (HOME/vt).
    const std::string beside = "ls -A '" + home.path + "' | grep -ivx VT | grep -i '^VT'";
    EXPECT_EQ(vt_run({"sh", "-c", beside}).output, "") << "something was made beside the folder";
    EXPECT_EQ(vt_run({"sh", "-c", "ls -A '" + home / "x" + "'"}).output, "");
    delete u;
    u = nullptr;
  }
}

TEST_F(Road, AUsersFolderInAListedCopysPlaceIsNeverOfferedAsTheCopy) {
  const std::string dest = home / "VT/";
  users_folder_in_the_copys_place({{"listed_by_an_earlier_run", true, dest},
                                   {"listed_before", false, dest},
                                   {"listed_before_without_its_slash", false, strip_slash(dest)}});
}

// The same with the path's line spelt otherwise: each spelling leads to the same folder.
TEST_F(Road, AUsersFolderInAListedCopysPlaceIsNeverOfferedThroughAnySpellingOfItsLine) {
  users_folder_in_the_copys_place({{"listed_before_with_a_double_slash", false, home / "/VT"},
                                   {"listed_before_with_a_dot", false, home / "./VT"},
                                   {"listed_before_through_dot_dot", false, home / "x/../VT"},
                                   {"listed_before_through_a_link", false, home / "link"},
                                   {"listed_before_in_other_letters", false, home / "vt"}});
}

// Lines of the list that name no copy's folder: relative ones (naming, from the folder the
// program is started in, a folder that holds a copy's folders), an empty one and the root
// folder. None is a copy: the run greets as on a computer without one, its log notes each line
// it passed over, and the list stays as it was.
TEST_F(Road, ALineThatNamesNoAbsoluteFolderIsNeverOffered) {
  const std::string list = home / ".vantrel/vantrel_install.txt";
  for (const char* f : {"Airfoils", "Instructions", "Output", "Resources"})
    ASSERT_TRUE(vt_mkdirs(work / (std::string("VT/") + f)));
  const std::vector<std::string> lines = {"VT/", "", "VT", "/"};
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  ASSERT_TRUE(vt_mkdirs(home / ".vantrel"));
  ASSERT_TRUE(vt_write_file(list, text));
  insert(one_disc());
  start();
  const std::string page = wait("Wizard page: Vantrel 9 Installer | ");
  EXPECT_EQ(page.find("You already have Vantrel 9 installed"), std::string::npos) << page;
  EXPECT_NE(page.find("| next=1"), std::string::npos) << page;
  shot("no_absolute_folder");
  const std::string log = u->log();
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_NE(log.find("WARNING: line " + std::to_string(i + 1) + " of the registration file " +
                       list + ", \"" + lines[i] + "\", names no absolute folder of a copy; it is "
                       "passed over\n"),
              std::string::npos)
        << log;
  }
  u->close_window();
  EXPECT_EQ(u->wait_exit(), 0) << u->output();
  EXPECT_EQ(vt_read_file(list), text);
}

// A copy is moved away at its install's disc-2 prompt and the run is closed (its line stays, as
// for any copy only away); a new install into the same path finds that line, and ends before it
// is done: closed or cancelled at its first disc prompt, before it placed a file, or cancelled at
// its disc-2 prompt, its partial copy deleted. The path is empty again, so the line it found
// still names the copy that is away: once that copy is back, the next run offers it.
TEST_F(Road, ARunEndedEarlyKeepsTheLineItFoundOfACopyAway) {
  const std::string dest = home / "VT/", list = home / ".vantrel/vantrel_install.txt";
  for (const std::string way : {"closed", "cancelled", "cancelled at disc 2"}) {
    SCOPED_TRACE(way);
    vt_sh("rm -rf '" + dest + "' '" + home / ".away" + "' '" + home / ".vantrel" + "'");
    insert(two_discs() + "disc1/");
    start();
    walk_to_install("VT", {}, "away_first");
    wait("Wizard page: Installing Vantrel - Please Change DVDs | next=1 back=1 | Please insert "
         "DVD number 2 and click continue.");
    ASSERT_EQ(rename(strip_slash(dest).c_str(), (home / ".away").c_str()), 0) << strerror(errno);
    u->close_window();
    EXPECT_EQ(u->wait_exit(), 0) << u->output();
    delete u;
    u = nullptr;
    eject();
    ASSERT_EQ(vt_read_file(list), dest + "\n") << "the line of the copy away is not in the list";
    const std::string away = tree_below(home / ".away");

    const bool at_disc_2 = way == "cancelled at disc 2";
    if (at_disc_2) {
      insert(two_discs() + "disc1/");
      start();
      walk_to_install("VT", {}, "away_second");
    } else {
      insert(one_disc());
      start();
      walk_to_install("VT", {}, "away_second", "", nullptr, [&] { eject(); });
    }
    wait(std::string("Wizard page: Installing Vantrel - Please Change DVDs | next=1 back=1 | "
                     "Please insert DVD number ") + (at_disc_2 ? "2" : "1") +
         " and click continue.");
    if (way != "closed") {
      u->click_go_back();
      wait("Question: Are you sure you want to cancel the installation?");
      u->click_in(997, 96, 56);  // Cancel: stop and delete
      wait("Answer: Cancel");
      wait("Wizard page: Select Scenery");
    }
    u->close_window();
    EXPECT_EQ(u->wait_exit(), 0) << u->output();
    delete u;
    u = nullptr;
    if (at_disc_2) eject();
    EXPECT_FALSE(vt_exists(dest)) << "the second run's folder stayed";
    EXPECT_EQ(vt_read_file(list), dest + "\n") << "the line of the copy away went";
    ASSERT_EQ(rename((home / ".away").c_str(), strip_slash(dest).c_str()), 0) << strerror(errno);
    EXPECT_EQ(tree_below(dest), away);
    expect_copy_offered_again(dest, two_discs() + "disc1/", "away_" + std::to_string(at_disc_2));
  }
}

// A new install into HOME/VT waits at its disc-2 prompt when its partial copy goes away and a
// folder of the user's (five files) appears at HOME/vt; the run is closed. Its copy is only away
// as far as its path tells (nothing stands at HOME/VT), so its line stays; but the line must not
// lead the next run, through the letter-case rule, to the user's folder: that holds no copy. The
// next run greets as on a computer without a copy, notes the line, and the user's folder stays
// as it was.
TEST_F(Road, AUsersFolderInOtherLettersWhereTheNewCopyWasIsNeverOffered) {
  const std::string dest = home / "VT/", mine = home / "vt/";
  const std::string list = home / ".vantrel/vantrel_install.txt";
  insert(two_discs() + "disc1/");
  start();
  walk_to_install("VT", {}, "other_letters_road");
  wait("Wizard page: Installing Vantrel - Please Change DVDs | next=1 back=1 | Please insert "
       "DVD number 2 and click continue.");
  ASSERT_EQ(rename(strip_slash(dest).c_str(), (home / ".bin").c_str()), 0) << strerror(errno);
  ASSERT_TRUE(vt_mkdirs(mine + "sub"));
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(vt_write_file(mine + "sub/letter_" + std::to_string(i) + ".txt", "the user's"));
  const std::string before = tree_below(mine);
  u->close_window();
  EXPECT_EQ(u->wait_exit(), 0) << u->output();
  EXPECT_NE(u->log().find("The copy " + dest + " is not at its path; its line stays"),
            std::string::npos);
  delete u;
  u = nullptr;
  eject();
  ASSERT_EQ(vt_read_file(list), dest + "\n");

  insert(two_discs() + "disc1/");
  start();
  const std::string page = wait("Wizard page: Vantrel 9 Installer | ");
  EXPECT_EQ(page.find("You already have Vantrel 9 installed"), std::string::npos) << page;
  EXPECT_NE(page.find("| next=1"), std::string::npos) << page;
  shot("other_letters_road_next_run");
  u->close_window();
  EXPECT_EQ(u->wait_exit(), 0) << u->output();
  EXPECT_NE(u->log().find(", \"" + dest + "\", leads to " + mine + ", which holds no copy of "
                          "Vantrel; it is passed over\n"),
            std::string::npos)
      << u->log();
  EXPECT_EQ(tree_below(mine), before) << "the user's folder changed";
  EXPECT_EQ(vt_read_file(list), dest + "\n");
}

// Two copies in one home whose names differ only in letter case: a whole copy at HOME/vt with
// its line (another run installed it while this one ran), and a new install into HOME/VT,
// cancelled at its disc-2 prompt, its partial copy deleted. The run drops only its own line: the
// other copy's stays byte for byte, and the next run offers that copy.
TEST_F(Road, ACancelledInstallKeepsTheLineOfACopyInOtherLetters) {
  const std::string dest = home / "VT/", other = home / "vt/";
  const std::string list = home / ".vantrel/vantrel_install.txt";
  insert(two_discs() + "disc1/");
  start();
  walk_to_install("VT", {}, "other_letters_whole");
  change_disc(two_discs(), 2);
  finish("| Installation was successful.");
  delete u;
  u = nullptr;
  eject();
  ASSERT_EQ(rename(strip_slash(dest).c_str(), (home / ".whole").c_str()), 0) << strerror(errno);
  ASSERT_TRUE(vt_write_file(list, ""));
  const std::string whole = tree_below(home / ".whole");

  insert(two_discs() + "disc1/");
  start();
  walk_to_install("VT", {}, "other_letters_cancelled");
  wait("Wizard page: Installing Vantrel - Please Change DVDs | next=1 back=1 | Please insert "
       "DVD number 2 and click continue.");
  ASSERT_EQ(rename((home / ".whole").c_str(), strip_slash(other).c_str()), 0) << strerror(errno);
  ASSERT_EQ(vt_read_file(list), dest + "\n");
  ASSERT_TRUE(vt_write_file(list, dest + "\n" + other + "\n"));
  u->click_go_back();
  wait("Question: Are you sure you want to cancel the installation?");
  u->click_in(997, 96, 56);  // Cancel: stop and delete
  wait("Answer: Cancel");
  wait("Deleted the partial copy " + dest);
  wait("Wizard page: Select Scenery");
  u->close_window();
  EXPECT_EQ(u->wait_exit(), 0) << u->output();
  delete u;
  u = nullptr;
  eject();
  struct stat st;
  EXPECT_NE(lstat(strip_slash(dest).c_str(), &st), 0) << "the partial copy stayed";
  EXPECT_EQ(vt_read_file(list), other + "\n") << "the other copy's line went";
  EXPECT_EQ(tree_below(other), whole);
  expect_copy_offered_again(other, two_discs() + "disc1/", "other_letters_cancelled");
}

// Two new installs into one path, HOME/Other/VT. Run A (a HOME of its own there, whose
// ~/.vantrel is the same folder) waits at its disc-2 prompt when its folder is moved away; run B
// (picking HOME/Other in the folder chooser) then installs a whole copy at the same path and is
// told it was successful. A then goes on (its disc-2 files fail: its folder is gone), is closed,
// or is cancelled with GO BACK (the folder at the path is told as left as it is). A's end leaves
// B's copy as it was and its line in the list: the next run offers it.
TEST_F(Road, ARunEndedAfterAnotherInstalledAtItsPathKeepsThatCopysLine) {
  const std::string parent = chooser_parent(), dest = parent + "VT/";
  const std::string prefs = home / ".vantrel", list = prefs + "/vantrel_install.txt";
  ASSERT_TRUE(vt_mkdirs(prefs));
  ASSERT_EQ(symlink(prefs.c_str(), (parent + ".vantrel").c_str()), 0);
  for (const std::string way : {"goes_on", "closed", "cancelled"}) {
    SCOPED_TRACE(way);
    vt_sh("rm -rf '" + dest + "' '" + home / ".bin" + "' '" + list + "'");
    const std::string tag = "a_then_b_" + way;
    insert(two_discs() + "disc1/");
    start({}, parent);
    walk_to_install("VT", {}, tag + "_a");
    wait("Wizard page: Installing Vantrel - Please Change DVDs | next=1 back=1 | Please insert "
         "DVD number 2 and click continue.");
    ASSERT_EQ(rename(strip_slash(dest).c_str(), (home / ".bin").c_str()), 0) << strerror(errno);

    program_user* other = new program_user(home.path, "shots/install_road/b_");
    ASSERT_TRUE(other->start_program({"--lang=en"}, {}, work.path)) << "B's window never appeared";
    std::swap(u, other);  // the fixture's steps drive B
    walk_to_install("VT", {}, tag + "_b", parent);
    change_disc(two_discs(), 2);
    finish("| Installation was successful. [Run Vantrel Now]", tag + "_b_finished");
    EXPECT_EQ(sanitizer_report(u->output()), "");
    std::swap(u, other);
    delete other;
    ASSERT_NE(vt_read_file(list).find(dest + "\n"), std::string::npos) << vt_read_file(list);
    const std::string b_copy = tree_below(dest);

    if (way == "goes_on") {
      u->click_continue();  // disc 2 is in the drive
      continue_past_the_error({"The folder I am installing into, " + dest + ", is gone"}, tag);
    } else if (way == "closed") {
      u->close_window();
      EXPECT_EQ(u->wait_exit(), 0) << u->output();
    } else {
      u->click_go_back();
      wait("Question: Are you sure you want to cancel the installation?");
      u->click_in(997, 96, 56);  // Cancel: stop and delete
      wait("Answer: Cancel");
      wait("Could not delete the partial copy " + dest + ": ");
      u->click_in(994, 210, 18);  // "Understood"
      wait("\nI have left the folder at this location as it is:\n" + dest +
           "\nIt is no longer the one I was installing Vantrel into.\n");
      wait("Wizard page: Pick Install Destination");
      u->close_window();
      EXPECT_EQ(u->wait_exit(), 0) << u->output();
    }
    EXPECT_EQ(sanitizer_report(u->output()), "");
    EXPECT_EQ(tree_below(dest), b_copy) << "B's copy changed";
    expect_copy_offered_again(dest, two_discs() + "disc1/", tag);
    delete u;
    u = nullptr;
  }
}

// The copy's disk is taken away while the pass runs (lazily: the program still has files open
// on it) and another disk is put at the same place, holding a folder of the copy's name with
// the user's own files at the paths the pass is writing: after the swap none of them changes
// and nothing is added, one question names the folder, and the run ends with errors.
TEST_F(Road, CopyDiskSwappedMidPassLeavesTheOtherDiskAlone) {
  const int held = 100;
  open_gate gate(filler_archive(many_discs(), held));
  if (!gate.available()) GTEST_SKIP() << "cannot hold a file's opening here: " << gate.reason();
  const std::string parent = chooser_parent();
  ASSERT_EQ(vt_ns_tmpfs(strip_slash(parent), "64m"), 0);
  detach_at_end(parent);
  insert(many_discs() + "disc1/");
  start();
  walk_to_install("Vantrel 10", {}, "swapped", parent);
  ASSERT_TRUE(gate.wait_held()) << "the pass never reached the held file";
  ASSERT_EQ(umount2(strip_slash(parent).c_str(), MNT_DETACH), 0) << strerror(errno);
  ASSERT_EQ(vt_ns_tmpfs(strip_slash(parent), "64m"), 0);
  const std::string dest = parent + "Vantrel 10/";
  for (int i = 0; i < kMany; ++i) {
    char rel[64];
    snprintf(rel, sizeof rel, "Resources/filler/%03d/file_%05d.bin", i / 100, i);
    vt_mkdirs(dest + "Resources/filler/" + std::string(rel + 17, 3));
    ASSERT_TRUE(vt_write_file(dest + rel, "the user's own " + std::to_string(i)));
  }
  const std::string before = files_below(dest);
  gate.release();

  copy_gone_answered(dest, "swapped");
  EXPECT_EQ(files_below(dest), before) << "the other disk's folder was written into";
  expect_no_partial_files(dest);
  umount2(strip_slash(parent).c_str(), MNT_DETACH);
}

// A disk of the user's is mounted over a folder of the copy while the pass runs (a memory file
// system over Resources/filler/001, holding the user's own files at the paths the pass is about
// to write): none of them changes and nothing is added there, one question says that folder was
// replaced, and the run ends with errors, never "successful".
TEST_F(Road, DiskMountedOverAFolderOfTheCopyMidPassIsLeftAlone) {
  const int held = 100;
  open_gate gate(filler_archive(many_discs(), held));
  if (!gate.available()) GTEST_SKIP() << "cannot hold a file's opening here: " << gate.reason();
  insert(many_discs() + "disc1/");
  start();
  walk_to_install("Vantrel 10", {}, "mounted_over");
  ASSERT_TRUE(gate.wait_held()) << "the pass never reached the held file";
  const std::string dest = home / "Vantrel 10/", folder = dest + "Resources/filler/001/";
  ASSERT_EQ(vt_ns_tmpfs(strip_slash(folder), "16m"), 0);
  detach_at_end(folder);
  for (int i = 100; i < 200; ++i) {
    char name[32];
    snprintf(name, sizeof name, "file_%05d.bin", i);
    ASSERT_TRUE(vt_write_file(folder + name, "the user's own " + std::to_string(i)));
  }
  const std::string before = files_below(folder);
  gate.release();

  copy_gone_answered(folder, "mounted_over", true);
  EXPECT_EQ(files_below(folder), before) << "the disk mounted over the folder was written into";
  expect_no_partial_files(folder);
}

// The destination's disk starts failing in the middle of the pass: a real ext4 file system on a
// loop device, shut down (as the kernel does for a dying disk) while the pass waits on the disc,
// so that every later write to it meets an input/output error. One question names the cause and
// says the rest will be skipped, Continue, and every later file is skipped with a log line of
// its own; once the disk is mounted again (what was written before the failure was synced),
// nothing wrong is under a file's name.
TEST_F(Road, FailingDestinationDiskAsksOnce) {
  const int held = kBig / 2;
  open_gate gate(filler_archive(big_disc_set(), held));
  if (!gate.available()) GTEST_SKIP() << "cannot hold a file's opening here: " << gate.reason();
  const std::string parent = chooser_parent();
  const std::string image = work / "disk.img";
  ASSERT_EQ(vt_sh("truncate -s 64M '" + image + "' && mkfs.ext4 -q -F '" + image + "'"), 0)
      << "mkfs.ext4 is needed";
  const std::string mount_it = "mount -o loop '" + image + "' '" + strip_slash(parent) + "'";
  if (vt_sh(mount_it) != 0) GTEST_SKIP() << "no loop device here";
  detach_at_end(parent);
  insert(big_disc_set() + "disc1/");
  start();
  walk_to_install("Vantrel 10", {}, "eio", parent);
  ASSERT_TRUE(gate.wait_held()) << "the pass never reached the held file";
  {
    // What was written so far is synced first; from then on every write fails.
    const unsigned long kExt4Shutdown = _IOR('X', 125, uint32_t);
    uint32_t sync_first = 0;
    int fd = open(parent.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ioctl(fd, kExt4Shutdown, &sync_first), 0) << strerror(errno);
    close(fd);
  }
  gate.release();

  const std::string log = continue_past_the_error(
      {"(Input/output error)", "every other file that fails for the same reason will be skipped"},
      "eio");

  ASSERT_EQ(umount2(strip_slash(parent).c_str(), 0), 0) << strerror(errno);
  ASSERT_EQ(vt_sh(mount_it), 0);
  std::string dest = parent + "Vantrel 10/";
  EXPECT_GE(expect_each_absent_file_told(big_disc_set(), dest, log, work.path), kBig - held);
}

// The disk of the temporary folder starts failing in the middle of the pass (a real ext4 on a
// loop device mounted on the program's temporary folder, shut down while the pass waits on the
// disc), so that every later copy of an archive from the disc to it meets an input/output
// error in its write: the disc is not at fault. One question names the cause and says the rest
// will be skipped, Continue, and every later such file is skipped with a log line of its own.
TEST_F(Road, FailingTemporaryFolderAsksOnce) {
  // The file held is the first of the large ones in the pass's order (largest unpack work
  // first): every other one is copied after the failure.
  read_disc_directory(temp_copy_set() + "disc1/", work.path);
  int first = -1;
  for (size_t e = 0; e < sim_info.size(); ++e)
    if (sim_info[e].current().path.find("/filler/") != std::string::npos &&
        (first < 0 || unpack_cost((int)e) > unpack_cost(first)))
      first = (int)e;
  ASSERT_GE(first, 0);
  const std::string held = sim_info[first].current().path + ".zip";
  open_gate gate(temp_copy_set() + "disc1/Vantrel 10/" + held);
  if (!gate.available()) GTEST_SKIP() << "cannot hold a file's opening here: " << gate.reason();
  const std::string image = work / "temp.img";
  ASSERT_EQ(vt_sh("truncate -s 64M '" + image + "' && mkfs.ext4 -q -F '" + image + "'"), 0)
      << "mkfs.ext4 is needed";
  insert(temp_copy_set() + "disc1/");
  start();
  const std::string temp = vt_program_temp_folder(u->pid());
  ASSERT_FALSE(temp.empty()) << "the program holds no temporary folder";
  if (vt_sh("mount -o loop '" + image + "' '" + strip_slash(temp) + "'") != 0)
    GTEST_SKIP() << "no loop device here";
  detach_at_end(temp);
  walk_to_install("Vantrel 10", {}, "temp_eio");
  ASSERT_TRUE(gate.wait_held()) << "the pass never reached the held file";
  {
    const unsigned long kExt4Shutdown = _IOR('X', 125, uint32_t);
    uint32_t sync_first = 0;
    int fd = open(temp.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ioctl(fd, kExt4Shutdown, &sync_first), 0) << strerror(errno);
    close(fd);
  }
  gate.release();

  const std::string log = continue_past_the_error(
      {"/filler/", " from the DVD to the hard drive.", "(Input/output error)",
       "every other file that fails for the same reason will be skipped"},
      "temp_eio");
  const std::string tail = log.substr(log.size() > 12000 ? log.size() - 12000 : 0);
  // Several copies may fail before the frame collects them: the question names one of them,
  // whichever came back first, and each of the others has its skipped line.
  const size_t asked_at = log.find("Question: An error occurred during installation:");
  const std::string question =
      asked_at == std::string::npos ? "" : log.substr(asked_at, log.find('\n', asked_at) - asked_at);
  int asked = 0;
  for (int i = 0; i < kTempCopies; ++i) {
    char name[64];
    snprintf(name, sizeof name, "/filler/%03d/file_%05d.bin.zip", i / 100, i);
    if (question.find(std::string(name) + " from the DVD") != std::string::npos) {
      ++asked;
      continue;
    }
    EXPECT_NE(log.find(std::string(name) + " from the DVD to the hard drive. (Input/output error)"),
              std::string::npos)
        << name << " has no skipped line\n" << tail;
  }
  EXPECT_EQ(asked, 1) << question;
  EXPECT_EQ(count_of(log, "Skipped, as answered for this cause: "), kTempCopies - 1) << tail;
  // The disc was never taken for gone.
  EXPECT_EQ(log.find("The DVD is gone"), std::string::npos) << tail;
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
  walk_to_install(name, {}, "accents", "", [&] {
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
