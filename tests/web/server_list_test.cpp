// The update servers' list: its records over fixture lists, the web-flow options in their order,
// and the directory download against a real HTTP server on 127.0.0.1, reached through the proxy
// settings as a user behind a proxy would reach the maker's host.
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "FILE_paths.h"
#include "Files_archive/archive_fixtures.h"
#include "UTL_cmdline.h"
#include "engine/engine_fixture.h"
#include "harness/http_server.h"
#include "harness/log_test.h"
#include "harness/mount_ns.h"
#include "http.h"
#include "install_state.h"
#include "server_list.h"
#include "utils.h"
#include "web_grab.h"
#include "web_texts.h"
#include "xtim.h"

namespace {

struct ServerList : vt_log_test {
  ServerList() : vt_log_test("srvlist") {}
  void SetUp() override {
    vt_log_test::SetUp();
    reset_engine_state();
    servers.clear();
    cmdline.clear();
  }
  void TearDown() override {
    servers.clear();
    cmdline.clear();
    vt_log_test::TearDown();
  }
  int read(const std::string& records, int beta, std::string* address = nullptr) {
    std::string a;
    int r = read_server_records(records.data(), records.data() + records.size(), beta, a);
    if (address) *address = a;
    return r;
  }
  static std::vector<std::string> hosts() {
    std::vector<std::string> h;
    for (const server_t& s : servers) h.push_back(s.host + "|" + s.path + "|" + s.name);
    return h;
  }
  void options(std::initializer_list<const char*> items) {
    cmdline.clear();
    for (const char* i : items) cmdline.add_item(i);
  }
};

}  // namespace

// A SERVER record takes the install name in effect when it is read; blank lines, indentation and
// unknown lines are passed over; nothing after ENDOFLIST is read.
TEST_F(ServerList, RecordsInOrder) {
  install_name = "Vantrel 10";
  const std::string list =
      "\n  SERVER a.example\n/s0/\nFirst\n"
      "FINAL Vantrel 11\n"
      "\tSERVER  b.example\n\n  /s1/\nSecond one  \n"
      "COMMENT whatever\n"
      "SERVERS c.example\n"  // not the keyword SERVER
      "BETA Vantrel 12b\n"
      "SERVER c.example\r\n/s2/\r\nThird\r\n"
      "ENDOFLIST\n"
      "SERVER d.example\n/s3/\nNever\n";
  EXPECT_EQ(read(list, 0), 0);
  EXPECT_EQ(install_name, "Vantrel 11");
  EXPECT_EQ(hosts(), (std::vector<std::string>{"a.example|/s0/Vantrel 10/|First",
                                               "b.example|/s1/Vantrel 11/|Second one  ",
                                               "c.example|/s2/Vantrel 11/|Third"}));
}

// The beta flag picks BETA or FINAL; several apply in turn; a name that cannot be a folder name
// (a path, ".", "..", a control character, empty) is refused and leaves the name as it was.
TEST_F(ServerList, BetaFinalNames) {
  struct row {
    const char* list;
    int beta;
    const char* want;
  } rows[] = {
      {"BETA Vantrel 12b\nFINAL Vantrel 11\n", 0, "Vantrel 11"},
      {"BETA Vantrel 12b\nFINAL Vantrel 11\n", 1, "Vantrel 12b"},
      {"BETA Vantrel 12b\n", 0, "Vantrel 10"},
      {"FINAL One\nFINAL Two\n", 0, "Two"},
      {"FINAL ../../etc\n", 0, "Vantrel 10"},
      {"FINAL ..\n", 0, "Vantrel 10"},
      {"FINAL .\n", 0, "Vantrel 10"},
      {"FINAL a\x01" "b\n", 0, "Vantrel 10"},
      {"FINAL\n", 0, "Vantrel 10"},
      {"FINAL    \n", 0, "Vantrel 10"},
      {"FINAL Vantrel 11 \n", 0, "Vantrel 11 "},  // trailing blanks belong to the value
  };
  for (const row& r : rows) {
    install_name = "Vantrel 10";
    read(r.list, r.beta);
    EXPECT_EQ(install_name, r.want) << r.list;
  }
  EXPECT_NE(log().find("FINAL refused, it cannot be a folder name: \"../../etc\""),
            std::string::npos);
}

// INS_VERSION: a newer installer stops the reading with its address; the number takes digits
// only and saturates; anything else is not a version and is passed over.
TEST_F(ServerList, InstallerVersion) {
  struct row {
    const char* list;
    int want;  // 1: newer installer announced
    size_t servers_after;
  } rows[] = {
      {"INS_VERSION 20603 http://x.example/new.html unused\nSERVER a\n/p/\nn\n", 0, 1},
      {"INS_VERSION 20604 http://x.example/new.html\nSERVER a\n/p/\nn\n", 1, 0},
      {"SERVER a\n/p/\nn\nINS_VERSION 99999999999999999999 http://x.example/new.html\n", 1, 1},
      {"INS_VERSION +20604 http://x.example/new.html\n", 1, 0},
      {"INS_VERSION -+20604 http://x.example/new.html\n", 1, 0},
      {"INS_VERSION -20604 http://x.example/new.html\n", 0, 0},
      {"INS_VERSION 2O604 http://x.example/new.html\n", 0, 0},    // letter O
      {"INS_VERSION 20604x http://x.example/new.html\n", 0, 0},
      {"INS_VERSION  http://x.example/new.html\n", 0, 0},
      {"INS_VERSION\n20604 http://x.example/new.html\n", 0, 0},   // needs a blank after it
      {"INS_VERSION\t30000 http://x.example/new.html\n", 1, 0},
  };
  for (const row& r : rows) {
    servers.clear();
    std::string address;
    EXPECT_EQ(read(r.list, 0, &address), r.want) << r.list;
    if (r.want) {
      EXPECT_EQ(address, "http://x.example/new.html") << r.list;
    }
    EXPECT_EQ(servers.size(), r.servers_after) << r.list;
  }
}

// "SERVER host path name" on one line: the host is the whole rest of the line, which cannot be
// requested, so the server is refused; the next two lines are still taken as its path and name.
TEST_F(ServerList, OneLineServerRecord) {
  const std::string list =
      "SERVER a.example /s0/ Name\nFINAL Vantrel 99\nSERVER shadow\n"
      "SERVER b.example\n/s1/\nB\nENDOFLIST\n";
  read(list, 0);
  EXPECT_EQ(install_name, "Vantrel 10");  // the FINAL line was the path, not a record
  EXPECT_EQ(hosts(), (std::vector<std::string>{"b.example|/s1/Vantrel 10/|B"}));
  EXPECT_NE(log().find("SERVER refused, its host or path cannot be requested: \"a.example /s0/ Name\""),
            std::string::npos);
}

// Hostile records: a path that does not begin with "/" or a host with a control byte would make
// the request line carry what the list wants; both are refused. The list never holds more than
// 16 servers.
TEST_F(ServerList, RefusedServersAndCap) {
  std::string list = "SERVER a.example\nrelative/\nn\nSERVER a.exa\x01mple\n/p/\nn\n";
  for (int i = 0; i < 20; ++i) list += "SERVER h" + std::to_string(i) + "\n/p/\nn\n";
  read(list, 0);
  ASSERT_EQ(servers.size(), 16u);
  EXPECT_EQ(servers.front().host, "h0");
  EXPECT_EQ(servers.back().host, "h15");
  // One line for the four left out, however many there are.
  std::string l = log();
  EXPECT_NE(l.find("Server list: 4 SERVER servers ignored, the list already holds 16 servers\n"),
            std::string::npos) << l;
  EXPECT_EQ(l.find("ignored", l.find("ignored") + 1), std::string::npos) << l;
}

// Outside text from a list never reaches the log raw: a control byte in a refused host or path
// or a refused install name is shown escaped, so it cannot forge or garble log lines.
TEST_F(ServerList, OutsideTextEscapedInTheLog) {
  read("SERVER evil\x1b[2J.example\nrelative\r/\nn\nFINAL bad\x07name\n", 0);
  options({"--add_server=x\x01y"});
  apply_server_options();
  std::string l = log();
  for (char c : l) {
    EXPECT_TRUE(c == '\n' || (unsigned char)c >= 0x20) << (int)c << " in\n" << l;
  }
  EXPECT_NE(l.find("evil\\x1b[2J.example"), std::string::npos) << l;
  EXPECT_NE(l.find("bad\\x07name"), std::string::npos) << l;
  EXPECT_NE(l.find("x\\x01y"), std::string::npos) << l;
}

// The options apply in their fixed order whatever order they were given in: the install name
// first (it changes the paths the later options build, not those already read), then --server
// (replacing the list), --add_server, --server_clone.
TEST_F(ServerList, OptionsInTheirOrder) {
  read("SERVER list.example\n/l/\nL\n", 0);
  options({"--server_clone=2", "--add_server=add.example/a/", "--server=only.example/o/",
           "--install_name=Vantrel 12"});
  apply_server_options();
  EXPECT_EQ(install_name, "Vantrel 12");
  EXPECT_EQ(hosts(), (std::vector<std::string>{"only.example|/o/Vantrel 12/|only.example/o/",
                                               "add.example|/a/Vantrel 12/|add.example/a/",
                                               "only.example|/o/Vantrel 12/|only.example/o/",
                                               "only.example|/o/Vantrel 12/|only.example/o/"}));

  struct row {
    std::vector<const char*> items;
    std::vector<std::string> want_hosts;
    const char* log_line;  // null: none wanted
  } rows[] = {
      {{"--install_name=Vantrel 12"}, {"list.example|/l/Vantrel 10/|L"}, nullptr},
      {{"--server=noslash"}, {"list.example|/l/Vantrel 10/|L"},
       "--server=noslash refused, it needs a host and a path"},
      {{"--add_server=noslash"}, {"list.example|/l/Vantrel 10/|L"},
       "--add_server=noslash refused, it needs a host and a path"},
      {{"--add_server=/nohost/"}, {"list.example|/l/Vantrel 10/|L"}, "its host or path cannot be requested"},
      {{"--server_clone=0"}, {"list.example|/l/Vantrel 10/|L"}, nullptr},
      {{"--server_clone=-3"}, {"list.example|/l/Vantrel 10/|L"}, nullptr},
      {{"--server_clone=abc"}, {"list.example|/l/Vantrel 10/|L"}, nullptr},
      {{"--server_clone= 1x"}, {"list.example|/l/Vantrel 10/|L", "list.example|/l/Vantrel 10/|L"}, nullptr},
      {{"--install_name=../x"}, {"list.example|/l/Vantrel 10/|L"}, "--install_name refused"},
  };
  for (const row& r : rows) {
    install_name = "Vantrel 10";
    servers.clear();
    read("SERVER list.example\n/l/\nL\n", 0);
    cmdline.clear();
    for (const char* i : r.items) cmdline.add_item(i);
    apply_server_options();
    EXPECT_EQ(hosts(), r.want_hosts) << r.items[0];
    if (r.log_line) {
      EXPECT_NE(log().find(r.log_line), std::string::npos) << r.items[0];
    }
  }
  EXPECT_EQ(install_name, "Vantrel 10");
}

// Clones fill the list up to 16 and no further, however large the count; with no server there is
// nothing to copy.
TEST_F(ServerList, ClonesCapped) {
  read("SERVER a\n/p/\nn\nSERVER b\n/p/\nn\n", 0);
  options({"--server_clone=99999999999999999999"});
  apply_server_options();
  ASSERT_EQ(servers.size(), 16u);
  for (size_t i = 2; i < 16; ++i) EXPECT_EQ(servers[i].host, "a");

  servers.clear();
  apply_server_options();
  EXPECT_TRUE(servers.empty());
  EXPECT_NE(log().find("--server_clone with no server to copy"), std::string::npos);
}

// --- The directory download ---------------------------------------------------------------------

namespace {

uint64_t fake_now = 0;
uint64_t fake_source() { return fake_now; }

struct DirectoryDownload : ServerList {
  vt_http_server server;
  vt_temp_dir work{"dirdl"};
  vt_temp_dir empty_path{"nopath"};
  std::string old_path;

  void SetUp() override {
    ServerList::SetUp();
    fake_now = 1000000000ull;
    xtim_class::set_time_source(fake_source);
    xtim_class::reset_for_test();
    xtim.xtim_update();
    web_retry_reset();
    http.net_reset();
    // Every request goes to the loopback server as to a proxy, the maker's host included.
    http.proxy_host = "127.0.0.1";
    http.proxy_port_int = server.port();
    temp_path = FILE_temp_path();
    app_done = 0;
    old_path = getenv("PATH") ? getenv("PATH") : "";
  }
  void TearDown() override {
    web_retry_reset();
    xtim_class::set_time_source(nullptr);
    setenv("PATH", old_path.c_str(), 1);
    http.net_reset();
    http.proxy_host.clear();
    http.proxy_port_int = 0;
    app_done = 0;
    for (const std::string& f : {server_list_local_path(), directory_local_path()})
      unlink(f.c_str());
    ServerList::TearDown();
  }
  void list(const std::string& records, const char* header = "I\n820 version\nSERVERS\n") {
    server.set_route("/serverlist9.txt", {200, header + records});
  }
  std::string zip_of(const named_texts& files) {
    std::string bytes = zip_tool_archive(work.path, files);
    EXPECT_FALSE(bytes.empty());
    return bytes;
  }
  std::string directory_zip(const std::string& records, const char* extra = nullptr) {
    std::vector<std::pair<std::string, std::string>> files = {
        {"directory.txt", directory_text(records)}};
    if (extra) files.push_back({extra, "not for the temporary folder"});
    return zip_of(files);
  }
  // One frame of a search step: the driver, then the frame clock moves on 50 ms.
  void frame() {
    UTL_download_directory();
    fake_now += 50000;
    xtim.xtim_update();
    usleep(300);
  }
  // Calls the driver as the steps do, once a frame, until `done` holds (bounded).
  template <class F>
  bool drive(F done) {
    for (int i = 0; i < 4000 && !app_done; ++i) {
      if (done()) return true;
      frame();
    }
    return done();
  }
  // Frames for this many seconds of the frame clock.
  void frames_for(double seconds) {
    for (int i = 0; i < seconds * 20 && !app_done; ++i) frame();
  }
  // Drives frames until n attempts in a row have failed (bounded); for each failure, the
  // frame-clock time of the frame that failed and the pause it set before the next attempt.
  // HTTP runs in real time while the frame clock is the test's, so only the order of the
  // attempts and the pauses between them are fixed, not how many fit in a window.
  struct failure {
    float at, pause;
  };
  std::vector<failure> drive_failures(int n) {
    std::vector<failure> f;
    drive([&] {
      if (web_retry.failures > (int)f.size()) {
        float at = xtim.run_time - 0.05f;  // the frame clock moved on after the failing frame
        f.push_back({at, web_retry.next_attempt - at});
      }
      return (int)f.size() >= n;
    });
    return f;
  }
  // The pauses double from one second, and no attempt came before the pause of the one before
  // it had passed.
  static void expect_backed_off(const std::vector<failure>& f) {
    for (size_t i = 0; i < f.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(f[i].pause, (float)(1 << i), 0.01);
      if (i) {
        EXPECT_GE(f[i].at, f[i - 1].at + f[i - 1].pause - 0.01f);
      }
    }
  }
  static int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = 0; (p = text.find(what, p)) != std::string::npos; p += what.size()) ++n;
    return n;
  }
};

const char* kRecords =
    "FILE 1 0 0 10 20 0123456789abcdef0123456789abcdef Vantrel 10/Resources/a.txt\n"
    "FILE 1 0 0 10 20 fedcba9876543210fedcba9876543210 Vantrel 10/Resources/b.txt\n";

}  // namespace

// The list comes from the maker's host, the directory from the chosen server; only
// "directory.txt" reaches the temporary folder, the archive is deleted, the model is read.
TEST_F(DirectoryDownload, ListThenDirectory) {
  list("FINAL Vantrel 10\nSERVER mirror.example\n/s0/\nMirror\nENDOFLIST\n");
  server.set_route("/s0/Vantrel 10/directory.txt.zip", {200, directory_zip(kRecords, "evil.txt")});
  options({"--add_server=127.0.0.1/s1/"});

  ASSERT_TRUE(drive([] { return !servers.empty(); }));
  EXPECT_EQ(hosts(), (std::vector<std::string>{"mirror.example|/s0/Vantrel 10/|Mirror",
                                               "127.0.0.1|/s1/Vantrel 10/|127.0.0.1/s1/"}));
  EXPECT_EQ(stg.dir_state, dir_none);
  ASSERT_TRUE(drive([] { return stg.dir_state == dir_read; }));
  EXPECT_EQ(sim_info.size(), 2u);
  EXPECT_EQ(server.requests(), (std::vector<std::string>{"/serverlist9.txt",
                                                         "/s0/Vantrel 10/directory.txt.zip"}));
  EXPECT_TRUE(vt_exists(directory_local_path()));
  EXPECT_FALSE(vt_exists(directory_zip_local_path()));
  EXPECT_FALSE(vt_exists(temp_path + "evil.txt"));
  EXPECT_FALSE(vt_exists(temp_path + "directory.unpack"));

  // States 2 and 3 are left alone: no request, no change.
  UTL_download_directory();
  EXPECT_EQ(stg.dir_state, dir_read);
  EXPECT_EQ(server.requests().size(), 2u);
}

// A server without the directory is left for another, drawn at random; a directory whose header
// is refused ends in state 2; a list without servers is fetched again.
TEST_F(DirectoryDownload, FailedServerAndRefusedHeader) {
  list("SERVER 127.0.0.1\n/bad/\nBad\nSERVER 127.0.0.1\n/good/\nGood\n");
  server.set_route("/good/Vantrel 10/directory.txt.zip", {200, directory_zip(kRecords)});
  ASSERT_TRUE(drive([] { return !servers.empty(); }));
  stg.server_index = 0;
  ASSERT_TRUE(drive([] { return stg.dir_state == dir_read; }));
  EXPECT_EQ(stg.server_index, 1);
  EXPECT_EQ(server.requests()[1], "/bad/Vantrel 10/directory.txt.zip");

  stg.dir_state = dir_none;
  server.set_route("/good/Vantrel 10/directory.txt.zip",
                   {200, zip_of({{"directory.txt", "I\n900 version\nDVD\n"}})});
  ASSERT_TRUE(drive([] { return stg.dir_state != dir_none && stg.dir_state != dir_downloaded; }));
  EXPECT_EQ(stg.dir_state, dir_refused);

  servers.clear();
  list("FINAL Vantrel 10\n");
  size_t before = server.requests().size();
  drive([&] { return server.requests().size() >= before + 3; });
  EXPECT_TRUE(servers.empty());
  EXPECT_GE(server.requests().size(), before + 3);  // asked again, after a pause each time
  EXPECT_NE(log().find("Server list: attempt 2 failed (the server list names no server)"),
            std::string::npos);
}

// A directory archive that cannot be unpacked: one without a plain "directory.txt", or a captive
// portal's login page in its place. The archive is deleted and the state stays 0; the attempts
// back off (1, 2, 4 ... seconds) like any failed one, and after three the page says the servers
// cannot be reached. Every attempt fails for the same cause, which gets one notice, not one
// modal box a try for as long as the portal holds the network.
TEST_F(DirectoryDownload, ArchiveNotUnpackableNoticeOncePerCause) {
  struct row {
    const char* name;
    std::string answer;
  };
  const row rows[] = {
      {"no directory inside", zip_of({{"other.txt", "x"}})},
      {"captive portal page",
       "<!DOCTYPE html>\n<html><head><title>Hotel Wi-Fi</title></head>\n"
       "<body><form action=\"/login\">Room number <input name=r></form></body></html>\n"},
  };
  list("SERVER 127.0.0.1\n/s0/\nS\n");
  ASSERT_TRUE(drive([] { return !servers.empty(); }));
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    web_retry_reset();
    xer.close();
    xer.open(log_path);
    server.set_route("/s0/Vantrel 10/directory.txt.zip", {200, r.answer});
    size_t before = server.requests().size();
    std::vector<failure> f = drive_failures(4);
    ASSERT_EQ(f.size(), 4u);
    expect_backed_off(f);
    EXPECT_EQ(stg.dir_state, dir_none);
    EXPECT_EQ(app_done, 0);
    EXPECT_FALSE(vt_exists(directory_zip_local_path()));
    EXPECT_FALSE(vt_exists(directory_local_path()));
    std::string l = log();
    EXPECT_EQ(server.requests().size() - before, 4u);
    EXPECT_EQ(count(l, "The installer cannot extract a file."), 1) << l;
    EXPECT_EQ(count(l, "Compressed File  " + directory_zip_local_path() + "."), 1) << l;
    EXPECT_EQ(count(l, "Directory: attempt "), 4) << l;
    EXPECT_TRUE(web_servers_unreachable());
    EXPECT_NE(web_unreachable_text().find("The Corvell Research servers cannot be reached right now ("),
              std::string::npos);
  }
}

// The first of several mirrors answers the directory with something that cannot be unpacked (a
// captive portal's login page, a damaged archive) while the others hold it: the next attempt
// goes to another mirror, at once after the back-off, and the directory is read from there. The
// cause is told once; the mirror that failed is not asked again.
TEST_F(DirectoryDownload, DirectoryNotUnpackableMovesToAnotherMirror) {
  struct row {
    const char* name;
    int mirrors;
    std::string answer;
  };
  // Cut short: its central directory is gone.
  std::string damaged = directory_zip(kRecords);
  damaged.resize(damaged.size() - 30);
  const row rows[] = {
      {"portal page, two mirrors", 2,
       "<!DOCTYPE html>\n<html><head><title>Hotel Wi-Fi</title></head>\n"
       "<body><form action=\"/login\">Room number <input name=r></form></body></html>\n"},
      {"damaged archive, four mirrors", 4, damaged},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    web_retry_reset();
    xer.close();
    xer.open(log_path);
    servers.clear();
    std::string records;
    for (int i = 0; i < r.mirrors; ++i) {
      std::string m = "/m" + std::to_string(i) + "/";
      records += "SERVER 127.0.0.1\n" + m + "\nM" + std::to_string(i) + "\n";
      server.set_route(m + "Vantrel 10/directory.txt.zip",
                       {200, i == 0 ? r.answer : directory_zip(kRecords)});
    }
    list(records);
    ASSERT_TRUE(drive([] { return !servers.empty(); }));
    stg.server_index = 0;
    stg.dir_state = dir_none;
    size_t before = server.requests().size();
    ASSERT_TRUE(drive([] { return stg.dir_state == dir_read; }));
    EXPECT_NE(stg.server_index, 0);
    EXPECT_EQ(sim_info.size(), 2u);
    std::vector<std::string> all = server.requests();
    std::vector<std::string> asked(all.begin() + before, all.end());
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], "/m0/Vantrel 10/directory.txt.zip");
    EXPECT_EQ(asked[1], "/m" + std::to_string(stg.server_index) + "/Vantrel 10/directory.txt.zip");
    std::string l = log();
    EXPECT_EQ(count(l, "The installer cannot extract a file."), 1) << l;
    EXPECT_EQ(count(l, "Directory: attempt "), 1) << l;
    EXPECT_EQ(web_retry.failures, 0);
  }
}

// The temporary folder (a small memory file system here, as /tmp often is) cannot hold the
// directory archive, or the directory unpacked from a small archive: the page tells that
// folder's trouble at once, with the system's words, not that the servers cannot be reached;
// the server is not blamed (the same one is asked again after the pause), and a directory
// that fits is read.
TEST_F(DirectoryDownload, FullTemporaryFolderIsToldAsLocal) {
  VT_REQUIRE_MOUNT_NS();
  std::string noise(200000, '\0');
  uint32_t lcg = 99;
  for (char& c : noise) c = (char)((lcg = lcg * 1103515245u + 12345u) >> 24);
  struct row {
    const char* name;
    std::string answer;
  };
  const row rows[] = {
      {"archive larger than the room",
       zip_of({{"directory.txt", directory_text(kRecords)}, {"noise.bin", noise}})},
      {"directory larger than the room",
       zip_of({{"directory.txt", directory_text(kRecords) + std::string(300000, ' ')}})},
  };
  ASSERT_GT(rows[0].answer.size(), 100000u);
  ASSERT_LT(rows[1].answer.size(), 20000u);
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    web_retry_reset();
    http.net_reset();
    servers.clear();
    stg.dir_state = dir_none;
    xer.close();
    xer.open(log_path);
    vt_temp_dir small("fulltmp");
    ASSERT_EQ(vt_ns_tmpfs(small.path, "64k"), 0);
    temp_path = small.path;
    list("SERVER 127.0.0.1\n/s0/\nS0\nSERVER 127.0.0.1\n/s1/\nS1\n");
    server.set_route("/s0/Vantrel 10/directory.txt.zip", {200, r.answer});
    server.set_route("/s1/Vantrel 10/directory.txt.zip", {200, r.answer});
    ASSERT_TRUE(drive([] { return !servers.empty(); }));
    stg.server_index = 0;
    std::vector<failure> f = drive_failures(2);
    ASSERT_EQ(f.size(), 2u);
    expect_backed_off(f);
    EXPECT_EQ(stg.server_index, 0);
    EXPECT_TRUE(web_retry.local);
    EXPECT_EQ(web_unreachable_text(),
              "I cannot save the downloaded information in the temporary folder " + temp_path +
                  " right now (No space left on device). I will keep trying.");
    std::vector<std::string> asked = server.requests();
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "/s1/Vantrel 10/directory.txt.zip"), 0);

    // A directory that fits: the next attempt reads it.
    server.set_route("/s0/Vantrel 10/directory.txt.zip", {200, directory_zip(kRecords)});
    EXPECT_TRUE(drive([] { return stg.dir_state == dir_read; }));
    EXPECT_EQ(web_unreachable_text(), "");
    http.net_reset();
    unlink(directory_local_path().c_str());
    unlink(server_list_local_path().c_str());
    temp_path = FILE_temp_path();
    EXPECT_EQ(vt_ns_unmount(small.path), 0);
  }
}

// The maker's host answers 404, or refuses every connection: it is asked again after pauses of
// 1, 2, 4 ... seconds, never sooner, each failure reported once in the log, and after three
// failures the steps say that the servers cannot be reached, with the last error.
TEST_F(DirectoryDownload, ListFailuresBackOff) {
  struct row {
    const char* name;
    bool refuse;
    const char* error;
  } rows[] = {{"404", false, "(HTTP 404 Not Found)"}, {"refused", true, "(Connection refused)"}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    web_retry_reset();
    http.net_reset();
    xer.close();
    xer.open(log_path);
    vt_loop_listener closed;
    if (r.refuse) {
      http.proxy_port_int = closed.port;
      closed.close_now();
    }
    size_t before = server.requests().size();
    std::vector<failure> f = drive_failures(5);
    ASSERT_EQ(f.size(), 5u);
    expect_backed_off(f);
    std::string l = log();
    int attempts = count(l, "Server list: attempt ");
    EXPECT_EQ(attempts, 5) << l;
    EXPECT_EQ(count(l, "HTTP Error for "), attempts) << l;
    if (!r.refuse) {
      EXPECT_EQ((int)(server.requests().size() - before), attempts);
    }
    EXPECT_TRUE(servers.empty());
    EXPECT_NE(web_unreachable_text().find(r.error), std::string::npos) << web_unreachable_text();
    http.proxy_port_int = server.port();
  }
}

// A name look-up that failed is not remembered: once the resolver answers again (here: the
// proxy becomes one that resolves), the next attempt gets the list.
TEST_F(DirectoryDownload, FailedLookUpTriedAgain) {
  list("SERVER 127.0.0.1\n/s0/\nS\n");
  http.proxy_host = "bad..name";
  ASSERT_TRUE(drive([] { return web_retry.failures >= 1; }));
  EXPECT_EQ(web_retry.last_error,
            "the server name " + std::string(kServerListHost) + " cannot be found");
  http.proxy_host = "127.0.0.1";
  ASSERT_TRUE(drive([] { return !servers.empty(); }));
  EXPECT_EQ(web_retry.failures, 0);
  EXPECT_FALSE(web_servers_unreachable());
}

// A mirror's directory archive holds, beside a good "directory.txt", a large filler (the
// temporary folder is a small memory file system here, as /tmp often is) or a link that points
// out; another holds a "directory.txt" larger than any real one. Only "directory.txt" is ever
// written: the good ones are read, the oversized one is refused with a notice and nothing left.
TEST_F(DirectoryDownload, OnlyTheDirectoryIsWritten) {
  VT_REQUIRE_MOUNT_NS();
  vt_temp_dir small("smalltmp");
  ASSERT_EQ(vt_ns_tmpfs(small.path, "8M"), 0);
  temp_path = small.path;
  struct row {
    const char* name;
    const char* extra;  // shell commands run in the archive's folder before zipping
    bool read;          // the directory is read; otherwise refused as too large
  };
  const std::string big = std::to_string(kDirectoryMaxBytes + 1);
  const row rows[] = {
      {"large filler", "head -c 67108864 /dev/zero > filler.bin", true},
      {"link out", "ln -s /etc/passwd passwd", true},
      {"oversized directory", nullptr, false},
  };
  list("SERVER 127.0.0.1\n/s0/\nS\n");
  ASSERT_TRUE(drive([] { return !servers.empty(); }));
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    std::string src = work / "src/";
    vt_sh("rm -rf '" + src + "' '" + (work / "out.zip") + "'");
    vt_mkdirs(src);
    vt_write_file(src + "directory.txt", directory_text(kRecords));
    std::string cmd = r.extra ? std::string(r.extra)
                              : "head -c " + big + " /dev/zero | tr '\\0' ' ' >> directory.txt";
    ASSERT_EQ(vt_sh("cd '" + src + "' && " + cmd + " && zip -q -X -y ../out.zip *"), 0);
    server.set_route("/s0/Vantrel 10/directory.txt.zip", {200, vt_read_file(work / "out.zip")});
    size_t before = server.requests().size();
    stg.dir_state = dir_none;
    if (r.read) {
      EXPECT_TRUE(drive([] { return stg.dir_state == dir_read; }));
      EXPECT_EQ(sim_info.size(), 2u);
    } else {
      EXPECT_TRUE(drive([&] { return server.requests().size() >= before + 2; }));
      EXPECT_EQ(stg.dir_state, dir_none);
      EXPECT_NE(log().find("Error: File too large."), std::string::npos) << log();
    }
    // Nothing but the list and the directory (and a download of the archive under way).
    std::vector<std::string> names;
    if (DIR* d = opendir(temp_path.c_str())) {
      while (dirent* e = readdir(d))
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..") && strcmp(e->d_name, "directory.txt.zip"))
          names.push_back(e->d_name);
      closedir(d);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> want = {"serverlist9.txt"};
    if (r.read) want.insert(want.begin(), "directory.txt");
    EXPECT_EQ(names, want);
    unlink(directory_local_path().c_str());
  }
  http.net_reset();
  temp_path = FILE_temp_path();
  EXPECT_EQ(vt_ns_unmount(small.path), 0);
}

// A list of another format or announcing a newer installer ends the program after the frame;
// the options are then not applied.
TEST_F(DirectoryDownload, NewFormatAndNewInstaller) {
  // No browser may start from the notices that would open a page.
  setenv("PATH", empty_path.path.c_str(), 1);
  list("SERVER 127.0.0.1\n/s0/\nS\n", "I\n821 version\nSERVERS\n");
  drive([] { return false; });
  EXPECT_EQ(app_done, 1);
  EXPECT_TRUE(servers.empty());
  EXPECT_NE(log().find("In other words, you need to get a new installer!"), std::string::npos);

  app_done = 0;
  http.net_reset();
  list("SERVER 127.0.0.1\n/s0/\nS\nINS_VERSION 20604 http://new.example/get.html x\n");
  options({"--server_clone=3"});
  drive([] { return false; });
  EXPECT_EQ(app_done, 1);
  EXPECT_EQ(servers.size(), 1u);
  EXPECT_NE(log().find("Opening: http://new.example/get.html"), std::string::npos);
}

// A captive portal's login page, a proxy's error page or an empty answer at the list's address
// is a failed attempt, not a list of a newer format: the attempts back off, the page says after
// three that the servers cannot be reached and why, the program stays, and once the network
// lets the list through it is read.
TEST_F(DirectoryDownload, AnswerThatIsNotAListIsAFailedAttempt) {
  setenv("PATH", empty_path.path.c_str(), 1);  // no browser, should a page be opened
  const char* answers[] = {
      "<!DOCTYPE html>\n<html><head><title>Hotel Wi-Fi</title></head>\n"
      "<body><form action=\"/login\">Room number <input name=r></form></body></html>\n",
      "<html><body><h1>502 Bad Gateway</h1>The proxy could not reach the server.</body></html>",
      "",
      "I\nnot a version\nSERVERS\n",           // the header's letter, but no version
      "I\n821 version\nSERVER a\n/p/\nn\n",      // a version, but not the list's type word
  };
  for (const char* answer : answers) {
    SCOPED_TRACE(answer);
    web_retry_reset();
    http.net_reset();
    servers.clear();
    xer.close();
    xer.open(log_path);
    server.set_route("/serverlist9.txt", {200, answer});
    ASSERT_TRUE(drive([] { return web_servers_unreachable(); }));
    EXPECT_EQ(app_done, 0);
    EXPECT_TRUE(servers.empty());
    std::string l = log();
    EXPECT_NE(l.find("Server list: attempt 3 failed (the answer is not a server list); next "
                     "attempt in 4 seconds"),
              std::string::npos)
        << l;
    EXPECT_EQ(l.find("you need to get a new installer"), std::string::npos) << l;
    EXPECT_GT(web_retry.next_attempt, xtim.run_time);  // the next attempt waits
    EXPECT_EQ(web_unreachable_text(),
              "The Corvell Research servers cannot be reached right now (the answer is not a "
              "server list). I will keep trying.");
  }
  list("SERVER 127.0.0.1\n/s0/\nS\n");
  ASSERT_TRUE(drive([] { return !servers.empty(); }));
  EXPECT_EQ(app_done, 0);
  EXPECT_FALSE(web_servers_unreachable());
}

// A list host whose address drops packets: the attempt fails after about 20 seconds of the
// frame clock (not after the answer's 60), the page says why, and the attempts back off.
TEST_F(DirectoryDownload, BlackHoledListHostFailsWithinTwentySeconds) {
  vt_black_hole hole;
  ASSERT_TRUE(hole.ok);
  http.proxy_port_int = hole.port;
  float start = xtim.run_time;
  ASSERT_TRUE(drive([] { return web_retry.failures >= 1; }));
  EXPECT_GE(xtim.run_time - start, 20.0f);
  EXPECT_LE(xtim.run_time - start, 21.0f);
  EXPECT_EQ(web_retry.last_error, "no connection within 20 seconds");
  EXPECT_NE(log().find("Server list: attempt 1 failed (no connection within 20 seconds); next "
                       "attempt in 1 seconds"),
            std::string::npos)
      << log();
  ASSERT_TRUE(drive([] { return web_servers_unreachable(); }));
  EXPECT_NE(web_unreachable_text().find("(no connection within 20 seconds)"), std::string::npos);
  EXPECT_EQ(app_done, 0);
}
