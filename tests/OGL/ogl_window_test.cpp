// The console window and its GL context under Xvfb: the window's properties as the window
// manager sees them (xprop, xwininfo), the multisample fall-back, the failure exits, the
// capability report with its switches, and pixels drawn by the 2-D primitives (glReadPixels).
// gtest before Xlib: Xlib defines None and Bool as macros.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "OGL_camera.h"
#include "OGL_draw.h"
#include "OGL_extensions.h"
#include "OGL_matrix.h"
#include "OGL_view.h"
#include "UTL_cmdline.h"
#include "colr.h"
#include "cons.h"
#include "harness/test_env.h"
#include "hl_types.h"
#include "reno.h"
#include "wins.h"

namespace {

vt_temp_dir* g_dir;

// Reopens the log into a fresh file of the test folder and returns its path.
std::string fresh_log(const std::string& name) {
  xer.close();
  std::string path = *g_dir / name;
  xer.open(path);
  return path;
}

std::string log_text(const std::string& path) {
  xer.flush();
  return vt_read_file(path);
}

bool contains(const std::string& hay, const std::string& needle) {
  return hay.find(needle) != std::string::npos;
}

// A private Xvfb of our own (for screens the harness does not give: small, or without GLX).
struct private_xvfb {
  pid_t pid = -1;
  std::string display;
  explicit private_xvfb(const std::vector<std::string>& extra) {
    int fd[2];
    if (pipe(fd) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(fd[0]);
      int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 1);
      dup2(devnull, 2);
      std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fd[1]), "-nolisten",
                                       "tcp"};
      args.insert(args.end(), extra.begin(), extra.end());
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execvp("Xvfb", argv.data());
      _exit(127);
    }
    close(fd[1]);
    // The server writes the number, then a line end: read up to the line end, and keep the
    // pipe open while the server lives (closing it early makes its second write fail).
    read_fd = fd[0];
    std::string got;
    pollfd p = {read_fd, POLLIN, 0};
    while (got.find('\n') == std::string::npos && poll(&p, 1, 30000) > 0) {
      char buf[32];
      ssize_t n = read(read_fd, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, (size_t)n);
    }
    if (got.find('\n') != std::string::npos) display = ":" + got.substr(0, got.find('\n'));
  }
  int read_fd = -1;
  ~private_xvfb() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    if (read_fd >= 0) close(read_fd);
  }
};

class ConsoleWindow : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_dir = new vt_temp_dir("ogl_window");
    fresh_log("startup.txt");
    cmdline.clear();
    setenv("DESKTOP_STARTUP_ID", "vantrel-test_TIME0", 1);
    wins.windowed_dx = 800;
    wins.windowed_dy = 600;
    reno.tex_res = 5;
    reno.alias_req = 0;
    ren.global_alpha = 1;
    wins.cur_win = 0;
    cons.cons_make(0);
    glExt.init_extensions();
    reno.reno_init();
    wins.start_win(-1);
    OGL_pix_specs(0);
    wins.start_win(0);
    unsetenv("DESKTOP_STARTUP_ID");
  }
  static void TearDownTestSuite() {
    cons.cons_nuke(0);
    xer.close();
    delete g_dir;
  }
  void SetUp() override {
    wins.start_win(0);
    colr.darkness = 0;
    colr.monochrome = 0;
  }

  static std::string window_id() {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%lx", (unsigned long)cons.windows[0]);
    return buf;
  }

  // The back buffer's pixel at window pixel (x, y), as r, g, b bytes.
  static std::vector<int> pixel(int x, int y) {
    unsigned char p[4] = {};
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
  }
  static std::vector<int> rgb(int r, int g, int b) { return {r, g, b}; }

  // Clears the whole window to a known background colour 39.
  static void clear_to_background() {
    colr.col_assign(39, 68 / 255.0f, 85 / 255.0f, 105 / 255.0f);
    OGL_plot_back_col();
  }
};

const std::vector<int> kBack = {68, 85, 105};
// The probe ends with the GL driver's own allocations still held (Mesa frees them lazily).
const char* const kNoLeakCheck = "ASAN_OPTIONS=detect_leaks=0";

}  // namespace

// ---- The window as the window manager sees it ----

TEST_F(ConsoleWindow, PropertiesSeenByXprop) {
  XSync(cons.display, False);
  vt_run_result r = vt_run({"xprop", "-id", window_id()});
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string& p = r.output;
  EXPECT_TRUE(contains(p, "WM_NAME(STRING) = \"Kestrow\"")) << p;
  EXPECT_TRUE(contains(p, "_NET_WM_NAME(UTF8_STRING) = \"Kestrow\"")) << p;
  EXPECT_TRUE(contains(p, "WM_CLASS(STRING) = \"main_window\", \"Vantrel\"")) << p;
  EXPECT_TRUE(contains(p, "_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_NORMAL")) << p;
  EXPECT_TRUE(contains(p,
                       "_NET_WM_ALLOWED_ACTIONS(ATOM) = _NET_WM_ACTION_CLOSE, "
                       "_NET_WM_ACTION_MOVE, _NET_WM_ACTION_FULLSCREEN, _NET_WM_ACTION_RESIZE, "
                       "_NET_WM_ACTION_MAXIMIZE_VERT, _NET_WM_ACTION_MAXIMIZE_HORZ"))
      << p;
  EXPECT_TRUE(contains(p, "WM_PROTOCOLS(ATOM): protocols  WM_DELETE_WINDOW")) << p;
  EXPECT_TRUE(contains(p, "_NET_STARTUP_ID(UTF8_STRING) = \"vantrel-test_TIME0\"")) << p;
  // Fixed size: minimum and maximum both 800 x 600, centred gravity.
  EXPECT_TRUE(contains(p, "program specified minimum size: 800 by 600")) << p;
  EXPECT_TRUE(contains(p, "program specified maximum size: 800 by 600")) << p;
  EXPECT_TRUE(contains(p, "window gravity: Center")) << p;
}

TEST_F(ConsoleWindow, SizeSeenByXwininfo) {
  XSync(cons.display, False);
  vt_run_result r = vt_run({"xwininfo", "-id", window_id()});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "Width: 800")) << r.output;
  EXPECT_TRUE(contains(r.output, "Height: 600")) << r.output;
  EXPECT_TRUE(contains(r.output, "Map State: IsViewable")) << r.output;
  EXPECT_EQ(wins.pix_dx, 800);
  EXPECT_EQ(wins.pix_dy, 600);
}

TEST_F(ConsoleWindow, DefaultGlStateOfTheNewContext) {
  GLint v = -1;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &v);
  EXPECT_EQ(v, 1);
  glGetIntegerv(GL_PACK_ALIGNMENT, &v);
  EXPECT_EQ(v, 1);
  GLboolean mask = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  EXPECT_EQ(mask, GL_FALSE);
  glGetIntegerv(GL_BLEND_SRC, &v);
  EXPECT_EQ(v, GL_SRC_ALPHA);
  glGetIntegerv(GL_ALPHA_TEST_FUNC, &v);
  EXPECT_EQ(v, GL_GREATER);
  glGetIntegerv(GL_FRONT_FACE, &v);
  EXPECT_EQ(v, GL_CW);
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  EXPECT_EQ(reno.alias_got, 0);
}

// Each multisample level Xvfb lacks falls back to the next lower one.
TEST_F(ConsoleWindow, MultisampleFallbackPicksAnOfferedVisual) {
  for (int req : {0, 2, 4}) {
    vt_run_result r =
        vt_run({VT_WINDOW_PROBE, "--alias_req=" + std::to_string(req)}, {kNoLeakCheck});
    ASSERT_EQ(r.status, 0) << r.output;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.output, m, std::regex("alias_got=(\\d+) samples=(-?\\d+)")))
        << r.output;
    int got = std::stoi(m[1]), samples = std::stoi(m[2]);
    EXPECT_LE(got, req);
    EXPECT_GE(got, 0);
    const int level_samples[] = {0, 2, 4, 8, 16};
    if (got == 0) {
      EXPECT_LE(samples, 1) << r.output;
    } else {
      EXPECT_GE(samples, level_samples[got]) << r.output;
    }
  }
}

// ---- Failure exits: a clear line on standard output and status 1 ----

TEST_F(ConsoleWindow, NoDisplayExitsWithALine) {
  vt_run_result r = vt_run({VT_WINDOW_PROBE}, {"DISPLAY=", kNoLeakCheck});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(contains(r.output, "I could not open the X display.")) << r.output;
}

TEST_F(ConsoleWindow, NoGlxVisualExitsWithALine) {
  private_xvfb x({"-screen", "0", "1024x768x24", "-extension", "GLX"});
  ASSERT_FALSE(x.display.empty()) << "private Xvfb did not start";
  vt_run_result r = vt_run({VT_WINDOW_PROBE, "--alias_req=2"}, {"DISPLAY=" + x.display, kNoLeakCheck});
  EXPECT_EQ(r.status, 1) << r.output << x.display;
  EXPECT_TRUE(contains(r.output, "Whoah -- no matter how hard I tried, I failed to get a GLX "
                                 "visual."))
      << r.output;
}

// On a screen smaller than 1024 x 768 start-up asks for a 1024 x 768 full screen before the
// window exists: nothing may act on that missing window (an X error each), and since the mode
// is never switched the window is made no larger than the screen.
TEST_F(ConsoleWindow, SmallScreenMakesNoRequestOnAMissingWindowAndNoWindowLargerThanIt) {
  const struct {
    const char* screen;
    const char* size;
    const char* log_line;  // null: the 800 x 600 window fits
  } rows[] = {
      {"640x480x24", "size=640x480",
       "The window was last: 800,600 and my monitor is 640,480.  Setting window to 640x480 it "
       "fits on screen.\n"},
      {"800x600x24", "size=800x600", nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.screen);
    private_xvfb x({"-screen", "0", row.screen, "+extension", "GLX"});
    ASSERT_FALSE(x.display.empty()) << "private Xvfb did not start";
    std::string log = *g_dir / "small.txt";
    vt_run_result r = vt_run({VT_WINDOW_PROBE, "--full_first", "--log=" + log},
                             {"DISPLAY=" + x.display, "LIBGL_ALWAYS_SOFTWARE=1", kNoLeakCheck});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(contains(r.output, "x_errors=0")) << r.output;
    EXPECT_TRUE(contains(r.output, row.size)) << r.output;
    if (row.log_line) {
      EXPECT_TRUE(contains(vt_read_file(log), row.log_line)) << vt_read_file(log);
    }
  }
}

// Without XRandR the mode list holds the current screen size (rate unknown).
TEST_F(ConsoleWindow, ModeListWithoutXrandr) {
  private_xvfb x({"-screen", "0", "1152x864x24", "-extension", "RANDR"});
  ASSERT_FALSE(x.display.empty()) << "private Xvfb did not start";
  vt_run_result r = vt_run({VT_WINDOW_PROBE, "--modes"}, {"DISPLAY=" + x.display, kNoLeakCheck});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "mode: Default Monitor Settings\nmode: 1152 x 864, 32 bit color\n");
}

TEST_F(ConsoleWindow, ModeListFromXrandr) {
  MACIBM_find_monitor_modes();
  ASSERT_GE(g_res_vec.size(), 1u);
  EXPECT_EQ(g_res_vec[0].text, "Default Monitor Settings");
  EXPECT_EQ(g_res_vec[0].width, 0);
  bool screen_listed = false;
  for (const monitor_res_struct& m : g_res_vec)
    screen_listed = screen_listed || (m.width == 1280 && m.height == 1024 && m.depth == 32);
  EXPECT_TRUE(screen_listed);  // the harness's 1280 x 1024 screen
  g_res_vec.clear();
}

// X errors are logged with the server's text; the process goes on.
TEST_F(ConsoleWindow, XErrorsAreLoggedNotFatal) {
  std::string path = fresh_log("xerr.txt");
  int before = LIN_x_error_count();
  XMapWindow(cons.display, (Window)0x7ffffff);
  XSync(cons.display, False);
  EXPECT_EQ(LIN_x_error_count(), before + 1);
  EXPECT_TRUE(contains(log_text(path), "X11: BadWindow")) << log_text(path);
}

TEST_F(ConsoleWindow, SecondConsoleAndLoaderContext) {
  EXPECT_EQ(cons.num_cons(-1), 1);
  EXPECT_EQ(cons.num_cons(2), 0);
  Window second = cons.windows[1];
  EXPECT_NE(second, 0u);
  cons.num_cons(2);  // already two: nothing new
  EXPECT_EQ(cons.windows[1], second);
  EXPECT_EQ(cons.num_cons(-1), 2);
  EXPECT_EQ(glXGetCurrentContext(), cons.contexts[0]);
  int x = 0, y = 0;
  Window child;
  XSync(cons.display, False);
  XTranslateCoordinates(cons.display, second, DefaultRootWindow(cons.display), 0, 0, &x, &y,
                        &child);
  EXPECT_EQ(x, 800);  // where a windowed window 0 ends
  cons.num_cons(1);
  EXPECT_EQ(cons.windows[1], 0u);
  EXPECT_EQ(cons.contexts[1], nullptr);
  EXPECT_EQ(cons.num_cons(-1), 1);

  GLXContext loader = cons.cons_make_loader();
  ASSERT_NE(loader, nullptr);
  glXDestroyContext(cons.display, loader);
  EXPECT_EQ(glXGetCurrentContext(), cons.contexts[0]);
}

// Full screen is the window manager's state: requests only, the screen mode never changes.
TEST_F(ConsoleWindow, FullScreenAndBack) {
  auto requests = [](auto f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
  };
  auto origin = [] {
    int x = 0, y = 0;
    Window child;
    XSync(cons.display, False);
    XTranslateCoordinates(cons.display, cons.windows[0], DefaultRootWindow(cons.display), 0, 0,
                          &x, &y, &child);
    return std::pair<int, int>(x, y);
  };
  wins.full_screen = 0;
  EXPECT_EQ(requests([] { MACIBM_go_full_screen(0); }), "");  // already windowed
  // With no full-screen size the screen's own size is used: the window is left to the WM.
  EXPECT_EQ(requests([] { MACIBM_go_full_screen(1); }), "Setting draggable to: 0\n");
  EXPECT_EQ(wins.full_screen, 1);
  EXPECT_EQ(requests([] { MACIBM_go_full_screen(1); }), "");
  EXPECT_EQ(requests([] { MACIBM_go_full_screen(2); }), "Setting draggable to: 0\n");
  // Back to windowed: 600 is lower than the screen, so draggable, centred at 800 x 600.
  EXPECT_EQ(requests([] { MACIBM_go_full_screen(0); }), "Setting draggable to: 1\n");
  EXPECT_EQ(origin(), (std::pair<int, int>(240, 212)));
  EXPECT_EQ(wins.desk_depth, 24);
  // While quitting, going windowed only sends the requests.
  MACIBM_go_full_screen(1);
  XMoveWindow(cons.display, cons.windows[0], 10, 20);
  app_done = 1;
  EXPECT_EQ(requests([] { MACIBM_go_full_screen(0); }), "Setting draggable to: 1\n");
  app_done = 0;
  EXPECT_EQ(origin(), (std::pair<int, int>(10, 20)));
  XMoveWindow(cons.display, cons.windows[0], 0, 0);
  XSync(cons.display, False);
  EXPECT_EQ(MACIBM_set_monitor_res(1024, 768, 32, 60), 1);
  EXPECT_EQ(MACIBM_set_monitor_res(0, 0, 0, 0), 1);
  EXPECT_EQ(resize_recurse, 0);
}

// ---- Capability report ----

TEST_F(ConsoleWindow, CapabilityReportInTheLog) {
  std::string path = fresh_log("caps.txt");
  cmdline.clear();
  glExt.init_extensions();
  std::string log = log_text(path);
  const char* labels[] = {"OpenGL Vendor    : ", "OpenGL Render    : ", "OpenGL Version   : ",
                          "OpenGL Extensions: ", "GLX Extensions: ",    "threaded_avail   : 0\n",
                          "sblend_avail     : ", "vprog_avail      : ", "fprog_avail      : ",
                          "glsl_avail       : ", "first-gen shaders: ", "framebuffer_srgb : ",
                          "max tex units    : ", "max iso filtering: ", "max texture size : ",
                          "max point size   : ", "idx in vram      : 1\n",
                          "use_vsync1       : 0\n", "use_vsync2       : 0\n"};
  for (const char* l : labels) EXPECT_TRUE(contains(log, l)) << "missing " << l << "\n" << log;
  EXPECT_EQ(glExt.threaded_avail, 0);
  EXPECT_GE(reno.tex_units, 1);
  EXPECT_EQ(contains(log, "framebuf_avail   : 1\n"), glExt.framebuf_avail == 1);
  EXPECT_NE(reno.gl_version, nullptr);
  // Entry points of the features found are looked up.
  if (glExt.framebuf_avail) {
    EXPECT_NE(glExt.glBindFramebufferEXT, nullptr);
  }
  if (glExt.shad_objs_avail) {
    EXPECT_NE(glExt.glUseProgramObjectARB, nullptr);
  }
  EXPECT_NE(OGL_extensions::glGetProcAddress("glBindBufferARB"), nullptr);
  // Mesa offers multitexturing and GL 1.4: no quit alert (the probe returned).
  EXPECT_EQ(glExt.multitex_avail, 1);
}

TEST_F(ConsoleWindow, CommandLineSwitchesAreHonoured) {
  std::string path = fresh_log("switches.txt");
  cmdline.clear();
  for (const char* o : {"--no_fbos", "--no_glsl", "--no_vbos", "--num_units=2",
                        "--no_aniso_filtering", "--no_idx_vram", "--no_fbo_blit", "--no_sblendf"})
    cmdline.add_item(o);
  glExt.init_extensions();
  std::string log = log_text(path);
  EXPECT_EQ(glExt.framebuf_avail, 0);
  EXPECT_EQ(glExt.frameblit_avail, 0);
  EXPECT_EQ(glExt.glsl_avail, 0);
  EXPECT_EQ(glExt.vbo_avail, 0);
  EXPECT_EQ(glExt.pbo_avail, 0);
  EXPECT_EQ(glExt.aniso_avail, 0);
  EXPECT_EQ(glExt.idx_in_vram, 0);
  EXPECT_EQ(glExt.sblendf_avail, 0);
  EXPECT_EQ(reno.max_aniso, 1.0f);
  EXPECT_EQ(reno.tex_units, 2);
  for (const char* l : {"framebuf_avail   : 0\n", "frameblit_avail  : 0\n", "vbo_avail        : 0\n",
                        "pbo_avail        : 0\n", "max tex units    : 2 (", "idx in vram      : 0\n",
                        "max iso filtering: 1", "sblend_avail     : 0/"})
    EXPECT_TRUE(contains(log, l)) << "missing " << l << "\n" << log;
  EXPECT_TRUE(contains(log, "glsl_avail       : 0 ("));
  // No PBO message: "--no_vbos" clears PBOs after the PBO rule.
  EXPECT_FALSE(contains(log, "Disabling PBOs"));

  // Back to the plain probe for the other tests.
  cmdline.clear();
  fresh_log("after.txt");
  glExt.init_extensions();
}

// ---- Projection and pixels ----

TEST_F(ConsoleWindow, TwoDProjectionIsOneUnitPerPixel) {
  GLfloat proj[16], mv[16], want[16];
  GLint vp[4];
  glGetFloatv(GL_PROJECTION_MATRIX, proj);
  glGetFloatv(GL_MODELVIEW_MATRIX, mv);
  glGetIntegerv(GL_VIEWPORT, vp);
  buildOrthoMatrixf(want, 0, 800, 0, 600, -1, 1);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(proj[i], want[i], 1e-6) << i;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(mv[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
  EXPECT_EQ(vp[0], 0);
  EXPECT_EQ(vp[1], 0);
  EXPECT_EQ(vp[2], 800);
  EXPECT_EQ(vp[3], 600);
  EXPECT_EQ(wins.design_x0, 0);
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
}

TEST_F(ConsoleWindow, ViewportAspectAndPerspective) {
  OGL_viewport(2, -1, 0, -1, 0, 1, 800, -1, 1, 600, 1, 1.0f, 1, 0);
  EXPECT_FLOAT_EQ(xcam.ortho_bottom, -0.75f);
  EXPECT_FLOAT_EQ(xcam.ortho_top, 0.75f);
  OGL_viewport(3, -1, 0, -1, 0, 1, 800, 0.5f, 1, 600, 100, 1.0f, 0, 0);
  float want[16];
  buildFrustumMatrixf(want, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, 100);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(xcam.projection[i], want[i], 1e-5) << i;
  EXPECT_EQ(xcam.is_ortho, 0);
  OGL_pix_specs(0);  // back to the 2-D projection
  EXPECT_EQ(xcam.is_ortho, 1);
}

TEST_F(ConsoleWindow, ClearedFrameIsThePalettesBackground) {
  clear_to_background();
  for (auto xy : {std::pair<int, int>{0, 0}, {799, 599}, {400, 300}, {0, 599}, {799, 0}})
    EXPECT_EQ(pixel(xy.first, xy.second), kBack) << xy.first << "," << xy.second;
  // Whatever the sub-window: the alert's origin does not move the clear.
  wins.start_win(994);
  EXPECT_GT(wins.swin_x, 0);
  colr.col_assign(39, 1, 0, 0);
  OGL_plot_back_col();
  EXPECT_EQ(pixel(0, 0), rgb(255, 0, 0));
  EXPECT_EQ(pixel(799, 599), rgb(255, 0, 0));
}

TEST_F(ConsoleWindow, FillsLinesAndFramesLandOnExactPixels) {
  clear_to_background();
  OGL_fillrect(10, 1, 100, 50, 30, 20);  // colour 10 = (0, 0.8, 0)
  const std::vector<int> green = {0, 204, 0};
  EXPECT_EQ(pixel(100, 50), green);
  EXPECT_EQ(pixel(129, 69), green);
  EXPECT_EQ(pixel(99, 50), kBack);
  EXPECT_EQ(pixel(130, 50), kBack);
  EXPECT_EQ(pixel(100, 49), kBack);
  EXPECT_EQ(pixel(100, 70), kBack);

  // A line from (0, 0) to (10, 0) in a sub-window at (100, 50) covers row 50 from x 100.
  clear_to_background();
  wins.swin_x = 100;
  wins.swin_y = 50;
  OGL_line(0, 1, 0, 0, 10, 0);
  for (int x = 100; x < 110; ++x) EXPECT_EQ(pixel(x, 50), rgb(255, 255, 255)) << x;
  EXPECT_EQ(pixel(99, 50), kBack);
  EXPECT_EQ(pixel(105, 49), kBack);
  EXPECT_EQ(pixel(105, 51), kBack);

  // A frame 10 wide: vertical edges one unit further apart than the fill's.
  clear_to_background();
  wins.swin_x = wins.swin_y = 0;
  OGL_framerect(1, 1, 200, 200, 10, 10);  // colour 1 = (1, 0.2, 0.2)
  const std::vector<int> red = {255, 51, 51};
  EXPECT_EQ(pixel(200, 205), red);
  EXPECT_EQ(pixel(210, 205), red);
  EXPECT_EQ(pixel(205, 200), red);
  EXPECT_EQ(pixel(205, 210), red);
  EXPECT_EQ(pixel(205, 205), kBack);
  EXPECT_EQ(pixel(211, 205), kBack);
}

TEST_F(ConsoleWindow, QuadsTrianglesAndBlending) {
  clear_to_background();
  // An untextured quad from its four corners.
  OGL_2dquad(0, 5, 1, 300, 300, 0, 0, 300, 340, 0, 1, 360, 340, 1, 1, 360, 300, 1, 0, 0, 0, 0);
  const std::vector<int> yellow = {255, 255, 0};
  EXPECT_EQ(pixel(300, 300), yellow);
  EXPECT_EQ(pixel(359, 339), yellow);
  EXPECT_EQ(pixel(360, 320), kBack);
  EXPECT_EQ(pixel(330, 340), kBack);

  // Half-transparent white over black blends to mid grey (blending is on for fills).
  colr.col_assign(39, 0, 0, 0);
  OGL_plot_back_col();
  OGL_fillrect(0, 0.5f, 10, 10, 10, 10);
  std::vector<int> p = pixel(15, 15);
  EXPECT_NEAR(p[0], 128, 1);
  EXPECT_NEAR(p[1], 128, 1);

  // A filled triangle covers its inside and not the far side of its hypotenuse.
  clear_to_background();
  OGL_filltri(10, 1, 400, 100, 400, 200, 500, 100);
  EXPECT_EQ(pixel(410, 110), rgb(0, 204, 0));
  EXPECT_EQ(pixel(490, 190), kBack);
}

TEST_F(ConsoleWindow, FrameEndColourFollowsNightAndMonochrome) {
  struct {
    float darkness;
    int mono;
    float r, g, b;
  } cases[] = {{0.25f, 0, 1, 0.5f, 0.5f}, {0.75f, 0, 1, 0, 0}, {0, 1, 0, 1, 0}, {0, 0, 1, 1, 1}};
  for (const auto& c : cases) {
    colr.darkness = c.darkness;
    colr.monochrome = c.mono;
    OGL_sbuff();
    GLfloat cur[4];
    glGetFloatv(GL_CURRENT_COLOR, cur);
    EXPECT_FLOAT_EQ(cur[0], c.r);
    EXPECT_FLOAT_EQ(cur[1], c.g);
    EXPECT_FLOAT_EQ(cur[2], c.b);
  }
}

TEST_F(ConsoleWindow, ScreenSizeViewports) {
  GLint vp[4];
  OGL_screensize(4, 10.7f, 20, 110, 70);
  glGetIntegerv(GL_VIEWPORT, vp);
  EXPECT_EQ(vp[0], 10);
  EXPECT_EQ(vp[2], 99);
  EXPECT_EQ(vp[3], 50);
  OGL_screensize(2, 1, 2, 3, 4);
  glGetIntegerv(GL_VIEWPORT, vp);
  EXPECT_EQ(vp[2], 800);
  EXPECT_EQ(vp[3], 600);
}

TEST_F(ConsoleWindow, MonitorOffsetsPlaceTheWindow) {
  vt_run_result r = vt_run({VT_WINDOW_PROBE, "--monitor_offset_x=300", "--monitor_offset_y=40"},
                           {kNoLeakCheck});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "pos=300,40")) << r.output;
  EXPECT_TRUE(contains(r.output, "after_nuke_x_errors=0")) << r.output;
}

// Both vsync wishes ask for a swap interval of 2 x 1 + 1.
TEST_F(ConsoleWindow, VsyncWishesSetTheSwapInterval) {
  std::string log = *g_dir / "vsync.txt";
  vt_run_result r = vt_run({VT_WINDOW_PROBE, "--use_vsync1", "--use_vsync2", "--log=" + log},
                           {kNoLeakCheck});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "swap=3")) << r.output;
  EXPECT_FALSE(contains(vt_read_file(log), "WARNING")) << vt_read_file(log);
  r = vt_run({VT_WINDOW_PROBE}, {kNoLeakCheck});
  EXPECT_TRUE(contains(r.output, "swap=-1")) << r.output;  // nothing asked: not called
}

TEST_F(ConsoleWindow, LiveResizeFollowsTheNewSize) {
  MACIBM_live_resize(0, 500);  // ignored
  EXPECT_EQ(wins.pix_dx, 800);
  MACIBM_live_resize(1280, 600);
  EXPECT_EQ(wins.pix_dx, 1280);
  EXPECT_EQ(wins.windowed_dx, 1280);
  EXPECT_EQ(wins.design_x0, 240);
  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  EXPECT_EQ(vp[2], 1280);
  MACIBM_live_resize(800, 600);
  EXPECT_EQ(wins.design_x0, 0);
}
