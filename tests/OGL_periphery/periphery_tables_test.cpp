// The rendering periphery's pure rules, without a GL context: quad normals, the spectrum ramp
// and the legend's entries, shader variant ids and prefixes over the legacy table, include
// expansion in a real shader folder, and constructions that are refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "OGL_3d.h"
#include "OGL_framebuffer.h"
#include "OGL_legacy_shader.h"
#include "OGL_shader.h"
#include "OGL_shader_conditional.h"
#include "UTL_cmdline.h"
#include "colr.h"
#include "harness/log_test.h"
#include "harness/test_env.h"
#include "hl_types.h"
#include "xmap.h"

namespace {

// ---- Quad normals ----

TEST(QuadNormal, CrossProductNormalisedAndDegenerateCases) {
  struct {
    const char* what;
    float p1[3], p2[3], p3[3];
    float n[3];
  } cases[] = {
      {"unit square in the x-z plane", {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 1, 0}},
      {"long edges are normalised", {0, 0, 0}, {0, 2, 0}, {0, 2, 3}, {-1, 0, 0}},
      {"winding reversed flips it", {1, 0, 1}, {1, 0, 0}, {0, 0, 0}, {0, -1, 0}},
      {"three collinear points", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 1, 0}},
      {"two corners the same", {0, 0, 0}, {3, 4, 5}, {3, 4, 5}, {0, 1, 0}},
  };
  for (const auto& c : cases) {
    float n[3];
    OGL_quad_normal(c.p1, c.p2, c.p3, n);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(n[i], c.n[i]) << c.what << " [" << i << "]";
  }
}

// ---- Spectrum ramp ----

struct Palette : testing::Test {
  colr_class saved = colr;
  float saved_alpha = ren.global_alpha;
  void SetUp() override { ren.global_alpha = 1; }
  void TearDown() override {
    colr = saved;
    ren.global_alpha = saved_alpha;
  }
};

TEST_F(Palette, SpectrumRampAnchorsAndBlends) {
  struct {
    float v;
    float rgb[3];
  } cases[] = {
      {-0.5f, {0, 0, 0}},       {0, {0, 0, 0}},          {2, {0.8f, 0, 0.8f}},
      {1, {0.8f, 0, 0.8f}},     {0.5f, {1, 1, 0}},       {0.25f, {1, 0.16f, 0.04f}},
      {1 / 12.0f, {0.5f, 0, 0}}, {0.75f, {0, 0.5f, 0.5f}},
  };
  // The ramp takes no tint.
  colr.tint[0] = colr.tint[1] = colr.tint[2] = 0.5f;
  for (const auto& c : cases) {
    float rgba[4];
    EXPECT_EQ(OGL_spectrum_rule(c.v, rgba), 1) << c.v;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(rgba[i], c.rgb[i], 1e-5) << "v " << c.v << " [" << i << "]";
    EXPECT_FLOAT_EQ(rgba[3], 1);
  }
}

TEST_F(Palette, SpectrumRampFollowsNightMonochromeAndGlobalAlpha) {
  float rgba[4];
  colr.monochrome = 1;
  OGL_spectrum_rule(0.5f, rgba);  // yellow: brightness clamped to 1, all green
  EXPECT_FLOAT_EQ(rgba[0], 0);
  EXPECT_FLOAT_EQ(rgba[1], 1);
  EXPECT_FLOAT_EQ(rgba[2], 0);
  colr.monochrome = 0;
  colr.darkness = 0.5f;  // full night: green and blue gone
  OGL_spectrum_rule(0.5f, rgba);
  EXPECT_FLOAT_EQ(rgba[1], 0);
  colr.darkness = 0;
  ren.global_alpha = 0.5f;
  EXPECT_EQ(OGL_spectrum_rule(0.5f, rgba), 0);  // translucent: glColor4f
  EXPECT_FLOAT_EQ(rgba[3], 0.5f);
}

// ---- Legend entries ----

TEST(SpectrumLegend, EntriesAlongTheLegend) {
  struct {
    const char* what;
    int i;
    float height, lo, hi;
    int entry;
  } cases[] = {
      {"first point", 0, 200, 0, 1, 0},
      {"middle", 100, 200, 0, 1, 500},
      {"last point", 199, 200, 0, 1, 995},
      {"offset range", 50, 100, 10, 20, 500},
      {"lo equal to hi", 0, 100, 5, 5, 0},
      {"lo equal to hi, later point", 77, 100, 5, 5, 0},
      {"hi below lo starts at entry 0", 0, 100, 1, 0, 0},
      {"hi below lo runs upward", 25, 100, 1, 0, 250},
      {"past the height is clamped", 400, 100, 0, 1, 999},
  };
  for (const auto& c : cases)
    EXPECT_EQ(OGL_legend_entry(c.i, c.height, c.lo, c.hi), c.entry) << c.what;
}

// ---- Shader variants ----

const OGL_conditional_t kLegacySyms[] = {
    {"FOG", 2}, {"NUM_TU", 3}, {"GAMMA", 2}, {"LIT", 2}, {nullptr, 0}};

OGL_shader_conditional legacy_like(const char* prefix) {
  return OGL_shader_conditional("legacy.glsl", nullptr, "legacy.glsl", nullptr, nullptr,
                                kLegacySyms, prefix);
}

TEST(ShaderVariants, IdsRoundTripOverTheLegacyTable) {
  OGL_shader_conditional f("legacy.glsl", nullptr, "legacy.glsl", nullptr, nullptr, kLegacySyms,
                           nullptr);
  EXPECT_EQ(f.built_count(), 0u);  // nothing is built before a bind
  int zero[4] = {0, 0, 0, 0};
  EXPECT_EQ(f.id_from_flags(zero), 0);
  int v23[4] = {1, 2, 1, 1};
  EXPECT_EQ(f.id_from_flags(v23), 23);
  int v5[4] = {1, 2, 0, 0};
  EXPECT_EQ(f.id_from_flags(v5), 5);
  // Every id decodes to values within their counts and encodes back to itself, and the legacy
  // shader's own formula (fog, units, pass kind, lighting) picks the same id.
  int saved_type = OGL_framebuffer::mTypeNow;
  for (int id = 0; id < 24; ++id) {
    int v[4];
    f.flags_from_id(id, v);
    EXPECT_LT(v[0], 2);
    EXPECT_LT(v[1], 3);
    EXPECT_LT(v[2], 2);
    EXPECT_LT(v[3], 2);
    EXPECT_EQ(f.id_from_flags(v), id);
    OGL_framebuffer::mTypeNow = v[2];
    EXPECT_EQ(OGL_legacy_variant_id(v[0] ? 0 : 1, v[1], v[3] ? 0 : 1), id) << id;
  }
  OGL_framebuffer::mTypeNow = 2;  // a G-buffer gets the gamma variants as well
  EXPECT_EQ(OGL_legacy_variant_id(1, 0, 1), 6);
  OGL_framebuffer::mTypeNow = saved_type;
}

TEST(ShaderVariants, PrefixTexts) {
  auto plain = legacy_like(nullptr);
  EXPECT_EQ(plain.variant_prefix(23),
            "#define FOG 1\n#define NUM_TU 2\n#define GAMMA 1\n#define LIT 1\n");
  EXPECT_EQ(plain.variant_prefix(0),
            "#define FOG 0\n#define NUM_TU 0\n#define GAMMA 0\n#define LIT 0\n");
  auto with = legacy_like("#define QUALITY 3\n");
  EXPECT_EQ(with.variant_prefix(5),
            "#define QUALITY 3\n#define FOG 1\n#define NUM_TU 2\n#define GAMMA 0\n#define LIT 0\n");
  // No symbols: the single id 0, with the family prefix alone or the stand-in comment.
  OGL_conditional_t none[] = {{nullptr, 0}};
  OGL_shader_conditional bare("v", nullptr, "f", nullptr, nullptr, none, nullptr);
  int nothing[1] = {0};
  EXPECT_EQ(bare.id_from_flags(nothing), 0);
  EXPECT_EQ(bare.variant_prefix(0), "// no prefix\n");
  OGL_shader_conditional only("v", nullptr, "f", nullptr, nullptr, none, "#define A 1\n");
  EXPECT_EQ(only.variant_prefix(0), "#define A 1\n");
  // A family prefix longer than any fixed buffer arrives whole, the definitions after it.
  std::string big(5000, ' ');
  big += "\n";
  auto long_one = legacy_like(big.c_str());
  std::string p = long_one.variant_prefix(23);
  EXPECT_EQ(p.size(), big.size() + 61);
  EXPECT_EQ(p.substr(big.size()), plain.variant_prefix(23));
}

TEST(ShaderVariants, NamesAndListsAreCopied) {
  const char* uniforms[] = {"u_a", "u_b", nullptr};
  OGL_shader_conditional f("v.glsl", nullptr, "f.glsl", uniforms, nullptr, kLegacySyms, nullptr);
  EXPECT_EQ(f.gshader_file, "");
  EXPECT_EQ(f.uniform_names, (std::vector<std::string>{"u_a", "u_b"}));
  EXPECT_TRUE(f.attribute_names.empty());
  EXPECT_EQ(f.symbol_names, (std::vector<std::string>{"FOG", "NUM_TU", "GAMMA", "LIT"}));
  EXPECT_EQ(f.symbol_counts, (std::vector<int>{2, 3, 2, 2}));
}

// ---- Refused constructions (programming errors end the run; under "--qa_script" with 1) ----

struct Refused : vt_log_test {
  Refused() : vt_log_test("refused") {}
};

// A symbol without values would make every id decode by a division by zero.
TEST_F(Refused, SymbolWithoutValues) {
  OGL_conditional_t bad[] = {{"FOG", 2}, {"EMPTY", 0}, {nullptr, 0}};
  EXPECT_EXIT(
      {
        chdir(dir.path.c_str());
        cmdline.add_item("--qa_script");
        OGL_shader_conditional f("v", nullptr, "f", nullptr, nullptr, bad, nullptr);
      },
      testing::ExitedWithCode(1), "");
  EXPECT_NE(log().find("A shader symbol must take at least one value.\nEMPTY\ncount: 0"),
            std::string::npos)
      << log();
}

// A G-buffer's second target and a depth texture would share one slot.
TEST_F(Refused, GBufferWithDepthTexture) {
  EXPECT_EXIT(
      {
        chdir(dir.path.c_str());
        cmdline.add_item("--qa_script");
        OGL_framebuffer f(100, 2, 4 | 8, 64, 64, 0, 0, "gbuf");
      },
      testing::ExitedWithCode(1), "");
  EXPECT_NE(log().find("A frame buffer cannot be both a G-buffer and carry a depth texture.\ngbuf"),
            std::string::npos)
      << log();
}

// ---- Include expansion in a real shader folder ----

struct Includes : vt_log_test {
  std::string old_cwd;
  Includes() : vt_log_test("includes") {}
  void SetUp() override {
    vt_log_test::SetUp();
    char buf[4096];
    old_cwd = getcwd(buf, sizeof buf) ? buf : "/";
    ASSERT_TRUE(vt_mkdirs(dir / "Resources/shaders"));
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
  }
  void TearDown() override {
    chdir(old_cwd.c_str());
    vt_log_test::TearDown();
  }
  void put(const std::string& name, const std::string& text) {
    ASSERT_TRUE(vt_write_file(dir / ("Resources/shaders/" + name), text));
  }
  std::string expand(const std::string& name) {
    xmap_class f(OGL_shader_path(name), 0, 0);
    EXPECT_TRUE(f.is_open()) << name;
    std::string out;
    do_glsl_substitutions(&f, out, 10);
    return out;
  }
  static int count(const std::string& hay, const std::string& needle) {
    int n = 0;
    for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
    return n;
  }
};

TEST_F(Includes, NestedFilesAreExpandedInPlace) {
  put("main.glsl", "A\n#include \"mid.glsl\" tail\nB // #include \"leaf.glsl\"\n");
  put("mid.glsl", "M[#include \"leaf.glsl\"]");
  put("leaf.glsl", "L");
  EXPECT_EQ(OGL_shader_path("x.glsl"), "Resources//shaders/x.glsl");
  // Anywhere in the text, comments included; what follows the closing quote stays.
  EXPECT_EQ(expand("main.glsl"), "A\nM[L] tail\nB // L\n");
  EXPECT_EQ(log(), "");
}

TEST_F(Includes, SelfIncludeStopsAfterTenLevels) {
  put("self.glsl", "S#include \"self.glsl\"E");
  std::string out = expand("self.glsl");
  EXPECT_EQ(count(out, "S"), 11);
  EXPECT_EQ(count(out, "E"), 11);
  // The deepest copy keeps its directive.
  EXPECT_EQ(out, std::string(11, 'S') + "#include \"self.glsl\"" + std::string(11, 'E'));
  EXPECT_EQ(log(),
            "Aborted #include directive because self.glsl is part of an include-infinite loop, "
            "or at least too many includes.\n");
}

TEST_F(Includes, MissingQuoteStopsTheExpansion) {
  put("leaf.glsl", "L");
  put("open.glsl", "#include \"leaf.glsl\"\nmain #include \"leaf.glsl\nrest");
  // The directive before it is done; the unclosed one and the rest stay as written.
  EXPECT_EQ(expand("open.glsl"), "L\nmain #include \"leaf.glsl\nrest");
  EXPECT_EQ(log(), "Aborted #include directive because there was no closign quote.\n");
}

TEST_F(Includes, MissingFileStaysSilently) {
  put("miss.glsl", "a #include \"nowhere.glsl\" b #include \"\" c");
  EXPECT_EQ(expand("miss.glsl"), "a #include \"nowhere.glsl\" b #include \"\" c");
  EXPECT_EQ(log(), "");
}

// An include name must not reach files outside the shader folder: "../" climbs out of it and a
// leading "/" names any file on the system.
TEST_F(Includes, NamesLeavingTheShaderFolderAreRefused) {
  ASSERT_TRUE(vt_write_file(dir / "Resources/secret.glsl", "SECRET"));
  std::string abs = dir / "Resources/secret.glsl";
  put("climb.glsl", "1#include \"../secret.glsl\"2#include \"" + abs + "\"3#include \"a/../../secret.glsl\"");
  std::string out = expand("climb.glsl");
  EXPECT_EQ(out.find("SECRET"), std::string::npos) << out;
  EXPECT_EQ(count(out, "#include"), 3);
  EXPECT_EQ(count(log(), "is outside the shader folder.\n"), 3) << log();
  // Dots inside a name are fine.
  put("a..b.glsl", "AB");
  put("dots.glsl", "#include \"a..b.glsl\"");
  EXPECT_EQ(expand("dots.glsl"), "AB");
}

}  // namespace
