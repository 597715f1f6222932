// The real program, run without any display: the command-line stage prints and exits 0.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "UTL_cmdline.h"
#include "cmnd.h"
#include "harness/test_env.h"

namespace {

struct program_run {
  vt_run_result r;
  std::string log;  // the run's log file
};

program_run run_program(const std::vector<std::string>& args) {
  vt_temp_dir home("home");
  std::vector<std::string> argv{vt_program()};
  argv.insert(argv.end(), args.begin(), args.end());
  program_run p;
  p.r = vt_run(argv, {"DISPLAY=", "HOME=" + home.path.substr(0, home.path.size() - 1)},
               home.path);
  p.log = vt_read_file(home / "Vantrel Installer Log.txt");
  return p;
}

std::string lines(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& l : v) s += l + "\n";
  return s;
}

TEST(ProgramCommandLine, PrintingOptions) {
  std::string all;
  for (int i = 0; i < cmnd.count(); ++i) {
    char buf[200];
    snprintf(buf, sizeof buf, "%-50s %s\n", cmnd.paths[i].c_str(), cmnd.descriptions[i].c_str());
    all += buf;
  }
  const std::string help = std::string(UTL_help_text) + "\n";
  const struct {
    std::vector<std::string> args;
    std::string want;
  } cases[] = {
      {{"--version"}, "Vantrel DVD Installer 2.06r1\n"},
      {{"--help"}, help},
      {{"-h"}, help},
      {{"--version", "--help"}, "Vantrel DVD Installer 2.06r1\n"},  // the version wins
      {{"--cmnds=all", "--help"}, all},                               // the commands win
      {{"--cmnds=all"}, all},
      {{"--cmnds"}, "sim/\n"},  // no value: the top of the tree
      {{"--cmnds="}, "sim/\n"},
      {{"--cmnds=sim/"}, lines({"general/", "none/", "operation/"})},  // sorted
      {{"--cmnds=sim/operation/"}, lines({"quicktime_record_toggle", "quit", "screenshot"})},
      {{"--cmnds=sim/general/left"}, "_fast\n"},
      {{"--cmnds=nothing/"}, ""},
      {{"--cmnds=ALL"}, ""},  // only "all" lists everything
  };
  for (const auto& c : cases) {
    program_run p = run_program(c.args);
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    EXPECT_EQ(p.r.status, 0) << shown << p.r.output;
    EXPECT_EQ(p.r.output, c.want) << shown;
  }
}

// A log that cannot be made (a folder of its name in the home folder) is no error, but the run
// says so on standard output, with the reason: no file will tell it.
TEST(ProgramCommandLine, ALogThatCannotBeWrittenIsSaidSo) {
  vt_temp_dir home("home");
  vt_mkdirs(home / "Vantrel Installer Log.txt");
  vt_run_result r = vt_run({vt_program()},
                           {"DISPLAY=", "HOME=" + home.path.substr(0, home.path.size() - 1)},
                           home.path);
  EXPECT_NE(r.output.find("The log \"" + home.path +
                          "Vantrel Installer Log.txt\" could not be written (Is a directory): "
                          "this run keeps no log.\n"),
            std::string::npos)
      << r.output;
  program_run fine = run_program({});
  EXPECT_EQ(fine.r.output.find("could not be written"), std::string::npos) << fine.r.output;
}

TEST(ProgramCommandLine, HelpShape) {
  program_run p = run_program({"--help"});
  ASSERT_EQ(p.r.status, 0);
  EXPECT_EQ(p.r.output.rfind("Usage: Vantrel [options...]\n", 0), 0u);
  EXPECT_EQ(std::count(p.r.output.begin(), p.r.output.end(), '\n'), 119);
  EXPECT_EQ(p.r.output.substr(p.r.output.size() - 2), "\n\n");  // ends with an empty line
}

TEST(ProgramCommandLine, CommandsListedInRegistryOrder) {
  program_run p = run_program({"--cmnds=all"});
  ASSERT_EQ(p.r.status, 0);
  EXPECT_EQ(std::count(p.r.output.begin(), p.r.output.end(), '\n'), 28);
  EXPECT_EQ(p.r.output.substr(0, 70),
            "sim/none/none                                      Do nothing at all!\n");
}

// The options are in the log before the program ends on a printing option.
TEST(ProgramCommandLine, LogHoldsTheOptions) {
  program_run p = run_program({"--lang=de", "--lang=fr", "--dref:sim/x=1", "--version"});
  ASSERT_EQ(p.r.status, 0);
  EXPECT_EQ(p.log.rfind("Installer log.txt for Vantrel DVD Installer 2.06r1 compiled on ", 0), 0u);
  EXPECT_NE(p.log.find("\nKestrow folder:'', case sensitive=1\n\n"), std::string::npos);
  EXPECT_NE(p.log.find("     '--lang'='de'\n"
                       "WARNING: command line option --lang=frused twice.\n"
                       "     '--lang'='fr'\n"
                       "     '--dref:sim/x'='1'\n"
                       "     '--version'\n"),
            std::string::npos)
      << p.log;
}

// A link planted at the log's fixed name in $HOME must not redirect the log: its target would
// be truncated and overwritten. The run goes on without a log.
TEST(ProgramCommandLine, PlantedLogLinkIsNotFollowed) {
  vt_temp_dir home("home"), outside("outside");
  ASSERT_TRUE(vt_write_file(outside / "victim", "precious"));
  ASSERT_EQ(symlink((outside / "victim").c_str(), (home / "Vantrel Installer Log.txt").c_str()), 0);
  vt_run_result r = vt_run({vt_program(), "--version"},
                           {"DISPLAY=", "HOME=" + home.path.substr(0, home.path.size() - 1)},
                           home.path);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(vt_read_file(outside / "victim"), "precious");
  struct stat st;
  ASSERT_EQ(lstat((home / "Vantrel Installer Log.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// An option value holding a line end must not forge a line of the log.
TEST(ProgramCommandLine, OptionValuesAreEscapedInTheLog) {
  program_run p = run_program({"--dref:x=1\n     '--forged'", "--version"});
  ASSERT_EQ(p.r.status, 0);
  EXPECT_NE(p.log.find("     '--dref:x'='1\\x0a     '--forged''\n"), std::string::npos) << p.log;
  EXPECT_EQ(p.log.find("\n     '--forged'"), std::string::npos) << p.log;
}

// A plain run needs a window: without a display it ends with a message and status 1, after
// logging its options.
TEST(ProgramCommandLine, PlainRunWithoutDisplayEndsWithStatus1) {
  program_run p = run_program({"--lang=en", "--dref:sim/x=1"});
  EXPECT_EQ(p.r.status, 1);
  EXPECT_FALSE(p.r.output.empty());
  EXPECT_NE(p.log.find("     '--lang'='en'\n"), std::string::npos);
}

// Without HOME the log lands in the working folder, which the program sets to its own folder:
// a copy of the program in a fresh folder logs there.
TEST(ProgramCommandLine, NoHomeLogsInWorkingFolder) {
  vt_temp_dir work("work"), elsewhere("elsewhere");
  ASSERT_EQ(vt_sh("cp '" + vt_program() + "' '" + work.path + "prog'"), 0);
  vt_run_result r = vt_run({work.path + "prog", "--version"}, {"DISPLAY=", "HOME="},
                           elsewhere.path);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(vt_read_file(work / "Vantrel Installer Log.txt").find("     '--version'\n"),
            std::string::npos);
}

}  // namespace
