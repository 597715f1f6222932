// The real program under Xvfb with real clicks and keys, on the sample discs mounted in a private
// namespace, with a test HOME holding copies installed from those discs: starting a copy, "Find
// It", the repair and the scenery flows. Screens are kept in <build>/copy_flow_shots/.
#include <gtest/gtest.h>
#include <errno.h>

#include <set>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

#include "FILE_errors.h"
#include "OGL_font.h"
#include "PlatformUtils.h"
#include "UTL_translate.h"
#include "butn.h"
#include "engine/disc_fixture.h"
#include "harness/program_user.h"
#include "installed_copy.h"
#include "hl_types.h"
#include "pick_install.h"
#include "sub_wins.h"
#include "wins.h"
#include "world_map.h"

namespace copy_flow_test {
namespace {

const char* const kMainMenu =
    "Wizard page: Vantrel 9 Installer | next=0 back=0 | You already have Vantrel 9 installed on "
    "this computer.  What would you like to do?";
const char* const kSceneryMap =
    "Wizard page: Select Scenery | next=1 back=1 | Click on the world map";
const char* const kRepairPick =
    "Wizard page: Repair Vantrel 9 | next=1 back=1 | Please pick which copy of Vantrel 9 you "
    "would like to repair.";

// The interface's language for the tests' own texts and layouts (0 English, 1 French, 2 German,
// 3 Russian), as the program started with it takes it.
void use_language(int lang) {
  mnw.lang = lang;
  if (lang)
    UTL_translate_load(lang);
  else
    UTL_translate_clear();
}

class CopyFlows : public disc_set_test {
 protected:
  void SetUp() override {
    disc_set_test::SetUp();
    if (IsSkipped()) return;
    // The disc script makes a mount namespace of its own, inside this one.
    if (vt_sh("unshare --map-root-user --mount --propagation private true 2>/dev/null") != 0 &&
        vt_sh("unshare --mount --propagation private true 2>/dev/null") != 0)
      GTEST_SKIP() << "private mount namespace unavailable";
    read_disc_directory(discs(), tmp.path);
  }
  // Where the disc script mounts the set's discs for the program.
  std::string mounts() { return work.path + "media/"; }
  // The drive of this test's own mount namespace (tests that swap discs while the program runs
  // start it there, not through the disc script).
  std::string drive() { return work.path + "media/dvd/"; }

  // Starts the program on the disc set and takes "Repair Vantrel" from the main menu to the
  // pick step, where the one registered copy stands picked.
  void open_repair(program_user& u, const std::vector<std::string>& env = {}) {
    ASSERT_TRUE(u.start_on_discs(discs(), mounts(), env));
    ASSERT_TRUE(u.wait_log(kMainMenu));
    u.click_choice(2);  // "Repair Vantrel"
    ASSERT_TRUE(u.wait_log(kRepairPick));
  }

  // Starts the program on the discs at discs_path in the interface's language and takes
  // "Repair Vantrel" from the main menu, past its first page, to the confirm page.
  void open_repair_confirm(program_user& u, const std::string& discs_path) {
    ASSERT_TRUE(u.start_on_discs(discs_path, mounts()));
    ASSERT_TRUE(u.wait_log("| next=0 back=0 |"));  // the main menu
    u.click_choice(2);  // "Repair Vantrel"
    ASSERT_TRUE(u.wait_log("Wizard page: " + UTL_translate_string("Repair Vantrel 9") + " |"));
    u.click_continue();
    ASSERT_TRUE(u.wait_log("Wizard page: " + UTL_translate_string("Confirm Repairs") + " |"));
  }

  // Starts the program in this test's namespace (the disc in drive()) and takes "Add Or Remove
  // Scenery" from the main menu to the map of the one registered copy.
  void open_scenery_map(program_user& u) {
    ASSERT_TRUE(u.start_program({"--lang=en"}));
    ASSERT_TRUE(u.wait_log(kMainMenu));
    u.click_choice(1);  // "Add Or Remove Scenery"
    ASSERT_TRUE(u.wait_log("Wizard page: Select Vantrel 9 to Add or Remove Scenery | next=1 "
                           "back=1 | Please pick which copy of Vantrel 9 you would like to add "
                           "scenery to."));
    u.click_continue();
    ASSERT_TRUE(u.wait_log(kSceneryMap));
  }

  // Clicks the map's tile (column, row) and waits until the map shows it toggled.
  static void toggle_tile(program_user& u, int column, int row) {
    float x = kMapLeft + kMapCell * column + 3, y = kMapBottom + kMapCell * row + 3;
    std::string was = u.pixel(x, y);
    u.click_tile(column, row);
    ASSERT_TRUE(u.wait_pixel_change(x, y, was)) << column << "," << row;
  }

  // The registration file names only copy, spelt as line (edited by hand, say).
  void list_copy_as(const std::string& line) {
    ASSERT_TRUE(vt_write_file(home / ".vantrel/vantrel_install.txt", line + "\n"));
  }
  // The names in folder, one a line, sorted: what stands beside a copy.
  static std::string names_in(const std::string& folder) {
    return vt_run({"sh", "-c", "ls -A '" + folder + "'"}).output;
  }

  vt_temp_dir home{"home"};
};

// The copy's folder spelt with its last name in small letters (".../vantrel 10/").
std::string in_small_letters(const std::string& copy) {
  std::string s = copy;
  for (size_t i = s.rfind('/', s.size() - 2) + 1; i < s.size(); ++i)
    s[i] = (char)tolower((unsigned char)s[i]);
  return s;
}

// The ways the registration file may name a copy: as the program writes it, without its
// trailing "/", and in other letters with or without it (people edit the list by hand). Each
// names the one copy, which the run, repair and scenery flows work on in its own folder, as it
// is spelt on disk, making nothing beside it.
struct listed_as {
  const char* name;
  std::string (*line)(const std::string& copy);  // the copy's line, its LF left out
};
const listed_as kListedAs[] = {
    {"listed as written", [](const std::string& c) { return c; }},
    {"listed without its /", [](const std::string& c) { return strip_slash(c); }},
    {"listed in other letters", [](const std::string& c) { return in_small_letters(c); }},
    {"listed in other letters, without its /",
     [](const std::string& c) { return strip_slash(in_small_letters(c)); }},
};

// Where the folder chooser's level pop-up (at y 438 of its 474-unit window) shows level k of a
// folder once open: the list is moved down until its first row fits under the window's top.
float level_row_y(const std::string& folder, int k) {
  int index = -1;
  for (char c : folder) index += c == '/';
  int r = index < 2 ? index : 2;
  return 438 - 12.0f * (k - r) + 3;
}
// The level of a folder path ("/" is 0).
int level_of(const std::string& folder) {
  int n = -1;
  for (char c : folder) n += c == '/';
  return n;
}
// Opens the folder chooser's level pop-up and picks level k of the folder it shows. The list
// opens at the folder's own level and moves down a row a frame until its top fits under the
// window's top, so its lowest row reaches its final place last: a point just inside that place
// changes once the list has settled, and again when the pick has closed it (the chooser shows
// the level picked in that same frame).
void pick_level(program_user& u, const std::string& folder, int k) {
  const float W = 561;
  int last = level_of(folder);
  int r = last < 2 ? last : 2;
  float w, h;
  wins_dialog_size(998, &w, &h, nullptr);
  const float px = std::round((800 - w) / 2) + W / 2,
              py = std::round((600 - h) / 2) + 438 - 12.0f * (last - r) - 1;
  const std::string closed = u.pixel(px, py);
  u.click_in(998, W / 2 + 10, 442);
  ASSERT_TRUE(u.wait_pixel_change(px, py, closed)) << "the level list never settled";
  const std::string open = u.pixel(px, py);
  u.click_in(998, W / 2, level_row_y(folder, k));
  ASSERT_TRUE(u.wait_pixel_change(px, py, open)) << "the level list never closed";
}

// The openings of one folder by the program, seen through inotify. The folder chooser lists the
// folder it shows at every pass of its loop, before it reads the pass's input: the first opening
// shows that it has walked into the folder, and each further one that a pass over it began, so
// the one before has been drawn and has handled the input sent before it.
class folder_opens {
 public:
  explicit folder_opens(const std::string& folder) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0 && inotify_add_watch(fd_, folder.c_str(), IN_OPEN) < 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~folder_opens() {
    if (fd_ >= 0) close(fd_);
  }
  folder_opens(const folder_opens&) = delete;
  folder_opens& operator=(const folder_opens&) = delete;

  // Forgets the openings so far.
  void forget() {
    alignas(inotify_event) char buf[4096];
    while (fd_ >= 0 && read(fd_, buf, sizeof buf) > 0) {
    }
  }
  // Waits until the folder itself has been opened n more times (bounded: some minutes).
  bool wait(int n) {
    for (int i = 0; i < 6000 && fd_ >= 0 && n > 0; ++i) {
      alignas(inotify_event) char buf[4096];
      ssize_t r = read(fd_, buf, sizeof buf);
      if (r <= 0) {
        usleep(50000);
        continue;
      }
      for (ssize_t p = 0; p < r;) {
        const inotify_event* e = reinterpret_cast<const inotify_event*>(buf + p);
        if (e->len == 0 && (e->mask & IN_OPEN)) --n;  // the folder, not a file in it
        p += (ssize_t)sizeof(inotify_event) + e->len;
      }
    }
    return n <= 0;
  }

 private:
  int fd_ = -1;
};

// Clicks into the folder chooser's list, which shows folder, and waits until the list holds the
// keys: a pass begun after the click was sent has handled the press.
void focus_chooser_list(program_user& u, const std::string& folder) {
  folder_opens passes(folder);
  u.click_in(998, 100, 180);
  passes.forget();
  ASSERT_TRUE(passes.wait(3)) << "the chooser showing " << folder << " stopped";
}

// Types a name's start into the chooser's list and Return, and waits until the chooser has
// walked into the folder it picked. A second type-ahead that follows starts afresh: it is sent
// over a second after the chooser took these keys.
void walk_by_type_ahead(program_user& u, const std::string& start, const std::string& into) {
  folder_opens entered(into);
  u.type(start);
  u.key(XK_Return);
  ASSERT_TRUE(entered.wait(1)) << "the chooser never walked into " << into;
  usleep(1200000);
}

// "Run Vantrel Now" with one copy: no chooser, the copy's stand-in program starts without
// arguments and the installer ends with status 1 after its shutdown; the same whichever way the
// list spells the copy (kListedAs): the program started is the copy's own.
TEST_F(CopyFlows, RunStartsTheOnlyCopy) {
  for (const listed_as& way : kListedAs) {
    SCOPED_TRACE(way.name);
    vt_sh("rm -rf '" + home / "Sims" + "' '" + home / ".vantrel" + "'");
    std::string copy = home / "Sims/Vantrel 10/";
    install_copy(discs(), copy, {}, home.path);
    ASSERT_NO_FATAL_FAILURE(list_copy_as(way.line(copy)));
    program_user u(home.path, "copy_flow_shots/");
    ASSERT_TRUE(u.start_on_discs(discs(), mounts()));
    ASSERT_TRUE(u.wait_log(kMainMenu));
    u.shot("run_main_menu");
    u.click_choice(0);
    vt_run_result r = u.wait_end();
    EXPECT_EQ(r.status, 1) << r.output;
    std::string log = u.log();
    EXPECT_NE(log.find("Launching: " + copy + "Vantrel-i686 with \n"), std::string::npos) << log;
    // The stand-in writes its argument count as its first line, after it has written ran.txt.
    std::string args;
    for (int i = 0; i < 1200 && (args = vt_read_file(copy + "Output/vantrel_args.txt")).empty();
         ++i)
      usleep(50000);
    EXPECT_TRUE(vt_exists(copy + "Output/vantrel_ran.txt"));
    EXPECT_EQ(args, "0\n") << "no arguments";
    // The preferences were written on the way out.
    EXPECT_TRUE(vt_exists(home / ".vantrel/Vantrel Installer.prf"));
  }
}

// "Find It" from the repair flow's chooser: a folder deep inside an unregistered copy registers
// the copy's root, which the repair then scans.
TEST_F(CopyFlows, FindItRegistersTheRootOfAnUnregisteredCopy) {
  std::string a = home / "Sims/A/", b = home / "Sims/B/";
  install_copy(discs(), a, {}, home.path);
  install_copy(discs(), b, {}, home.path, false);
  vt_mkdirs(home / "Documents/Letters");
  const std::string reg = home / ".vantrel/vantrel_install.txt";
  program_user u(home.path, "copy_flow_shots/");
  ASSERT_NO_FATAL_FAILURE(open_repair(u));
  u.shot("find_it_one_copy");

  // The chooser opens on the chosen copy, A. Up one level with the level pop-up, then into B,
  // its Resources and, selected, plugins.
  ASSERT_TRUE(u.click_to_open(640, 378, 998));  // "Find It" below the one row
  ASSERT_NO_FATAL_FAILURE(pick_level(u, a, level_of(a) - 1));
  // The list takes the keys: type-ahead, with a pause of over a second before each new one.
  ASSERT_NO_FATAL_FAILURE(focus_chooser_list(u, home / "Sims/"));
  ASSERT_NO_FATAL_FAILURE(walk_by_type_ahead(u, "B", b));
  ASSERT_NO_FATAL_FAILURE(walk_by_type_ahead(u, "Res", b + "Resources/"));
  u.type("plu");
  usleep(300000);
  u.shot("find_it_chooser");
  u.click_in(998, 510, 28);  // "Select"
  ASSERT_TRUE(u.wait_log(
      "Wizard page: Repair Vantrel 9 | next=1 back=1 | You have more than one copy of Vantrel 9 "
      "installed on this computer.  Please pick which copy of Vantrel 9 you would like to "
      "repair."));
  u.shot("find_it_two_copies");
  EXPECT_EQ(vt_read_file(reg), a + "\n" + b + "\n");

  // Still two copies, and CONTINUE leads on with B.
  u.click_continue();
  // The scanning page may pass within one frame on a small copy: the confirmation names B.
  ASSERT_TRUE(u.wait_log("Wizard page: Confirm Repairs"));
  EXPECT_NE(u.log().find(" to repair " + b + "."), std::string::npos) << u.log();
  vt_run_result r = u.finish();
  EXPECT_EQ(r.status, 0) << r.output;
}

// "Find It" on a folder that lies in no copy: the notice names the folder the user chose, and
// nothing changes: the registration stays as it was and the copy picked before is still the one
// the repair scans.
TEST_F(CopyFlows, FindItOnAFolderInNoCopyOnlyTellsSo) {
  std::string a = home / "Sims/A/";
  install_copy(discs(), a, {}, home.path);
  vt_mkdirs(home / "Documents/Letters");
  const std::string reg = home / ".vantrel/vantrel_install.txt";
  const std::string registered = vt_read_file(reg);
  program_user u(home.path, "copy_flow_shots/");
  ASSERT_NO_FATAL_FAILURE(open_repair(u));

  // The chooser opens on A: up two levels to the home folder, into Documents, Letters selected.
  ASSERT_TRUE(u.click_to_open(640, 378, 998));  // "Find It"
  ASSERT_NO_FATAL_FAILURE(pick_level(u, a, level_of(a) - 2));
  ASSERT_NO_FATAL_FAILURE(focus_chooser_list(u, home.path));
  {
    // Walked into Documents, and drawn so: the passes after the walk list it again.
    folder_opens documents(home / "Documents/");
    u.type("Doc");
    u.key(XK_Return);
    ASSERT_TRUE(documents.wait(6)) << "the chooser never showed Documents";
  }
  u.shot("find_it_no_copy_chooser");
  // The notice's title bar stands where the chooser shows its list.
  const std::string list = u.pixel(400, 425);
  u.click_in(998, 510, 28);  // "Select"
  ASSERT_TRUE(u.wait_pixel_change(400, 425, list));
  u.shot("find_it_no_copy_notice");
  u.click_in(994, 210, 18);  // "Understood"
  const std::string chosen = home / "Documents/Letters/";
  ASSERT_TRUE(u.wait_log("\nYou selected the folder path:\n" + chosen +
                         "\nBut it does not appear to be an installed copy of Vantrel 9.\n"
                         "Please be sure to select the folder that contains the Vantrel "
                         "application.\n"));
  EXPECT_EQ(vt_read_file(reg), registered);
  EXPECT_EQ(vt_sh("test -z \"$(ls -A '" + chosen + "')\""), 0) << "the chosen folder was written";

  // Still the one copy, and CONTINUE scans it. Nothing of it is damaged, so there is nothing to
  // install (the files the directory withdraws, absent as they should be, do not count).
  // (The scanning page may pass within one frame on so small a copy.)
  u.click_continue();
  ASSERT_TRUE(u.wait_log("Wizard page: Confirm Repairs | next=1 back=1 | I need to install "
                         "approximately 0 files to repair " + a + "."));
  u.shot("find_it_no_copy_confirm");
  vt_run_result r = u.finish();
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(vt_read_file(reg), registered);
}

// "New Folder" in the folder chooser where no folder can be made (a read-only file system, which
// stops root too): a notice names the folder and why; once it is dismissed the chooser shows
// again, nothing was made, and Cancel leads back to the pick page.
TEST_F(CopyFlows, NewFolderThatCannotBeMadeIsTold) {
  std::string a = home / "Sims/A/";
  install_copy(discs(), a, {}, home.path);
  ASSERT_EQ(vt_ns_bind(a, a), 0);
  struct unbind {
    std::string d;
    ~unbind() { vt_ns_unmount(d); }
  } later{a};
  program_user u(home.path, "copy_flow_shots/");
  ASSERT_NO_FATAL_FAILURE(open_repair(u));
  ASSERT_TRUE(u.click_to_open(640, 378, 998));  // "Find It": the chooser opens on A
  {
    // The chooser lists A at every pass: a pass begun after each input has handled it.
    folder_opens passes(a);
    u.click_in(998, 60, 52);  // the name field
    passes.forget();
    ASSERT_TRUE(passes.wait(3)) << "the chooser stopped";
    u.type("Flights");
    passes.forget();
    ASSERT_TRUE(passes.wait(3)) << "the chooser stopped";
  }
  const std::string list = u.pixel(400, 425);
  u.click_in(998, chooser_buttons().new_folder.x, 28);
  ASSERT_TRUE(u.wait_pixel_change(400, 425, list)) << "no notice";
  u.shot("new_folder_refused_notice");
  const std::string notice = u.pixel(400, 425);
  u.click_in(994, 210, 18);  // "Understood"
  // The notice's lines reach the log once it is dismissed.
  ASSERT_TRUE(u.wait_log("\nI could not create the folder " + a + "Flights.\nError: " +
                         error_str(EROFS) + "\n"));
  ASSERT_TRUE(u.wait_pixel_change(400, 425, notice)) << "the notice stayed";
  u.shot("new_folder_refused_chooser");
  EXPECT_FALSE(vt_exists(a + "Flights"));
  const std::string chooser = u.pixel(400, 425);
  u.click_in(998, chooser_buttons().cancel.x, 28);
  ASSERT_TRUE(u.wait_pixel_change(400, 425, chooser)) << "the chooser stayed";
  EXPECT_EQ(u.finish().status, 0);
  EXPECT_FALSE(vt_exists(a + "Flights"));
}

// Every file the directory lists for the copy (at least eight) has its wanted MD5 there, but
// those of skip, which the user kept as they were.
void expect_files_as_listed(const std::string& copy, const std::set<std::string>& skip = {}) {
  int checked = 0;
  for (size_t e = 0; e < sim_info.size(); ++e) {
    if (!wanted_in_copy((int)e, {})) continue;
    const std::string path = copy_path(copy, (int)e);
    if (skip.count(path)) continue;
    EXPECT_EQ(file_md5(path), sim_info[e].current().wanted_md5) << path;
    ++checked;
  }
  EXPECT_GE(checked, 8);
}

// Repair of a copy with a file at an older version, a deleted file, a deleted folder (two files
// of two discs below it) and two hand-edited files of one folder: the first come back without a
// question; the edited ones bring one question (after one log line naming both signatures), and
// "keep every old file" answers it for the folder, so both stay as the user left them. Every
// other file ends as the directory has it. The same whichever way the list spells the copy
// (kListedAs): the repair works in the copy's own folder, names it as it is spelt on disk, and
// makes nothing beside it.
TEST_F(CopyFlows, RepairReinstallsDamageAndKeepsEditedFiles) {
  const std::string copy = home / "Sims/Vantrel 10/";
  const std::string older = "Instructions/Licence.txt", deleted = "Resources/bitmaps/intro.png",
                    edited1 = "Airfoils/naca0012.afl", edited2 = "Airfoils/naca2412.afl";
  const int e_older = entry_ending(older), e_edited1 = entry_ending(edited1);
  ASSERT_GE(e_older, 0);
  ASSERT_GE(e_edited1, 0);
  // The older release's bytes of the file: a version the directory knows, not the current one.
  const std::string old_bytes = vt_read_file(discs() + "old/" + older);
  ASSERT_FALSE(old_bytes.empty());
  const file_history_struct& h = sim_info[e_older];
  ASSERT_GE(h.versions.size(), 2u);
  for (const listed_as& way : kListedAs) {
    SCOPED_TRACE(way.name);
    vt_sh("rm -rf '" + home / "Sims" + "' '" + home / ".vantrel" + "'");
    install_copy(discs(), copy, {}, home.path);
    ASSERT_NO_FATAL_FAILURE(list_copy_as(way.line(copy)));
    ASSERT_TRUE(vt_write_file(copy + older, old_bytes));
    ASSERT_EQ(file_md5(copy + older), h.versions[h.versions.size() - 2].wanted_md5);
    ASSERT_EQ(unlink((copy + deleted).c_str()), 0);
    ASSERT_EQ(vt_sh("rm -r '" + copy + "Aircraft'"), 0);
    ASSERT_TRUE(
        vt_write_file(copy + edited1, vt_read_file(copy + edited1) + "my own lift curve\n"));
    ASSERT_TRUE(vt_write_file(copy + edited2, "a hand-made airfoil\n"));
    const std::string kept1 = vt_read_file(copy + edited1), kept2 = vt_read_file(copy + edited2);
    const std::string beside = names_in(home / "Sims");

    program_user u(home.path, "copy_flow_shots/");
    ASSERT_NO_FATAL_FAILURE(open_repair(u));
    u.click_continue();
    ASSERT_TRUE(u.wait_log("Wizard page: Confirm Repairs | next=1 back=1 | I need to install "
                           "approximately 6 files to repair " + copy +
                           ".\\n\\nClick continue to begin repairing Vantrel."));
    u.shot("repair_confirm");

    // The question for the first edited file, over the confirm page.
    const std::string page = u.pixel(400, 366);
    u.click_continue();
    ASSERT_TRUE(u.wait_log("File: " + copy + edited1 + "  sig_want=" +
                           sim_info[e_edited1].current().wanted_md5 +
                           "  sig_have=" + file_md5(copy + edited1) + "\n"));
    ASSERT_TRUE(u.wait_pixel_change(400, 366, page));
    u.shot("repair_modified_file_question");
    const decision_button keep_all = select_alert_buttons(0)[3];  // laid out as the program does
    ASSERT_EQ(keep_all.label, "KEEP EVERY OLD FILE IN THIS DIRECTORY");
    u.click_in(996, keep_all.x, keep_all.y);
    ASSERT_TRUE(u.wait_log("Answer: KEEP EVERY OLD FILE IN THIS DIRECTORY\n"));
    ASSERT_TRUE(u.wait_log("Wizard page: Finished Repairing Vantrel. | next=1 back=1 | I have "
                           "finished repairing " + copy +
                           " - click Go Back to return to the main menu. [Run Vantrel Now]"));
    u.shot("repair_finished");
    u.click_quit_right();
    vt_run_result r = u.wait_end();
    EXPECT_EQ(r.status, 0) << r.output;

    // One question in the whole run: no log line and no box for the second edited file, none for
    // the older or the missing files.
    const std::string log = u.log();
    auto count = [&](const std::string& what) {
      int n = 0;
      for (size_t p = log.find(what); p != std::string::npos; p = log.find(what, p + 1)) ++n;
      return n;
    };
    EXPECT_EQ(count("\nFile: "), 1) << log;
    EXPECT_EQ(count("\nAnswer: "), 1) << log;
    EXPECT_EQ(count("\nQuestion: "), 0) << log;

    EXPECT_EQ(vt_read_file(copy + edited1), kept1);
    EXPECT_EQ(vt_read_file(copy + edited2), kept2);
    expect_files_as_listed(copy, {copy + edited1, copy + edited2});
    EXPECT_EQ(names_in(home / "Sims"), beside) << "the repair made something beside the copy";
  }
}

// The folders below folder, one a line, then its files with the MD5 of each, sorted by path:
// what must not change in a folder of the user's.
std::string tree_of(const std::string& folder) {
  return vt_run({"sh", "-c",
                 "cd '" + folder + "' && find . -type d | sort && find . -type f -exec md5sum {} + "
                 "| sort -k2"})
      .output;
}

// Lines of the list that lead to a folder holding no copy: the copy removed with a folder of the
// user's (five files) in its place in other letters, or at its exact path; the folder above a
// copy; a folder inside one; a link the user pointed at a folder of their own. The copy beside
// them is damaged (a file and its whole "Instructions" folder gone) and listed by none of them.
// None of them is offered: the run greets as on a computer without a copy, its log notes the
// line, and nothing is written into any of those folders. Listed by its own line as well, the
// damaged copy is offered, and its repair brings back every file, right.
TEST_F(CopyFlows, AListedFolderThatHoldsNoCopyIsNeverOfferedNorWrittenInto) {
  const std::string sims = home / "Sims/", copy = sims + "Vantrel 10/", mine = home / "Mine/";
  install_copy(discs(), copy, {}, home.path);
  ASSERT_EQ(vt_sh("rm -r '" + copy + "Instructions' '" + copy + "Resources/bitmaps/intro.png'"), 0);
  for (const std::string& f : {mine, sims + "vt/", sims + "Gone/"}) {
    ASSERT_TRUE(vt_mkdirs(f));
    for (int i = 0; i < 5; ++i)
      ASSERT_TRUE(vt_write_file(f + "letter " + std::to_string(i) + ".txt", "the user's own"));
  }
  ASSERT_EQ(symlink(strip_slash(mine).c_str(), (sims + "link").c_str()), 0);
  struct row {
    const char* name;
    std::string line, folder;  // the line, and the folder it leads to
  };
  const row rows[] = {
      {"the copy removed, a folder of the user's in other letters", sims + "VT/", sims + "vt/"},
      {"a folder of the user's at the removed copy's path", sims + "Gone/", sims + "Gone/"},
      {"the folder above a copy", sims, sims},
      {"a folder inside a copy", copy + "Resources/", copy + "Resources/"},
      {"a link to a folder of the user's", sims + "link/", mine},
  };
  // What must stay as it is: the user's folders, what stands beside the copy, and the damaged
  // copy itself until its own line offers it.
  auto users = [&] {
    return tree_of(mine) + tree_of(sims + "vt/") + tree_of(sims + "Gone/") + names_in(sims);
  };
  const std::string users_before = users(), copy_before = tree_of(copy);
  const std::string list = home / ".vantrel/vantrel_install.txt";
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_NO_FATAL_FAILURE(list_copy_as(r.line));
    program_user u(home.path, "copy_flow_shots/");
    ASSERT_TRUE(u.start_on_discs(discs(), mounts()));
    ASSERT_TRUE(u.wait_log("Wizard page: Vantrel 9 Installer | next=1 back=0 | Welcome to the "
                           "Vantrel 9 Installer."))
        << "the folder was offered as a copy";
    EXPECT_EQ(u.finish().status, 0);
    EXPECT_EQ(vt_occurrences(u.log(), ", \"" + r.line + "\", leads to " + r.folder +
                                          ", which holds no copy of Vantrel; it is passed over\n"),
              1)
        << u.log();
    EXPECT_EQ(vt_read_file(list), r.line + "\n");
  }
  EXPECT_EQ(users(), users_before) << "something was written where no copy is";
  EXPECT_EQ(tree_of(copy), copy_before);

  std::string text;
  for (const row& r : rows) text += r.line + "\n";
  ASSERT_NO_FATAL_FAILURE(list_copy_as(text + copy));
  program_user u(home.path, "copy_flow_shots/");
  ASSERT_NO_FATAL_FAILURE(open_repair(u));
  u.click_continue();
  ASSERT_TRUE(u.wait_log("Wizard page: Confirm Repairs | next=1 back=1 | I need to install "
                         "approximately 4 files to repair " + copy + "."));
  u.click_continue();
  ASSERT_TRUE(u.wait_log("Wizard page: Finished Repairing Vantrel. | next=1 back=1 | I have "
                         "finished repairing " + copy + " - click Go Back"));
  EXPECT_EQ(u.finish().status, 0);
  expect_files_as_listed(copy);
  EXPECT_EQ(users(), users_before);
}

// The copy is moved away while the program shows its repair page, and a folder of the user's
// (five files, and three folders named like a copy's) takes its path. The repair never writes
// into it: once the user confirms, a notice says the folder is no installed copy, and the
// choice of copy comes back without it. The user's folder and the copy moved away stay as they
// were.
TEST_F(CopyFlows, ACopyReplacedByAUsersFolderBeforeItsRepairIsNotRepaired) {
  const std::string copy = home / "Sims/VT/", away = home / "Sims/away/";
  install_copy(discs(), copy, {}, home.path);
  ASSERT_NO_FATAL_FAILURE(list_copy_as(copy));
  program_user u(home.path, "copy_flow_shots/");
  ASSERT_NO_FATAL_FAILURE(open_repair(u));
  ASSERT_EQ(rename(strip_slash(copy).c_str(), strip_slash(away).c_str()), 0) << strerror(errno);
  for (const char* f : {"Output", "Resources", "Instructions"}) ASSERT_TRUE(vt_mkdirs(copy + f));
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(vt_write_file(copy + "letter " + std::to_string(i) + ".txt", "the user's own"));
  const std::string users = tree_of(copy), moved = tree_of(away);
  u.click_continue();
  ASSERT_TRUE(u.wait_log("Wizard page: Confirm Repairs | next=1 back=1 | "));
  const std::string page = u.pixel(400, 366);
  u.click_continue();
  ASSERT_TRUE(u.wait_pixel_change(400, 366, page));
  u.shot("repair_of_a_users_folder_notice");
  u.click_in(994, 210, 18);  // "Understood"
  ASSERT_TRUE(u.wait_log("\nYou selected the folder path:\n" + copy +
                         "\nBut it does not appear to be an installed copy of Vantrel 9.\n"));
  ASSERT_TRUE(u.wait_log("Wizard page: Repair Vantrel 9 | next=0 back=1 | Please pick which copy "
                         "of Vantrel 9 you would like to repair."));
  u.shot("repair_of_a_users_folder_back");
  EXPECT_EQ(u.finish().status, 0);
  EXPECT_EQ(tree_of(copy), users) << "the repair wrote into the user's folder";
  EXPECT_EQ(tree_of(away), moved);
}

// Paths below folder that differ only in letter case: a second tree made beside the copy's own.
std::string case_twins(const std::string& folder) {
  return vt_run({"sh", "-c", "cd '" + folder + "' && find . | sort -f | uniq -di"}).output;
}

// A copy is told by its folders or its program in any letter case: a whole copy whose four
// folders are in small letters (a file gone), a damaged one with only "RESOURCES" and
// "INSTRUCTIONS" left (and its program), and one that lost "Airfoils" and "Instructions" but
// holds its program. Listed after three folders of the user's that hold one, two or three
// folders named like a copy's, in any letters, and no program: the copy is offered and repaired
// to every file right in its own folders, with no second spelling of a folder made; the user's
// folders are passed over and nothing is written into them; the list stays byte for byte. The
// same for a copy with its four folders and no program, and one with "INSTRUCTIONS" and
// "airfoils"; and all of it in a Turkish locale too, whose C library lowers no "I" to "i".
TEST_F(CopyFlows, ACopyInOtherLettersOrWithFoldersGoneIsOfferedAndRepaired) {
  const std::string sims = home / "Sims/", copy = sims + "Vantrel 10/";
  struct shape {
    const char* name;
    std::vector<std::string> removed;                               // folders deleted
    std::vector<std::pair<std::string, std::string>> renamed;  // folders spelt otherwise
    int files;                                                      // files the repair puts back
  };
  const shape shapes[] = {
      {"four folders in small letters, a file gone",
       {"Airfoils/naca2412.afl"},
       {{"Airfoils", "airfoils"}, {"Instructions", "instructions"}, {"Output", "output"},
        {"Resources", "resources"}},
       1},
      {"only RESOURCES and INSTRUCTIONS left",
       {"Airfoils", "Output"},
       {{"Resources", "RESOURCES"}, {"Instructions", "INSTRUCTIONS"}},
       2},
      {"Airfoils and Instructions gone beside the program", {"Airfoils", "Instructions"}, {}, 5},
      {"four folders and no program", {"Vantrel-i686"}, {}, 1},
      {"INSTRUCTIONS and airfoils, a file gone",
       {"Instructions/Manual.txt"},
       {{"Instructions", "INSTRUCTIONS"}, {"Airfoils", "airfoils"}},
       1},
  };
  const std::string users[] = {home / "one/", home / "two/", home / "three/"};
  const std::vector<std::vector<std::string>> named = {
      {"airfoils"}, {"OUTPUT", "Resources"}, {"output", "RESOURCES", "Instructions"}};
  for (int i = 0; i < 3; ++i) {
    for (const std::string& f : named[i]) ASSERT_TRUE(vt_mkdirs(users[i] + f));
    ASSERT_TRUE(vt_write_file(users[i] + "letter.txt", "the user's own"));
  }
  auto users_trees = [&] { return tree_of(users[0]) + tree_of(users[1]) + tree_of(users[2]); };
  const std::string before = users_trees();
  const std::string list = home / ".vantrel/vantrel_install.txt";
  for (const std::string& locale : vt_name_locales())
  for (const shape& sh : shapes) {
    SCOPED_TRACE(locale + ": " + sh.name);
    vt_sh("rm -rf '" + sims + "' '" + home / ".vantrel" + "'");
    install_copy(discs(), copy, {}, home.path);
    for (const std::string& r : sh.removed) ASSERT_EQ(vt_sh("rm -r '" + copy + r + "'"), 0);
    for (const auto& r : sh.renamed)
      ASSERT_EQ(rename((copy + r.first).c_str(), (copy + r.second).c_str()), 0) << r.first;
    const std::string text = users[0] + "\n" + users[1] + "\n" + users[2] + "\n" + copy + "\n";
    ASSERT_TRUE(vt_write_file(list, text));

    program_user u(home.path, "copy_flow_shots/");
    ASSERT_NO_FATAL_FAILURE(open_repair(u, vt_locale_env(locale)));
    u.click_continue();
    ASSERT_TRUE(u.wait_log("Wizard page: Confirm Repairs | next=1 back=1 | I need to install "
                           "approximately " + std::to_string(sh.files) + " file" +
                           (sh.files == 1 ? "" : "s") + " to repair " + copy + "."))
        << u.log();
    u.click_continue();
    ASSERT_TRUE(u.wait_log("Wizard page: Finished Repairing Vantrel. | next=1 back=1 | I have "
                           "finished repairing " + copy + " - click Go Back"))
        << u.log();
    EXPECT_EQ(u.finish().status, 0);
    for (const std::string& f : users)
      EXPECT_EQ(vt_occurrences(u.log(), ", \"" + f + "\", leads to " + f +
                                            ", which holds no copy of Vantrel; it is passed over\n"),
                1)
          << u.log();
    expect_files_as_listed(copy);
    EXPECT_EQ(case_twins(copy), "") << "a second spelling of a folder was made";
    for (const auto& r : sh.renamed) EXPECT_TRUE(vt_exists(copy + r.second)) << r.second;
    EXPECT_EQ(vt_read_file(list), text);
  }
  EXPECT_EQ(users_trees(), before) << "something was written where no copy is";
}

// The copy is moved away while the repair asks about a file edited by hand, after the repair
// has found the copy, and a folder of the user's (five files, and three folders named like a
// copy's) takes its path. The repair makes no folder and writes no file in it. Swapped back, the
// copy is repaired to every file right.
TEST_F(CopyFlows, ACopySwappedForAUsersFolderAtTheModifiedFileQuestionGetsNothingWritten) {
  const std::string copy = home / "Sims/VT/", away = home / "Sims/away/";
  const std::string edited = "Airfoils/naca0012.afl";
  install_copy(discs(), copy, {}, home.path);
  ASSERT_NO_FATAL_FAILURE(list_copy_as(copy));
  ASSERT_EQ(vt_sh("rm -r '" + copy + "Aircraft' '" + copy + "Output'"), 0);
  ASSERT_TRUE(vt_write_file(copy + edited, "a hand-made airfoil\n"));
  program_user u(home.path, "copy_flow_shots/");
  ASSERT_NO_FATAL_FAILURE(open_repair(u));
  u.click_continue();
  ASSERT_TRUE(u.wait_log("Wizard page: Confirm Repairs | next=1 back=1 | "));
  const std::string page = u.pixel(400, 366);
  u.click_continue();
  ASSERT_TRUE(u.wait_log("File: " + copy + edited + "  sig_want="));
  ASSERT_TRUE(u.wait_pixel_change(400, 366, page));

  ASSERT_EQ(rename(strip_slash(copy).c_str(), strip_slash(away).c_str()), 0) << strerror(errno);
  for (const char* f : {"Output", "Resources", "Instructions"}) ASSERT_TRUE(vt_mkdirs(copy + f));
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(vt_write_file(copy + "letter " + std::to_string(i) + ".txt", "the user's own"));
  const std::string users = tree_of(copy);
  const decision_button proceed = select_alert_buttons(0)[0];
  u.click_in(996, proceed.x, proceed.y);
  ASSERT_TRUE(u.wait_log("Answer: " + proceed.label + "\n"));
  // The pass finds the copy's folder gone from its path, says so once, and places nothing.
  ASSERT_TRUE(u.wait_log("Question: An error occurred during the repair:"));
  EXPECT_NE(u.log().find("The folder I am installing into, " + copy + ", is gone"),
            std::string::npos)
      << u.log();
  u.shot("repair_swapped_at_the_question");
  u.click_in(997, 96, 31);  // Continue
  ASSERT_TRUE(u.wait_log("Answer: Continue\n"));
  const std::string done = u.wait_line("Wizard page: Finished Repairing Vantrel. | ");
  EXPECT_NE(done.find("There were errors during the repair"), std::string::npos) << done;
  EXPECT_EQ(u.finish().status, 0);
  EXPECT_EQ(vt_occurrences(u.log(), "\nQuestion: "), 1) << u.log();
  EXPECT_EQ(tree_of(copy), users) << "the repair wrote into the user's folder";

  ASSERT_EQ(vt_sh("mv '" + strip_slash(copy) + "' '" + home / "mine" + "' && mv '" +
                  strip_slash(away) + "' '" + strip_slash(copy) + "'"),
            0);
  program_user again(home.path, "copy_flow_shots/");
  ASSERT_NO_FATAL_FAILURE(open_repair(again));
  again.click_continue();
  ASSERT_TRUE(again.wait_log("Wizard page: Confirm Repairs | next=1 back=1 | "));
  const std::string confirm = again.pixel(400, 366);
  again.click_continue();
  ASSERT_TRUE(again.wait_pixel_change(400, 366, confirm));
  again.click_in(996, proceed.x, proceed.y);
  ASSERT_TRUE(again.wait_log("Wizard page: Finished Repairing Vantrel. | next=1 back=1 | I have "
                             "finished repairing " + copy + " - click Go Back"))
      << again.log();
  EXPECT_EQ(again.finish().status, 0);
  expect_files_as_listed(copy);
  EXPECT_EQ(tree_of(home / "mine/"), users);
}

// A list that holds 200,000 relative lines and one of 4 MB before the copy's line: the copy is
// offered and repaired as ever, and the run's log names five of those lines, short, and counts
// the rest, though the list is read at the start and again for the first page: well under a
// megabyte in all.
TEST_F(CopyFlows, AListOfManyLinesThatNameNoCopyStillOffersTheCopy) {
  const std::string copy = home / "Sims/Vantrel 10/";
  install_copy(discs(), copy, {}, home.path);
  std::string text = std::string(4 << 20, 'r') + "\n";
  for (int i = 0; i < 200000; ++i) text += "Sims/copy " + std::to_string(i) + "/\n";
  ASSERT_NO_FATAL_FAILURE(list_copy_as(text + copy));

  program_user u(home.path, "copy_flow_shots/");
  ASSERT_NO_FATAL_FAILURE(open_repair(u));
  u.click_continue();
  ASSERT_TRUE(u.wait_log("Wizard page: Confirm Repairs | next=1 back=1 | I need to install "
                         "approximately 0 files to repair " + copy + "."));
  EXPECT_EQ(u.finish().status, 0);
  const std::string log = u.log();
  EXPECT_LT(log.size(), 1u << 20);
  EXPECT_EQ(vt_occurrences(log, "names no absolute folder of a copy; it is passed over\n"), 5)
      << log.substr(0, 4000);
  EXPECT_EQ(vt_occurrences(log, "WARNING: 199996 more lines of the registration file "), 1)
      << log.substr(0, 4000);
}

// A copy carried over from a file system that ignores letter case spells a folder otherwise
// than the directory does (Resources/BITMAPS for Resources/bitmaps): the repair finds a missing
// file of that folder and puts it back there, right, with no second spelling of the folder made
// and no question, and the run ends as a success.
TEST_F(CopyFlows, RepairPutsAFileBackIntoACaseVariantFolder) {
  std::string copy = home / "Sims/Vantrel 10/";
  install_copy(discs(), copy, {}, home.path);
  const std::string missing = "Resources/bitmaps/intro.png";
  const int e_missing = entry_ending(missing);
  ASSERT_GE(e_missing, 0);
  ASSERT_EQ(rename((copy + "Resources/bitmaps").c_str(), (copy + "Resources/BITMAPS").c_str()), 0);
  ASSERT_EQ(unlink((copy + "Resources/BITMAPS/intro.png").c_str()), 0);

  program_user u(home.path, "copy_flow_shots/");
  ASSERT_NO_FATAL_FAILURE(open_repair(u));
  u.click_continue();
  ASSERT_TRUE(u.wait_log("Wizard page: Confirm Repairs | next=1 back=1 | I need to install "
                         "approximately 1 file to repair " + copy + "."))
      << u.log();
  u.click_continue();
  ASSERT_TRUE(u.wait_log("Wizard page: Finished Repairing Vantrel. | next=1 back=1 | I have "
                         "finished repairing " + copy +
                         " - click Go Back to return to the main menu. [Run Vantrel Now]"))
      << u.log();
  u.shot("repair_case_variant_finished");
  u.click_quit_right();
  vt_run_result r = u.wait_end();
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(u.log().find("\nQuestion: "), std::string::npos) << u.log();
  EXPECT_EQ(file_md5(copy + "Resources/BITMAPS/intro.png"), sim_info[e_missing].current().wanted_md5);
  EXPECT_FALSE(vt_exists(copy + "Resources/bitmaps")) << "a second spelling of the folder was made";
}

// Add or remove scenery with disc 1 in the drive: an installed tile unpicked on the map and a
// new one picked. The run deletes the unpicked tile's file and the folder it emptied before it
// asks for disc 2, where the new tile's files lie; with disc 2 in the drive it installs them,
// and the finish text says that scenery was both added and removed, with no question on the way.
// The same whichever way the list spells the copy (kListedAs): the run works in the copy's own
// folder and makes nothing beside it.
TEST_F(CopyFlows, SceneryRemovesATileAndAddsOneFromTheOtherDisc) {
  const std::string copy = home / "Sims/Vantrel 10/";
  const std::string terrain = copy + "Global Scenery/-global terrain-/";
  const std::string removed = terrain + "-34+150/", kept = terrain + "+50+000/+51+000.dsf";
  // The new tile (40 N 80 W): two files, whose archives lie on disc 2 only.
  const std::vector<std::string> added = {"+40-080/+40-080.dsf", "+40-080/+40-075.dsf"};
  for (const listed_as& way : kListedAs) {
    SCOPED_TRACE(way.name);
    vt_sh("rm -rf '" + home / "Sims" + "' '" + home / ".vantrel" + "'");
    install_copy(discs(), copy, {"+50+000/", "-34+150/"}, home.path);
    ASSERT_NO_FATAL_FAILURE(list_copy_as(way.line(copy)));
    ASSERT_TRUE(vt_exists(removed + "-34+151.dsf"));
    const std::string kept_md5 = file_md5(kept);
    for (const std::string& f : added) {
      std::string a = kInstallName + std::string("/Vantrel/Global Scenery/-global terrain-/") + f +
                      ".7z";
      ASSERT_TRUE(vt_exists(discs() + "disc2/" + a)) << a;
      ASSERT_FALSE(vt_exists(discs() + "disc1/" + a)) << a;
      ASSERT_FALSE(vt_exists(terrain + f));
    }
    const std::string beside = names_in(home / "Sims");

    insert(disc(1), drive());
    program_user u(home.path, "copy_flow_shots/");
    ASSERT_NO_FATAL_FAILURE(open_scenery_map(u));
    u.shot("scenery_map");

    // Each press shows on its tile before the next comes. Tiles: 34 S 151 E is column 33, row 5;
    // 40 N 80 W is column 10, row 13.
    for (auto t : {std::make_pair(33, 5), std::make_pair(10, 13)}) {
      ASSERT_NO_FATAL_FAILURE(toggle_tile(u, t.first, t.second));
    }
    u.shot("scenery_map_changed");

    // The run deletes first, then asks for the disc that holds the new tile.
    u.click_continue();
    ASSERT_TRUE(u.wait_log("Wizard page: Installing Scenery - Please change DVDs | next=1 back=1 "
                           "| Please insert DVD number 2 and click continue."));
    u.shot("scenery_disc_change");
    EXPECT_FALSE(vt_exists(removed)) << "the emptied tile folder stayed";
    EXPECT_TRUE(vt_exists(terrain));
    EXPECT_EQ(file_md5(kept), kept_md5);
    eject(drive());
    insert(disc(2), drive());
    u.click_continue();
    ASSERT_TRUE(u.wait_log("Wizard page: Finished With Add/Remove Scenery | next=1 back=1 | I have "
                           "successfully added and removed scenery to match your choices on the "
                           "map. [Run Vantrel Now]"));
    u.shot("scenery_finished");
    u.click_quit_right();
    vt_run_result r = u.wait_end();
    EXPECT_EQ(r.status, 0) << r.output;
    eject(drive());

    EXPECT_EQ(u.log().find("\nQuestion: "), std::string::npos) << u.log();
    EXPECT_FALSE(vt_exists(removed));
    EXPECT_EQ(file_md5(kept), kept_md5);
    for (const std::string& f : added) {
      int e = entry_ending("/" + f);
      ASSERT_GE(e, 0) << f;
      EXPECT_EQ(file_md5(terrain + f), sim_info[e].current().wanted_md5) << f;
    }
    EXPECT_EQ(names_in(home / "Sims"), beside) << "the run made something beside the copy";
  }
}


// Add or remove scenery whose only work is removing an unpicked tile's file, which its file
// system refuses to delete (read-only, which stops root too): the notice says so, and the run
// ends on the error finish text without "Run Vantrel Now"; the file stays.
TEST_F(CopyFlows, SceneryDeletionThatFailsEndsOnTheErrorText) {
  std::string copy = home / "Sims/Vantrel 10/";
  install_copy(discs(), copy, {"-34+150/"}, home.path);
  const std::string tile = copy + "Global Scenery/-global terrain-/-34+150";
  const std::string file = tile + "/-34+151.dsf";
  ASSERT_TRUE(vt_exists(file));
  ASSERT_EQ(vt_ns_bind(tile, tile), 0);
  struct unbind {
    std::string d;
    ~unbind() { vt_ns_unmount(d); }
  } later{tile};

  insert(disc(1), drive());
  program_user u(home.path, "copy_flow_shots/");
  ASSERT_NO_FATAL_FAILURE(open_scenery_map(u));
  ASSERT_NO_FATAL_FAILURE(toggle_tile(u, 33, 5));  // 34 S 151 E
  u.click_continue();
  ASSERT_TRUE(u.wait_log("DELETING  file " + file + ", with result=" + std::to_string(EROFS)));
  u.shot("scenery_delete_refused_notice");
  u.click_in(994, 210, 18);  // "Understood"
  ASSERT_TRUE(u.wait_log("\nCould not delete a file that I no longer want to have!\n"));
  std::string done = u.wait_line("Wizard page: Finished With Add/Remove Scenery");
  EXPECT_NE(done.find("| There were errors while removing your scenery."), std::string::npos)
      << done;
  EXPECT_EQ(done.find("Run Vantrel Now"), std::string::npos) << done;
  u.shot("scenery_delete_refused_finished");
  u.click_quit_right();
  EXPECT_EQ(u.wait_end().status, 0);
  EXPECT_TRUE(vt_exists(file));
}

// Two installers on one copy. The first runs add-or-remove-scenery and waits for disc 2 in the
// middle of its pass; a second one, of the same user, asks to change the same copy's scenery:
// it is told that another installer is working on the copy and stays on its map, having changed
// nothing. The first then finishes its pass as if alone.
TEST_F(CopyFlows, ASecondInstallerOnTheSameCopyIsRefused) {
  std::string copy = home / "Sims/Vantrel 10/";
  install_copy(discs(), copy, {"+50+000/"}, home.path);
  const std::string terrain = copy + "Global Scenery/-global terrain-/";
  const std::string added = "+40-080/+40-080.dsf";  // on disc 2 only

  insert(disc(1), drive());
  program_user first(home.path, "copy_flow_shots/");
  ASSERT_NO_FATAL_FAILURE(open_scenery_map(first));
  ASSERT_NO_FATAL_FAILURE(toggle_tile(first, 10, 13));  // 40 N 80 W
  first.click_continue();
  ASSERT_TRUE(first.wait_log("Wizard page: Installing Scenery - Please change DVDs"));

  // The second installer: a HOME of its own (so a log of its own), sharing the user's data
  // folder, where the registration is.
  vt_temp_dir home2("home2");
  ASSERT_EQ(symlink((home / ".vantrel").c_str(), (home2 / ".vantrel").c_str()), 0);
  {
    program_user second(home2.path, "copy_flow_shots/second_");
    ASSERT_NO_FATAL_FAILURE(open_scenery_map(second));
    second.click_continue();
    ASSERT_TRUE(second.wait_log("The copy " + copy + " is in use: another process holds its lock\n"));
    second.shot("copy_busy_notice");
    second.click_in(994, 210, 18);  // "Understood"
    ASSERT_TRUE(second.wait_log("\nThis copy of Vantrel is in use:\n" +
                                copy + "\nPlease wait until it is no longer in use, then try again.\n"));
    ASSERT_TRUE(second.wait_log(kSceneryMap));
    second.shot("copy_busy_back_on_map");
    EXPECT_EQ(second.log().find("Starting install at "), std::string::npos);
    EXPECT_EQ(second.finish().status, 0);
  }
  EXPECT_FALSE(vt_exists(terrain + added));

  eject(drive());
  insert(disc(2), drive());
  first.click_continue();
  ASSERT_TRUE(first.wait_log("Wizard page: Finished With Add/Remove Scenery | next=1 back=1 | I "
                             "have successfully installed more scenery to match your choices on "
                             "the map. [Run Vantrel Now]"));
  first.click_quit_right();
  EXPECT_EQ(first.wait_end().status, 0);
  int e = entry_ending("/" + added);
  ASSERT_GE(e, 0);
  EXPECT_EQ(file_md5(terrain + added), sim_info[e].current().wanted_md5);
}

// A repair started with disc 2 still in the drive from the install (the usual case): the run
// checks the disc first and asks for disc 1, where the damaged file lies, without a failed-file
// box; with disc 1 in the drive it repairs the copy.
TEST_F(CopyFlows, RepairWithTheLastDiscInTheDriveAsksForTheFirst) {
  std::string copy = home / "Sims/Vantrel 10/";
  install_copy(discs(), copy, {}, home.path);
  const std::string lost = "Instructions/Manual.txt";
  const int e_lost = entry_ending(lost);
  ASSERT_GE(e_lost, 0);
  ASSERT_EQ(sim_info[e_lost].current().disk_num, 0);
  ASSERT_EQ(unlink((copy + lost).c_str()), 0);

  insert(disc(2), drive());
  program_user u(home.path, "copy_flow_shots/");
  ASSERT_TRUE(u.start_program({"--lang=en"}));
  ASSERT_TRUE(u.wait_log(kMainMenu));
  u.click_choice(2);  // "Repair Vantrel"
  ASSERT_TRUE(u.wait_log(kRepairPick));
  u.click_continue();
  ASSERT_TRUE(u.wait_log("Wizard page: Confirm Repairs | next=1 back=1 | I need to install "
                         "approximately 1 file to repair " + copy + "."));
  u.click_continue();
  ASSERT_TRUE(u.wait_log("Wizard page: Repairing Vantrel - Please Change DVDs | next=1 back=1 | "
                         "Please insert DVD number 1 and click continue."));
  u.shot("repair_last_disc_asks_for_1");
  eject(drive());
  insert(disc(1), drive());
  u.click_continue();
  ASSERT_TRUE(u.wait_log("Wizard page: Finished Repairing Vantrel. | next=1 back=1 | I have "
                         "finished repairing " + copy +
                         " - click Go Back to return to the main menu. [Run Vantrel Now]"));
  u.click_quit_right();
  vt_run_result r = u.wait_end();
  EXPECT_EQ(r.status, 0) << r.output;
  const std::string log = u.log();
  EXPECT_EQ(log.find("\nQuestion: "), std::string::npos) << log;
  EXPECT_EQ(file_md5(copy + lost), sim_info[e_lost].current().wanted_md5);
}

// The repair's two questions about single files, with paths of about 700 bytes, in four
// interface languages on the real program: a hand-edited file brings the modified-file box, a
// lost file whose archive on the disc is cut short brings the error question; each answer is
// clicked where the layout of that language places it (computed here with the same tables), and
// the log keeps the whole path. Screens are kept in <build>/copy_flow_shots/long_<lang>_*.png.
TEST_F(CopyFlows, LongPathQuestionsInFourLanguages) {
  const std::string damaged = work.path + "damaged_discs/";
  ASSERT_EQ(vt_sh("cp -a '" + strip_slash(discs()) + "' '" + strip_slash(damaged) + "'"), 0);
  const std::string lost = "Resources/bitmaps/intro.png", edited = "Airfoils/naca0012.afl";
  const int e_lost = entry_ending(lost);
  ASSERT_GE(e_lost, 0);
  int cut = 0;
  for (int d = 1; d <= 2; ++d) {
    std::string a = damaged + "disc" + std::to_string(d) + "/" + kInstallName + "/" +
                    sim_info[e_lost].current().path + suffix_for_file(e_lost);
    if (vt_exists(a)) cut += truncate(a.c_str(), 60) == 0;
  }
  ASSERT_EQ(cut, 1);

  struct { int lang; const char* code; } langs[] = {{2, "de"}, {1, "fr"}, {0, "en"}, {3, "ru"}};
  for (const auto& l : langs) {
    SCOPED_TRACE(l.code);
    use_language(l.lang);
    vt_temp_dir h(std::string("home_") + l.code);
    std::string copy = h.path;
    for (int i = 0; copy.size() < 640; ++i)
      copy += "Ordner " + std::to_string(i) + " Überflüge Папка/";
    copy += "Vantrel 10/";
    install_copy(discs(), copy, {}, h.path);
    ASSERT_TRUE(vt_write_file(copy + edited, vt_read_file(copy + edited) + "my own lift curve\n"));
    ASSERT_EQ(unlink((copy + lost).c_str()), 0);

    program_user u(h.path, std::string("copy_flow_shots/long_") + l.code + "_", l.code, l.lang);
    ASSERT_NO_FATAL_FAILURE(open_repair_confirm(u, damaged));
    const std::string page = u.pixel(400, 366);
    u.click_continue();
    ASSERT_TRUE(u.wait_log("File: " + copy + edited + "  sig_want="));
    ASSERT_TRUE(u.wait_pixel_change(400, 366, page));
    u.shot("modified_file");
    const decision_button keep = select_alert_buttons(0)[1];
    ASSERT_EQ(keep.label, UTL_translate_string("KEEP THE OLD FILE"));
    // Where the error question's lower button will stand: the modified-file box's plain body.
    const std::vector<decision_button> asked =
        abort_alert_buttons(UTL_translate_string("Stop"), UTL_translate_string("Continue"));
    float bw = 0, bh = 0;
    wins_dialog_size(997, &bw, &bh, nullptr);
    const float sx = std::round((800 - bw) / 2) + asked[1].x - asked[1].w / 2 + 8,
                sy = std::round((600 - bh) / 2) + asked[1].y;
    const std::string body = u.pixel(sx, sy);
    u.click_in(996, keep.x, keep.y);
    ASSERT_TRUE(u.wait_log("Answer: " + keep.label + "\n"));
    std::string q = u.wait_line("Question: " + UTL_translate_string("An error occurred during the repair:"));
    EXPECT_NE(q.find(copy + "Resources/bitmaps/"), std::string::npos) << "the log keeps the whole path: " << q;
    u.wizard_driver::wait_pixel_change(sx, sy, body);  // the question's button is drawn
    u.shot("error_question");
    u.click_in(997, asked[1].x, asked[1].y);
    ASSERT_TRUE(u.wait_log("Answer: " + asked[1].label + "\n"));
    ASSERT_TRUE(u.wait_log("Wizard page: " + UTL_translate_string("Finished Repairing Vantrel.") + " |"));
    u.shot("finished");
    vt_run_result r = u.finish();
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(vt_read_file(copy + edited).find("my own lift curve"), vt_read_file(copy + edited).size() - 18)
        << "the edited file is kept";
    EXPECT_FALSE(vt_exists(copy + lost)) << "its archive is damaged";
  }
  use_language(0);
}

// The repair of a copy whose path is 1,090 bytes long, in four interface languages: the scan,
// confirm and finish pages keep their texts above the progress bar, the disk-space block and
// "Run Vantrel Now" (the path shortened in its middle where the page needs the room), and the
// log keeps the whole path. Screens are kept in <build>/copy_flow_shots/long1090_<lang>_*.png.
TEST_F(CopyFlows, RepairOfA1090BytePathInFourLanguages) {
  struct { int lang; const char* code; } langs[] = {{2, "de"}, {0, "en"}, {1, "fr"}, {3, "ru"}};
  for (const auto& l : langs) {
    SCOPED_TRACE(l.code);
    use_language(l.lang);
    vt_temp_dir h(std::string("home1090_") + l.code);
    std::string copy = h.path;
    const std::string end = "/Vantrel 10/";
    for (int i = 0;; ++i) {
      const std::string next = "Ordner " + std::to_string(i) + " Überflüge Папка/";
      if (copy.size() + next.size() + end.size() + 1 > 1090) break;
      copy += next;
    }
    copy += std::string(1090 - end.size() - copy.size(), 'x') + end;
    ASSERT_EQ(copy.size(), 1090u);
    install_copy(discs(), copy, {}, h.path);

    program_user u(h.path, std::string("copy_flow_shots/long1090_") + l.code + "_", l.code, l.lang);
    ASSERT_NO_FATAL_FAILURE(open_repair_confirm(u, discs()));
    ASSERT_TRUE(u.wait_log(copy));
    u.shot("confirm");
    u.click_continue();
    const std::string done = u.wait_line("Wizard page: " + UTL_translate_string("Finished Repairing Vantrel.") + " |");
    EXPECT_NE(done.find(copy), std::string::npos) << "the log keeps the whole path: " << done;
    EXPECT_NE(done.find("[" + UTL_translate_string("Run Vantrel Now") + "]"), std::string::npos) << done;
    u.shot("finished");
    vt_run_result r = u.finish();
    EXPECT_EQ(r.status, 0) << r.output;
  }
  use_language(0);
}

// Two copies under one long folder, 25 levels deep, in each shipped language: the copy list
// shows each path's distinguishing end and the rows stand where their layout says (a click on
// the second row's box picks it); "Find It" opens the folder chooser on that copy with its
// levels inside their panel and its translated buttons where their layout says ("Cancel"
// closes it). Screens are kept to be looked at.
TEST_F(CopyFlows, LongPathsInTheCopyListAndTheChooserInEveryLanguage) {
  std::string parent = home / "Sims/";
  for (int i = 1; level_of(parent) < 24; ++i)
    parent += "Flight Simulation Collection " + std::to_string(i) + "/";
  const std::string a = parent + "Vantrel Copy A/", b = parent + "Vantrel Copy B/";
  ASSERT_EQ(level_of(b), 25);
  install_copy(discs(), a, {}, home.path);
  ASSERT_EQ(vt_sh("cp -a '" + a + "' '" + b + "'"), 0);
  const std::string reg = home / ".vantrel/vantrel_install.txt";
  ASSERT_TRUE(vt_write_file(reg, vt_read_file(reg) + b + "\n"));
  // A name far wider than the chooser's list, beside the copies.
  std::string wide = "Downloaded Scenery Packages";
  while (wide.size() < 230) wide += " and more";
  vt_mkdirs(parent + wide + " (end)");

  const struct {
    const char* code;
    int lang;
  } langs[] = {{"en", 0}, {"de", 2}, {"fr", 1}, {"ru", 3}};
  for (const auto& l : langs) {
    SCOPED_TRACE(l.code);
    use_language(l.lang);
    auto tr = [](const char* english) { return UTL_translate_string(english); };
    program_user u(home.path, std::string("copy_flow_shots/long_") + l.code + "_", l.code, l.lang);
    ASSERT_TRUE(u.start_on_discs(discs(), mounts()));
    ASSERT_TRUE(u.wait_log(
        tr("You already have Vantrel 9 installed on this computer.  What would you like to do?")));
    u.click_choice(2);  // "Repair Vantrel"
    ASSERT_TRUE(u.wait_log(tr("Please pick which copy of Vantrel 9 you would like to repair.")));

    const pick_layout_t lay = pick_install_layout({a, b}, 0);
    ASSERT_EQ(lay.rows.size(), 2u);
    EXPECT_NE(lay.rows[0].text, lay.rows[1].text);
    u.click(250, lay.rows[1].y + 3);
    ASSERT_TRUE(u.wait_log(" | next=1 back=1 | " +
                           tr("You have more than one copy of Vantrel 9 installed on this computer.  ")));
    u.shot("pick_two_copies");

    // "Find It" after the "missing" sentence, below the rows.
    const std::string missing = tr("Is the copy of Vantrel 9 you're looking for missing from this list?");
    const float w = OGL_measure_string(missing);
    ASSERT_TRUE(u.click_to_open(w > 400 ? 685 : w + 285, lay.missing_y + 3, 998));
    u.shot("chooser_25_levels");

    // The level pop-up opens over the panel with every level, and picks the parent folder,
    // where both copies show.
    float dw = 800, dh = 600;
    wins_dialog_size(998, &dw, &dh, nullptr);
    const float ox = std::round((800 - dw) / 2), oy = std::round((600 - dh) / 2);
    std::string was = u.pixel(ox + 280, oy + 330);
    u.click_in(998, dw / 2 + 10, 442);
    ASSERT_TRUE(u.wait_pixel_change(ox + 280, oy + 330, was));
    u.shot("chooser_level_popup");
    was = u.pixel(ox + 280, oy + 330);
    u.click_in(998, dw / 2, level_row_y(b, level_of(b) - 1));
    ASSERT_TRUE(u.wait_pixel_change(ox + 280, oy + 330, was));
    u.shot("chooser_parent_level");

    const chooser_buttons_t buttons = chooser_buttons();
    EXPECT_EQ(buttons.cancel.label, tr("Cancel"));
    was = u.pixel(ox + dw / 2, oy + dh - 8);
    u.click_in(998, buttons.cancel.x, 28);
    ASSERT_TRUE(u.wait_pixel_change(ox + dw / 2, oy + dh - 8, was));

    // The copy picked on the list is the one the repair works on.
    u.click_continue();
    ASSERT_TRUE(u.wait_log(b));
    EXPECT_EQ(u.finish().status, 0);
  }
  use_language(0);
}

// Fifteen copies under one long folder: the list shows as many rows as stand above "Find It"
// and the pane's bottom, with a scroll bar; scrolled to its end (by the bar's lower arrow, or by
// the mouse wheel over the rows), the last copy can be picked, and the repair works on it.
TEST_F(CopyFlows, FifteenCopiesScrollAndTheLastCanBePicked) {
  std::string parent = home / "Sims/";
  for (int i = 1; parent.size() < 200; ++i) parent += "Flight Simulation Collection " + std::to_string(i) + "/";
  std::vector<std::string> copies;
  for (int i = 0; i < 15; ++i) copies.push_back(parent + "Vantrel Copy " + std::to_string(i) + "/");
  install_copy(discs(), copies[0], {}, home.path);
  const std::string reg = home / ".vantrel/vantrel_install.txt";
  for (size_t i = 1; i < copies.size(); ++i) {
    ASSERT_EQ(vt_sh("cp -a '" + copies[0] + "' '" + copies[i] + "'"), 0);
    ASSERT_TRUE(vt_write_file(reg, vt_read_file(reg) + copies[i] + "\n"));
  }
  struct {
    const char* first;
    int second;
    bool wheel;
  } langs[] = {{"en", 0, false}, {"de", 2, true}};
  for (const auto& l : langs) {
    SCOPED_TRACE(std::string(l.first) + (l.wheel ? " by the wheel" : " by the arrow"));
    use_language(l.second);
    program_user u(home.path, std::string("copy_flow_shots/fifteen_") + l.first + "_", l.first, l.second);
    ASSERT_TRUE(u.start_on_discs(discs(), mounts()));
    ASSERT_TRUE(u.wait_log(UTL_translate_string(
        "You already have Vantrel 9 installed on this computer.  What would you like to do?")));
    u.click_choice(2);  // "Repair Vantrel"
    ASSERT_TRUE(u.wait_log(UTL_translate_string("Please pick which copy of Vantrel 9 you would like to repair.")));
    u.shot("pick_top");

    const pick_layout_t lay = pick_install_layout(copies, 0);
    ASSERT_EQ(lay.scroll_max, 15 - pick_rows_max);
    for (int step = 1; step <= lay.scroll_max; ++step) {
      const float thumb = BTN_vert_thumb(lay.bar_bottom, lay.bar_top, 0, lay.scroll_max, step - 1);
      const std::string was = u.pixel(lay.bar_x, thumb);
      if (l.wheel)
        u.wheel(500, lay.rows[(size_t)step % lay.rows.size()].y + 3, -1);  // one step down
      else
        u.click(lay.bar_x, lay.bar_bottom - 10);  // the lower arrow
      ASSERT_TRUE(u.wait_pixel_change(lay.bar_x, thumb, was)) << step;
    }
    const pick_layout_t end = pick_install_layout(copies, lay.scroll_max);
    ASSERT_EQ(end.rows.back().folder, copies.back());
    u.click(250, end.rows.back().y + 3);
    ASSERT_TRUE(u.wait_log(" | next=1 back=1 | "));
    u.shot("pick_last");
    u.click_continue();
    ASSERT_TRUE(u.wait_log(copies.back()));
    EXPECT_EQ(u.finish().status, 0);
  }
  use_language(0);
}

}  // namespace
}  // namespace copy_flow_test
