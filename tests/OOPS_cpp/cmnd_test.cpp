/*
 * Tests the command registry: its built-in table of 28 commands, name lookup with aliases,
 * commands added at run time, listing the next path level under a prefix, filtering by words, and
 * tab completion. Each test builds its own cmnd_class, so aliases and added commands from one test
 * do not reach the next. The last test checks that data_ref carries no data.
 */
#include <gtest/gtest.h>

#include "cmnd.h"

namespace {

typedef std::vector<std::string> strings;

TEST(CommandRegistry, BuiltInTable) {
  cmnd_class r;
  ASSERT_EQ(r.count(), 28);
  EXPECT_EQ(r.paths[0], "sim/none/none");
  EXPECT_EQ(r.descriptions[0], "Do nothing at all!");
  EXPECT_EQ(r.enum_names[19], "cmnd_gen_ZOOM_OUT");
  EXPECT_EQ(r.paths[27], "sim/general/rot_right_fast");
  EXPECT_EQ(r.kinds[1], 2);
  EXPECT_EQ(r.kinds[4], 3);
  EXPECT_EQ(default_commands[12].flags, 1);
  EXPECT_EQ(default_commands[1].flags, 4);
  EXPECT_EQ(default_commands[3].key, 0);
  // The global registry is built at static initialisation, before main.
  EXPECT_EQ(cmnd.count(), 28);
}

TEST(CommandRegistry, LookupsByName) {
  cmnd_class r;
  const struct {
    const char* name;
    int want;
  } cases[] = {
      {"sim/general/zoom_out_fast", 19},
      {"sim/general/left", 4},
      {"sim/operation/none", 0},  // unknown: the do-nothing command
      {"SIM/none/none", 0},       // case-sensitive
      {"sim/general/left/", 0},
      {"", 0},
  };
  // A name matching no path or alias yields 0, the do-nothing command, so lookups need no failure
  // check.
  for (const auto& c : cases) EXPECT_EQ(r.get_cmnd_by_name(c.name), c.want) << c.name;

  r.alias_cmd("zoom", 10);
  EXPECT_EQ(r.get_cmnd_by_name("zoom"), 10);
  r.alias_cmd("zoom", 11);  // replaces
  EXPECT_EQ(r.get_cmnd_by_name("zoom"), 11);
  // Aliases are checked before paths, so this alias hides the built-in command 4.
  r.alias_cmd("sim/general/left", 7);  // an alias named like a path wins over the path
  EXPECT_EQ(r.get_cmnd_by_name("sim/general/left"), 7);
  // A number outside the registry is never stored: lookups must always name a command.
  r.alias_cmd("odd", 999);
  r.alias_cmd("odd", -1);
  EXPECT_EQ(r.get_cmnd_by_name("odd"), 0);
  // count() is one past the last index, so 28 is rejected and zoom keeps 11.
  r.alias_cmd("zoom", r.count());
  EXPECT_EQ(r.get_cmnd_by_name("zoom"), 11);
  // Once add_cmd makes index 28 exist, the alias rejected above as out of range is accepted.
  EXPECT_EQ(r.add_cmd("plugin/late", ""), 28);
  r.alias_cmd("late", 28);
  EXPECT_EQ(r.get_cmnd_by_name("late"), 28);
}

TEST(CommandRegistry, AddedCommands) {
  cmnd_class r;
  EXPECT_EQ(r.add_cmd("plugin/thing", "A thing."), 28);
  EXPECT_EQ(r.enum_names[28], "DYNAMIC");
  EXPECT_EQ(r.kinds[28], 2);
  EXPECT_EQ(r.get_cmnd_by_name("plugin/thing"), 28);
  // A path added again is kept; lookups find the first.
  EXPECT_EQ(r.add_cmd("sim/general/left", "again"), 29);
  EXPECT_EQ(r.get_cmnd_by_name("sim/general/left"), 4);
  strings out;
  r.get_cmds_in_path("", out);
  // The top level lists each first segment once, in table order: all 28 built-ins give one "sim/",
  // and the added path gives "plugin/".
  EXPECT_EQ(out, (strings{"sim/", "plugin/"}));
}

TEST(CommandRegistry, NextLevelUnderPrefix) {
  cmnd_class r;
  const struct {
    const char* prefix;
    strings want;
  } cases[] = {
      {"", {"sim/"}},
      {"sim/", {"none/", "operation/", "general/"}},
      {"sim/operation/", {"screenshot", "quicktime_record_toggle", "quit"}},
      {"sim/general/left", {"_fast"}},  // only paths longer than the prefix count
      {"sim/general/rot_right_fast", {}},
      {"sim/none/none", {}},
      {"Sim/", {}},
      {"sim", {"/"}},
      {"sim/gen", {"eral/"}},
      {"nothing/", {}},
  };
  for (const auto& c : cases) {
    // The vector starts non-empty to show the call clears it before filling.
    strings out{"stale"};
    r.get_cmds_in_path(c.prefix, out);
    EXPECT_EQ(out, c.want) << "prefix '" << c.prefix << "'";
  }
  strings general;
  r.get_cmds_in_path("sim/general/", general);
  // sim/general/ holds 24 of the 28 built-ins; the other four are sim/none/none and the three
  // sim/operation/ commands.
  ASSERT_EQ(general.size(), 24u);
  EXPECT_EQ(general.front(), "left");
  EXPECT_EQ(general.back(), "rot_right_fast");
}

TEST(CommandRegistry, FilterByWords) {
  cmnd_class r;
  strings out;
  // An empty or whitespace-only filter matches every command.
  r.get_cmnds_by_filter("", out);
  EXPECT_EQ(out.size(), 28u);
  r.get_cmnds_by_filter(" \t ", out);
  EXPECT_EQ(out.size(), 28u);
  // Every word must appear in a path, in any case: "rot up" keeps only the two paths containing
  // both words.
  r.get_cmnds_by_filter("rot up", out);
  EXPECT_EQ(out, (strings{"sim/general/rot_up", "sim/general/rot_up_fast"}));
  r.get_cmnds_by_filter("gen FAST", out);
  EXPECT_EQ(out.size(), 12u);
  for (const std::string& p : out) EXPECT_NE(p.find("_fast"), std::string::npos) << p;
  r.get_cmnds_by_filter("sim/general/rot_right_fast_and_more", out);
  EXPECT_TRUE(out.empty());  // a word longer than every path
  r.get_cmnds_by_filter("QUIT", out);
  EXPECT_EQ(out, (strings{"sim/operation/quit"}));
}

TEST(CommandRegistry, TabCompletion) {
  cmnd_class r;
  const struct {
    const char* text;
    int result;
    const char* want;
  } cases[] = {
      {"sim/general/z", 1, "sim/general/zoom_"},
      {"", 1, "sim/"},
      {"sim/operation/quicktime_record_toggle", 1, "sim/operation/quicktime_record_toggle"},
      {"sim/general/left", 1, "sim/general/left"},  // extended by left_fast: stays
      {"sim/operation/q", 1, "sim/operation/qui"},
      {"xyz", 0, "xyz"},
      {"sim/none/none/", 0, "sim/none/none/"},
  };
  // Completion extends the text to the longest prefix shared by all matching paths;
  // "sim/operation/q" matches quicktime_record_toggle and quit, which share "qui". When no path
  // matches, the result is 0 and the text is unchanged.
  for (const auto& c : cases) {
    std::string t = c.text;
    EXPECT_EQ(r.tab_complete_cmnd(t), c.result) << c.text;
    EXPECT_EQ(t, c.want) << c.text;
  }
}

TEST(DataRef, HoldsNothing) {
  data_ref a("sim/cockpit/x");
  data_ref b(a);
  data_ref c;
  // One byte is the smallest size of a complete type, so data_ref has no members.
  EXPECT_EQ(sizeof(data_ref), 1u);
}

}  // namespace
