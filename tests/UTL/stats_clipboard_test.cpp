#include <gtest/gtest.h>

#include "UTL_clipboard.h"
#include "UTL_stats.h"

namespace {

// Made during static initialisation, before the registry is switched on.
UTL_stat early_a("test/early_a", 4, 2.5f);
UTL_stat early_b("test/early_b", 4, 0.0f);
float outside = 7.0f;
UTL_stat early_c(&outside, "test/outside", 2);

int calls_1 = 0, calls_2 = 0;
void cb1() { ++calls_1; }
void cb2() { ++calls_2; }

bool holds(UTL_stat_type kind, UTL_stat* s) {
  auto it = UTL_stat::registered().find(kind);
  return it != UTL_stat::registered().end() && it->second.count(s) == 1;
}

TEST(Statistics, PendingUntilInitThenAtOnce) {
  ASSERT_EQ(UTL_stat::is_initialized(), 0);
  EXPECT_FALSE(holds(4, &early_a));
  EXPECT_FLOAT_EQ(early_a.value, 2.5f);
  EXPECT_EQ(early_a.value_ptr, &early_a.value);
  EXPECT_EQ(early_c.value_ptr, &outside);

  UTL_stat::init_stats();
  EXPECT_TRUE(holds(4, &early_a));
  EXPECT_TRUE(holds(4, &early_b));  // two of one kind share one set
  EXPECT_TRUE(holds(2, &early_c));
  EXPECT_FALSE(holds(4, &early_c));

  static UTL_stat late("test/late", 0, 1.0f);  // registered at once
  EXPECT_TRUE(holds(0, &late));
  late.publish();  // held once however often it is entered
  EXPECT_EQ(UTL_stat::registered().at(0).count(&late), 1u);

  UTL_stat::reset_stats(4);
  EXPECT_FLOAT_EQ(early_a.value, 0.0f);
  EXPECT_FLOAT_EQ(outside, 7.0f);  // only own values are reset
  UTL_stat::reset_stats(99);       // an unknown kind: nothing
}

TEST(RemoteCommands, IdsInOrderOfConstruction) {
  int base = UTL_remote_cmd::free_id;  // the program's own commands come first
  UTL_remote_cmd first("first", cb1);
  UTL_remote_cmd second("second", cb2);
  EXPECT_EQ(first.id, base);
  EXPECT_EQ(second.id, base + 1);
  EXPECT_EQ(UTL_remote_cmd::cmd_list, &second);  // newest first
  UTL_remote_cmd::invoke(nullptr, base + 1);
  EXPECT_EQ(calls_2, 1);
  EXPECT_EQ(calls_1, 0);
  UTL_remote_cmd::invoke(nullptr, 0);  // no such id: nothing
  UTL_remote_cmd::invoke(nullptr, base + 2);
  EXPECT_EQ(calls_1 + calls_2, 1);
  UTL_remote_cmd::init_remote_cmds();
  EXPECT_EQ(UTL_remote_cmd::inited, 1);
  // Leave the list as it was: these commands live on the stack.
  UTL_remote_cmd::cmd_list = first.next;
}

TEST(RemoteCommands, MemoryDumpCommandIsRegistered) {
  bool found = false;
  for (UTL_remote_cmd* c = UTL_remote_cmd::cmd_list; c; c = c->next)
    if (std::string(c->name) == "Dump Memory Info") found = true;
  EXPECT_TRUE(found);
}

TEST(Clipboard, TextGoesNowhereAndTypesRegister) {
  ASSERT_TRUE(sClipStrings.empty());
  EXPECT_EQ(UTL_GetTextClipType(), 0);
  EXPECT_EQ(sClipStrings, std::vector<std::string>{"text"});
  EXPECT_EQ(UTL_GetTextClipType(), 0);
  EXPECT_EQ(sClipStrings.size(), 1u);

  EXPECT_FALSE(UTL_SetTextToClipboard("copied"));
  std::string pasted = "field";
  EXPECT_FALSE(UTL_GetTextFromClipboard(pasted));
  EXPECT_EQ(pasted, "field");  // a paste inserts nothing

  EXPECT_EQ(UTL_RegisterPrivateClipType("text"), 0);
  int mine = UTL_RegisterPrivateClipType("mine");
  EXPECT_EQ(mine, 1);
  EXPECT_EQ(UTL_RegisterPrivateClipType("mine"), mine);  // the same number every time
  EXPECT_TRUE(sCITs.empty());
  EXPECT_FALSE(UTL_Clipboard_HasClipType(0));
  EXPECT_EQ(UTL_Clipboard_GetSize(0), 0);
}

}  // namespace
