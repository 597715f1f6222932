// Registration file of installed copies under a test HOME.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine_fixture.h"
#include "FILE_errors.h"
#include "FILE_paths.h"
#include "harness/file_calls.h"
#include "harness/mount_ns.h"
#include "harness/rename_hold.h"

namespace {

// The folders of an installed copy at path (ending in '/'): what tells the list's reader that a
// folder a line leads to is a copy, and not a folder of the user's.
bool make_copy(const std::string& path) {
  for (const char* d : {"Airfoils", "Instructions", "Output", "Resources"})
    if (!vt_mkdirs(path + d)) return false;
  return true;
}

class Registration : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_engine_state();
    reg = home / ".vantrel/vantrel_install.txt";
  }
  void TearDown() override {
    all_kestrows.clear();
  }
  vt_temp_dir home{"home"};
  std::string reg;

 private:
  vt_home_guard home_guard_{home.path};  // HOME is the test's home for the test's lifetime
};

// A hand-edited file whose last line lacks its line end must not swallow the next folder.
TEST_F(Registration, AppendNeverMergesWithALastLineWithoutLineEnd) {
  vt_mkdirs(home / ".vantrel");
  vt_write_file(reg, home / "Old/");
  dest_dir_path = home / "New/";
  register_new_vantrel();
  EXPECT_EQ(vt_read_file(reg), home / "Old/\n" + home / "New/\n");
  make_copy(home / "Old/");
  make_copy(home / "New/");
  locate_all_vantrels();
  EXPECT_EQ(all_kestrows, (std::vector<std::string>{home / "Old/", home / "New/"}));
}

// An install that ended before it placed a file takes its line away: every line equal to it
// goes, every other line stays as it was, with its order; a folder not listed changes nothing.
TEST_F(Registration, UnregisterRemovesOnlyThatFolder) {
  vt_mkdirs(home / ".vantrel");
  const std::string others = home / "A/\n" + home / "A\n" + home / "C/\n";
  vt_write_file(reg, home / "A/\n" + home / "B/\n" + home / "A\n" + home / "B/\n" + home / "C/");
  EXPECT_EQ(unregister_vantrel(home / "B/"), 0);
  EXPECT_EQ(vt_read_file(reg), others);
  EXPECT_EQ(unregister_vantrel(home / "D/"), 0);
  EXPECT_EQ(vt_read_file(reg), others);
  dest_dir_path = home / "New/";
  bool added = false;
  EXPECT_EQ(register_new_vantrel(&added), 0);
  EXPECT_TRUE(added);
  EXPECT_EQ(register_new_vantrel(&added), 0);
  EXPECT_FALSE(added) << "the line was there already";
  EXPECT_EQ(vt_read_file(reg), others + home / "New/\n");
}

// With the log in a file of the test's own.
class RegistrationLogged : public Registration {
 protected:
  void SetUp() override {
    Registration::SetUp();
    xer.open(logdir / "log.txt");
  }
  void TearDown() override {
    xer.close();
    Registration::TearDown();
  }
  std::string log() {
    xer.flush();
    return vt_read_file(logdir / "log.txt");
  }
  vt_temp_dir logdir{"log"};
};

// People edit the list by hand, and spell a copy's folder many ways: with its trailing "/" (as
// the program writes it), without it or with two, with "//", "." or ".." inside, in another
// letter case, or through a link. Each leads to the one folder and names it: it is offered as
// that folder stands on disk, with exactly one "/" (every path of the copy is that folder and a
// relative name: any other spelling would have the program write into a new folder beside the
// copy), a new install there finds it as the copy's line rather than adding a second one, and
// dropping the copy's line drops it. A line whose folder is not there is no copy to offer and
// is not the copy's line. A line that is no absolute folder path (relative, empty) or leads to
// the root folder is no copy: it is passed over with a log line, not taken for the copy's line,
// and never dropped with it. The program writes only its own spelling, no line is rewritten into
// another, and every other line stays as it was.
TEST_F(RegistrationLogged, ALineNamesItsFolderWithOrWithoutItsSlash) {
  const std::string copy = home / "VT/", bare = copy.substr(0, copy.size() - 1);
  const std::string other = home / "Other/\n";
  ASSERT_TRUE(make_copy(copy));
  ASSERT_TRUE(make_copy(home / "Other/"));
  ASSERT_EQ(symlink(copy.c_str(), (home / "Link").c_str()), 0);
  // A relative line would name a folder of whatever folder the program started in: here one
  // that exists.
  struct back_at_end {
    char* was = getcwd(nullptr, 0);
    ~back_at_end() {
      if (chdir(was) != 0) ADD_FAILURE() << "cannot go back to " << was;
      free(was);
    }
  } cwd;
  ASSERT_EQ(chdir(home.path.c_str()), 0);
  enum kind { names_copy, absent, no_copy };
  struct spelling {
    const char* name;
    std::string line;  // the line's bytes, its LF left out
    kind is;
  };
  const spelling spellings[] = {
      {"with its /", copy, names_copy},
      {"without its /", bare, names_copy},
      {"with //", copy + "/", names_copy},
      {"without its /, ended by CR LF", bare + "\r", names_copy},
      {"with // inside", home / "/VT", names_copy},
      {"with /./ inside", home / "./VT/", names_copy},
      {"through a folder and ..", home / "Other/../VT", names_copy},
      {"in another letter case", home / "vt", names_copy},
      {"in another letter case, with its /", home / "vT/", names_copy},
      {"through a link", home / "Link", names_copy},
      {"through a link, with its / and .", home / "Link/./", names_copy},
      {"a folder that is not there", home / "VT2/", absent},
      {"through a folder that is not there and ..", home / "VT/gone/..", absent},
      {"relative", "VT/", no_copy},
      {"relative, without its /", "VT", no_copy},
      {"empty", "", no_copy},
      {"the root", "/", no_copy},
      {"the root as //", "//", no_copy},
      {"the root through ..", home / "../../../..", no_copy},
  };
  for (const spelling& sp : spellings) {
    SCOPED_TRACE(sp.name);
    vt_sh("rm -rf '" + home / ".vantrel" + "'");
    ASSERT_TRUE(vt_mkdirs(home / ".vantrel"));
    const std::string line = sp.line + "\n";
    ASSERT_TRUE(vt_write_file(reg, other + line));
    const size_t logged = log().size();

    locate_all_vantrels();
    std::vector<std::string> offered = {home / "Other/"};
    if (sp.is == names_copy) offered.push_back(copy);
    EXPECT_EQ(all_kestrows, offered);
    const std::string note = "WARNING: line 2 of the registration file " + reg + ", \"" +
                             sp.line + "\", names no absolute folder of a copy; it is passed over";
    EXPECT_EQ(log().find(note, logged) != std::string::npos, sp.is == no_copy) << log();
    // The list is read again at every return to the main menu: noted once while it stays.
    const size_t logged_again = log().size();
    locate_all_vantrels();
    EXPECT_EQ(all_kestrows, offered);
    EXPECT_EQ(log().find("names no absolute folder", logged_again), std::string::npos) << log();

    const bool the_copys = sp.is == names_copy;
    dest_dir_path = copy;
    bool added = the_copys;
    EXPECT_EQ(register_new_vantrel(&added), 0);
    EXPECT_EQ(added, !the_copys) << "the copy's line was not found in its other spelling";
    EXPECT_EQ(vt_read_file(reg), other + line + (the_copys ? "" : copy + "\n"));

    EXPECT_EQ(unregister_vantrel(copy), 0);
    EXPECT_EQ(vt_read_file(reg), other + (the_copys ? "" : line));
  }
}

// A copy that is not there (moved away, its disk unmounted) can be reached by no link or other
// letter case: its lines name it as spelt, less repeated "/", "." parts and any trailing "/".
// A new install at its path finds such a line as its own, and its drop takes every such line;
// a ".." part, whose way back depends on what is on disk, and another letter case are other
// folders, left alone.
TEST_F(Registration, TheLinesOfAFolderThatIsNotThereNameItAsSpelt) {
  const std::string gone = home / "Gone/";
  ASSERT_TRUE(vt_mkdirs(home / "x"));
  const std::string same = home / "/Gone\n" + home / "./Gone/./\n" + home / "Gone//\n";
  const std::string others = home / "x/../Gone\n" + home / "gone/\n";
  vt_mkdirs(home / ".vantrel");
  ASSERT_TRUE(vt_write_file(reg, home / "/Gone\n" + others));
  dest_dir_path = gone;
  bool added = true;
  EXPECT_EQ(register_new_vantrel(&added), 0);
  EXPECT_FALSE(added) << "the copy's line was not found in its other spelling";
  ASSERT_TRUE(vt_write_file(reg, same + others));
  locate_all_vantrels();
  EXPECT_TRUE(all_kestrows.empty()) << all_kestrows[0];
  EXPECT_EQ(unregister_vantrel(gone), 0);
  EXPECT_EQ(vt_read_file(reg), others);
}

// The list names "VANTREL 10" where both a copy "Vantrel 10" and a folder of the user's
// "vantrel 10" stand: the line cannot tell which it names, so it names neither. It is not offered
// (a repair would otherwise write a copy into whichever folder the directory lists first), nor is
// it the copy's line; the copy's exact line is offered as always.
TEST_F(Registration, ALineWhoseLetterCaseMatchesTwoFoldersNamesNeither) {
  const std::string copy = home / "Vantrel 10/";
  ASSERT_TRUE(make_copy(copy));
  ASSERT_TRUE(vt_mkdirs(home / "vantrel 10"));
  ASSERT_TRUE(vt_write_file(home / "vantrel 10/mine.txt", "mine"));
  vt_mkdirs(home / ".vantrel");
  const std::string line = home / "VANTREL 10\n";
  ASSERT_TRUE(vt_write_file(reg, line));
  locate_all_vantrels();
  EXPECT_TRUE(all_kestrows.empty()) << all_kestrows[0];
  dest_dir_path = copy;
  bool added = false;
  EXPECT_EQ(register_new_vantrel(&added), 0);
  EXPECT_TRUE(added) << "the line was taken for the copy's";
  locate_all_vantrels();
  EXPECT_EQ(all_kestrows, std::vector<std::string>{copy});
  EXPECT_EQ(unregister_vantrel(copy), 0);
  EXPECT_EQ(vt_read_file(reg), line);
}

// Only a folder that holds a copy is offered: a copy with a folder missing (damaged, still to
// be repaired) beside its program is one, but a folder a line leads to that holds none is passed
// over and noted, never repaired, changed or started: a folder of the user's where a removed copy
// stood (at its exact path, or in another letter case), the folder above a copy, one inside it,
// a link the user pointed at a folder of their own, or one with two or three folders named like
// a copy's ("Output", "Resources", "Instructions") and no program.
TEST_F(RegistrationLogged, OnlyAFolderThatHoldsACopyIsOffered) {
  const std::string copy = home / "VT/", damaged = home / "Damaged/", mine = home / "Mine/";
  ASSERT_TRUE(make_copy(copy));
  ASSERT_TRUE(make_copy(damaged));
  ASSERT_EQ(rmdir((damaged + "Instructions").c_str()), 0);
  ASSERT_TRUE(vt_write_file(damaged + "Vantrel-i686", "the simulator"));
  for (const std::string& f :
       {mine, home / "gone/", home / "Taken/", home / "Half/", home / "Three/"}) {
    ASSERT_TRUE(vt_mkdirs(f + "sub"));
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(vt_write_file(f + "sub/" + std::to_string(i), "mine"));
  }
  ASSERT_TRUE(vt_mkdirs(home / "Half/Output") && vt_mkdirs(home / "Half/Resources"));
  for (const char* f : {"Output", "Resources", "Instructions"})
    ASSERT_TRUE(vt_mkdirs(home / ("Three/" + std::string(f))));
  ASSERT_EQ(symlink(mine.c_str(), (home / "Link").c_str()), 0);
  struct row {
    std::string line, offered;  // offered: "" when it is passed over
  };
  const row rows[] = {
      {copy, copy},
      {damaged, damaged},
      {home / "GONE/", ""},  // the copy removed; a folder of the user's in other letters
      {home / "Taken/", ""},  // a folder of the user's at the removed copy's own path
      {home.path, ""},  // the folder above a copy
      {copy + "Resources/", ""},
      {home / "Link/", ""},
      {home / "Half/", ""},
      {home / "Three/", ""},
  };
  std::string text;
  for (const row& r : rows) text += r.line + "\n";
  vt_mkdirs(home / ".vantrel");
  ASSERT_TRUE(vt_write_file(reg, text));
  const size_t logged = log().size();
  locate_all_vantrels();
  EXPECT_EQ(all_kestrows, (std::vector<std::string>{copy, damaged}));
  // Five are named; the rest are counted.
  for (size_t i = 2; i < 7; ++i) {
    std::string folder = listed_copy_folder(rows[i].line);
    EXPECT_NE(log().find("WARNING: line " + std::to_string(i + 1) + " of the registration file " +
                             reg + ", \"" + rows[i].line + "\", leads to " + folder +
                             ", which holds no copy of Vantrel; it is passed over\n",
                         logged),
              std::string::npos)
        << log();
  }
  EXPECT_NE(log().find("WARNING: 2 more lines of the registration file " + reg + " lead to "
                       "folders that hold no copy of Vantrel; they are passed over\n", logged),
            std::string::npos)
      << log();
  EXPECT_EQ(vt_read_file(reg), text);
}

// A run drops its own line by the folder its path led to while its copy stood, never by a name
// looked up once the copy is gone: an install into HOME/VT is cancelled (its partial copy
// deleted) while another copy stands at HOME/vt with its line. Looked up now, the run's path
// leads there in other letters; that copy's line stays, byte for byte.
TEST_F(Registration, ARunsLineIsDroppedByTheFolderItsCopyStoodIn) {
  const std::string run = home / "VT/", other = home / "vt/";
  ASSERT_TRUE(make_copy(run));
  ASSERT_TRUE(make_copy(other));
  vt_mkdirs(home / ".vantrel");
  const std::string others = other + "\n" + home / "vt\r\n";
  ASSERT_TRUE(vt_write_file(reg, run + "\n" + others + home / "/VT\n"));
  const std::string stood = listed_copy_folder(run);
  EXPECT_EQ(stood, run);
  vt_sh("rm -rf '" + run + "'");
  ASSERT_EQ(listed_copy_folder(run), other) << "the run's path no longer leads to the other copy";
  EXPECT_EQ(unregister_vantrel(run, stood), 0);
  EXPECT_EQ(vt_read_file(reg), others);
  locate_all_vantrels();
  EXPECT_EQ(all_kestrows, (std::vector<std::string>{other, other}));
}

// One read of the list reads each folder once, however many lines lead through it: here 300
// lines of absent folders in a folder of 2,000 entries (a letter case that matches none of them)
// read it as often as one line does.
TEST_F(Registration, OneReadOfTheListReadsEachFolderOnce) {
  const std::string big = home / "big/";
  ASSERT_TRUE(vt_mkdirs(big));
  for (int i = 0; i < 2000; ++i) ASSERT_TRUE(vt_mkdirs(big + "entry " + std::to_string(i)));
  vt_mkdirs(home / ".vantrel");
  auto list_of = [&](int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) text += big + "Absent " + std::to_string(i) + "/\n";
    return text;
  };
  std::vector<vt_file_calls> calls;
  int status = -1;
  std::string why;
  bool traced = vt_count_file_calls(
      [&](const std::function<void()>& mark) {
        for (int lines : {1, 300}) {
          if (!vt_write_file(reg, list_of(lines))) return 1;
          mark();
          locate_all_vantrels();
          mark();
        }
        return all_kestrows.empty() ? 0 : 1;
      },
      calls, status, why);
  if (!traced) GTEST_SKIP() << "cannot trace a child process here: " << why;
  ASSERT_EQ(status, 0);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_GT(calls[0]["getdents64"], 0) << vt_file_calls_text(calls[0]);
  EXPECT_EQ(calls[1]["getdents64"], calls[0]["getdents64"])
      << "300 lines: " << vt_file_calls_text(calls[1]) << "\n1 line: "
      << vt_file_calls_text(calls[0]);
}

// However much the list holds that names no copy (here a long line of 1 MB, in two-byte letters,
// then 20,000 relative lines and blank ones), the log names the first five distinct such lines,
// each cut to 100 bytes at a letter's edge, and counts the rest in one line; a line repeating a
// named one is not counted again. The copy's line after them is offered all the same. The same
// list read again adds nothing to the log; a changed one is noted again.
TEST_F(RegistrationLogged, LinesThatNameNoCopyAreNotedInAFewShortLines) {
  const std::string copy = home / "VT/";
  ASSERT_TRUE(make_copy(copy));
  std::string long_line = "x";
  while (long_line.size() < (1u << 20)) long_line += "\u00e9";  // two bytes each
  std::string text = long_line + "\n";
  for (int i = 0; i < 4; ++i) text += "rel " + std::to_string(i) + "\n";
  text += "rel 0\n";
  for (int i = 0; i < 20000; ++i) text += "more/" + std::to_string(i) + "\n";
  text += "\n\n" + copy + "\n";
  vt_mkdirs(home / ".vantrel");
  ASSERT_TRUE(vt_write_file(reg, text));
  const size_t logged = log().size();

  locate_all_vantrels();
  EXPECT_EQ(all_kestrows, std::vector<std::string>{copy});
  const std::string notes = log().substr(logged);
  auto noted = [&](int number, const std::string& what) {
    return "WARNING: line " + std::to_string(number) + " of the registration file " + reg +
           ", \"" + what + "\", names no absolute folder of a copy; it is passed over\n";
  };
  // 99 bytes: the 100th is the first byte of a letter that does not fit.
  std::string expected = noted(1, long_line.substr(0, 99) + "\u2026");
  for (int i = 0; i < 4; ++i) expected += noted(2 + i, "rel " + std::to_string(i));
  expected += "WARNING: 20002 more lines of the registration file " + reg +
              " name no absolute folder of a copy; they are passed over\n";
  EXPECT_EQ(notes, expected);

  locate_all_vantrels();
  EXPECT_EQ(log().size(), logged + notes.size()) << "the same list was noted again";
  ASSERT_TRUE(vt_write_file(reg, text + "rel 9\n"));
  locate_all_vantrels();
  EXPECT_EQ(log().substr(logged + notes.size()),
            expected.substr(0, expected.rfind("WARNING: ")) +
                "WARNING: 20003 more lines of the registration file " + reg +
                " name no absolute folder of a copy; they are passed over\n");
  EXPECT_EQ(vt_read_file(reg), text + "rel 9\n");
}

// Every other copy's line goes back as it was stored: a CR or NUL ends the folder a line names
// (so a line naming the copy that way goes too), never what is kept of another line.
TEST_F(Registration, UnregisterKeepsEveryOtherLineByteForByte) {
  vt_mkdirs(home / ".vantrel");
  const std::string copy = home / "Copy/";
  const std::string nul(1, '\0');
  const std::string a = home / "A/\r\n", b = home / "B/\rCopy/\n",
                    c = home / ("C/" + nul + "Copy/\n"), d = "\n", e = home / "E/\r\r\n";
  vt_write_file(reg, a + copy + "\n" + b + copy + "\r\n" + c + d + copy + nul + "\n" + e + copy);
  EXPECT_EQ(unregister_vantrel(copy), 0);
  EXPECT_EQ(vt_read_file(reg), a + b + c + d + e);
}

// A registration file that is a link stays the link: its target is rewritten, in the target's
// own folder, where the leftovers of killed rewrites of it go too.
TEST_F(Registration, LinkedFileHasItsTargetRewritten) {
  vt_mkdirs(home / ".vantrel");
  vt_mkdirs(home / "lists");
  const std::string target = home / "lists/mine.txt", copy = home / "Copy/";
  const std::string others = home / "A/\n" + home / "B/\r\n";
  vt_write_file(target, home / "A/\n" + copy + "\n" + home / "B/\r\n");
  chmod(target.c_str(), 0640);
  vt_write_file(home / "lists/.mine.txt.vtrewrite-q1W2e3", "a killed rewrite's");
  ASSERT_EQ(symlink(target.c_str(), reg.c_str()), 0);
  EXPECT_EQ(unregister_vantrel(copy), 0);
  struct stat st;
  ASSERT_EQ(lstat(reg.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
  EXPECT_EQ(vt_read_file(target), others);
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(vt_sh("test \"$(ls -A '" + home / "lists" + "')\" = mine.txt"), 0)
      << vt_sh("ls -la '" + home / "lists" + "' '" + home / ".vantrel" + "' >&2");
}

// A rewrite killed part-way leaves its temporary file; the next change of the file under the
// lock removes it, and nothing else: only regular files of this user's own with the rewrite's
// marked name go. A user's own files named after the list (a backup, a dated copy, a leftover
// of an older build) stay, beside the list and, when the list is a link, beside its target;
// after a new line and after a drop alike.
TEST_F(Registration, LeftoversOfKilledRewritesGo) {
  const std::vector<std::string> gone = {".vantrel_install.txt.vtrewrite-a1B2c3",
                                         ".vantrel_install.txt.vtrewrite-ZZZZZZ"};
  const std::vector<std::string> stay = {
      "vantrel_install.txt.backup", "vantrel_install.txt.2026v1", "vantrel_install.txt.a1B2c3",
      "vantrel_install.txt.bak", ".vantrel_install.txt.vtrewrite-a1B2c",
      ".vantrel_install.txt.vtrewrite-a1B2c3d", ".vantrel_install.txt.vtrewrite_a1B2c3",
      "vantrel_install.txt.vtrewrite-a1B2c3", ".preferences.txt.vtrewrite-a1B2c3",
      ".vantrel_install.txt.vtrewrite-a1B-c3"};
  const std::string link_name = ".vantrel_install.txt.vtrewrite-Link01",
                    dir_name = ".vantrel_install.txt.vtrewrite-Dir123";
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "the list is a link" : "the list is a file");
    vt_sh("rm -rf '" + home / ".vantrel" + "' '" + home / "dotfiles" + "'");
    const std::string dir = home / (linked ? "dotfiles/" : ".vantrel/");
    vt_mkdirs(home / ".vantrel");
    vt_mkdirs(dir);
    if (linked) {
      const std::string target = dir + "vantrel_install.txt";
      vt_write_file(target, "");
      ASSERT_EQ(symlink(target.c_str(), reg.c_str()), 0);
      // The user's files beside the link are not the target's: they stay as well.
      for (const std::string& n : stay) vt_write_file(home / (".vantrel/" + n), "the user's");
    }
    for (const std::string& n : gone) vt_write_file(dir + n, home / "Old/\n");
    for (const std::string& n : stay) vt_write_file(dir + n, "the user's " + n);
    ASSERT_EQ(symlink((home / "lists/x").c_str(), (dir + link_name).c_str()), 0);
    vt_mkdirs(dir + dir_name);
    auto users_files_stay = [&](const char* after) {
      SCOPED_TRACE(after);
      for (const std::string& n : gone) EXPECT_FALSE(vt_exists(dir + n)) << n;
      for (const std::string& n : stay) EXPECT_EQ(vt_read_file(dir + n), "the user's " + n) << n;
      for (const std::string& n : stay) {
        if (linked) {
          EXPECT_EQ(vt_read_file(home / (".vantrel/" + n)), "the user's") << n;
        }
      }
      struct stat st;
      EXPECT_EQ(lstat((dir + link_name).c_str(), &st), 0);
      EXPECT_TRUE(vt_exists(dir + dir_name));
    };
    dest_dir_path = home / "New/";
    EXPECT_EQ(register_new_vantrel(), 0);
    EXPECT_EQ(vt_read_file(reg), home / "New/\n");
    users_files_stay("after a new line");
    for (const std::string& n : gone) vt_write_file(dir + n, home / "Old/\n");
    EXPECT_EQ(unregister_vantrel(home / "New/"), 0);
    EXPECT_EQ(vt_read_file(reg), "");
    users_files_stay("after a drop");
  }
}

// A read error part-way through the file, a real one: an ext4 file system on a loop device
// whose backing file is cut short below the file's later blocks, so that reading them fails
// with EIO while the disk still takes writes. The file is not rewritten from what was read: the
// failure is logged and returned, and once the disk is whole again the file is as it was.
TEST_F(RegistrationLogged, ReadErrorPartWayLeavesTheFileAsItWas) {
  VT_REQUIRE_MOUNT_NS();
  vt_temp_dir disk("disk");
  const std::string image = disk / "disk.img", prefs = home / ".vantrel";
  ASSERT_EQ(vt_sh("truncate -s 16M '" + image + "' && mkfs.ext4 -q -F -b 1024 -O ^has_journal '" +
                  image + "'"),
            0)
      << "mkfs.ext4 is needed";
  vt_run_result loop = vt_run({"losetup", "-f", "--show", image});
  if (loop.status != 0) GTEST_SKIP() << "no loop device here: " << loop.output;
  struct detach_at_end {
    std::string dev, at;
    ~detach_at_end() {
      umount2(at.c_str(), MNT_DETACH);
      vt_sh("losetup -d " + dev);
    }
  } detach{loop.output.substr(0, loop.output.find('\n')), prefs};
  const std::string mount_it = "mount " + detach.dev + " '" + prefs + "'";
  vt_mkdirs(prefs);
  ASSERT_EQ(vt_sh(mount_it), 0);

  const std::string copy = home / "Copy/";
  std::string text = home / "First/\n" + copy + "\n";
  for (int i = 0; i < 300; ++i) text += home / ("Other copy " + std::to_string(i) + "/\n");
  ASSERT_TRUE(vt_write_file(reg, text));
  ASSERT_EQ(vt_sh("sync"), 0);
  vt_run_result frag = vt_run({"sh", "-c", "filefrag -v -b1024 '" + reg +
                                                "' | awk '$1 == \"0:\" { sub(/\\.\\./, \"\", $4); print $4 }"
                                                "/extents? found/ { print $2 }'"});
  long first = 0, extents = 0;
  ASSERT_EQ(sscanf(frag.output.c_str(), "%ld %ld", &first, &extents), 2) << frag.output;
  ASSERT_EQ(extents, 1) << frag.output;
  ASSERT_EQ(umount2(prefs.c_str(), 0), 0) << strerror(errno);

  // The first two blocks stay readable: the copy's line is in them.
  const off_t cut = first * 1024 + 2048;
  std::string rest(text.size(), '\0');
  int fd = open(image.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pread(fd, &rest[0], rest.size(), cut), (ssize_t)rest.size());
  ASSERT_EQ(ftruncate(fd, cut), 0);
  ASSERT_EQ(vt_sh(mount_it), 0);
  EXPECT_EQ(unregister_vantrel(copy), EIO);
  EXPECT_NE(log().find("WARNING: could not read the registration file " + reg + ": " +
                       error_str(EIO) + "; " + copy + " stays in it"),
            std::string::npos)
      << log();
  ASSERT_EQ(umount2(prefs.c_str(), 0), 0) << strerror(errno);

  ASSERT_EQ(pwrite(fd, rest.data(), rest.size(), cut), (ssize_t)rest.size());
  close(fd);
  ASSERT_EQ(vt_sh(mount_it), 0);
  EXPECT_EQ(vt_read_file(reg), text);
}

// Changes of the file hold a lock on a file of the user's own beside it, which no other account
// can open. Another run holding that lock delays a change by a few seconds at most: a new line
// is then appended without it, but no line is removed (the list is never rewritten unlocked);
// the log says so.
TEST_F(RegistrationLogged, LockIsAPrivateFileNeverWaitedForLong) {
  const std::string lock = home / ".vantrel/vantrel_install.lock";
  dest_dir_path = home / "A/";
  ASSERT_EQ(register_new_vantrel(), 0);
  struct stat st;
  ASSERT_EQ(lstat(lock.c_str(), &st), 0) << "no lock file";
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_uid, geteuid());

  int held = open(lock.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  dest_dir_path = home / "B/";
  bool added = false;
  EXPECT_EQ(register_new_vantrel(&added), 0);
  EXPECT_TRUE(added);
  EXPECT_EQ(unregister_vantrel(home / "A/"), EWOULDBLOCK);
  close(held);
  EXPECT_EQ(vt_read_file(reg), home / "A/\n" + home / "B/\n");
  const std::string why = "WARNING: could not lock the registration lock " + lock + ": " +
                          error_str(EWOULDBLOCK) + "; ";
  EXPECT_NE(log().find(why + home / "B/ is appended to the registration file without it"),
            std::string::npos)
      << log();
  EXPECT_NE(log().find(why + home / "A/ stays in the registration file"), std::string::npos)
      << log();
  // Once the lock is free again, the line goes.
  EXPECT_EQ(unregister_vantrel(home / "A/"), 0);
  EXPECT_EQ(vt_read_file(reg), home / "B/\n");
}

// A lock file that is not the user's own (another account's, left by a run as that user, or a
// link) would leave every change unlocked for good: it is replaced by a private file of the
// user's own, so that the next change is locked again; a link's target is left as it was.
TEST_F(RegistrationLogged, LockOfAnotherAccountIsReplaced) {
  const std::string lock = home / ".vantrel/vantrel_install.lock";
  const std::string elsewhere = home / "elsewhere.txt";
  for (const std::string way : {"another account's", "a link"}) {
    SCOPED_TRACE(way);
    vt_mkdirs(home / ".vantrel");
    vt_write_file(reg, home / "A/\n");
    unlink(lock.c_str());
    if (way == "a link") {
      vt_write_file(elsewhere, "mine");
      chmod(elsewhere.c_str(), 0644);
      ASSERT_EQ(symlink(elsewhere.c_str(), lock.c_str()), 0);
    } else {
      vt_write_file(lock, "");
      ASSERT_EQ(chown(lock.c_str(), geteuid() + 1000, getegid() + 1000), 0) << strerror(errno);
      chmod(lock.c_str(), 0600);
    }
    EXPECT_EQ(unregister_vantrel(home / "A/"), 0);
    EXPECT_EQ(vt_read_file(reg), "");
    struct stat st;
    ASSERT_EQ(lstat(lock.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(log().find("WARNING: the registration lock " + lock +
                         " is not a file of this user's own; it is replaced"),
              std::string::npos)
        << log();
    // The new lock file is the one every later change holds.
    int held = open(lock.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    dest_dir_path = home / "B/";
    EXPECT_EQ(register_new_vantrel(), 0);
    EXPECT_EQ(unregister_vantrel(home / "B/"), EWOULDBLOCK);
    close(held);
    EXPECT_EQ(unregister_vantrel(home / "B/"), 0);
    EXPECT_EQ(vt_read_file(reg), "");
  }
  EXPECT_EQ(vt_read_file(elsewhere), "mine");
}

// Two runs of one account change the list at once. Another run drops X in a process of its own
// and is held inside its rename of the list, the lock in its hand ("slow": a rewrite slower
// than the lock's wait), or the lock is held by a stuck process and that run goes on without it
// ("stuck"). Meanwhile this run appends a new copy's line, or drops Y. Afterwards every line
// appended is there, and no line whose drop was told done is back.
TEST_F(RegistrationLogged, ChangesAtOnceLoseNoLine) {
  const std::string lock = home / ".vantrel/vantrel_install.lock";
  for (const std::string way : {"slow, append", "slow, drop", "stuck, append"}) {
    SCOPED_TRACE(way);
    vt_mkdirs(home / ".vantrel");
    vt_write_file(reg, home / "A/\n" + home / "X/\n" + home / "Y/\n");
    const bool stuck = way.compare(0, 5, "stuck") == 0;
    int stuck_fd = -1;
    if (stuck) {
      stuck_fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      ASSERT_EQ(flock(stuck_fd, LOCK_EX), 0);
    }
    rename_hold other([&] {
      int code = unregister_vantrel(home / "X/");
      xer.flush();
      return code;
    });
    if (!other.available()) GTEST_SKIP() << "cannot hold a rename here: " << other.reason();
    const bool held = other.wait_held();
    EXPECT_TRUE(held || stuck) << "the rewrite never reached its rename";
    int mine = 0;
    if (way.find("append") != std::string::npos) {
      dest_dir_path = home / "New/";
      bool added = false;
      mine = register_new_vantrel(&added);
      EXPECT_EQ(mine, 0);
      EXPECT_TRUE(added);
    } else {
      mine = unregister_vantrel(home / "Y/");
    }
    const int others = other.finish();
    if (stuck_fd >= 0) close(stuck_fd);
    const std::string text = vt_read_file(reg);
    SCOPED_TRACE(text);
    EXPECT_NE(text.find(home / "A/\n"), std::string::npos);
    if (way.find("append") != std::string::npos) {
      EXPECT_NE(text.find(home / "New/\n"), std::string::npos) << "the appended line was lost";
      // Appended between the rewrite's last look and its rename: carried over by the rewrite.
      if (!stuck) {
        EXPECT_NE(log().find("Kept " + home / "New/, registered during a rewrite"),
                  std::string::npos)
            << log();
      }
    } else {
      EXPECT_EQ(text.find(home / "Y/\n") == std::string::npos, mine == 0)
          << "Y's drop returned " << mine;
    }
    EXPECT_EQ(text.find(home / "X/\n") == std::string::npos, others == 0)
        << "X's drop returned " << others;
    EXPECT_EQ(others, stuck ? EWOULDBLOCK : 0);
  }
}

// The append of a new line cut by a full disk: a tmpfs of its own holds ~/.vantrel, filled so
// that the list's last page has room for just the home folder's path. The line is written whole
// or not at all: the list is as it was, and the next look at it finds no copy (a part line
// would name the home folder, which exists).
TEST_F(RegistrationLogged, AppendCutByAFullDiskLeavesNoPartLine) {
  VT_REQUIRE_MOUNT_NS();
  const std::string prefs = home / ".vantrel";
  vt_mkdirs(prefs);
  ASSERT_EQ(vt_ns_tmpfs(prefs, "32k"), 0);
  struct unmount_at_end {
    std::string at;
    ~unmount_at_end() { vt_ns_unmount(at); }
  } unmount{prefs};
  dest_dir_path = home / "Vantrel 10/";
  vt_write_file(prefs + "/vantrel_install.lock", "");
  // Lines of copies long gone, up to a page less the home folder's path.
  const size_t room = home.path.size(), page = 4096;
  std::string text;
  for (int i = 0; text.size() < page - room; ++i) text += "/gone/copy " + std::to_string(i) + "/\n";
  text.resize(page - room - 1);
  text += "\n";
  ASSERT_TRUE(vt_write_file(reg, text));
  vt_sh("dd if=/dev/zero of='" + prefs + "/filler' bs=4096 2>/dev/null");
  EXPECT_EQ(register_new_vantrel(), ENOSPC);
  EXPECT_EQ(vt_read_file(reg), text);
  locate_all_vantrels();
  EXPECT_TRUE(all_kestrows.empty()) << all_kestrows[0];
  EXPECT_NE(log().find("WARNING: could not append registration file: " + reg + ": " +
                       error_str(ENOSPC)),
            std::string::npos)
      << log();
}

TEST_F(Registration, LocateKeepsExistingFoldersInFileOrder) {
  make_copy(home / "A/");
  make_copy(home / "C/");
  std::string long_name(3000, 'x');  // longer than any fixed line buffer
  std::string long_path = home / ("L/" + long_name.substr(0, 200) + "/" + long_name.substr(0, 200) + "/");
  make_copy(long_path);
  std::string padded = long_path;
  for (int i = 0; i < 10; ++i) padded += "./";
  vt_mkdirs(home / ".vantrel");
  vt_write_file(reg, home / "A/\r\n" + home / "B/\n" + home / "C/\n" + home / "A/\n" + padded +
                         "\n" + "\n" + home / "C/");
  locate_all_vantrels();
  // Offered as the folder stands on disk: the "./" parts go.
  EXPECT_EQ(all_kestrows, (std::vector<std::string>{home / "A/", home / "C/", home / "A/",
                                                    long_path, home / "C/"}));
  // The registration file is never rewritten.
  EXPECT_NE(vt_read_file(reg).find(home / "B/"), std::string::npos);
}

TEST_F(Registration, NoHomeWarnsAndDoesNothing) {
  unsetenv("HOME");
  vt_temp_dir logdir("log");
  xer.open(logdir / "log.txt");
  all_kestrows = {"/x/"};
  dest_dir_path = "/somewhere/";
  register_new_vantrel();
  locate_all_vantrels();
  xer.close();
  EXPECT_TRUE(all_kestrows.empty());
  std::string log = vt_read_file(logdir / "log.txt");
  size_t first = log.find("WARNING: registration of this kestrow folder failed!");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(log.find("WARNING: registration of this kestrow folder failed!", first + 1),
            std::string::npos);
}

TEST_F(Registration, MissingFileGivesEmptyList) {
  all_kestrows = {"/x/"};
  locate_all_vantrels();
  EXPECT_TRUE(all_kestrows.empty());
  EXPECT_TRUE(vt_exists(home / ".vantrel"));
}

TEST_F(Registration, PathIsToASim) {
  std::string sim = home / "Sim/";
  for (const char* d : {"Airfoils", "Instructions", "Output", "my Resources 2"})
    vt_mkdirs(sim + d);
  dest_dir_path = sim;
  EXPECT_EQ(path_is_to_a_sim(), 1);
  // "Output" as a plain file does not count; neither do hidden folders.
  std::string other = home / "Other/";
  for (const char* d : {"Airfoils", "Instructions", "Resources", ".Output"})
    vt_mkdirs(other + d);
  vt_write_file(other + "Output", "");
  dest_dir_path = other;
  EXPECT_EQ(path_is_to_a_sim(), 0);
  dest_dir_path = home / "none/";
  EXPECT_EQ(path_is_to_a_sim(), 0);
}

// What makes a copy, over every shape a folder can have: each subset of the four folders, as
// folders, as plain files or as links to folders elsewhere, beside the program as a file, a
// link to one, a folder, a link that leads nowhere, or no program, with every name in its own,
// lower or upper case. A folder with the four folders (links to folders count) or the program
// (a file, or a link to one) is a copy, damaged or whole, and its line is offered; anything
// else is passed over. "Find It" takes only the four folders. Looked at through the folder's
// path and through a descriptor of it alike, in each locale names are checked in (in a Turkish
// one the C library lowers no 'I' to 'i': "INSTRUCTIONS" and "Instructions" must still count).
TEST_F(Registration, ACopyIsToldByItsFoldersOrItsProgramInAnyLetterCase) {
  for (const std::string& locale : vt_name_locales()) {
    SCOPED_TRACE(locale);
    vt_locale_scope in_locale(locale);
    const vt_temp_dir top("shapes");
    static const char* const kFolders[] = {"Airfoils", "Instructions", "Output", "Resources"};
    enum kind_t { as_folder, as_file, as_link, kinds };
    enum program_t { no_program, program_file, program_link, program_folder, program_dangling,
                     programs };
    static const char* const kCases[] = {"own", "lower", "upper"};
    auto spelt = [](std::string name, int letters) {
      for (char& c : name) {
        if (letters == 1 && c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
        if (letters == 2 && c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
      }
      return name;
    };
    const std::string elsewhere = top / "elsewhere/";
    ASSERT_TRUE(vt_mkdirs(elsewhere + "target"));
    ASSERT_TRUE(vt_write_file(elsewhere + "program", "the simulator"));
    struct shape {
      std::string folder;
      bool copy, find_it;
    };
    std::vector<shape> shapes;
    std::string list;
    for (int subset = 0; subset < 16; ++subset)
      for (int kind = 0; kind < kinds; ++kind)
        for (int program = 0; program < programs; ++program)
          for (int letters = 0; letters < 3; ++letters) {
            if (subset == 0 && kind != as_folder) continue;  // nothing of the kind to make
            const std::string f = top / ("s" + std::to_string(subset) + "_k" + std::to_string(kind) +
                                          "_p" + std::to_string(program) + "_" + kCases[letters] + "/");
            ASSERT_TRUE(vt_mkdirs(f + "user's own"));
            for (int w = 0; w < 4; ++w) {
              if (!(subset & (1 << w))) continue;
              const std::string at = f + spelt(kFolders[w], letters);
              if (kind == as_folder) { ASSERT_TRUE(vt_mkdirs(at)); }
              if (kind == as_file) { ASSERT_TRUE(vt_write_file(at, "not a folder")); }
              if (kind == as_link) { ASSERT_EQ(symlink((elsewhere + "target").c_str(), at.c_str()), 0); }
            }
            const std::string prog = f + spelt("Vantrel-i686", letters);
            if (program == program_file) { ASSERT_TRUE(vt_write_file(prog, "the simulator")); }
            if (program == program_link) {
              ASSERT_EQ(symlink((elsewhere + "program").c_str(), prog.c_str()), 0);
            }
            if (program == program_folder) { ASSERT_TRUE(vt_mkdirs(prog)); }
            if (program == program_dangling) {
              ASSERT_EQ(symlink((elsewhere + "nothing").c_str(), prog.c_str()), 0);
            }
            const bool four = subset == 15 && kind != as_file;
            shapes.push_back({f, four || program == program_file || program == program_link, four});
            list += f + "\n";
          }
    ASSERT_TRUE(vt_mkdirs(home / ".vantrel"));
    ASSERT_TRUE(vt_write_file(reg, list));
    std::vector<std::string> offered;
    for (const shape& sh : shapes) {
      SCOPED_TRACE(sh.folder);
      if (sh.copy) offered.push_back(sh.folder);
      EXPECT_EQ(holds_a_copy(sh.folder), sh.copy);
      EXPECT_EQ(path_is_to_a_sim(sh.folder), sh.find_it ? 1 : 0);
      const int fd = open(sh.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      EXPECT_EQ(holds_a_copy_at(fd), sh.copy);
      close(fd);
    }
    locate_all_vantrels();
    EXPECT_EQ(all_kestrows, offered);
    EXPECT_EQ(vt_read_file(reg), list);
  }
}

}  // namespace
