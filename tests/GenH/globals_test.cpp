#include <gtest/gtest.h>

#include <cstdint>

#include "hl_types.h"

TEST(SharedGlobals, HeaderConstants) {
  EXPECT_EQ(ran_nums_05, 316);
  EXPECT_EQ(ran_nums_03, 46);
  EXPECT_EQ(ran_nums_06, 2155);  // 0.6667 as written, not two thirds
  EXPECT_EQ(version_string, "Vantrel 10.00Beta1");
  EXPECT_EQ(prefs_path, "Output/preferences/");
  EXPECT_EQ(stor_path, "Output/Add-On Store/");
  EXPECT_EQ(bmp_path, "Resources/bitmaps/");
  EXPECT_EQ(no_install_name, "Not Yet Scanned");
}

TEST(SharedGlobals, StartValues) {
  EXPECT_EQ(stls.str6, "KJFK");
  EXPECT_TRUE(stls.str5.empty());
  EXPECT_EQ(mnw.keylist_up, 1);
  EXPECT_EQ(mnw.lang, 0);
  EXPECT_FLOAT_EQ(ren.global_alpha, 1.0f);
  EXPECT_EQ(stg.target_os, 0);
  EXPECT_EQ(sizeof(stg_struct), (6 + 2 * 36 * 18 + 10) * 4u);  // every member 32 bits
  EXPECT_TRUE(app_path.empty());
  EXPECT_EQ(app_done, 0);
}

TEST(SharedGlobals, ScratchAreaIsAlignedAndFull) {
  scratch_init();
  ASSERT_NE(scratch_array, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(scratch_array) % 16, 0u);
  // Writing the whole 16 MB after the aligned start stays inside the storage (ASan checks).
  scratch_array[0] = 1;
  scratch_array[scratch_size - 1] = 1;
}
