/*
 * Checks the embedded resources against real files. Names with the exact "RESOURCE:" prefix are
 * stripped in place, and a name lookup returns memory whose bytes match the installed DejaVu
 * fonts. The PNGs carry the PNG signature. An xmap_class view over a resource points straight into
 * that memory and never frees it. A last test runs the real program, has it write embedded fonts
 * to disk, and loads them with FreeType to prove they are intact.
 */
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include "UTL_resources.h"
#include "harness/test_env.h"
#include "xmap.h"

namespace {

// The installed DejaVu fonts are the reference copies the embedded bytes are compared with, so
// these tests need those files present at these paths.
const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Only the exact upper-case "RESOURCE:" at the very start counts: "RESOURCE:map.png" becomes
// "map.png" and returns 1, while "resource:", "RESOURCES:" and "/RESOURCE:" return 0 and stay
// unchanged.
TEST(Resources, PathPrefix) {
  struct {
    const char* in;
    int is;
    const char* out;
  } cases[] = {{"RESOURCE:map.png", 1, "map.png"},
               {"resource:map.png", 0, "resource:map.png"},
               {"RESOURCE", 0, "RESOURCE"},
               {"RESOURCE:", 1, ""},
               {"RESOURCES:x", 0, "RESOURCES:x"},
               {"/RESOURCE:x", 0, "/RESOURCE:x"}};
  for (const auto& c : cases) {
    std::string p = c.in;
    EXPECT_EQ(UTL_path_is_resource(p), c.is) << c.in;
    EXPECT_EQ(p, c.out) << c.in;
  }
}

TEST(Resources, LookupByName) {
  // Size starts at -7 so the check shows the call wrote the length instead of leaving it.
  int size = -7;
  char* mem = UTL_resource_get_memory("DejaVuSans.ttf", size);
  ASSERT_NE(mem, nullptr);
  std::string disk = vt_read_file(kDejaVu);
  EXPECT_EQ(size, (int)disk.size());
  EXPECT_EQ(std::string(mem, (size_t)size), disk);
  int size2 = 0;
  // A '-' spelling gives back the very same pointer, so both names reach one embedded copy.
  EXPECT_EQ(UTL_resource_get_memory("DejaVuSans-ttf", size2), mem);  // '-' maps like '.'
  EXPECT_EQ(size2, size);
  // The size out-parameter also accepts an int64_t, and gets the bold font's full length.
  int64_t big = 0;
  EXPECT_EQ(UTL_resource_get_memory("DejaVuSansBold.ttf", big) != nullptr, true);
  EXPECT_EQ(big, (int64_t)vt_read_file(kDejaVuBold).size());
  for (const char* png : {"map.png", "interface.png", "background.png", "elements_English.png",
                          "elements_French.png", "elements_German.png", "elements_Russian.png",
                          "elements_Italian.png", "elements_Spanish.png"}) {
    int n = 0;
    char* p = UTL_resource_get_memory(png, n);
    ASSERT_NE(p, nullptr) << png;
    ASSERT_GT(n, 8) << png;
    EXPECT_EQ(std::string(p, 8), "\x89PNG\r\n\x1a\n") << png;
  }
  // A missing name, an empty one, a folder prefix or a blank all give null and leave the size at
  // 1234.
  for (const char* none : {"Italian.txt", "", "fonts/DejaVuSans.ttf", "DejaVu Sans.ttf"}) {
    int n = 1234;
    EXPECT_EQ(UTL_resource_get_memory(none, n), nullptr) << none;
    EXPECT_EQ(n, 1234) << none;
  }
}

TEST(Resources, ViewsOfResourcesIgnoreOffsetsAndNeverFreeTheMemory) {
  int size = 0;
  char* mem = UTL_resource_get_memory("DejaVuSans.ttf", size);
  {
    // The extra constructor arguments, which the test name calls offsets, are ignored: begin and
    // cursor both sit at the embedded start and fd is -1.
    xmap_class v("RESOURCE:DejaVuSans.ttf", 4096, 10);
    EXPECT_EQ(v.begin, mem);
    EXPECT_EQ(v.cursor, mem);
    EXPECT_EQ(v.end, mem + size);
    EXPECT_EQ(v.embedded, 1);
    EXPECT_EQ(v.fd, -1);
    v.close();
  }
  // After close and destruction the first four font bytes still read back, so the view did not
  // free the memory.
  EXPECT_EQ(std::string(mem, 4), std::string("\0\1\0\0", 4));  // still readable
  // An unknown resource gives an empty view that is still marked embedded.
  xmap_class none("RESOURCE:Italian.txt");
  EXPECT_EQ(none.begin, nullptr);
  EXPECT_EQ(none.embedded, 1);
}

// The fonts are inside the real installer program, not only in this test binary: the program
// reads "RESOURCE:DejaVuSansBold.ttf" through its own view and writes the bytes out, and
// FreeType accepts them as DejaVu Sans Bold.
TEST(Resources, TheProgramCarriesItsFonts) {
  vt_temp_dir dir("res");
  for (const auto& f : {std::make_pair("DejaVuSansBold.ttf", kDejaVuBold),
                        std::make_pair("DejaVuSans.ttf", kDejaVu)}) {
    std::string out = dir / f.first;
    vt_run_result r = vt_run({vt_program(), std::string("--dump_resource=") + f.first,
                              "--dump_resource_out=" + out});
    ASSERT_EQ(r.status, 0) << r.output;
    std::string bytes = vt_read_file(out);
    EXPECT_EQ(bytes, vt_read_file(f.second));
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Memory_Face(lib, (const FT_Byte*)bytes.data(), (FT_Long)bytes.size(), 0, &face), 0);
    EXPECT_STREQ(face->family_name, "DejaVu Sans");
    EXPECT_STREQ(face->style_name, std::string(f.first) == "DejaVuSans.ttf" ? "Book" : "Bold");
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
  }
  vt_run_result r = vt_run({vt_program(), "--dump_resource=Italian.txt",
                            "--dump_resource_out=" + dir / "it"});
  // An unknown resource makes the program exit with status 1 and write no file.
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(vt_exists(dir / "it"));
}

}  // namespace
