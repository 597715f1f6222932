// The web update and web demo flows in the real program under Xvfb, entered through the wizard's
// test entry (VT_WIZARD_ENTRY), against an HTTP server on 127.0.0.1 that the program reaches as
// its proxy (the preferences "_proxy_host" and "_proxy_port_int"), so the maker's host and the
// mirrors' names are invented and never looked up. The server holds a list, the sample discs'
// directory and one zip archive per file made from the sample discs' files. Driven by real
// clicks (XTest); the pages are read back from the log, and every screen is kept as a PNG in
// <build>/web_shots/ to be looked at.
#include <gtest/gtest.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "harness/http_server.h"
#include "harness/mount_ns.h"
#include "harness/program_user.h"
#include "harness/test_env.h"
#include "md5.h"
#include "web_grab.h"  // next_class::kRetryPause

namespace {

namespace fs = std::filesystem;

// Each mirror's share of a file's six attempts where `among` mirrors may have it: six split
// evenly, rounded up.
int even_share(int among) { return (6 + among - 1) / among; }

// The current version of every path of a directory file: platform, wanted MD5, and the path
// below the copy's folder.
struct dir_entry {
  int platform = 0;
  std::string md5;
  std::string rel;
  bool global = false;
};
std::vector<dir_entry> read_entries(const std::string& text) {
  std::map<std::string, dir_entry> by_path;
  std::vector<std::string> order;
  std::string prefix;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) eol = text.size();
    std::string line = text.substr(pos, eol - pos);
    pos = eol + 1;
    if (line.compare(0, 4, "DIR ") == 0) prefix = line.substr(4);
    if (line.compare(0, 5, "FILE ") != 0) continue;
    // FILE 1 <platform> 0 <kb> <kb> <md5> <path with blanks>
    std::vector<std::string> f;
    size_t p = 5;
    for (int i = 0; i < 6; ++i) {
      size_t e = line.find(' ', p);
      f.push_back(line.substr(p, e - p));
      p = e + 1;
    }
    dir_entry d;
    d.platform = std::stoi(f[1]);
    d.md5 = f[5];
    std::string full = prefix + line.substr(p);
    d.rel = full.substr(full.find('/') + 1);
    d.global = full.find("Global Scenery") != std::string::npos;
    if (!by_path.count(d.rel)) order.push_back(d.rel);
    by_path[d.rel] = d;
  }
  std::vector<dir_entry> out;
  for (const std::string& r : order) out.push_back(by_path[r]);
  return out;
}

std::string md5_of(const std::string& path) {
  std::string sig;
  if (calc_file_md5(path, sig) != 0) return "unreadable";
  return sig;
}

class WebFlowProgram : public ::testing::Test {
 protected:
  // Sample discs, and the web folder made from them: every file's archive as ".zip" (the discs
  // keep global scenery as ".7z"). The scenery files are of several MB, so that an update
  // unpacks at least one large file.
  static void SetUpTestSuite() {
    set_ = new vt_temp_dir("webset");
    std::string discs = set_->path + "discs";
    ASSERT_EQ(vt_sh("python3 '" + vt_source_dir() +
                    "/tools/sample_discs/make_sample_discs.py' --discs 1 --extra-files 40 "
                    "--extra-kb 24 --dsf-kb 4096 --out '" + discs + "' >/dev/null"),
              0);
    std::string web = set_->path + "web/s0/";
    ASSERT_EQ(vt_sh("mkdir -p '" + web + "' && cp -r '" + discs + "/disc1/Vantrel 10' '" + web +
                    "' && cd '" + web + "Vantrel 10' && sz=$(command -v 7z || command -v 7zz || "
                    "command -v 7za) && find . -name '*.7z' | while read -r a; do "
                    "d=$(mktemp -d) && \"$sz\" x -bd -bso0 -bsp0 -y -o\"$d\" \"$a\" >/dev/null && "
                    "(cd \"$d\" && zip -q -X x.zip -- *) && mv \"$d/x.zip\" \"${a%.7z}.zip\" && "
                    "rm -rf \"$d\" \"$a\" || exit 1; done"),
              0);
    directory_ = new std::string();
    ASSERT_EQ(vt_sh("unzip -p '" + web + "Vantrel 10/directory.txt.zip' directory.txt > '" +
                    set_->path + "directory.txt'"),
              0);
    *directory_ = vt_read_file(set_->path + "directory.txt");
  }
  static void TearDownTestSuite() {
    delete set_;
    delete directory_;
    set_ = nullptr;
    directory_ = nullptr;
  }
  void SetUp() override {
    // Every file of the web folder under its path; the second mirror ("/s1/") holds nothing.
    std::string root = set_->path + "web";
    for (const auto& f : fs::recursive_directory_iterator(root))
      if (f.is_regular_file())
        server.set_route(f.path().string().substr(root.size()), {200, vt_read_file(f.path().string())});
    server.set_route("/serverlist9.txt",
                     {200,
                      "I\n820 version\nSERVERS\n\n"
                      "BETA Vantrel 11 beta\n"
                      "FINAL Vantrel 10\n"
                      "INS_VERSION 20603 http://www.vantrel.example/updater.html unused\n"
                      "SERVER good.mirror.example\n/s0/\nGood mirror\n"
                      "SERVER broken.mirror.example\n/s1/\nBroken mirror\n"
                      "ENDOFLIST\n"});
  }
  std::vector<std::string> proxy_args() {
    return {"--lang=en", "--pref:_proxy_host=127.0.0.1",
            "--pref:_proxy_port_int=" + std::to_string(server.port())};
  }
  // Whether the flows bring a file of the directory into a copy: Linux files (platforms 0, 3, 6)
  // and, when scenery is wanted, the global scenery of the tile the copy already had.
  static bool wanted_in_copy(const dir_entry& e, bool with_tile_scenery) {
    bool linux_file = e.platform == 0 || e.platform == 3 || e.platform == 6;
    return linux_file && e.md5 != "GONE" &&
           (!e.global || (with_tile_scenery && e.rel.find("+40-080/") != std::string::npos));
  }
  // Every file the flow should have brought into line.
  void expect_copy_state(const std::string& copy, bool with_tile_scenery) {
    int checked = 0;
    for (const dir_entry& e : read_entries(*directory_)) {
      std::string path = copy + e.rel;
      bool wanted = wanted_in_copy(e, with_tile_scenery);
      if (wanted) {
        EXPECT_EQ(md5_of(path), e.md5) << e.rel;
        ++checked;
      } else if (e.md5 == "GONE" || e.global) {
        EXPECT_FALSE(vt_exists(path)) << e.rel << " should not be there";
      }
    }
    EXPECT_GT(checked, 40);
  }

  // Every archive of the web folder answers its head and then nothing: a pass that reaches the
  // downloads stays on its install page (a stalled download is only given up after half a
  // minute, and then tried again).
  void stall_downloads() {
    std::string root = set_->path + "web";
    for (const auto& f : fs::recursive_directory_iterator(root)) {
      std::string path = f.path().string().substr(root.size());
      if (f.is_regular_file() && path.size() > 4 && path.compare(path.size() - 4, 4, ".zip") == 0 &&
          path.find("directory.txt") == std::string::npos)
        server.set_route(path, {200, vt_read_file(f.path().string()), false, 0, 0});
    }
  }
  // A copy of the older release in home, as its folder with the trailing '/'.
  std::string old_copy(const vt_temp_dir& home) {
    std::string copy = home / "Vantrel 10/";
    EXPECT_EQ(vt_sh("cp -r '" + set_->path + "discs/old' '" + copy.substr(0, copy.size() - 1) +
                    "' && mkdir -p '" + copy + "Output' '" + copy + "Instructions'"),
              0);
    return copy;
  }
  // A copy of the older release in home that holds every file of the release served from root
  // but its scenery already, as its folder with the trailing '/'; empty when it could not be made.
  std::string copy_without_scenery(const vt_temp_dir& home, const std::string& root) {
    std::string copy = old_copy(home);
    int code = vt_sh("cd '" + root + "Vantrel 10/Vantrel' && find . -name '*.zip' ! -path "
                     "'./Global Scenery/*' | while read -r z; do d=\"" + copy +
                     "${z%/*}\" && mkdir -p \"$d\" && unzip -o -q \"$z\" -d \"$d\" || exit 1; "
                     "done");
    return code == 0 ? copy : std::string();
  }
  // Starts the web update of copy from the home folder of u, and takes it into its install
  // step; false (with the failure reported) when it does not get there.
  bool start_update(program_user& u, const std::string& copy) {
    if (!open_updater(u, copy)) return false;
    u.click_continue();
    if (!u.wait_log("Wizard page: Check Disk Space | next=1 back=1 | You are about to download "))
      return false;
    u.click_continue();
    return true;
  }

  // Starts the web updater of copy from the home folder of u, on its welcome page; false (with
  // the failure reported) when it does not get there.
  bool open_updater(program_user& u, const std::string& copy,
                    const std::vector<std::string>& env = {}) {
    std::vector<std::string> args = {"-path", copy.substr(0, copy.size() - 1)};
    for (const std::string& a : proxy_args()) args.push_back(a);
    args.insert(args.end(), extra_args_.begin(), extra_args_.end());
    std::vector<std::string> e = {"VT_WIZARD_ENTRY=net_start"};
    e.insert(e.end(), env.begin(), env.end());
    if (!u.start_program(args, e)) {
      ADD_FAILURE() << "the program's window never appeared";
      return false;
    }
    return u.wait_log("Wizard page: Vantrel 9 Web Updater | next=1 back=0");
  }
  // The program's own temporary folder made a tmpfs of this size, until the test ends; "" (with
  // the failure reported) when it cannot be.
  std::string small_temp_folder(program_user& u, const std::string& size) {
    const std::string tmp = vt_program_temp_folder(u.pid());
    if (tmp.empty() || vt_ns_tmpfs(tmp, size) != 0) {
      ADD_FAILURE() << "cannot put a " << size << " tmpfs on the program's temporary folder";
      return "";
    }
    temp_mounts_.push_back(tmp);
    return tmp;
  }
  // The updater opened on copy with its temporary folder a tmpfs of this size (the checks as
  // open_updater and small_temp_folder do them), then on past the disk-space page into the
  // downloads. Returns the temporary folder, or "" (with the failure reported) when it does not
  // get there.
  std::string update_with_small_temp_folder(program_user& u, const std::string& copy,
                                            const std::string& size) {
    if (!open_updater(u, copy)) return "";
    const std::string tmp = small_temp_folder(u, size);
    if (tmp.empty()) return "";
    u.click_continue();
    if (!u.wait_log("Wizard page: Check Disk Space | next=1 back=1 | You are about to download "))
      return "";
    u.click_continue();
    return tmp;
  }
  // The two scenery archives of the tile (several MB each), as the mirrors serve them, and the
  // folder the release is served from.
  static std::string tile_archive(const char* name) {
    return std::string("Vantrel 10/Vantrel/Global Scenery/-global terrain-/+40-080/") + name +
           ".dsf.zip";
  }
  static std::string web_root() { return set_->path + "web/s0/"; }
  // Every file of the release, whole, on each mirror named by its prefix ("/s1/").
  void serve_release(const std::vector<std::string>& mirrors) {
    const std::string root = web_root();
    for (const auto& f : fs::recursive_directory_iterator(root)) {
      if (!f.is_regular_file()) continue;
      const vt_http_route whole{200, vt_read_file(f.path().string())};
      for (const std::string& m : mirrors)
        server.set_route(m + f.path().string().substr(root.size()), whole);
    }
  }
  // The maker's server list naming mirrors /s0/, /s1/, ... in turn: each is (name, title), as
  // "<name>.mirror.example" and "<title> mirror".
  void serve_mirrors(const std::vector<std::pair<std::string, std::string>>& mirrors) {
    std::string list = "I\n820 version\nSERVERS\n\nFINAL Vantrel 10\n"
                       "INS_VERSION 20603 http://www.vantrel.example/updater.html unused\n";
    for (size_t i = 0; i < mirrors.size(); ++i)
      list += "SERVER " + mirrors[i].first + ".mirror.example\n/s" + std::to_string(i) + "/\n" +
              mirrors[i].second + " mirror\n";
    server.set_route("/serverlist9.txt", {200, list + "ENDOFLIST\n"});
  }
  // A temporary folder's size (as tmpfs takes it) that holds either archive as listed (whole
  // kilobytes) with a quarter of the smaller to spare, not both; "" (reported) when either is
  // too small for that to tell.
  std::string room_for_one_of(const std::string& archive_a, const std::string& archive_b) {
    const size_t a = vt_read_file(archive_a).size(), b = vt_read_file(archive_b).size();
    if (std::min(a, b) <= 1u << 20) {
      ADD_FAILURE() << "archives of " << a << " and " << b << " bytes";
      return "";
    }
    return std::to_string(std::max(a, b) / 1024 + 1 + std::min(a, b) / 4096) + "k";
  }
  // The update of copy ends on its finish page within `looks`, the program with status 0 and no
  // sanitizer report once its small temporary folder tmp (when given) is gone, and the copy is
  // up to date. The finish page is kept as shot when given; when it was seen goes to *shown when
  // given. An update still running after `looks` is ended, and nothing more is checked.
  void update_ends_right(program_user& u, const std::string& copy, const std::string& tmp,
                         int looks, const std::string& shot = "",
                         std::chrono::steady_clock::time_point* shown = nullptr) {
    const bool ended = u.wait_log("Wizard page: Finshed Web Update | next=1 back=0 | I have "
                                  "finished updating " + copy + ". [Fly Vantrel Now]",
                                  looks);
    if (shown) *shown = std::chrono::steady_clock::now();
    if (!ended) {
      u.shot("still_running");
      u.finish();
      return;
    }
    if (!shot.empty()) u.shot(shot);
    if (!tmp.empty()) {
      EXPECT_EQ(vt_ns_unmount(tmp), 0);
    }
    vt_run_result r = u.finish();
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(sanitizer_report(r.output), "");
    expect_copy_state(copy, true);
  }
  // n mirrors, each serving the release: their prefixes ("/s0/", "/s1/", ...) and names (m0,
  // m1, ...).
  void serve_release_on(size_t n, std::vector<std::string>* prefixes,
                        std::vector<std::pair<std::string, std::string>>* names) {
    for (size_t m = 0; m < n; ++m) {
      prefixes->push_back("/s" + std::to_string(m) + "/");
      names->push_back({"m" + std::to_string(m), "M" + std::to_string(m)});
    }
    serve_release(*prefixes);
  }
  // The update of copy, started from u's home, delivers every file: its finish page within bound
  // seconds (the figure printed under name) and no failed file told. *asked gets the requests the
  // mirrors had meanwhile.
  void update_delivers_within(program_user& u, const std::string& copy, double bound,
                              const std::string& name, std::vector<std::string>* asked) {
    const size_t asked_before = server.requests().size();
    ASSERT_TRUE(start_update(u, copy));
    const auto start = std::chrono::steady_clock::now();
    auto shown = start;
    update_ends_right(u, copy, "", (int)(bound * 20), "01_finished", &shown);
    const double took = std::chrono::duration<double>(shown - start).count();
    EXPECT_LT(took, bound);
    printf("%s: the finish page after %.1f s\n", name.c_str(), took);  // the figure, to be read
    const std::string l = u.log();
    EXPECT_EQ(l.find("I could not download this file after several attempts"), std::string::npos)
        << l;
    *asked = server.requests();
    asked->erase(asked->begin(), asked->begin() + asked_before);
  }
  void TearDown() override {
    for (const std::string& m : temp_mounts_) {
      vt_ns_unmount(m);
      vt_sh("rm -rf '" + m + "'");
    }
  }
  std::vector<std::string> temp_mounts_;

  // Starts the web demo from the home folder of u with the one server given, and takes it
  // through the licence (accepted) and the destination page into its install step; false (with
  // the failure reported) when it does not get there.
  bool start_demo(program_user& u, const std::string& server_path) {
    std::vector<std::string> args = proxy_args();
    args.push_back("--server=" + server_path);
    if (!u.start_program(args, {"VT_WIZARD_ENTRY=demo_start"})) {
      ADD_FAILURE() << "the program's window never appeared";
      return false;
    }
    if (!u.wait_log("Wizard page: Welcome | next=1 back=0")) return false;
    accept_licence(u);
    if (HasFatalFailure() ||
        !u.wait_log("Wizard page: Pick Install Destination for Vantrel 10."))
      return false;
    u.click_continue();
    return true;
  }

  // From the demo's welcome page through the licence (accepted) to the next step.
  static void accept_licence(program_user& u) {
    u.click_continue();
    ASSERT_TRUE(u.wait_log("Wizard page: End User License Agreement | next=0 back=1"));
    u.click(250, 300);
    ASSERT_TRUE(u.wait_log("Wizard page: End User License Agreement | next=1 back=1"));
    u.click_continue();
  }

  void no_mirror_delivers(const std::string& name, int mirrors, int fail_status);
  // How a mirror answers the first of the four new files (new_files_copy).
  enum class first_file { lacks_once, resets, silent, damaged, slow_resets_once };
  void lacked_once_then_delivered(const std::string& name, const std::vector<first_file>& mirrors,
                                  double bound);
  // How a mirror answers the first of the four new files in delivered_after_failures: its
  // requests of it answered by `script` (vt_http_route's scripted answers) and then whole, or
  // every time failing with `always` (a 404, no answer) when that is set; every new file sent at
  // 2,000 bytes a second when `slow`.
  struct mirror_way {
    std::vector<int> script;
    int always = 0;
    bool slow = false;
  };
  void delivered_after_failures(const std::string& name, const std::vector<mirror_way>& mirrors,
                                int from, int requests, double bound);
  // The four small files of the release that new_files_copy leaves out, as the mirrors serve
  // them below their prefix, in the directory's order.
  static std::vector<std::string> new_files() {
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i)
      files.push_back("Vantrel 10/Vantrel/Resources/filler/000/file_0000" + std::to_string(i) +
                      ".bin.zip");
    return files;
  }
  // The new file that the first mirror's stream meets first where the list names `mirrors`: the
  // pass hands the directory's entries out in its order, one a turn to each free stream in
  // the list's order, and the entries before the new files (up to date, for other systems, or
  // withdrawn) each take one turn; those after the first are taken while the streams before
  // them are busy with the new files they took.
  static std::string first_new_file_of_stream_0(int mirrors) {
    std::vector<std::string> order;
    for (const dir_entry& e : read_entries(*directory_)) order.push_back(e.rel);
    for (const std::string& f : new_files()) {
      const std::string rel = f.substr(std::string("Vantrel 10/Vantrel/").size());
      const auto at = std::find(order.begin(), order.end(), rel.substr(0, rel.size() - 4));
      if (at != order.end() && (at - order.begin()) % mirrors == 0) return f;
    }
    ADD_FAILURE() << "no new file for the first mirror's stream";
    return "";
  }
  // A copy of the release in home but for the four new files, as its folder with the trailing
  // '/'; empty (reported) when it could not be made.
  std::string new_files_copy(const vt_temp_dir& home) {
    const std::string root = web_root();
    std::string copy = copy_without_scenery(home, root);
    if (copy.empty()) return copy;
    const std::string tile = "Global Scenery/-global terrain-/+40-080/";
    std::string cmd = "unzip -o -q '" + root + tile_archive("+40-080") + "' -d '" + copy + tile +
                      "' && unzip -o -q '" + root + tile_archive("+40-075") + "' -d '" + copy +
                      tile + "'";
    for (const std::string& f : new_files()) {
      const std::string rel = f.substr(std::string("Vantrel 10/Vantrel/").size());
      cmd += " && rm '" + copy + rel.substr(0, rel.size() - 4) + "'";
    }
    if (vt_sh(cmd) != 0) {
      ADD_FAILURE() << "cannot make the copy: " << cmd;
      return "";
    }
    return copy;
  }
  std::vector<std::string> extra_args_;  // more of the updater's options (open_updater)

  static vt_temp_dir* set_;
  static std::string* directory_;
  vt_http_server server;
};
vt_temp_dir* WebFlowProgram::set_ = nullptr;
std::string* WebFlowProgram::directory_ = nullptr;

// An older copy (outdated files, files the new release withdraws, files it lacks) is brought to
// the directory's state from two mirrors, one of which fails: its retry line shows while the
// other mirror takes its file. QUIT asks, and Continue keeps the update running. The good
// mirror holds back the last file it is asked for until then, so the pass is still running
// while the test looks.
TEST_F(WebFlowProgram, UpdateFromTwoMirrors) {
  const std::string held =
      "/s0/Vantrel 10/Vantrel/Global Scenery/-global terrain-/+40-080/+40-075.dsf.zip";
  vt_http_route hold{200, vt_read_file(set_->path + "web" + held)};
  hold.send_first = 0;
  server.set_route(held, hold);
  vt_temp_dir home("webhome");
  std::string copy = home / "Vantrel 10/";
  ASSERT_EQ(vt_sh("cp -r '" + set_->path + "discs/old' '" + copy.substr(0, copy.size() - 1) +
                  "' && mkdir -p '" + copy + "Output' '" + copy + "Instructions'"),
            0);
  ASSERT_TRUE(vt_exists(copy + "Resources/plugins/obsolete/readme.txt"));
  program_user u(home.path, "web_shots/update_");
  std::vector<std::string> args = {"-path", copy.substr(0, copy.size() - 1)};
  for (const std::string& a : proxy_args()) args.push_back(a);
  ASSERT_TRUE(u.start_program(args, {"VT_WIZARD_ENTRY=net_start"})) << "the program's window never appeared";

  ASSERT_TRUE(u.wait_log("Wizard page: Vantrel 9 Web Updater | next=1 back=0 | I will guide you "
                         "through the process of updating your copy of Vantrel 9 to the latest "
                         "version."));
  u.shot("01_welcome");
  u.click_continue();
  ASSERT_TRUE(u.wait_log("Wizard page: Search for Updates"));
  ASSERT_TRUE(u.wait_log("Wizard page: Check Disk Space | next=1 back=1 | You are about to "
                         "download "));
  ASSERT_TRUE(u.wait_log(" of compressed data to update to Vantrel 10."));
  u.shot("02_disk_space");
  u.click_continue();
  ASSERT_TRUE(u.wait_log("Wizard page: Installing | next=0 back=1 | "));
  ASSERT_TRUE(u.wait_log("\\n\\nbroken.mirror.example: Server is not responding normally.  Will "
                         "retry in 2"));
  // The good mirror holds its last file back (its head, then nothing): while nothing arrives
  // the page tells no rate, neither the pass's nor the good mirror's, though it fetched the
  // other files.
  ASSERT_TRUE(u.wait_log("| The time left in the install is not known yet.\\n\\nDownloading from "
                         "good.mirror.example.\\n\\nbroken.mirror.example: Server is not "
                         "responding normally.  Will retry in "));
  u.shot("03_retry_line");

  // QUIT while the other mirror waits: the question, then Continue.
  u.click_quit();
  ASSERT_TRUE(u.wait_log("Question: Are you sure you want to stop the update?"));
  u.shot("04_quit_question");
  u.click_in(997, 96, 31);  // the question's second button
  ASSERT_TRUE(u.wait_log("Answer: Continue"));
  server.release_held();
  ASSERT_TRUE(u.wait_log("Wizard page: Finshed Web Update | next=1 back=0 | I have finished "
                         "updating " + copy + ". [Fly Vantrel Now]",
                         1200));
  u.shot("05_finished");
  // The pass's log line tells its longest frame: the large scenery files were unpacked off the
  // frame.
  std::smatch m;
  std::string l = u.log();
  EXPECT_TRUE(std::regex_search(l, m, std::regex("Web update pass done: ([0-9]+) files in [0-9.e+-]+ s, "
                                                 "longest frame [0-9.e+-]+ ms, [0-9]+ frames showed only "
                                                 "the bar's band\n")))
      << l;
  if (!m.empty()) {
    EXPECT_GT(std::stoi(m[1]), 40);
    printf("%s", m[0].str().c_str());  // the figure, to be read; no bound is set on it here
  }
  vt_run_result r = u.finish();
  EXPECT_EQ(r.status, 0) << r.output;

  expect_copy_state(copy, true);
  EXPECT_FALSE(vt_exists(copy + "Resources/plugins/obsolete"));  // withdrawn, folder emptied

  // A second run, without "-path", on the copy as the only registered one: the pick step takes
  // it; nothing is left to install or delete, so the disk-space step moves on by itself to the
  // finish, which says so. The same when the list names the copy without its trailing "/": the
  // copy's own folder is what the update scans.
  vt_mkdirs(home / ".vantrel");
  for (const std::string& line : {copy, copy.substr(0, copy.size() - 1)}) {
    SCOPED_TRACE("listed as " + line);
    vt_write_file(home / ".vantrel/vantrel_install.txt", line + "\n");
    program_user again(home.path, "web_shots/update_again_");
    ASSERT_TRUE(again.start_program(proxy_args(), {"VT_WIZARD_ENTRY=net_start"}))
        << "the program's window never appeared";
    ASSERT_TRUE(again.wait_log("Wizard page: Vantrel 9 Web Updater | next=1 back=0"));
    again.click_continue();
    ASSERT_TRUE(again.wait_log("Wizard page: Pick Destination | next=1 back=1 | Please select "
                               "which copy of Vantrel 9 you would like to update."));
    again.shot("06_pick_copy");
    again.click_continue();
    ASSERT_TRUE(again.wait_log("Wizard page: Finshed Web Update | next=1 back=0 | This copy of "
                               "Vantrel (" + copy + ") is already up to date. [Fly Vantrel Now]"));
    again.shot("07_up_to_date");
    EXPECT_EQ(again.log().find("Wizard page: Installing"), std::string::npos);
    r = again.finish();
    EXPECT_EQ(r.status, 0) << r.output;
  }
}

// A copy whose only difference from the directory is a withdrawn file that cannot be deleted (its
// folder is a read-only mount, which stops root too): the update shows the notice, and its
// finish page says that there were problems, never that it finished.
TEST_F(WebFlowProgram, FailedDeletionEndsOnTheErrorText) {
  VT_REQUIRE_MOUNT_NS();
  vt_temp_dir home("webdel");
  std::string copy = home / "Vantrel 10/";
  std::string web = set_->path + "web/s0/Vantrel 10/Vantrel/";
  std::string made = "set -e; mkdir -p '" + copy + "Output' '" + copy + "Resources/plugins/obsolete'";
  for (const dir_entry& e : read_entries(*directory_)) {
    if (!wanted_in_copy(e, true)) continue;
    std::string folder = fs::path(copy + e.rel).parent_path().string();
    made += "; mkdir -p '" + folder + "'; unzip -q -o '" + web + e.rel + ".zip' -d '" + folder + "'";
  }
  made += "; cp '" + set_->path + "discs/old/Resources/plugins/obsolete/readme.txt' '" + copy +
          "Resources/plugins/obsolete/'";
  ASSERT_EQ(vt_sh(made), 0);
  const std::string held = copy + "Resources/plugins/obsolete";
  ASSERT_EQ(vt_ns_bind(held, held, true), 0);
  struct unmount_at_end {
    std::string path;
    ~unmount_at_end() { vt_ns_unmount(path); }
  } unmount{held};

  program_user u(home.path, "web_shots/failed_delete_");
  std::vector<std::string> args = {"-path", copy.substr(0, copy.size() - 1)};
  for (const std::string& a : proxy_args()) args.push_back(a);
  ASSERT_TRUE(u.start_program(args, {"VT_WIZARD_ENTRY=net_start"})) << "the program's window never appeared";
  ASSERT_TRUE(u.wait_log("Wizard page: Vantrel 9 Web Updater | next=1 back=0"));
  u.click_continue();
  ASSERT_TRUE(u.wait_log("Wizard page: Check Disk Space | next=1 back=1 | You are about to "
                         "download "));
  u.click_continue();
  // The line comes just before the notice opens (the notice's own lines reach the log once it
  // is dismissed): the key goes to the notice.
  ASSERT_TRUE(u.wait_log("now we want to nuke a file: DELETING  file " + copy +
                         "Resources/plugins/obsolete/readme.txt, with result=" +
                         std::to_string(EROFS) + "."));
  u.shot("01_notice");
  u.key(XK_Return);
  ASSERT_TRUE(u.wait_log("Could not delete a file that I no longer want to have!"));
  // The copy's folder is to blame: the page says so, and sends the user to no other server.
  ASSERT_TRUE(u.wait_log("Wizard page: Finshed Web Update | next=1 back=0 | There were problems "
                         "updating Vantrel.\\n\\nCould not delete a file that I no longer want "
                         "to have!\\nError: The destination file system is read-only\n"));
  u.shot("02_finished");
  std::string l = u.log();
  EXPECT_EQ(l.find("I have finished updating"), std::string::npos);
  EXPECT_EQ(l.find("different server"), std::string::npos);
  EXPECT_NE(l.find("Web update pass done: 0 files in "), std::string::npos);
  vt_run_result r = u.finish();
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(vt_exists(copy + "Resources/plugins/obsolete/readme.txt"));
}

// The demo is installed fresh into the default folder from the one server given on the command
// line; the licence must be accepted first.
TEST_F(WebFlowProgram, DemoInstall) {
  vt_temp_dir home("demohome");
  program_user u(home.path, "web_shots/demo_");
  std::vector<std::string> args = proxy_args();
  args.push_back("--server=good.mirror.example/s0/");
  ASSERT_TRUE(u.start_program(args, {"VT_WIZARD_ENTRY=demo_start"})) << "the program's window never appeared";

  ASSERT_TRUE(u.wait_log("Wizard page: Welcome | next=1 back=0 | I will guide you through the "
                         "process of installing the web demo of Vantrel 9."));
  u.shot("01_welcome");
  ASSERT_NO_FATAL_FAILURE(accept_licence(u));
  ASSERT_TRUE(u.wait_log("Wizard page: Pick Install Destination for Vantrel 10. | next=1 back=1 | "
                         "I will create the folder 'Vantrel 9 Demo' inside the folder '" +
                         home.path + "'."));
  u.shot("02_destination");
  u.click_continue();
  // A quick machine may fetch the small demo before the page ever shows it downloading.
  ASSERT_TRUE(u.wait_log("Wizard page: Installing | "));
  ASSERT_TRUE(u.wait_log("Wizard page: Finshed Web Demo Install | next=1 back=0 | I have finished "
                         "installing the Vantrel 9 web demo at: " + home.path +
                         "Vantrel 9 Demo/. [Fly Vantrel 9 Now]"));
  u.shot("03_finished");
  std::string l = u.log();
  // One server is one download stream, in the summary of any page that told a rate (a mirror's
  // own line then depends on whether it still downloads).
  if (l.find("Wizard page: Installing | next=0 back=1 | About ") != std::string::npos) {
    EXPECT_NE(l.find("with 1 download stream.\\n\\n"), std::string::npos);
  }
  vt_run_result r = u.finish();
  EXPECT_EQ(r.status, 0) << r.output;

  expect_copy_state(home / "Vantrel 9 Demo/", false);
  EXPECT_NE(vt_read_file(home / ".vantrel/vantrel_install.txt").find(home / "Vantrel 9 Demo/"),
            std::string::npos);
}

// A demo installed where its registration cannot be written (the registration file's place
// holds a folder): the finish page says the copy was installed but not recorded, and why.
TEST_F(WebFlowProgram, DemoThatCannotBeRecordedSaysSo) {
  vt_temp_dir home("demonoreg");
  ASSERT_TRUE(vt_mkdirs(home / ".vantrel/vantrel_install.txt"));
  program_user u(home.path, "web_shots/demo_noreg_");
  ASSERT_TRUE(start_demo(u, "good.mirror.example/s0/"));
  ASSERT_TRUE(u.wait_log("Wizard page: Finshed Web Demo Install | next=1 back=0 | I have finished "
                         "installing the Vantrel 9 web demo at: " + home.path +
                         "Vantrel 9 Demo/.\\n\\nVantrel was installed, but I could not record it in " +
                         home.path + ".vantrel/vantrel_install.txt (Is a directory)"));
  u.shot("finished");
  EXPECT_EQ(u.finish().status, 0);
  expect_copy_state(home / "Vantrel 9 Demo/", false);
}

// The demo from one mirror that has the directory but none of the files: before anything is
// installed the page already shows that mirror's retry line with its countdown, and the
// countdown moves on while it waits.
TEST_F(WebFlowProgram, OnlyMirrorFailingShowsItsRetryLine) {
  server.set_route("/s2/Vantrel 10/directory.txt.zip",
                   {200, vt_read_file(set_->path + "web/s0/Vantrel 10/directory.txt.zip")});
  vt_temp_dir home("demofail");
  program_user u(home.path, "web_shots/failing_");
  ASSERT_TRUE(start_demo(u, "failing.mirror.example/s2/"));
  ASSERT_TRUE(u.wait_log("Wizard page: Installing | next=0 back=1 | "));
  const std::string line =
      "\\n\\nfailing.mirror.example: Server is not responding normally.  Will retry in ";
  auto seconds_in = [&](const std::string& l) {
    size_t p = l.find(line);
    return p == std::string::npos ? -1 : atoi(l.c_str() + p + line.size());
  };
  int first = seconds_in(u.wait_line(line));
  ASSERT_GT(first, 0);
  u.shot("01_retry_line");
  int later = seconds_in(u.wait_line(line));
  EXPECT_GE(later, 0);
  EXPECT_LT(later, first);
  // Nothing has come from the only mirror: no rate, and so no time left, has been measured.
  EXPECT_NE(u.log().find("| The time left in the install is not known yet." + line),
            std::string::npos);
  EXPECT_EQ(server.requests().size(), 3u);  // the list, the directory, one file: then the pause

  // QUIT while it waits: the question, then Cancel ends the program and the partial copy.
  u.click_quit();
  ASSERT_TRUE(u.wait_log("Question: Are you sure you want to cancel the installation?"));
  u.click_in(997, 96, 56);  // the question's first button
  ASSERT_TRUE(u.wait_log("Answer: Cancel"));
  vt_run_result r = u.wait_end();
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_FALSE(vt_exists(home / "Vantrel 9 Demo"));
}

// The maker's host answers 404 to the list: the program asks again only after a pause (1, 2,
// 4 ... seconds), and after three failures the page says that the servers cannot be reached,
// with the error. GO BACK works at once while it waits.
TEST_F(WebFlowProgram, DemoServersUnreachable) {
  server.set_route("/serverlist9.txt", {404, "gone"});
  vt_temp_dir home("demooff");
  program_user u(home.path, "web_shots/unreachable_");
  ASSERT_TRUE(u.start_program(proxy_args(), {"VT_WIZARD_ENTRY=demo_start"}))
      << "the program's window never appeared";
  ASSERT_TRUE(u.wait_log("Wizard page: Welcome | next=1 back=0"));
  ASSERT_NO_FATAL_FAILURE(accept_licence(u));
  ASSERT_TRUE(u.wait_log("Wizard page: Check Servers | next=0 back=1 | The Corvell Research "
                         "servers cannot be reached right now (HTTP 404 Not Found). I will keep "
                         "trying."));
  u.shot("01_unreachable");
  // Three attempts took 3 seconds; the fourth waits until 7 seconds in, the fifth until 15.
  size_t asked = server.requests().size();
  EXPECT_GE(asked, 3u);
  EXPECT_LE(asked, 5u);
  std::string l = u.log();
  size_t reports = 0;
  for (size_t p = 0; (p = l.find("HTTP Error for ", p)) != std::string::npos; ++p) ++reports;
  EXPECT_GE(reports, 3u);
  EXPECT_LE(reports, asked);
  u.skip_log();
  u.click_go_back();
  ASSERT_TRUE(u.wait_log("Wizard page: End User License Agreement | next=1 back=1"));
  vt_run_result r = u.finish();
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_LE(server.requests().size(), 6u);
}

// The web update with a temporary folder too small for its largest file (a memory file system
// of 1 MB on the program's own temporary folder, as a small /tmp): writing the download fails
// for want of space, and that is what the user is told, once; the server is not blamed, the
// file is not fetched again, and the finish page says there were problems.
TEST_F(WebFlowProgram, UpdateWithTemporaryFolderTooSmall) {
  VT_REQUIRE_MOUNT_NS();
  const std::string big =
      "Vantrel 10/Vantrel/Global Scenery/-global terrain-/+40-080/+40-075.dsf.zip";
  ASSERT_GT(vt_read_file(set_->path + "web/s0/" + big).size(), 2u << 20);
  vt_temp_dir home("webtmpfull");
  std::string copy = old_copy(home);
  program_user u(home.path, "web_shots/full_tmp_");
  const std::string tmp = update_with_small_temp_folder(u, copy, "1m");
  ASSERT_FALSE(tmp.empty());
  // The log line comes just before the notice opens; the key goes to the notice.
  ASSERT_TRUE(u.wait_log("Could not save the download "));
  u.shot("01_notice");
  u.key(XK_Return);
  // The temporary folder is to blame: the page says so, and sends the user to no other server.
  ASSERT_TRUE(u.wait_log("Wizard page: Finshed Web Update | next=1 back=0 | There were problems "
                         "updating Vantrel.\\n\\nThe installer could not save a downloaded "
                         "file.\\nError: No space left on device"));
  u.shot("02_finished");
  std::string l = u.log();
  EXPECT_EQ(l.find("different server"), std::string::npos);
  EXPECT_EQ(vt_occurrences(l, "\nThe installer could not save a downloaded file.\nError: No space "
                           "left on device"),
            1)
      << l;
  EXPECT_EQ(vt_occurrences(l, "Could not save the download "), 1) << l;
  EXPECT_EQ(l.find("I could not download this file after several attempts"), std::string::npos);
  std::vector<std::string> asked = server.requests();
  EXPECT_LE(std::count(asked.begin(), asked.end(), "/s0/" + big) +
                std::count(asked.begin(), asked.end(), "/s1/" + big),
            2);
  // The small folder goes before the program ends, so that it removes its own folder as always.
  EXPECT_EQ(vt_ns_unmount(tmp), 0);
  vt_run_result r = u.finish();
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(sanitizer_report(r.output), "");
}

// Two good mirrors and a temporary folder (a memory file system on the program's own) that holds
// either scenery archive of the tile but not both: the second waits until the first is
// unpacked, and the page says that its mirror waits for room rather than that it downloads at
// 0 kilobytes a second. The first archive is held back by both mirrors until the page has said
// so; then the update ends with every file right.
TEST_F(WebFlowProgram, MirrorWaitingForRoomInTheTemporaryFolderSaysSo) {
  VT_REQUIRE_MOUNT_NS();
  const std::string first = tile_archive("+40-080"), second = tile_archive("+40-075");
  const std::string root = web_root();
  serve_release({"/s1/"});
  for (const char* m : {"/s0/", "/s1/"}) {
    vt_http_route hold{200, vt_read_file(root + first)};
    hold.send_first = 0;
    server.set_route(m + first, hold);
  }
  serve_mirrors({{"good", "Good"}, {"other", "Other"}});
  const std::string room = room_for_one_of(root + first, root + second);
  ASSERT_FALSE(room.empty());

  vt_temp_dir home("webroom");
  std::string copy = old_copy(home);
  program_user u(home.path, "web_shots/room_");
  const std::string tmp = update_with_small_temp_folder(u, copy, room);
  ASSERT_FALSE(tmp.empty());
  ASSERT_TRUE(u.wait_log(".mirror.example is waiting for room in the temporary folder."));
  u.shot("01_waiting_for_room");
  server.release_held();
  update_ends_right(u, copy, tmp, 1200);
}

// An update whose first file to fetch is a large one, with two good mirrors and a temporary
// folder (a memory file system on the program's own) that holds one such archive but not two:
// the second mirror waits for room while the first file holds it, before anything is installed,
// and the page says so from the start, with no time left and no rate while none is measured.
// The copy lacks only the two scenery files of its tile, which both mirrors hold back until the
// page has been seen; then the update ends with every file right.
TEST_F(WebFlowProgram, WaitForRoomIsShownBeforeAnythingIsInstalled) {
  VT_REQUIRE_MOUNT_NS();
  const std::string tile = "Global Scenery/-global terrain-/+40-080/";
  const std::string web = set_->path + "web/s0/Vantrel 10/Vantrel/";
  vt_temp_dir home("webroomstart");
  const std::string copy = home / "Vantrel 10/";
  std::string made = "set -e; mkdir -p '" + copy + "Output' '" + copy + tile + "'";
  std::vector<std::string> held;
  for (const dir_entry& e : read_entries(*directory_)) {
    if (!wanted_in_copy(e, true)) continue;
    if (e.global) {
      held.push_back("Vantrel 10/Vantrel/" + e.rel + ".zip");
      continue;
    }
    std::string folder = fs::path(copy + e.rel).parent_path().string();
    made += "; mkdir -p '" + folder + "'; unzip -q -o '" + web + e.rel + ".zip' -d '" + folder + "'";
  }
  // The tile's older scenery file: the copy has the tile, so the update brings its scenery.
  made += "; cp '" + set_->path + "discs/old/" + tile + "+40-080.dsf' '" + copy + tile + "'";
  ASSERT_EQ(vt_sh(made), 0);
  ASSERT_EQ(held.size(), 2u);
  const std::string root = set_->path + "web/s0/";
  for (const auto& f : fs::recursive_directory_iterator(root))
    if (f.is_regular_file())
      server.set_route("/s1/" + f.path().string().substr(root.size()),
                       {200, vt_read_file(f.path().string())});
  for (const char* m : {"/s0/", "/s1/"})
    for (const std::string& h : held) {
      vt_http_route hold{200, vt_read_file(root + h)};
      hold.send_first = 0;
      server.set_route(m + h, hold);
    }
  serve_mirrors({{"good", "Good"}, {"other", "Other"}});
  const std::string room = room_for_one_of(root + held[0], root + held[1]);
  ASSERT_FALSE(room.empty());

  program_user u(home.path, "web_shots/room_start_");
  const std::string tmp = update_with_small_temp_folder(u, copy, room);
  ASSERT_FALSE(tmp.empty());
  ASSERT_TRUE(u.wait_log("Wizard page: Installing | next=0 back=1 | The time left in the install "
                         "is not known yet.\\n\\nDownloading from good.mirror.example.\\n\\n"
                         "other.mirror.example is waiting for room in the temporary folder.\n"));
  u.shot("01_waiting_for_room");
  server.release_held();
  update_ends_right(u, copy, tmp, 1200);
}

// Two slow mirrors (a byte a millisecond at most: each scenery archive would take them the
// best part of an hour) ahead of two quick ones, and a temporary folder that holds either
// scenery archive of the tile but not both; the copy is up to date but for those two archives,
// so they are the update's downloads. The first goes to the first slow mirror, which nothing
// measured yet could beat; it is handed on to the second, not tried yet, and from there to a
// quick one, never back; the second archive goes to a quick mirror. The update ends with every
// file right, long before a slow mirror could have sent either archive.
TEST_F(WebFlowProgram, TwoSlowMirrorsAheadOfQuickOnesHoldNoArchive) {
  VT_REQUIRE_MOUNT_NS();
  const std::string first = tile_archive("+40-080"), second = tile_archive("+40-075");
  const std::string root = web_root();
  serve_release({"/s0/", "/s1/", "/s2/", "/s3/"});
  for (const std::string& big : {first, second}) {
    vt_http_route slow{200, vt_read_file(root + big)};
    slow.send_first = 0;
    slow.trickle_ms = 1;
    for (const char* m : {"/s0/", "/s1/"}) server.set_route(m + big, slow);
  }
  serve_mirrors({{"slow", "Slow"}, {"slower", "Slower"}, {"quick", "Quick"},
                 {"quicker", "Quicker"}});
  const std::string room = room_for_one_of(root + first, root + second);
  ASSERT_FALSE(room.empty());

  // The copy holds every other file of the release already.
  vt_temp_dir home("webslow");
  std::string copy = copy_without_scenery(home, root);
  ASSERT_FALSE(copy.empty());
  program_user u(home.path, "web_shots/slow_");
  const std::string tmp = update_with_small_temp_folder(u, copy, room);
  ASSERT_FALSE(tmp.empty());
  update_ends_right(u, copy, tmp, 6000, "01_finished");
  std::vector<std::string> asked = server.requests();
  for (const std::string& big : {first, second})
    for (const char* m : {"/s0/", "/s1/", "/s2/", "/s3/"})
      EXPECT_LE(std::count(asked.begin(), asked.end(), m + big), 1) << m << big;
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "/s0/" + second) +
                std::count(asked.begin(), asked.end(), "/s1/" + second),
            0);
  // A hand-over at most to each mirror but the first.
  EXPECT_LE(vt_occurrences(u.log(), "Download gives way to a faster server"), 3) << u.log();
}

// A quick mirror that fails a scenery archive once and serves from then on, a slow mirror (2
// bytes a millisecond at most: either archive would take it over half an hour), and a temporary
// folder that holds either scenery archive of the tile but not both; the copy is up to date but
// for those two archives. The failure tells nothing of the quick mirror's pace and bars it from
// nothing: once its retry pause is over the archive is the quick mirror's again, and it fetches
// the other one too, whatever the order of events:
//  - it answers the first archive with a 404, and the slow mirror takes that archive meanwhile;
//  - it fails the last archive, when nothing is left to hand out (a 404, or the connection reset
//    halfway through the body), and the slow mirror takes it;
//  - the slow mirror is listed first and takes the first archive, and the quick one fails it on
//    the trial that takes it over;
//  - its first request gets no answer at all.
// The update ends with every file right within the pause and a generous allowance for the quick
// mirror's two archives, their unpacks and the frames of a loaded sanitizer build (plus the slow
// mirror's judging window when it is listed first, and the stall time for the unanswered
// request), not after the slow mirror's half hour.
TEST_F(WebFlowProgram, QuickMirrorThatFailedAnArchiveOnceTakesItOverFromASlowOne) {
  VT_REQUIRE_MOUNT_NS();
  const std::string first = tile_archive("+40-080"), second = tile_archive("+40-075");
  const std::string root = web_root();
  const std::string room = room_for_one_of(root + first, root + second);
  ASSERT_FALSE(room.empty());
  const int no_answer = vt_http_route::kNoAnswer;
  const struct {
    const char* name;
    const char* shot;
    bool slow_first;      // the slow mirror listed first
    std::string archive;  // the one the quick mirror fails once
    int fail_status;      // 404; 0: the connection reset halfway through the body; or no answer
  } cases[] = {{"the first archive, a 404", "first_404", false, first, 404},
               {"the last archive, a 404", "last_404", false, second, 404},
               {"the last archive, a reset halfway", "last_reset", false, second, 0},
               {"the slow mirror listed first, a 404 on trial", "slow_first", true, first, 404},
               {"the first request unanswered", "unanswered", false, first, no_answer}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string quick = c.slow_first ? "/s1/" : "/s0/", slow = c.slow_first ? "/s0/" : "/s1/";
    serve_release({"/s0/", "/s1/"});
    vt_http_route failing{200, vt_read_file(root + c.archive)};
    failing.fail_times = 1;
    failing.fail_status = c.fail_status;
    server.set_route(quick + c.archive, failing);
    for (const std::string& big : {first, second}) {
      vt_http_route trickle{200, vt_read_file(root + big)};
      trickle.send_first = 0;
      trickle.trickle_ms = 1;
      trickle.trickle_bytes = 2;
      server.set_route(slow + big, trickle);
    }
    if (c.slow_first)
      serve_mirrors({{"slow", "Slow"}, {"quick", "Quick"}});
    else
      serve_mirrors({{"quick", "Quick"}, {"slow", "Slow"}});

    // The copy holds every other file of the release already.
    vt_temp_dir home("webfailedonce");
    std::string copy = copy_without_scenery(home, root);
    ASSERT_FALSE(copy.empty());
    program_user u(home.path, std::string("web_shots/failed_once_") + c.shot + "_");
    const size_t asked_before = server.requests().size();
    const std::string tmp = update_with_small_temp_folder(u, copy, room);
    ASSERT_FALSE(tmp.empty());
    const auto start = std::chrono::steady_clock::now();
    // The pause, and a minute and a half for the quick mirror's two archives of a few MB, their
    // unpacks and the frames of a loaded sanitizer build.
    const double bound = next_class::kRetryPause + 90 +
                         (c.slow_first ? next_class::kPaceSeconds : 0) +
                         (c.fail_status == no_answer ? next_class::stall_seconds : 0);
    auto shown = start;
    update_ends_right(u, copy, tmp, (int)(bound * 20), "01_finished", &shown);
    const double took = std::chrono::duration<double>(shown - start).count();
    EXPECT_LT(took, bound) << u.log();
    printf("%s: the finish page after %.1f s\n", c.name, took);  // the figure, to be read
    // The quick mirror failed the archive once, and then fetched it.
    std::vector<std::string> asked = server.requests();
    asked.erase(asked.begin(), asked.begin() + asked_before);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), quick + c.archive), 2);
    if (c.archive == first && !c.slow_first && c.fail_status == 404) {
      EXPECT_EQ(std::count(asked.begin(), asked.end(), quick + second), 1);
      EXPECT_EQ(vt_occurrences(u.log(), "Download gives way to a faster server"), 1) << u.log();
    }
  }
}

// Room for both scenery archives, the copy up to date but for those two, a mirror that answers
// both with a 404, and a slow mirror busy with the other archive (well over a minute for it)
// each time the failing mirror's retry pause ends, until it has spent its share of the archive's
// attempts. The archive that the
// failing mirror keeps failing is not failed while the slow mirror, which has not tried it yet,
// could still take it: the update ends with every file right and no failure told, the slow
// mirror asked for each archive once.
TEST_F(WebFlowProgram, MirrorFailingEveryArchiveBesideABusySlowOneFailsNone) {
  const std::string first = tile_archive("+40-080"), second = tile_archive("+40-075");
  const std::string root = web_root();
  serve_release({"/s0/", "/s1/"});
  for (const std::string& big : {first, second}) server.set_route("/s0/" + big, {404, "gone"});
  // At its fastest the slow mirror sends the other archive in the retry pauses the failing
  // mirror waits out before it has spent its share, and 25 seconds more (a loaded machine only
  // slows it).
  vt_http_route busy{200, vt_read_file(root + second)};
  const double busy_seconds =
      (even_share(2) - 1) * next_class::kRetryPause + 25;
  busy.send_first = 0;
  busy.trickle_ms = 100;
  busy.trickle_bytes = (int)(busy.body.size() / (busy_seconds * 10)) + 1;
  server.set_route("/s1/" + second, busy);
  serve_mirrors({{"failing", "Failing"}, {"slow", "Slow"}});

  // The copy holds every other file of the release already.
  vt_temp_dir home("webfailingevery");
  std::string copy = copy_without_scenery(home, root);
  ASSERT_FALSE(copy.empty());
  program_user u(home.path, "web_shots/failing_every_");
  ASSERT_TRUE(start_update(u, copy));
  // The busy archive at its pace, however loaded the machine, and the other one after it.
  update_ends_right(u, copy, "", (int)((2 * busy_seconds + 120) * 20), "01_finished");
  const std::string l = u.log();
  EXPECT_EQ(l.find("I could not download this file after several attempts"), std::string::npos)
      << l;
  // While the slow mirror's bytes arrive, its line tells its rate.
  EXPECT_NE(l.find(" kilobytes/second from slow.mirror.example."), std::string::npos) << l;
  std::vector<std::string> asked = server.requests();
  for (const std::string& big : {first, second})
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "/s1/" + big), 1) << big;
}

// Room in the temporary folder for one scenery archive, the copy up to date but for the first,
// and two mirrors: a bursty one, sending that archive 4 KB every 8 s, and one that lacks it (a
// 404) twice, the first time as it takes the archive or tries it, the second as it asks it back
// after its retry pause, and then answers its last request within its share of the archive's
// attempts with the head and nothing more. That head goes out only once the bursty mirror has
// been silent for 9 s (more than a sixth of the stall time, though it sent a burst well within
// it), and the bursty mirror sends nothing more until its download is dropped. The download still moving gives way to the asking mirror rather
// than fails, and takes the archive back once that mirror's answer has stalled: the update ends
// with every file right and no failure told, whichever mirror is listed first:
//  - the lacking one: it takes the archive first, and the bursty one takes it over;
//  - the bursty one: its first burst comes a gap after its head, and the lacking
//    mirror, not tried yet, tries the archive meanwhile (a download that has sent nothing fails
//    there), and asks it back from then on.
// The archive taken back last comes whole.
TEST_F(WebFlowProgram, BurstyMirrorDeliveringAnArchiveKeepsItWhateverTheMirrorThatLacksIt) {
  VT_REQUIRE_MOUNT_NS();
  const std::string first = tile_archive("+40-080"), second = tile_archive("+40-075");
  const std::string root = web_root();
  const std::string room = room_for_one_of(root + first, root + second);
  ASSERT_FALSE(room.empty());
  const struct {
    const char* name;
    const char* shot;
    bool lacking_first;  // the lacking mirror listed first
    int missing;         // its 404s before the head and nothing more
  } cases[] = {{"the lacking mirror listed first", "lacking_first_", true, 2},
               {"the bursty mirror listed first", "bursty_first_", false, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string lacking_at = c.lacking_first ? "/s0/" : "/s1/";
    const std::string bursty_at = c.lacking_first ? "/s1/" : "/s0/";
    serve_release({"/s0/", "/s1/"});
    vt_http_route bursty{200, vt_read_file(root + first)};
    bursty.send_first = c.lacking_first ? 4096 : 0;
    bursty.trickle_ms = 8000;
    bursty.trickle_bytes = 4096;
    // Its answers up to the last are bursty; that one comes whole. Listed first, it is asked
    // once more: it starts the archive before the lacking mirror's try.
    bursty.slow_times = c.lacking_first ? 1 : 2;
    server.set_route(bursty_at + first, bursty);
    vt_http_route lacking{200, vt_read_file(root + first)};
    lacking.pre_fail_times = c.missing;
    lacking.pre_fail_status = 404;
    lacking.fail_times = 1;
    lacking.fail_status = vt_http_route::kHeadThenNoMore;
    lacking.quiet_of = bursty_at + first;
    lacking.quiet_ms = 9000;
    lacking.hold_ms = 20000;
    server.set_route(lacking_at + first, lacking);
    if (c.lacking_first)
      serve_mirrors({{"lacking", "Lacking"}, {"bursty", "Bursty"}});
    else
      serve_mirrors({{"bursty", "Bursty"}, {"lacking", "Lacking"}});

    // The copy holds every other file of the release already.
    vt_temp_dir home("webbursty");
    std::string copy = copy_without_scenery(home, root);
    ASSERT_FALSE(copy.empty());
    ASSERT_EQ(vt_sh("unzip -o -q '" + root + second + "' -d '" + copy +
                    "Global Scenery/-global terrain-/+40-080/'"),
              0);
    program_user u(home.path, std::string("web_shots/bursty_keeps_") + c.shot);
    const size_t asked_before = server.requests().size();
    const std::string tmp = update_with_small_temp_folder(u, copy, room);
    ASSERT_FALSE(tmp.empty());
    const auto start = std::chrono::steady_clock::now();
    // The retry pauses up to the last request, the bursty mirror's judging window, pause and
    // burst gap, the stall time of the answer that stops at its head, and a minute for the
    // archive, its unpack and the frames of a loaded sanitizer build.
    const double bound = c.missing * next_class::kRetryPause + next_class::kPaceSeconds + 9 + 8 +
                         next_class::stall_seconds + 60;
    auto shown = start;
    update_ends_right(u, copy, tmp, (int)(bound * 20), "01_finished", &shown);
    const double took = std::chrono::duration<double>(shown - start).count();
    EXPECT_LT(took, bound);
    printf("%s: the finish page after %.1f s\n", c.name, took);  // the figure, to be read
    const std::string l = u.log();
    EXPECT_EQ(l.find("I could not download this file after several attempts"), std::string::npos)
        << l;
    // The head that stops short takes the archive from the bursty mirror while it is moving.
    EXPECT_GE(vt_occurrences(l, "Download gives way to a faster server"), 1) << l;
    if (c.lacking_first) {
      EXPECT_EQ(l.find("Download gets no answer"), std::string::npos) << l;
      EXPECT_EQ(vt_occurrences(l, "Download gives way to a faster server"), 1) << l;
    }
    std::vector<std::string> asked = server.requests();
    asked.erase(asked.begin(), asked.begin() + asked_before);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), lacking_at + first), c.missing + 1);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), bursty_at + first), bursty.slow_times + 1);
  }
}

// Room in the temporary folder for one scenery archive, the copy up to date but for the two of
// its tile, and three healthy mirrors that send them in bursts: 128 KB every 6 s, 256 KB every
// 8 s and 768 KB every 12 s, listed slowest or quickest first. A mirror is judged by what its
// bursts bring, never as one that sends nothing for a gap, and a download between bursts is
// still delivering, so no archive stays on a slower mirror and none is told failed: the update
// ends with every file right in about the time the quickest mirror alone takes, plus a judging
// window and a burst gap for each of the others' trials (and a minute for the unpacks and the
// frames of a loaded sanitizer build).
TEST_F(WebFlowProgram, BurstyMirrorsFetchAtAboutTheQuickestOnesPace) {
  VT_REQUIRE_MOUNT_NS();
  const std::string first = tile_archive("+40-080"), second = tile_archive("+40-075");
  const std::string root = web_root();
  const std::string room = room_for_one_of(root + first, root + second);
  ASSERT_FALSE(room.empty());
  struct bursty {
    const char* name;
    int burst;  // bytes
    int gap;    // milliseconds
  };
  const bursty slowest{"slowest", 128 << 10, 6000}, middle{"middle", 256 << 10, 8000},
      quickest{"quickest", 768 << 10, 12000};
  const struct {
    const char* name;
    const char* shot;
    std::vector<bursty> mirrors;
  } cases[] = {{"the slowest listed first", "slowest_first_", {slowest, middle, quickest}},
               {"the quickest listed first", "quickest_first_", {quickest, middle, slowest}}};
  // What the quickest mirror alone takes: the bursts after the first, for each archive.
  double alone = 0;
  for (const std::string& a : {first, second})
    alone += (vt_read_file(root + a).size() - 1) / quickest.burst * quickest.gap / 1000.0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> prefixes;
    std::vector<std::pair<std::string, std::string>> names;
    for (size_t m = 0; m < c.mirrors.size(); ++m) {
      prefixes.push_back("/s" + std::to_string(m) + "/");
      names.emplace_back(c.mirrors[m].name, c.mirrors[m].name);
    }
    serve_release(prefixes);
    for (size_t m = 0; m < c.mirrors.size(); ++m)
      for (const std::string& a : {first, second}) {
        vt_http_route r{200, vt_read_file(root + a)};
        r.send_first = c.mirrors[m].burst;
        r.trickle_ms = c.mirrors[m].gap;
        r.trickle_bytes = c.mirrors[m].burst;
        server.set_route(prefixes[m] + a, r);
      }
    serve_mirrors(names);

    // The copy holds every other file of the release already.
    vt_temp_dir home("webthreebursty");
    std::string copy = copy_without_scenery(home, root);
    ASSERT_FALSE(copy.empty());
    program_user u(home.path, std::string("web_shots/three_bursty_") + c.shot);
    const size_t asked_before = server.requests().size();
    const std::string tmp = update_with_small_temp_folder(u, copy, room);
    ASSERT_FALSE(tmp.empty());
    const auto start = std::chrono::steady_clock::now();
    const double bound =
        alone + 2 * (next_class::kPaceSeconds + quickest.gap / 1000.0) + 60;
    auto shown = start;
    update_ends_right(u, copy, tmp, (int)(bound * 20), "01_finished", &shown);
    const double took = std::chrono::duration<double>(shown - start).count();
    const std::string l = u.log();
    EXPECT_LT(took, bound) << l;
    printf("%s: the finish page after %.1f s, the quickest alone %.1f s\n", c.name, took, alone);
    EXPECT_EQ(l.find("I could not download this file after several attempts"), std::string::npos)
        << l;
    EXPECT_EQ(l.find("Download gets no answer"), std::string::npos) << l;
    // No archive goes back to a mirror it left.
    std::vector<std::string> asked = server.requests();
    asked.erase(asked.begin(), asked.begin() + asked_before);
    for (const std::string& m : prefixes)
      for (const std::string& a : {first, second})
        EXPECT_LE(std::count(asked.begin(), asked.end(), m + a), 1) << m << a;
  }
}

// Room in the temporary folder for one scenery archive, the copy up to date but for the two of
// its tile, and every mirror failing the second archive alike: leaving its request unanswered,
// answering it with a 404, or sending an archive of other bytes than the directory lists. The
// first archive comes whole from the first mirror. The failure is told (the notice, then the
// finish page that sends the user to another server) once every mirror has spent its share of
// the archive's six attempts (rounded up, one at least), so no later with a longer list of
// mirrors: a request that gets no byte fails once the stall time is up, each round of attempts
// after the first waits out the retry pause. Each mirror is asked for the archive its share of
// times, and no page tells a download rate while nothing arrives.
void WebFlowProgram::no_mirror_delivers(const std::string& name, int mirrors, int fail_status) {
  SCOPED_TRACE(name);
  const std::string first = tile_archive("+40-080"), failed = tile_archive("+40-075");
  const std::string root = web_root();
  const std::string room = room_for_one_of(root + first, root + failed);
  ASSERT_FALSE(room.empty());
  const bool silent = fail_status == vt_http_route::kNoAnswer, other_bytes = fail_status == 200;
  // The archive as the mirrors give it when they send other bytes: the listed file's name, other
  // content.
  vt_temp_dir other("webother");
  ASSERT_EQ(vt_sh("cd '" + other.path + "' && printf 'not the listed scenery' > '+40-075.dsf' && "
                  "zip -q -X other.zip '+40-075.dsf'"),
            0);
  std::vector<std::pair<std::string, std::string>> names;
  for (int m = 0; m < mirrors; ++m) {
    const std::string prefix = "/s" + std::to_string(m) + "/";
    serve_release({prefix});
    vt_http_route failing{200, vt_read_file(other / "other.zip")};
    if (!other_bytes) {
      failing.fail_times = 1000;
      failing.fail_status = fail_status;
    }
    server.set_route(prefix + failed, failing);
    names.push_back({"m" + std::to_string(m), "M" + std::to_string(m)});
  }
  serve_mirrors(names);

  // Each file's placing is logged: the page is read from the first archive's on.
  extra_args_ = {"--pref:_log_actions=1"};
  vt_temp_dir home("webnomirror");
  std::string copy = copy_without_scenery(home, root);
  ASSERT_FALSE(copy.empty());
  program_user u(home.path, "web_shots/no_mirror_" + std::to_string(mirrors) + "_" +
                                (silent ? "silent" : other_bytes ? "other" : "404") + "_");
  const size_t asked_before = server.requests().size();
  // Other bytes are met where every download has room, the others where there is room for one.
  std::string tmp;
  if (other_bytes) {
    ASSERT_TRUE(start_update(u, copy));
  } else {
    tmp = update_with_small_temp_folder(u, copy, room);
    ASSERT_FALSE(tmp.empty());
  }
  const auto start = std::chrono::steady_clock::now();
  const int rounds = even_share(mirrors);
  const int attempts = rounds * mirrors;
  // The first archive, the unpacks and the frames of a loaded sanitizer build take a few
  // seconds of their own.
  const double bound = (silent ? attempts * next_class::stall_seconds
                               : (rounds - 1) * next_class::kRetryPause) + 20;
  // The notice covers the page: the window's corner is no longer the page's white.
  ASSERT_TRUE(u.wizard_driver::wait_pixel_change(5, 595, "255,255,255", (int)(bound * 40)))
      << "no notice\n" << u.log_after_mark();
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(took, bound);
  printf("%s: the notice after %.1f s\n", name.c_str(), took);  // the figure, to be read
  u.shot("01_notice");
  u.key(XK_Return);
  const std::string told =
      other_bytes ? "\nThe installer cannot extract a file.\nThe downloaded file does not match "
                    "the directory file.\n"
                  : "\nServer is not responding normally.\nI could not download this file "
                    "after several attempts:\n";
  ASSERT_TRUE(u.wait_log("Wizard page: Finshed Web Update | next=1 back=0 | There were problems "
                         "updating Vantrel.  You can try this updater again using a different "
                         "server."));
  u.shot("02_finished");
  const std::string l = u.log();
  EXPECT_EQ(vt_occurrences(l, told), 1) << l;
  std::vector<std::string> asked = server.requests();
  asked.erase(asked.begin(), asked.begin() + asked_before);
  // Played in their order, the requests of the archive were each within the asking mirror's
  // share, or beyond it while the archive had failed fewer than six times (every mirror fails it
  // alike, so each share is the same). Counted as failures here, a request that asks back a
  // download given no answer fails nothing when that download fails first (once, the last).
  std::vector<int> counts(mirrors, 0);
  int failures = 0, beyond = 0;
  std::string order;
  for (const std::string& a : asked)
    for (int m = 0; m < mirrors; ++m)
      if (a == "/s" + std::to_string(m) + "/" + failed) {
        order += " m" + std::to_string(m);
        if (counts[m] >= rounds && failures >= 6) ++beyond;
        ++counts[m];
        ++failures;
      }
  for (int m = 0; m < mirrors; ++m)
    EXPECT_GE(counts[m], rounds) << "mirror " << m << " had not spent its share";
  EXPECT_LE(beyond, silent ? 1 : 0) << "asked:" << order;
  // Once the first archive is in place, nothing arrives (but for archives of other bytes): no
  // page line from then and from the first failure of the second on tells a rate.
  const size_t failure = l.find(silent ? "Download stalled" : "HTTP Error for ");
  const size_t placed = l.find("+40-080.dsf, with result=0.");
  EXPECT_TRUE(other_bytes || (failure != std::string::npos && placed != std::string::npos)) << l;
  const size_t from = other_bytes || placed == std::string::npos ? std::string::npos
                                                                 : std::max(failure, placed);
  for (size_t p = from; p != std::string::npos; p = l.find("Wizard page: Installing", p + 1)) {
    const std::string line = l.substr(p, l.find('\n', p) - p);
    EXPECT_EQ(line.find("downloading at"), std::string::npos) << line;
    EXPECT_EQ(line.find("Downloading at"), std::string::npos) << line;
  }
  if (!tmp.empty()) {
    EXPECT_EQ(vt_ns_unmount(tmp), 0);
  }
  vt_run_result r = u.finish();
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(sanitizer_report(r.output), "");
}

TEST_F(WebFlowProgram, AnArchiveNoMirrorAnswersIsToldAsSoonAsItsAttemptsAreSpent) {
  VT_REQUIRE_MOUNT_NS();
  for (int mirrors : {2, 3})
    no_mirror_delivers(std::to_string(mirrors) + " mirrors, no answer", mirrors,
                       vt_http_route::kNoAnswer);
}

TEST_F(WebFlowProgram, AnArchiveNoMirrorHasIsToldAsSoonAsItsAttemptsAreSpent) {
  VT_REQUIRE_MOUNT_NS();
  for (int mirrors : {2, 4, 8})
    no_mirror_delivers(std::to_string(mirrors) + " mirrors, a 404", mirrors, 404);
  no_mirror_delivers("3 mirrors, other bytes", 3, 200);
}

// One mirror, the copy up to date but for four small files: the first of them it answers with
// the head and half the archive and then a reset, and with a 404 every time after. Each request
// spends one of the mirror's six attempts at the file, whatever its answer, so the failure is
// told (the notice, then the finish page that sends the user to another server) after the
// mirror's five retry pauses, never later: the file asked for six times, and no more.
TEST_F(WebFlowProgram, AFileTheOnlyMirrorResetsAndThenLacksIsToldFailedOnceItsShareIsSpent) {
  const std::string file = new_files()[0];
  serve_release({"/s0/"});
  vt_http_route failing{200, vt_read_file(web_root() + file)};
  failing.pre_fail_times = 1;
  failing.pre_fail_status = 0;  // the head, half the archive, a reset
  failing.fail_times = 1000;
  failing.fail_status = 404;
  server.set_route("/s0/" + file, failing);
  serve_mirrors({{"m0", "M0"}});

  vt_temp_dir home("webresetlacks");
  const std::string copy = new_files_copy(home);
  ASSERT_FALSE(copy.empty());
  program_user u(home.path, "web_shots/reset_then_lacks_");
  const size_t asked_before = server.requests().size();
  ASSERT_TRUE(start_update(u, copy));
  const auto start = std::chrono::steady_clock::now();
  const int share = even_share(1);
  // The pauses between the requests, and half a minute for the frames of a loaded sanitizer
  // build.
  const double bound = (share - 1) * next_class::kRetryPause + 30;
  // The notice covers the page: the window's corner is no longer the page's white. Looked for
  // until the bound has passed, however long a look takes on a loaded machine.
  auto since_start = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  bool notice = false;
  while (!notice && since_start() < bound + 10)
    notice = u.wizard_driver::wait_pixel_change(5, 595, "255,255,255", 20);
  ASSERT_TRUE(notice) << "no notice after " << since_start() << " s\n" << u.log_after_mark();
  const double took = since_start();
  EXPECT_LT(took, bound);
  printf("the notice after %.1f s\n", took);  // the figure, to be read
  u.shot("01_notice");
  u.key(XK_Return);
  ASSERT_TRUE(u.wait_log("Wizard page: Finshed Web Update | next=1 back=0 | There were problems "
                         "updating Vantrel.  You can try this updater again using a different "
                         "server."));
  u.shot("02_finished");
  EXPECT_EQ(vt_occurrences(u.log(), "\nServer is not responding normally.\nI could not download "
                                    "this file after several attempts:\n"),
            1)
      << u.log();
  std::vector<std::string> asked = server.requests();
  asked.erase(asked.begin(), asked.begin() + asked_before);
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "/s0/" + file), share);
  vt_run_result r = u.finish();
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(sanitizer_report(r.output), "");
}

// The copy up to date but for four small files; the first mirror answers the one it meets first
// with a 404 once (it had not synced it yet) and then has it, while the others fail that file
// every time in another way, or a slow one resets its first request of it. The mirror that lacked the file is
// asked again as soon as its retry pause ends, behind no mirror that is pausing or busy, and
// none of the others' failures spends its share: it delivers the file, and the update ends with
// every file right and no failure told, about a pause after it began.
void WebFlowProgram::lacked_once_then_delivered(const std::string& name,
                                                const std::vector<first_file>& mirrors,
                                                double bound) {
  SCOPED_TRACE(name);
  const std::string root = web_root(), file = first_new_file_of_stream_0((int)mirrors.size());
  ASSERT_FALSE(file.empty());
  std::vector<std::string> prefixes;
  std::vector<std::pair<std::string, std::string>> names;
  serve_release_on(mirrors.size(), &prefixes, &names);
  for (size_t m = 0; m < mirrors.size(); ++m) {
    vt_http_route r{200, vt_read_file(root + file)};
    switch (mirrors[m]) {
      case first_file::lacks_once:
        r.fail_times = 1;
        r.fail_status = 404;
        break;
      case first_file::resets:
        r.fail_times = 1000;
        r.fail_status = 0;  // the head, half the archive, a reset
        break;
      case first_file::silent:
        r.fail_times = 1000;
        r.fail_status = vt_http_route::kNoAnswer;
        break;
      case first_file::damaged:
        r.body.resize(r.body.size() / 2);
        break;
      case first_file::slow_resets_once:
        // 2,000 bytes a second for every file, and the first request of this one reset.
        for (const std::string& f : new_files()) {
          vt_http_route slow{200, vt_read_file(root + f)};
          slow.send_first = 0;
          slow.trickle_ms = 100;
          slow.trickle_bytes = 200;
          server.set_route(prefixes[m] + f, slow);
        }
        r.send_first = 0;
        r.trickle_ms = 100;
        r.trickle_bytes = 200;
        r.fail_times = 1;
        r.fail_status = 0;
        break;
    }
    server.set_route(prefixes[m] + file, r);
  }
  serve_mirrors(names);

  vt_temp_dir home("weblackedonce");
  const std::string copy = new_files_copy(home);
  ASSERT_FALSE(copy.empty());
  program_user u(home.path, "web_shots/lacked_once_" + std::to_string(mirrors.size()) + "_" +
                                std::to_string((int)mirrors.back()) + "_");
  std::vector<std::string> asked;
  ASSERT_NO_FATAL_FAILURE(update_delivers_within(u, copy, bound, name, &asked));
  // The file came from the mirror that lacked it once, at its second request; no mirror was
  // asked for it beyond its share.
  EXPECT_EQ(std::count(asked.begin(), asked.end(), prefixes[0] + file), 2);
  for (const std::string& p : prefixes)
    EXPECT_LE(std::count(asked.begin(), asked.end(), p + file),
              even_share((int)mirrors.size()))
        << p;
}

// Beside a mirror that resets every request of the file, or leaves every one unanswered (each
// given up after the stall time): the pause, and forty seconds for the files, their unpacks, the
// stall time when the file is held unanswered meanwhile, and the frames of a loaded sanitizer
// build.
TEST_F(WebFlowProgram, AMirrorThatLackedAFileOnceDeliversItBesideOneFailingItOtherwise) {
  using f = first_file;
  lacked_once_then_delivered("the other resets it", {f::lacks_once, f::resets},
                             next_class::kRetryPause + 40);
  lacked_once_then_delivered("the other leaves it unanswered", {f::lacks_once, f::silent},
                             next_class::kRetryPause + next_class::stall_seconds + 40);
}

// Beside a mirror that resets every request of the file and one that sends it damaged; or beside
// a slow mirror (2,000 bytes a second) that resets its first request of it, which the quick
// mirror that lacked it once takes back from it rather than stay idle.
TEST_F(WebFlowProgram, AMirrorThatLackedAFileOnceDeliversItBesideTwoFailingItOrASlowOne) {
  using f = first_file;
  lacked_once_then_delivered("one resets it, one sends it damaged",
                             {f::lacks_once, f::resets, f::damaged}, next_class::kRetryPause + 40);
  lacked_once_then_delivered("a slow one resets its first request",
                             {f::lacks_once, f::slow_resets_once}, next_class::kRetryPause + 40);
}

// The copy up to date but for four small files; the first mirror's stream meets the first of
// them first. One mirror fails that file a few times in another way than a 404, or lacks it a
// few times, and then has it; the others fail it every time (no answer, a 404) or are slow and
// lack it. The mirror that will deliver it is sure of its share of the file's six attempts (all
// six when every other mirror's latest answer was a 404), and asks beyond its share while the
// file has failed fewer than six times in all: it delivers the file, from its request number
// `requests`, and the update ends with every file right and no failure told within `bound`.
void WebFlowProgram::delivered_after_failures(const std::string& name,
                                              const std::vector<mirror_way>& mirrors, int from,
                                              int requests, double bound) {
  SCOPED_TRACE(name);
  const std::string root = web_root(), file = first_new_file_of_stream_0((int)mirrors.size());
  ASSERT_FALSE(file.empty());
  std::vector<std::string> prefixes;
  std::vector<std::pair<std::string, std::string>> names;
  serve_release_on(mirrors.size(), &prefixes, &names);
  for (size_t m = 0; m < mirrors.size(); ++m) {
    const mirror_way& w = mirrors[m];
    if (w.slow)
      for (const std::string& f : new_files()) {
        vt_http_route slow{200, vt_read_file(root + f)};
        slow.send_first = 0;
        slow.trickle_ms = 100;
        slow.trickle_bytes = 200;
        server.set_route(prefixes[m] + f, slow);
      }
    vt_http_route r{200, vt_read_file(root + file)};
    if (w.slow) {
      r.send_first = 0;
      r.trickle_ms = 100;
      r.trickle_bytes = 200;
    }
    r.script = w.script;
    if (w.always != 0) {
      r.fail_times = 1000;
      r.fail_status = w.always;
    }
    server.set_route(prefixes[m] + file, r);
  }
  serve_mirrors(names);

  vt_temp_dir home("webfailsfirst");
  const std::string copy = new_files_copy(home);
  ASSERT_FALSE(copy.empty());
  std::string shots = "web_shots/fails_first_" + name + "_";
  std::replace(shots.begin(), shots.end(), ' ', '_');
  std::replace(shots.begin(), shots.end(), ',', '_');
  program_user u(home.path, shots);
  std::vector<std::string> asked;
  ASSERT_NO_FATAL_FAILURE(update_delivers_within(u, copy, bound, name, &asked));
  EXPECT_EQ(std::count(asked.begin(), asked.end(), prefixes[from] + file), requests);
}

// Beside a mirror that never answers the file, the mirror that resets it three times delivers it
// at its fourth request, beyond its share of three: the file had failed fewer than six times.
TEST_F(WebFlowProgram, AFileResetThreeTimesBesideASilentMirrorIsDeliveredAtTheFourthRequest) {
  const int reset = vt_http_route::kReset;
  delivered_after_failures("resets three times, beside a silent mirror",
                           {{{reset, reset, reset}}, {{}, vt_http_route::kNoAnswer}}, 0, 4,
                           120 + next_class::kRetryPause);
}

// Beside one or two slow mirrors (2,000 bytes a second) that lack the file, the mirror that
// resets it three or two times delivers it: their 404s leave it all six attempts, and it is
// never left idle while they are slow.
TEST_F(WebFlowProgram, AFileResetBesideSlowMirrorsThatLackItIsDelivered) {
  const int reset = vt_http_route::kReset;
  delivered_after_failures("resets three times, beside a slow mirror lacking it",
                           {{{reset, reset, reset}}, {{}, 404, true}}, 0, 4,
                           131 + next_class::kRetryPause);
  delivered_after_failures("resets twice, beside two slow mirrors lacking it",
                           {{{reset, reset}}, {{}, 404, true}, {{}, 404, true}}, 0, 3,
                           131 + next_class::kRetryPause);
}

// Beside a mirror that never answers the file, the mirror that lacks it three times and then has
// it delivers it at its fourth request: its requests stay a pause apart, never held up behind
// the silent one.
TEST_F(WebFlowProgram, AFileLackedThreeTimesBesideASilentMirrorIsDeliveredAtTheFourthRequest) {
  delivered_after_failures("lacks it three times, beside a silent mirror",
                           {{{404, 404, 404}}, {{}, vt_http_route::kNoAnswer}}, 0, 4,
                           120 + next_class::kRetryPause);
}

// Two mirrors always lack the file; the third resets it twice and then delivers it: the only
// mirror that may have it has all six attempts.
TEST_F(WebFlowProgram, AFileTwoMirrorsLackIsDeliveredByTheThirdAfterTwoResets) {
  const int reset = vt_http_route::kReset;
  delivered_after_failures("two lack it, the third resets twice",
                           {{{}, 404}, {{}, 404}, {{reset, reset}}}, 2, 3,
                           60 + next_class::kRetryPause);
}

// A folder of the copy is swapped for a link to a folder of the user's while the update runs
// (the download of a file of that folder is held back until the swap is done), the user's
// folder holding files of the names the update writes there: none of them changes and nothing
// is added, one notice says that the folder was replaced (naming it), and the finish page says
// there were problems.
TEST_F(WebFlowProgram, FolderSwappedForALinkMidUpdateIsNotWrittenThrough) {
  const std::string tile = "Global Scenery/-global terrain-/+40-080/";
  const std::string held = "/s0/Vantrel 10/Vantrel/" + tile + "+40-075.dsf.zip";
  vt_http_route hold{200, vt_read_file(set_->path + "web" + held)};
  hold.send_first = 0;
  server.set_route(held, hold);
  vt_temp_dir home("webswap");
  std::string copy = old_copy(home);
  ASSERT_TRUE(vt_exists(copy + tile));
  const std::string mine = home / "My scenery/";
  vt_mkdirs(mine);
  for (const auto& f : fs::directory_iterator(set_->path + "web/s0/Vantrel 10/Vantrel/" + tile)) {
    std::string name = f.path().filename().string();
    name.resize(name.size() - 4);  // without ".zip"
    ASSERT_TRUE(vt_write_file(mine + name, "the user's own " + name));
  }
  auto files_of_mine = [&] {
    return vt_run({"sh", "-c", "cd '" + mine + "' && find . -type f -exec md5sum {} + | sort -k 2"})
        .output;
  };
  const std::string before = files_of_mine();

  program_user u(home.path, "web_shots/swapped_");
  std::vector<std::string> args = {"-path", copy.substr(0, copy.size() - 1),
                                   "--pref:_log_actions=1"};
  for (const std::string& a : proxy_args()) args.push_back(a);
  ASSERT_TRUE(u.start_program(args, {"VT_WIZARD_ENTRY=net_start"}))
      << "the program's window never appeared";
  ASSERT_TRUE(u.wait_log("Wizard page: Vantrel 9 Web Updater | next=1 back=0"));
  u.click_continue();
  ASSERT_TRUE(u.wait_log("Wizard page: Check Disk Space | next=1 back=1 | You are about to "
                         "download "));
  u.click_continue();
  bool asked = false;
  for (int i = 0; i < 2400 && !asked; ++i) {
    std::vector<std::string> r = server.requests();
    asked = std::count(r.begin(), r.end(), held) > 0;
    if (!asked) usleep(50000);
  }
  ASSERT_TRUE(asked) << "the held file was never asked for\n" << u.log();
  ASSERT_EQ(rename((copy + tile).c_str(), (home / "moved").c_str()), 0) << strerror(errno);
  ASSERT_EQ(symlink(mine.c_str(), (copy + tile.substr(0, tile.size() - 1)).c_str()), 0);
  server.release_held();
  // The line comes just before the notice opens; the key goes to the notice.
  ASSERT_TRUE(u.wait_log(", with result=" + std::to_string(20030) + "."));
  u.shot("01_notice");
  u.key(XK_Return);
  ASSERT_TRUE(u.wait_log("Wizard page: Finshed Web Update | next=1 back=0 | There were problems "
                         "updating Vantrel."));
  u.shot("02_finished");
  std::string l = u.log();
  // Told once in a notice; the finish page names the same cause.
  const std::string gone = "The folder " + copy + tile +
                           " was replaced while I was installing, so nothing is extracted there.";
  std::string told;
  for (size_t at = 0; at < l.size();) {
    size_t end = l.find('\n', at);
    if (end == std::string::npos) end = l.size();
    std::string line = l.substr(at, end - at);
    if (line.compare(0, 12, "Wizard page:") == 0)
      EXPECT_TRUE(line.find("Finshed") == std::string::npos || line.find(gone) != std::string::npos)
          << line;
    else
      told += line + "\n";
    at = end + 1;
  }
  EXPECT_EQ(vt_occurrences(told, gone), 1) << l;
  EXPECT_EQ(l.find("I have finished updating"), std::string::npos);
  vt_run_result r = u.finish();
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(files_of_mine(), before) << "the user's folder was written into";
}

// The directory answered by a captive portal's login page on every mirror: one notice for that
// cause, then the attempts back off by themselves with no box in their way, the page says that
// the servers cannot be reached and why, and the program stays.
TEST_F(WebFlowProgram, DirectoryAnsweredByAPortalPage) {
  const std::string page =
      "<!DOCTYPE html>\n<html><head><title>Hotel Wi-Fi</title></head>\n"
      "<body><form action=\"/login\">Room number <input name=r></form></body></html>\n";
  server.set_route("/s0/Vantrel 10/directory.txt.zip", {200, page});
  server.set_route("/s1/Vantrel 10/directory.txt.zip", {200, page});
  vt_temp_dir home("portal");
  program_user u(home.path, "web_shots/portal_");
  ASSERT_TRUE(u.start_program(proxy_args(), {"VT_WIZARD_ENTRY=demo_start"}))
      << "the program's window never appeared";
  ASSERT_TRUE(u.wait_log("Wizard page: Welcome | next=1 back=0"));
  ASSERT_NO_FATAL_FAILURE(accept_licence(u));
  // The attempt's line comes just before the notice opens; the key goes to the notice.
  ASSERT_TRUE(u.wait_log("Directory: attempt 1 failed ("));
  u.shot("01_notice");
  u.key(XK_Return);
  // A box on a later attempt would hold the program there until it is answered.
  ASSERT_TRUE(u.wait_log("Wizard page: Check Servers | next=0 back=1 | The Corvell Research "
                         "servers cannot be reached right now ("));
  u.shot("02_unreachable");
  ASSERT_TRUE(u.wait_log("Directory: attempt 4 failed ("));
  std::string l = u.log();
  EXPECT_EQ(vt_occurrences(l, "The installer cannot extract a file."), 1) << l;
  EXPECT_TRUE(u.running());
  vt_run_result r = u.finish();
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(sanitizer_report(r.output), "");
}

// The first mirror answers the directory with a captive portal's login page, the second holds
// everything: after the one notice for that cause the update takes the directory from the
// second mirror and brings every file of the copy to the directory's state.
TEST_F(WebFlowProgram, DirectoryFromAnotherMirrorAfterAPortalPage) {
  const std::string page =
      "<!DOCTYPE html>\n<html><head><title>Hotel Wi-Fi</title></head>\n"
      "<body><form action=\"/login\">Room number <input name=r></form></body></html>\n";
  std::string root = set_->path + "web/s0";
  for (const auto& f : fs::recursive_directory_iterator(root))
    if (f.is_regular_file())
      server.set_route("/s1" + f.path().string().substr(root.size()),
                       {200, vt_read_file(f.path().string())});
  server.set_route("/s0/Vantrel 10/directory.txt.zip", {200, page});
  vt_temp_dir home("portalone");
  std::string copy = old_copy(home);
  program_user u(home.path, "web_shots/portal_first_");
  std::vector<std::string> args = {"-path", copy.substr(0, copy.size() - 1)};
  for (const std::string& a : proxy_args()) args.push_back(a);
  ASSERT_TRUE(u.start_program(args, {"VT_WIZARD_ENTRY=net_start"}))
      << "the program's window never appeared";
  ASSERT_TRUE(u.wait_log("Wizard page: Vantrel 9 Web Updater | next=1 back=0"));
  u.click_continue();
  // The attempt's line comes just before the notice opens; the key goes to the notice.
  ASSERT_TRUE(u.wait_log("Directory: attempt 1 failed ("));
  u.key(XK_Return);
  ASSERT_TRUE(u.wait_log("Wizard page: Check Disk Space | next=1 back=1 | You are about to "
                         "download "));
  u.shot("01_disk_space");
  u.click_continue();
  ASSERT_TRUE(u.wait_log("Wizard page: Finshed Web Update | next=1 back=0 | I have finished "
                         "updating " + copy + ". [Fly Vantrel Now]",
                         1200));
  u.shot("02_finished");
  std::string l = u.log();
  EXPECT_EQ(vt_occurrences(l, "The installer cannot extract a file."), 1) << l;
  std::vector<std::string> asked = server.requests();
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "/s0/Vantrel 10/directory.txt.zip"), 1);
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "/s1/Vantrel 10/directory.txt.zip"), 1);
  vt_run_result r = u.finish();
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(sanitizer_report(r.output), "");
  expect_copy_state(copy, true);
}

// The temporary folder has no room for the directory (a memory file system of one page on the
// program's own temporary folder): the search page tells that folder's trouble with the
// system's words at once, never that the servers cannot be reached; once there is room again
// the update goes on by itself.
TEST_F(WebFlowProgram, NoRoomForTheDirectoryIsToldAsTheTemporaryFolders) {
  VT_REQUIRE_MOUNT_NS();
  vt_temp_dir home("webnoroom");
  std::string copy = old_copy(home);
  program_user u(home.path, "web_shots/no_room_");
  ASSERT_TRUE(open_updater(u, copy));
  const std::string tmp = small_temp_folder(u, "4k");
  ASSERT_FALSE(tmp.empty());
  vt_write_file(tmp + "filler", std::string(4096, 'f'));
  u.click_continue();
  ASSERT_TRUE(u.wait_log("Wizard page: Search for Updates | next=0 back=1 | I cannot save the "
                         "downloaded information in the temporary folder " + tmp +
                         " right now (No space left on device). I will keep trying.\n"));
  u.shot("01_search");
  EXPECT_EQ(u.log().find("servers cannot be reached"), std::string::npos);
  EXPECT_EQ(vt_ns_unmount(tmp), 0);
  ASSERT_TRUE(u.wait_log("Wizard page: Check Disk Space | next=1 back=1 | You are about to "
                         "download "));
  vt_run_result r = u.finish();
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(sanitizer_report(r.output), "");
}

// True when a run holds the lock of the copy in folder: another installer's try at it fails.
bool copy_locked(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return locked;
}

// Every way out of an update in the middle of its downloads ends the program cleanly: status 0
// and nothing from the sanitizers. The update holds its copy's lock while it runs, and GO BACK
// ends the pass and its lock.
TEST_F(WebFlowProgram, EndingDuringTheUpdateIsClean) {
  stall_downloads();
  const char* const ways[] = {"close", "SIGTERM", "QUIT and Stop", "GO BACK and QUIT"};
  for (const std::string way : ways) {
    SCOPED_TRACE(way);
    vt_temp_dir home("webend");
    std::string copy = old_copy(home);
    program_user u(home.path, "web_shots/end_");
    ASSERT_TRUE(start_update(u, copy));
    ASSERT_TRUE(u.wait_log("Wizard page: Installing | next=0 back=1 | "));
    EXPECT_TRUE(copy_locked(copy));
    if (way == "close") {
      u.close_window();
    } else if (way == "SIGTERM") {
      u.send_signal(SIGTERM);
    } else if (way == "QUIT and Stop") {
      u.click_quit();
      ASSERT_TRUE(u.wait_log("Question: Are you sure you want to stop the update?"));
      u.click_in(997, 96, 56);  // the question's first button
      ASSERT_TRUE(u.wait_log("Answer: Stop"));
    } else {
      u.click_go_back();
      ASSERT_TRUE(u.wait_log("Wizard page: Check Disk Space"));
      EXPECT_FALSE(copy_locked(copy));
      u.click_quit();
    }
    vt_run_result r = u.wait_end();
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(sanitizer_report(r.output), "");
    EXPECT_EQ(u.log().find("Wizard page: Finshed Web Update"), std::string::npos)
        << "the update was to end in the middle";
  }
}

// A demo install ended by a close or an end signal while its downloads stall, before it placed a
// file: the folders it made and its registration line go, as a new disc install's do; the
// user's folder beside it stays. When the user has put a folder of their own at the copy's path
// meanwhile ("replaced"), that folder stays as it is and is not registered in the copy's place.
TEST_F(WebFlowProgram, DemoEndedBeforeItPlacedAFileLeavesNothing) {
  stall_downloads();
  for (const std::string way : {"close", "SIGTERM", "replaced"}) {
    SCOPED_TRACE(way);
    vt_temp_dir home("demoend");
    ASSERT_TRUE(vt_mkdirs(home / "Beside"));
    ASSERT_TRUE(vt_write_file(home / "Beside/keep.txt", "keep"));
    const std::string copy = home / "Vantrel 9 Demo";
    const std::string reg = home / ".vantrel/vantrel_install.txt";
    program_user u(home.path, "web_shots/demo_end_");
    ASSERT_TRUE(start_demo(u, "good.mirror.example/s0/"));
    ASSERT_TRUE(u.wait_log("Wizard page: Installing | next=0 back=1 | "));
    ASSERT_TRUE(vt_exists(copy + "/Output")) << "the demo made no folders";
    ASSERT_NE(vt_read_file(reg).find(copy + "/\n"), std::string::npos) << "nor registered them";
    if (way == "replaced") {
      ASSERT_EQ(rename(copy.c_str(), (home / ".bin").c_str()), 0) << strerror(errno);
      ASSERT_TRUE(vt_mkdirs(copy + "/Mine"));
      ASSERT_TRUE(vt_write_file(copy + "/Mine/keep.txt", "the user's own"));
    }
    if (way == "SIGTERM") u.send_signal(SIGTERM);
    else u.close_window();
    vt_run_result r = u.wait_end();
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(sanitizer_report(r.output), "");
    if (way == "replaced")
      EXPECT_EQ(vt_read_file(copy + "/Mine/keep.txt"), "the user's own");
    else
      EXPECT_FALSE(vt_exists(copy)) << vt_run({"find", copy}).output;
    EXPECT_EQ(vt_read_file(reg).find(copy), std::string::npos) << vt_read_file(reg);
    EXPECT_EQ(vt_read_file(home / "Beside/keep.txt"), "keep");
  }
}

// QUIT, then Cancel, on a demo whose folder the user has replaced by a folder of their own while
// the downloads stall: that folder stays as it is, and the notice says that the folder at the
// copy's path is no longer the one the install made and was left as it is, never that the copy
// could not be deleted and is still there.
TEST_F(WebFlowProgram, CancelledDemoWhoseFolderWasReplacedSaysItWasLeftAsItIs) {
  stall_downloads();
  vt_temp_dir home("demoswap");
  const std::string copy = home / "Vantrel 9 Demo/";
  program_user u(home.path, "web_shots/demo_replaced_");
  ASSERT_TRUE(start_demo(u, "good.mirror.example/s0/"));
  ASSERT_TRUE(u.wait_log("Wizard page: Installing | next=0 back=1 | "));
  ASSERT_TRUE(vt_exists(copy + "Output")) << "the demo made no folders";
  ASSERT_EQ(rename(copy.substr(0, copy.size() - 1).c_str(), (home / ".bin").c_str()), 0)
      << strerror(errno);
  ASSERT_TRUE(vt_mkdirs(copy + "Mine"));
  ASSERT_TRUE(vt_write_file(copy + "Mine/keep.txt", "the user's own"));

  u.click_quit();
  ASSERT_TRUE(u.wait_log("Question: Are you sure you want to cancel the installation?"));
  u.click_in(997, 96, 56);  // the question's first button
  ASSERT_TRUE(u.wait_log("Answer: Cancel"));
  // The line comes just before the notice opens (its own lines reach the log once it is
  // dismissed); the key goes to the notice.
  ASSERT_TRUE(u.wait_log("Could not delete the partial copy " + copy + ": "));
  u.shot("01_notice");
  u.key(XK_Return);
  ASSERT_TRUE(u.wait_log("\nI have left the folder at this location as it is:\n" + copy +
                         "\nIt is no longer the one I was installing Vantrel into.\n"));
  vt_run_result r = u.wait_end();
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(sanitizer_report(r.output), "");
  EXPECT_EQ(u.log().find("I could not delete the partially installed copy"), std::string::npos)
      << u.log();
  EXPECT_EQ(vt_read_file(copy + "Mine/keep.txt"), "the user's own");
}

// A second installer, run from another home folder (another account, or sudo), on a copy the
// first is updating is refused with the notice before it changes anything: the first run's
// partial file stays, and the first run goes on and ends cleanly.
TEST_F(WebFlowProgram, AnotherHomeOnTheSameCopyIsRefused) {
  stall_downloads();
  vt_temp_dir home_a("homea"), home_b("homeb");
  std::string copy = old_copy(home_a);
  program_user a(home_a.path, "web_shots/two_homes_a_");
  ASSERT_TRUE(start_update(a, copy));
  ASSERT_TRUE(a.wait_log("Wizard page: Installing | next=0 back=1 | "));
  // A file the first run is writing, by the name such files have.
  std::string pid = std::to_string(a.pid());
  std::string partial = copy + ".vt~" + pid + "." + pid + ".1";
  ASSERT_TRUE(vt_write_file(partial, "half of a file"));

  program_user b(home_b.path, "web_shots/two_homes_b_");
  ASSERT_TRUE(start_update(b, copy));
  ASSERT_TRUE(b.wait_log("The copy " + copy + " is in use: another process holds its lock\n"));
  b.shot("copy_busy_notice");
  b.click_in(994, 210, 18);  // "Understood"
  ASSERT_TRUE(b.wait_log("\nThis copy of Vantrel is in use:\n" + copy +
                         "\nPlease wait until it is no longer in use, then try again.\n"));
  ASSERT_TRUE(b.wait_log("Wizard page: Check Disk Space"));
  std::string log_b = b.log();
  EXPECT_EQ(log_b.find("Wizard page: Installing"), std::string::npos) << log_b;
  EXPECT_EQ(log_b.find("partial files"), std::string::npos) << log_b;
  EXPECT_EQ(b.finish().status, 0);

  EXPECT_EQ(vt_read_file(partial), "half of a file");
  EXPECT_TRUE(a.running());
  EXPECT_EQ(a.log().find("Wizard page: Finshed Web Update"), std::string::npos);
  vt_run_result r = a.finish();
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(sanitizer_report(r.output), "");
}

// The copy is moved away while the updater shows "Check Disk Space", and a folder of the
// user's (a letter, and three folders named like a copy's) takes its path. Once the user goes on,
// the update writes nothing into it: a notice says the folder is no installed copy, and the
// choice of copy comes back. The user's folder and the copy moved away stay as they were.
TEST_F(WebFlowProgram, ACopySwappedForAUsersFolderBeforeItsUpdateGetsNothingWritten) {
  vt_temp_dir home("webusers");
  const std::string copy = old_copy(home), away = home / "away/";
  auto tree = [](const std::string& folder) {
    return vt_run({"sh", "-c", "cd '" + folder + "' && find . | sort && find . -type f -exec "
                               "md5sum {} + | sort -k 2"})
        .output;
  };
  program_user u(home.path, "web_shots/users_folder_");
  ASSERT_TRUE(open_updater(u, copy));
  u.click_continue();
  ASSERT_TRUE(u.wait_log("Wizard page: Check Disk Space | next=1 back=1 | You are about to "
                         "download "));
  ASSERT_EQ(rename(copy.substr(0, copy.size() - 1).c_str(), away.substr(0, away.size() - 1).c_str()),
            0)
      << strerror(errno);
  for (const char* f : {"Output", "Resources", "Instructions"}) ASSERT_TRUE(vt_mkdirs(copy + f));
  ASSERT_TRUE(vt_write_file(copy + "letter.txt", "the user's own"));
  const std::string users = tree(copy), moved = tree(away);
  const std::string page = u.pixel(400, 366);
  u.click_continue();
  ASSERT_TRUE(u.wait_log("The folder " + copy + " holds no copy of Vantrel: nothing is done in it\n"));
  ASSERT_TRUE(u.wait_pixel_change(400, 366, page));
  u.shot("notice");
  u.click_in(994, 210, 18);  // "Understood"
  ASSERT_TRUE(u.wait_log("\nYou selected the folder path:\n" + copy +
                         "\nBut it does not appear to be an installed copy of Vantrel 9.\n"));
  ASSERT_TRUE(u.wait_log("Wizard page: Pick Destination | "));
  EXPECT_EQ(u.log().find("Wizard page: Installing"), std::string::npos) << u.log();
  vt_run_result r = u.finish();
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(tree(copy), users) << "the update wrote into the user's folder";
  EXPECT_EQ(tree(away), moved);
}

// In every locale names are checked in, a Turkish one too (whose C library lowers no "I" to
// "i"): "-path" to a whole copy takes it, and a second listed copy with its four folders and no
// program is a copy, not a line passed over.
TEST_F(WebFlowProgram, ACopyIsTakenInEveryLocale) {
  for (const std::string& locale : vt_name_locales()) {
    SCOPED_TRACE(locale);
    vt_temp_dir home("weblocale");
    const std::string copy = old_copy(home), second = home / "VT2/";
    ASSERT_EQ(vt_sh("mkdir -p '" + copy + "Airfoils' '" + copy + "Resources' && cp -r '" + copy +
                    "' '" + second + "' && rm -f '" + second + "Vantrel-i686'"),
              0);
    ASSERT_TRUE(vt_mkdirs(home / ".vantrel"));
    ASSERT_TRUE(vt_write_file(home / ".vantrel/vantrel_install.txt", copy + "\n" + second + "\n"));
    program_user u(home.path, "web_shots/locale_");
    ASSERT_TRUE(open_updater(u, copy, vt_locale_env(locale)));
    u.click_continue();
    ASSERT_TRUE(u.wait_log("Wizard page: Check Disk Space | next=1 back=1 | You are about to "
                           "download "));
    EXPECT_EQ(u.finish().status, 0);
    const std::string log = u.log();
    EXPECT_EQ(log.find("The -path folder"), std::string::npos) << log;
    EXPECT_EQ(log.find("which holds no copy of Vantrel"), std::string::npos) << log;
  }
}

}  // namespace
