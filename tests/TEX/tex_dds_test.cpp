// DDS headers, DXT block flips and gamma correction, and the DDS writer through libsquish.
#include <cstring>

#include "OGL/colr_standin.h"
#include "TEX_dds.h"
#include "tex_fixtures.h"

namespace {
void put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = (char)(v >> (8 * i));
}
std::string dds_header(int w, int h, uint32_t flags, uint32_t pf, const char* fourcc, uint32_t caps,
                       size_t data_bytes) {
  std::string s(128 + data_bytes, '\0');
  memcpy(&s[0], "DDS ", 4);
  put32(s, 8, flags);
  put32(s, 12, h);
  put32(s, 16, w);
  put32(s, 80, pf);
  memcpy(&s[84], fourcc, 4);
  put32(s, 108, caps);
  return s;
}

struct identity_gamma {
  colr_class saved = colr;
  identity_gamma() {
    colr.screen_gamma = colr.file_gamma;
    colr.rebuild_gamma();
  }
  ~identity_gamma() { colr = saved; }
};
}  // namespace

struct dds_case {
  const char* what;
  uint32_t flags, pf;
  const char* fourcc;
  uint32_t caps;
  size_t data;
  int ok;
  unsigned format;
  int mips;
};

TEST(TexDds, HeaderTable) {
  vt_temp_dir dir("dds");
  const dds_case cases[] = {
      {"DXT1 with chain", 0x20000, 0x4, "DXT1", 0x400000, 8 * 16 + 8 * 4 + 8 + 8 + 8, 1, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 1},
      {"DXT5 and RGB flag with alpha: BGRA wins", 0, 0x45, "DXT5", 0, 16 * 16 * 4, 1, GL_BGRA, 0},
      {"RGB flag without alpha", 0, 0x40, "XXXX", 0, 16 * 16 * 3, 1, GL_BGR, 0},
      {"unknown FourCC even with the RGB flag", 0, 0x44, "ABCD", 0, 4096, 0, 0, 0},
      {"count flag without mip caps", 0x20000, 0x4, "DXT3", 0, 16 * 16, 1, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0},
      {"neither flag", 0, 0, "DXT1", 0, 4096, 0, 0, 0},
      {"data shorter than the header says", 0x20000, 0x4, "DXT5", 0x400000, 16 * 16 - 1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    std::string bytes = dds_header(16, 16, c.flags, c.pf, c.fourcc, c.caps, c.data);
    vt_write_file(dir / "t.dds", bytes);
    xmap_class v(dir / "t.dds", 0, 0);
    unsigned char* data = nullptr;
    TEX_image_desc d{};
    EXPECT_EQ(TEX_load_dds("t.dds", v, data, d), c.ok) << c.what;
    if (!c.ok) continue;
    EXPECT_EQ(d.format, c.format) << c.what;
    EXPECT_EQ(d.has_mips, c.mips) << c.what;
    EXPECT_EQ(d.width, 16);
    EXPECT_EQ(data, (unsigned char*)v.begin + 128);
  }
  // Short, wrong magic, zero and absurd sizes.
  for (auto s : {std::string("DDS "), std::string(200, 'x'),
                 dds_header(0, 4, 0, 0x4, "DXT1", 0, 64), dds_header(1 << 20, 4, 0, 0x4, "DXT1", 0, 64)}) {
    vt_write_file(dir / "b.dds", s);
    xmap_class v(dir / "b.dds", 0, 0);
    unsigned char* data = nullptr;
    TEX_image_desc d{};
    EXPECT_EQ(TEX_load_dds("b.dds", v, data, d), 0);
  }
}

TEST(TexDds, BlockFlips) {
  identity_gamma g;
  DXTColBlock b = {0xF800, 0x001F, {0x1B, 0x2C, 0x3D, 0x4E}};
  DXTColBlock orig = b;
  EXPECT_EQ(nv_flip_blocks_dxtc1(&b, 1, 0), 0);
  EXPECT_EQ(b.row[0], 0x4E);
  nv_flip_blocks_dxtc1(&b, 1, 0);
  EXPECT_EQ(0, memcmp(&b, &orig, 8));
  // A three-colour block (colour 0 not above colour 1) with an index 3 is transparent.
  DXTColBlock t = {0x0001, 0x0002, {0, 0, 0xC0, 0}};
  EXPECT_EQ(nv_flip_blocks_dxtc1(&t, 1, 0), 1);

  DXT5AlphaBlock a = {9, 8, {0}};
  uint64_t bits = 0x001ull | (0x002ull << 12) | (0x003ull << 24) | (0x004ull << 36);
  for (int i = 0; i < 6; ++i) a.idx[i] = (uint8_t)(bits >> (8 * i));
  nv_flip_dxt5_alpha(&a);
  uint64_t got = 0;
  for (int i = 0; i < 6; ++i) got |= (uint64_t)a.idx[i] << (8 * i);
  EXPECT_EQ(got, 0x004ull | (0x003ull << 12) | (0x002ull << 24) | (0x001ull << 36));
  EXPECT_EQ(a.alpha0, 9);
}

TEST(TexDds, GammaCorrection) {
  {
    identity_gamma g;
    DXTColBlock b = {0x1234, 0x4321, {1, 2, 3, 4}}, o = b;
    nv_gamma_correct(&b);
    EXPECT_EQ(0, memcmp(&b, &o, 8));
  }
  uint16_t c = 0xFFFF;
  EXPECT_EQ(IncColor565(c), 0);
  c = 0x07E0 | 0x001F;  // green and blue at maximum
  EXPECT_EQ(IncColor565(c), 1);
  EXPECT_EQ(c, 0x0800 | 0x07E0 | 0x001F);
  c = 0;
  EXPECT_EQ(DecColor565(c), 0);
  c = 0x0800;
  EXPECT_EQ(DecColor565(c), 1);
  EXPECT_EQ(c, 0);

  // Two whites of a four-colour block stay a four-colour block: white and white minus a green step.
  colr_class saved = colr;
  for (int i = 0; i < 256; ++i) colr.gamma_table[i] = 255;
  colr.gamma_differs = 1;
  DXTColBlock w = {0xFFFF, 0xFFFE, {0x00, 0x55, 0xAA, 0xFF}};
  nv_gamma_correct(&w);
  EXPECT_EQ(w.col0, 0xFFFF);
  EXPECT_EQ(w.col1, 0xFFFF - 0x20);
  EXPECT_EQ(w.row[0], 0x55);  // every index XOR 1
  // Equal non-white colours: colour 0 steps up by green.
  for (int i = 0; i < 256; ++i) colr.gamma_table[i] = 64;
  DXTColBlock m = {0x1000, 0x0800, {0, 0, 0, 0}};
  nv_gamma_correct(&m);
  EXPECT_EQ(m.col1, (8 << 11) | (16 << 5) | 8);
  EXPECT_EQ(m.col0, m.col1 + 0x20);
  // A reversing table swaps the end colours; DXT5 colour blocks remap as four colours and the
  // alpha block is left alone.
  for (int i = 0; i < 256; ++i) colr.gamma_table[i] = (unsigned char)(255 - i);
  DXT5Block d5 = {{7, 3, {1, 2, 3, 4, 5, 6}}, {0x2000, 0x1000, {0xE4, 0xE4, 0xE4, 0xE4}}};
  DXT5AlphaBlock alpha_before = d5.alpha;
  nv_flip_blocks_dxtc5(&d5, 1, 0);
  EXPECT_GT(d5.col.col0, d5.col.col1);
  EXPECT_EQ(d5.col.row[0], 0xB1);  // indices 0,1,2,3 -> 1,0,3,2
  EXPECT_EQ(d5.alpha.alpha0, alpha_before.alpha0);
  colr = saved;
}

// An 8x8 DXT1 picture whose blocks are all four-colour answers 0; the mip chain's small levels
// are flipped too.
TEST(TexDds, FlipYChainAndTransparency) {
  identity_gamma g;
  TEX_image_desc d = {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 8, 8, 0, 1};
  std::vector<uint8_t> px(TEX_bytes_needed_for_image(d));
  for (size_t i = 0; i < px.size(); i += 8) {
    DXTColBlock b = {0xF000, 0x0F00, {(uint8_t)i, 1, 2, 3}};
    memcpy(&px[i], &b, 8);
  }
  auto orig = px;
  EXPECT_EQ(TEX_flip_y(d, px.data()), 0);
  // Level 0: block row 0 and 1 exchanged, rows reversed inside.
  DXTColBlock b0;
  memcpy(&b0, &px[0], 8);
  EXPECT_EQ(b0.row[3], orig[16 + 4]);
  EXPECT_EQ(b0.row[0], 3);
  // Levels 4x4, 2x2, 1x1 (single blocks) are flipped in place: rows reversed over the level's height.
  DXTColBlock l1, l2;
  memcpy(&l1, &px[32], 8);
  memcpy(&l2, &px[40], 8);
  EXPECT_EQ(l1.row[0], 3);
  EXPECT_EQ(l2.row[0], 1);  // 2 rows high: rows 0 and 1 exchanged
  EXPECT_EQ(l2.row[1], orig[44]);
  EXPECT_EQ(l2.row[2], 2);

  memcpy(&px[0], "\x01\x00\x02\x00\x03\x00\x00\x00", 8);  // three-colour block, index 3
  EXPECT_NE(TEX_flip_y(d, px.data()), 0);
}

TEST(TexDdsDeath, FlipOfOtherFormat) {
  TEX_image_desc d = {GL_DEPTH_COMPONENT, 2, 2, 0, 0};
  std::vector<uint8_t> px(16);
  EXPECT_ALERT_EXIT(TEX_flip_y(d, px.data()), testing::KilledBySignal(SIGABRT), "Illegal format!");
}

TEST(TexDds, WriterHeaderAndRoundTrip) {
  vt_temp_dir dir("dds");
  std::vector<uint8_t> rgb(4 * 4 * 3, 200);
  TEX_image_desc d = {GL_RGB, 4, 4, 0, 0};
  ASSERT_EQ(TEX_save_dds(dir / "a.dds", rgb.data(), d), 1);
  std::string f = vt_read_file(dir / "a.dds");
  ASSERT_EQ(f.size(), 128u + 8 + 8 + 8);
  EXPECT_EQ(f.substr(0, 4), "DDS ");
  EXPECT_EQ(f.substr(84, 4), "DXT1");
  EXPECT_EQ((uint8_t)f[28], 3);  // mip count
  xmap_class v(dir / "a.dds", 0, 0);
  unsigned char* data = nullptr;
  TEX_image_desc r{};
  ASSERT_EQ(TEX_load_dds("a.dds", v, data, r), 1);
  EXPECT_EQ(r.has_mips, 1);
  EXPECT_EQ(r.format, (unsigned)GL_COMPRESSED_RGB_S3TC_DXT1_EXT);
  std::vector<uint8_t> rgba(8 * 2 * 4, 90);
  TEX_image_desc d5 = {GL_RGBA, 8, 2, 0, 0};
  ASSERT_EQ(TEX_save_dds(dir / "b.dds", rgba.data(), d5), 1);
  EXPECT_EQ(vt_read_file(dir / "b.dds").substr(84, 4), "DXT5");
  // ImageMagick reads back what libsquish wrote.
  auto id = vt_run({"identify", "-format", "%w %h", dir / "b.dds"});
  EXPECT_EQ(id.output.substr(0, 3), "8 2");
}
