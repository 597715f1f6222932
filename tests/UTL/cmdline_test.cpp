/*
 * Tests the command-line parser: argv parsing through init_unix, single-string parsing through
 * init_win, how each item splits into key and value, repeated keys, data references, and the shape
 * of the help text. Each argv test goes through parse, which sends the log to a scratch file so
 * the echo of every parsed item can be compared exactly.
 */
#include <gtest/gtest.h>

#include "UTL_cmdline.h"
#include "harness/test_env.h"
#include "hl_types.h"

namespace {

// Parses argv with a fresh command line while the log goes to a scratch file; returns the log.
struct parsed {
  UTL_cmdline cl;
  std::string log;
};

// The program name is put first as argv[0]; with only that word the map stays empty, so it is
// never taken as an option. The log is closed before it is read, so the file holds every line
// written.
void parse(parsed& p, std::vector<const char*> args) {
  vt_temp_dir dir("cmdline");
  xer.open(dir / "log.txt");
  args.insert(args.begin(), "vantrel");
  p.cl.init_unix((int)args.size(), args.data());
  xer.close();
  p.log = vt_read_file(dir / "log.txt");
}

TEST(CommandLine, NoArgumentsLeaveTheMapEmpty) {
  parsed p;
  parse(p, {});
  EXPECT_TRUE(p.cl.options().empty());
  EXPECT_EQ(p.log, "");
  // With no options given, init_common returns 0.
  EXPECT_EQ(p.cl.init_common(), 0);
  UTL_cmdline none;
  // A null argv is harmless only because the count is 0.
  none.init_unix(0, nullptr);  // a count of 0 parses nothing
  EXPECT_TRUE(none.options().empty());
}

TEST(CommandLine, ItemsSplitAtTheFirstEquals) {
  parsed p;
  parse(p, {"--server=a=b", "--lang=", "--fps_test", "-path", "/some/folder", "--dref:foo=1",
            "--LANG=de"});
  const struct {
    const char* key;
    int has;
    const char* value;
  } cases[] = {
      {"--server", 1, "a=b"},  // further '=' belong to the value
      {"--lang", 1, ""},       // present, empty value
      {"--fps_test", 1, ""},
      {"-path", 1, ""},
      {"/some/folder", 1, ""},  // any word is a key of its own
      {"--dref:foo", 1, "1"},
      {"--LANG", 1, "de"},
      {"--missing", 0, ""},
      {"--Lang", 0, ""},  // keys are case-sensitive
  };
  // A key that is absent gives 0 from has_option and an empty string from get_option, so an empty
  // value alone cannot tell presence apart.
  for (const auto& c : cases) {
    EXPECT_EQ(p.cl.has_option(c.key), c.has) << c.key;
    EXPECT_EQ(p.cl.get_option(c.key), c.value) << c.key;
  }
  // Items are echoed in argv order with five spaces of indent; a present but empty value prints
  // just like a bare key.
  EXPECT_EQ(p.log,
            "     '--server'='a=b'\n"
            "     '--lang'\n"
            "     '--fps_test'\n"
            "     '-path'\n"
            "     '/some/folder'\n"
            "     '--dref:foo'='1'\n"
            "     '--LANG'='de'\n");
}

TEST(CommandLine, RepeatedKeyWarnsAndTheLastWins) {
  parsed p;
  parse(p, {"--lang=de", "--lang=fr"});
  EXPECT_EQ(p.cl.get_option("--lang"), "fr");
  // The warning comes between the two echoes, so it is raised while the second item is parsed.
  EXPECT_EQ(p.log,
            "     '--lang'='de'\n"
            "WARNING: command line option --lang=frused twice.\n"
            "     '--lang'='fr'\n");
}

TEST(CommandLine, OneStringForm) {
  vt_temp_dir dir("cmdline");
  xer.open(dir / "log.txt");
  UTL_cmdline cl;
  // Spaces and tabs both separate items; "=skipped" has an empty key and is dropped, while "--x="
  // is kept with an empty value, which leaves four options.
  EXPECT_EQ(cl.init_win("  --lang=de\t--os=LIN  -path  =skipped --x= "), 0);
  xer.close();
  EXPECT_EQ(cl.get_option("--lang"), "de");
  EXPECT_EQ(cl.get_option("--os"), "LIN");
  EXPECT_EQ(cl.has_option("-path"), 1);
  EXPECT_EQ(cl.has_option("--x"), 1);
  EXPECT_EQ(cl.has_option("skipped"), 0);  // an item with an empty key is skipped
  EXPECT_EQ(cl.options().size(), 4u);
}

TEST(CommandLine, DataReferencesChangeNothing) {
  parsed p;
  parse(p, {"--dref:", "--dref:sim/x=3", "--lang=en"});
  // set_datarefs leaves the option map as it was: still three entries and the same value.
  p.cl.set_datarefs();  // must accept the bare prefix and a real name alike
  EXPECT_EQ(p.cl.options().size(), 3u);
  EXPECT_EQ(p.cl.get_option("--dref:sim/x"), "3");
}

TEST(CommandLine, HelpTextShape) {
  std::string help = UTL_help_text;
  // The size and newline count are pinned, so any change to the help text must update them.
  EXPECT_EQ(help.size(), 5836u);
  EXPECT_EQ(std::count(help.begin(), help.end(), '\n'), 118);
  EXPECT_EQ(help.rfind("Usage: Vantrel [options...]\n\n", 0), 0u);
  EXPECT_EQ(help.back(), '\n');
  // Every option line of the help stands on a line of its own, in this order.
  const char* order[] = {"--help", "-h", "--no_sound", "--missing_strings", "--lang=<lang code>",
                         "--allow_rosetta", "OPTIONS TO AUTO-CONFIGURE VANTREL",
                         "--pref:<key>=<value>", "--dref:<ref>=<value>",
                         "OPTIONS TO DISABLE HARDWARE ACCELERATION", "--no_vbos", "--no_fbos",
                         "--no_pbos", "--no_sprites", "--no_pixel_counters",
                         "--no_aniso_filtering", "--no_hw_mipmap", "--no_fshaders",
                         "--no_vshaders", "--no_glsl", "--limited_glsl", "--unlimited_glsl",
                         "--no_threaded_ogl",
                         "OPTIONS TO ENABLE INCOMPATIBLE HARDWARE ACCELERATION", "--use_vbos",
                         "--use_sprites", "--use_fshaders", "--use_vshaders", "--use_glsl",
                         "--use_fbos", "--force_run", "FRAMERATE TEST", "--fps_test=n",
                         "--require_fps=n", "--qa_script=<file>"};
  size_t at = 0;
  for (const char* o : order) {
    // Each option must stand between newlines, and the search starts one past the last match, so
    // its closing newline can open the next match and the order is enforced.
    size_t found = help.find("\n" + std::string(o) + "\n", at);
    ASSERT_NE(found, std::string::npos) << o;
    at = found + 1;
  }
}

}  // namespace
