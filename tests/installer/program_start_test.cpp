// The program's own start-up steps on the installer state: the picture-button sheet by language,
// the reset of the installer fields of stg with "--os", and the raw "-path" argument.
#include <gtest/gtest.h>

#include <string>

#include "UTL_cmdline.h"
#include "hl_types.h"
#include "install_state.h"

namespace {

TEST(ProgramStart, ButtonSheetByLanguage) {
  // Languages -1 and 6 are outside the listed range and, like 0, get the English sheet.
  const struct { int lang; const char* sheet; } cases[] = {
      {-1, "RESOURCE:elements_English.png"}, {0, "RESOURCE:elements_English.png"},
      {1, "RESOURCE:elements_French.png"},   {2, "RESOURCE:elements_German.png"},
      {3, "RESOURCE:elements_Russian.png"},  {4, "RESOURCE:elements_Italian.png"},
      {5, "RESOURCE:elements_Spanish.png"},  {6, "RESOURCE:elements_English.png"}};
  // Streaming the language number names the failing case, since the loop hides which row failed.
  for (const auto& c : cases) EXPECT_STREQ(installer_button_sheet(c.lang), c.sheet) << c.lang;
}

TEST(ProgramStart, ResetStateAndTargetSystem) {
  // A null option gives argc 1, so only the program name is passed. Lower-case, unknown and
  // value-less forms all give the same target as no option: 3.
  const struct { const char* option; int os; } cases[] = {
      {nullptr, 3},      {"--os=ALL", 0}, {"--os=APL", 1}, {"--os=IBM", 2},
      {"--os=LIN", 3},   {"--os=apl", 3},  // case-sensitive
      {"--os=MAC", 3},   {"--os", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option ? c.option : "(none)");
    // Cleared each time so the previous row's option is not still in effect.
    cmdline.clear();
    const char* argv[] = {"prog", c.option};
    cmdline.init_unix(c.option ? 2 : 1, argv);
    // Each field except the target is seeded with a value other than its reset value, so every
    // check proves the reset wrote that field.
    stg.dir_state = dir_read;
    stg.extract_failed = 1;
    stg.server_index = 4;
    stg.file_action = 1;
    stg.file_progress = 0.5f;
    stg.stream_count = 7;
    stg.size_sum_1 = 9;
    stg.size_sum_2 = 9;
    stg.target_os = 1;
    installer_reset_state();
    EXPECT_EQ(stg.dir_state, dir_none);
    EXPECT_EQ(stg.extract_failed, 0);
    EXPECT_EQ(stg.server_index, 0);
    // The reset value of file_action is 3, not 0.
    EXPECT_EQ(stg.file_action, 3);
    EXPECT_EQ(stg.file_progress, 0.0f);
    EXPECT_EQ(stg.stream_count, 0);
    EXPECT_EQ(stg.size_sum_1, 0);
    EXPECT_EQ(stg.size_sum_2, 0);
    EXPECT_EQ(stg.target_os, c.os);
  }
  // Leaves the command line empty for later tests.
  cmdline.clear();
}

TEST(ProgramStart, RawPathArgument) {
  const char* a[] = {"prog", "-path", "/opt/Vantrel 1/"};
  EXPECT_EQ(installer_raw_path_arg(3, a), "/opt/Vantrel 1/");
  // With argc 2 the folder is outside the argument count, so nothing is returned.
  EXPECT_EQ(installer_raw_path_arg(2, a), "") << "no folder after -path";
  const char* b[] = {"prog", "--path", "/x"};
  EXPECT_EQ(installer_raw_path_arg(3, b), "");
  const char* c[] = {"prog", "/x", "-path", "/y"};
  EXPECT_EQ(installer_raw_path_arg(4, c), "") << "only right after the program name";
}

}  // namespace
