#pragma once
// Fixtures shared by the image tests: files made by the test itself (and by ImageMagick's
// `convert` from raw bytes), views over them, and a way to see an alert's lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "harness/test_env.h"
#include "TEX_utils.h"
#include "xmap_standin.h"

// Writes raw top-down pixels (channels 3 = RGB, 4 = RGBA, 1 = grey) and turns them into the
// given ImageMagick output ("PNG24:x.png", "BMP3:x.bmp", ...). Returns the path.
inline std::string tex_convert_raw(const vt_temp_dir& dir, const std::string& name,
                                   const std::vector<uint8_t>& top_down, int w, int h,
                                   int channels, const std::string& out_spec,
                                   const std::string& extra = "") {
  std::string raw = dir / (name + ".raw");
  vt_write_file(raw, std::string(top_down.begin(), top_down.end()));
  const char* kind = channels == 4 ? "rgba" : channels == 3 ? "rgb" : "gray";
  std::string out = dir / name;
  std::string cmd = "convert -size " + std::to_string(w) + "x" + std::to_string(h) +
                    " -depth 8 " + kind + ":'" + raw + "' " + extra +
                    " -define png:exclude-chunks=date,time,gAMA,cHRM,sRGB,bKGD,tIME,tEXt,zTXt '" +
                    out_spec + out + "'";
  EXPECT_EQ(vt_sh(cmd), 0) << cmd;
  return out;
}

// Runs stmt in a death-test child with standard output joined to standard error, so that the
// alert's text path ("Kestrow Error:" and the lines) can be matched.
#define EXPECT_ALERT_EXIT(stmt, pred, regex) \
  EXPECT_EXIT(                              \
      {                                     \
        dup2(2, 1);                         \
        stmt;                               \
      },                                    \
      pred, regex)
