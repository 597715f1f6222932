// The web download scheduler against a real HTTP server on 127.0.0.1. The update "servers" are
// folders on that one server ("/s0/Vantrel 10/", "/s1/Vantrel 10/", ...), reached through the
// proxy port; the archives are made by zip; the frame clock is driven by the test.
#include <gtest/gtest.h>

#include <dirent.h>
#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Files_archive/archive_fixtures.h"
#include "engine/engine_fixture.h"
#include "FILE_errors.h"
#include "engine_deps.h"
#include "harness/http_server.h"
#include "harness/log_test.h"
#include "harness/mount_ns.h"
#include "harness/open_gate.h"
#include "hl_types.h"
#include "http.h"
#include "dvd_flows.h"
#include "ins_tasks.h"
#include "install_state.h"
#include "web_grab.h"
#include "web_texts.h"

namespace {

uint64_t fake_now = 0;

// Each mirror's share of a file's six attempts where `among` mirrors may have it: six split
// evenly, rounded up.
int even_share(int among) { return (6 + among - 1) / among; }

uint64_t fake_source() { return fake_now; }

struct entry_spec {
  std::string path;     // directory path, its first component the root folder
  std::string content;  // what the file should hold
  int install = 0;
  int do_delete = 0;
  int up_to_date = 0;
  int download_kb = 10;  // the directory's download size
  int installed_kb = 20;  // and its installed size
};

// Unmounts what a test mounted on a folder when it ends, and removes the folder when the test
// made it for the mount.
struct folder_mount {
  std::string path;
  bool made = true;
  ~folder_mount() {
    vt_ns_unmount(path);
    if (made) rmdir(path.c_str());
  }
};

struct WebGrab : vt_log_test {
  vt_http_server server;
  vt_temp_dir work{"webwork"};
  vt_temp_dir dest{"webdest"};
  WebGrab() : vt_log_test("web") {}

  void SetUp() override {
    vt_log_test::SetUp();
    reset_engine_state();
    fake_now = 1000000000ull;
    xtim_class::set_time_source(fake_source);
    xtim_class::reset_for_test();
    xtim.xtim_update();
    http.net_reset();
    http.proxy_host.clear();
    http.proxy_port_int = server.port();
    temp_path = FILE_temp_path();
    dest_dir_path = dest.path;
    servers.clear();
    deleted_files.clear();
    next.reset_all_streams();
    stg.log_actions = 1;
  }
  void TearDown() override {
    next.reset_all_streams();
    if (small_temp_) {
      temp_path = saved_temp_;
      small_temp_.reset();
    }
    servers.clear();
    http.net_reset();
    http.proxy_port_int = 0;
    xtim_class::set_time_source(nullptr);
    vt_log_test::TearDown();
  }

  // A small memory file system of size (as tmpfs takes it) as the temporary folder, as /tmp
  // often is; unmounted, and the temporary folder given back, when the test ends, or when it is
  // called again (for a folder of another size, by another name).
  void small_temp_folder(const std::string& name, const char* size) {
    if (small_temp_) {
      temp_path = saved_temp_;
      small_temp_.reset();
    }
    std::string small = temp_path + name;
    vt_mkdirs(small);
    ASSERT_EQ(vt_ns_tmpfs(small, size), 0);
    small_temp_.reset(new folder_mount{small});
    saved_temp_ = temp_path;
    temp_path = small + "/";
  }
  std::unique_ptr<folder_mount> small_temp_;
  std::string saved_temp_;

  void add_servers(int n) {
    for (int i = 0; i < n; ++i)
      servers.push_back({"127.0.0.1", "/s" + std::to_string(i) + "/Vantrel 10/", "s"});
  }
  std::string route(int server, const std::string& entry_path) {
    return "/s" + std::to_string(server) + "/Vantrel 10/" + entry_path + ".zip";
  }
  // Each entry's archive was asked of the two first servers at most once in all: a cause that
  // will repeat ends the pass rather than fetching again.
  template <class Entries>
  void expect_each_asked_at_most_once(const Entries& entries) {
    std::vector<std::string> asked = server.requests();
    for (const auto& e : entries)
      EXPECT_LE(std::count(asked.begin(), asked.end(), route(0, e.path)) +
                    std::count(asked.begin(), asked.end(), route(1, e.path)),
                1)
          << e.path;
  }
  // A real zip archive holding one file named as the entry's last component.
  std::string archive_of(const std::string& entry_path, const std::string& content) {
    return zip_of({{entry_path.substr(entry_path.rfind('/') + 1), content}});
  }
  std::string zip_of(const named_texts& files, const named_texts& links = {}) {
    std::string bytes = zip_tool_archive(work.path, files, links);
    EXPECT_FALSE(bytes.empty());
    return bytes;
  }
  std::string md5_of(const std::string& content) {
    std::string p = work / "md5.tmp";
    vt_write_file(p, content);
    std::string sig;
    calc_file_md5(p, sig);
    return sig;
  }
  // Reads a directory of the entries, then flags them as the decisions would.
  void directory(const std::vector<entry_spec>& entries) {
    std::string records;
    for (const entry_spec& e : entries)
      records += "FILE 1 0 0 " + std::to_string(e.download_kb) + " " +
                 std::to_string(e.installed_kb) + " " + md5_of(e.content) + " " + e.path + "\n";
    ASSERT_EQ(read_directory_text(work, records), 3);
    for (size_t i = 0; i < entries.size(); ++i) {
      file_version_struct& v = sim_info[i].current();
      v.install = entries[i].install;
      v.do_delete = entries[i].do_delete;
      v.up_to_date = entries[i].up_to_date;
    }
    ASSERT_EQ(make_dirs(), 0);
  }
  void advance(double seconds) {
    fake_now += (uint64_t)(seconds * 1e6);
    xtim.xtim_update();
  }
  // Polls grab_files as the install step would. The frame clock moves on (a quarter second a
  // call) only while no transfer or unpack is under way, so how long the server or the workers
  // take never decides which stream's pause ends first.
  int run_pass() {
    for (int i = 0; i < 20000; ++i) {
      int r = grab_files();
      if (r != 0) return r;
      bool busy = !next.unpacking.empty();
      for (size_t s = 0; s < next.streams.size(); ++s) {
        down_class* c = http.connection(3 + (int)s);
        if (c && c->content_length != c->received) busy = true;
      }
      if (!busy) advance(0.25);
      usleep(100);
    }
    return -1;
  }
  // Runs the pass against mirrors paced by the held clock (routes with pace_bytes_per_second):
  // the clock moves on by `step` seconds only once every download in flight has been sent and
  // has received all its mirror owes it by then, and no unpack is outstanding. So the pass's
  // clock time and the mirrors each stream asked follow from the mirrors' paces alone, however
  // busy the machine is. grab_files' end, or -1 when the pass is still running after `limit`
  // clock seconds. `each`, when given, looks at the pass after every grab_files call.
  // Every answer to a stream's current request that the server has met has sent what it owes
  // at the clock's reading, or as much as its client's socket holds (start_us: when each
  // stream's request went out).
  bool all_due_sent(const std::vector<uint64_t>& start_us) {
    const int count = (int)sim_info.size();
    for (size_t s = 0; s < next.streams.size() && s < start_us.size(); ++s) {
      const next_class::stream_info& st = next.streams[s];
      if (st.wants_new || st.entry_index >= count) continue;
      const std::string& path = sim_info[st.entry_index].current().path;
      const vt_paced_answer a = server.paced(route((int)s, path));
      if (a.found && a.start_us >= start_us[s] && a.sent < a.due && !a.blocked) return false;
    }
    return true;
  }
  int run_paced_pass(double step, double limit, const std::function<void()>& each = nullptr) {
    const int count = (int)sim_info.size();
    std::vector<int> seen_entry(servers.size(), -1);
    std::vector<float> seen_start(servers.size(), -1);
    std::vector<uint64_t> start_us(servers.size(), 0);
    const float start = xtim.run_time;
    server.pace_clock(fake_now);
    for (long i = 0; i < 5000000; ++i) {
      // What the mirrors owe at this reading of the clock is sent before the pass looks at
      // its streams: a pass that met a burst only in part would judge it otherwise in another
      // run.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!all_due_sent(start_us)) {
        if (std::chrono::steady_clock::now() > deadline) {
          ADD_FAILURE() << "the test server did not send what it owes within a minute";
          return -1;
        }
        usleep(50);
      }
      int r = grab_files();
      if (r != 0) return r;
      if (each) each();
      bool caught_up = next.unpacking.empty();
      for (size_t s = 0; s < next.streams.size(); ++s) {
        const next_class::stream_info& st = next.streams[s];
        if (st.wants_new || st.entry_index >= count) continue;
        const file_version_struct& v = sim_info[st.entry_index].current();
        if (!v.install || v.do_delete) continue;
        if (st.entry_index != seen_entry[s] || st.file_start != seen_start[s]) {
          seen_entry[s] = st.entry_index;
          seen_start[s] = st.file_start;
          start_us[s] = fake_now;  // the request goes out at this reading of the clock
        }
        vt_paced_answer a = server.paced(route((int)s, v.path));
        down_class* c = http.connection(3 + (int)s);
        if (!a.found || a.start_us < start_us[s] || a.sent < a.due || !c || c->received != a.sent)
          caught_up = false;
      }
      if (!caught_up) {
        usleep(50);
        continue;
      }
      if (xtim.run_time - start > limit) return -1;
      advance(step);
      server.pace_clock(fake_now);
    }
    return -1;
  }
  // The directory of entries read again, and a paced pass over it (a tenth of a second a step)
  // that ends within ten minutes of the clock with every file in place and the streams reset:
  // the clock seconds it took, or -1 (reported) when it never ended.
  double timed_paced_pass(const std::vector<entry_spec>& entries) {
    directory(entries);
    const float start = xtim.run_time;
    const int r = run_paced_pass(0.1, 600);
    const double took = xtim.run_time - start;
    EXPECT_EQ(r, 1) << "the pass never ended\n" << log();
    EXPECT_EQ(stg.extract_failed, 0);
    expect_all_in_place(entries);
    EXPECT_EQ(temp_files(), std::vector<std::string>()) << "left by the pass";
    next.reset_all_streams();
    return r == 1 ? took : -1;
  }
  // Archives of incompressible bytes (each about `bytes` long), listed as `kb` kilobytes.
  std::vector<entry_spec> noise_entries(int n, size_t bytes, int kb) {
    std::vector<entry_spec> entries;
    uint32_t lcg = 7;
    for (int i = 0; i < n; ++i) {
      std::string noise(bytes, '\0');
      for (char& c : noise) c = (char)((lcg = lcg * 1103515245u + 12345u) >> 24);
      entries.push_back({"Root/f" + std::to_string(i) + ".bin", noise, 1, 0, 0, kb, kb});
    }
    return entries;
  }
  // Every entry's archive on every mirror, each mirror at its pace (bytes a held-clock second).
  void paced_mirrors(const std::vector<entry_spec>& entries, const std::vector<int>& paces) {
    std::vector<std::vector<int>> by_file;
    for (int pace : paces) by_file.emplace_back(entries.size(), pace);
    paced_mirrors_by_file(entries, by_file);
  }
  // The same with a pace for each file: mirror m sends entry i at paces[m][i].
  void paced_mirrors_by_file(const std::vector<entry_spec>& entries,
                             const std::vector<std::vector<int>>& paces) {
    add_servers((int)paces.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      vt_http_route r{200, archive_of(entries[i].path, entries[i].content)};
      for (size_t m = 0; m < paces.size(); ++m) {
        r.pace_bytes_per_second = paces[m][i];
        server.set_route(route((int)m, entries[i].path), r);
      }
    }
  }
  // Requests for the archives of mirror m so far.
  int asked_of(int m) {
    std::vector<std::string> asked = server.requests();
    const std::string prefix = "/s" + std::to_string(m) + "/";
    return (int)std::count_if(asked.begin(), asked.end(), [&](const std::string& a) {
      return a.compare(0, prefix.size(), prefix) == 0;
    });
  }
  // How many of the entries are installed so far.
  int files_in_place(const std::vector<entry_spec>& entries) {
    int n = 0;
    for (size_t i = 0; i < entries.size(); ++i) n += sim_info[i].current().up_to_date == 1;
    return n;
  }
  // The log's last lines (the passes of a table's rows run into one log).
  std::string log_tail(size_t bytes = 6000) {
    const std::string l = log();
    return l.size() > bytes ? "...\n" + l.substr(l.size() - bytes) : l;
  }
  void expect_all_in_place(const std::vector<entry_spec>& entries) {
    for (size_t i = 0; i < entries.size(); ++i) {
      const file_version_struct& v = sim_info[i].current();
      EXPECT_EQ(v.up_to_date, 1) << i;
      EXPECT_EQ(md5_of(vt_read_file(dest / entries[i].path.substr(5))), v.wanted_md5) << i;
    }
  }

  // What the private temporary folder holds.
  std::vector<std::string> temp_files() {
    std::vector<std::string> names;
    std::vector<int> kinds;
    opensave_getitems(temp_path, 0, names, kinds);
    return names;
  }
};

// Flagged entries are downloaded, unpacked, checked and marked; withdrawn files are deleted with
// the folders they emptied, deepest first; nothing is left in the temporary folder.
TEST_F(WebGrab, DownloadsUnpacksAndDeletes) {
  const std::vector<entry_spec> entries = {
      {"Root/Resources/a.txt", "alpha", 1},
      {"Root/Resources/sub/b.txt", "bravo bravo", 1},
      {"Root/Resources/c d.txt", "charlie", 1},
      {"Root/old/deep/gone.txt", "", 0, 1},
      {"Root/keep/x.txt", "", 0, 1},
      {"Root/skip.txt", "same", 0, 0, 1},
      {"Root/both.txt", "both", 1, 1},  // flagged both ways: deleted, not downloaded
  };
  directory(entries);
  add_servers(3);
  for (int s = 0; s < 3; ++s)
    for (const entry_spec& e : entries)
      if (e.install) server.set_route(route(s, e.path), {200, archive_of(e.path, e.content)});
  vt_mkdirs(dest / "old/deep");
  vt_mkdirs(dest / "keep");
  for (const char* f : {"old/deep/gone.txt", "keep/x.txt", "keep/other.txt", "both.txt"})
    vt_write_file(dest / f, "old");

  // First call: one entry per stream, each stream on slot 3 + its number.
  EXPECT_EQ(grab_files(), 0);
  ASSERT_EQ(next.streams.size(), 3u);
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(next.streams[s].entry_index, s);
    EXPECT_NE(http.connection(3 + s), nullptr);
  }
  EXPECT_EQ(stg.file_action, 1);
  EXPECT_EQ(crnt_file_name, "c d.txt.zip");
  EXPECT_EQ(crnt_file_path, "/s2/Vantrel 10/Root/Resources/c d.txt.zip");

  EXPECT_EQ(run_pass(), 1);
  for (int i = 0; i < 3; ++i) {
    const file_version_struct& v = sim_info[i].current();
    std::string rel = v.path.substr(5);
    EXPECT_EQ(vt_read_file(dest / rel), entries[i].content) << rel;
    EXPECT_EQ(v.up_to_date, 1) << rel;
    EXPECT_EQ(v.installed_md5, v.wanted_md5) << rel;
  }
  EXPECT_FLOAT_EQ(next.finished_download, 30);
  EXPECT_FLOAT_EQ(next.finished_installed, 60);
  EXPECT_FALSE(vt_exists(dest / "old"));
  EXPECT_FALSE(vt_exists(dest / "keep/x.txt"));
  EXPECT_FALSE(vt_exists(dest / "both.txt"));
  EXPECT_EQ(vt_read_file(dest / "keep/other.txt"), "old");
  EXPECT_EQ(stg.extract_failed, 0);
  EXPECT_EQ(temp_files(), std::vector<std::string>());

  std::vector<std::string> asked = server.requests();
  EXPECT_EQ(asked.size(), 3u);
  EXPECT_EQ(std::count(asked.begin(), asked.end(), route(2, "Root/both.txt")), 0);

  std::string l = log();
  size_t deep = l.find("cleanup: DELETING  file " + dest.path + "old/deep/, with result=0.\n");
  size_t up = l.find("cleanup: DELETING  file " + dest.path + "old/, with result=0.\n");
  EXPECT_NE(deep, std::string::npos) << l;
  EXPECT_NE(up, std::string::npos) << l;
  EXPECT_LT(deep, up);
  EXPECT_NE(l.find("now we want to nuke a file: DELETING  file " + dest.path +
                   "old/deep/gone.txt, with result=0.\n"),
            std::string::npos);
  EXPECT_NE(l.find("EXPANDING file " + dest.path + "Resources/a.txt, with result=0.\n"),
            std::string::npos);
}

// A server that sends damaged archives and one that sends far more than the directory's size:
// their streams pause, and the entries are installed by the stream that is free next.
// The oversized body fails at once on its declared length, and nothing of it is kept.
TEST_F(WebGrab, FailuresRetriedOnAnotherStream) {
  const std::vector<entry_spec> entries = {
      {"Root/a.txt", "alpha", 1}, {"Root/b.txt", "bravo", 1}, {"Root/c.txt", "charlie", 1}};
  directory(entries);
  add_servers(3);
  // Server 0's stream is free while its first archive is unpacked, so it may take the entry
  // that server 1 gave back before it learns that its own archive was damaged.
  for (const entry_spec& e : entries) {
    std::string damaged = archive_of(e.path, e.content);
    damaged[damaged.size() / 2] ^= 0x55;
    damaged.resize(damaged.size() - 30);
    server.set_route(route(0, e.path), {200, damaged});
  }
  // The directory says 10 KB; server 1 sends 200 KB, whichever file it is asked for.
  for (const entry_spec& e : entries)
    server.set_route(route(1, e.path), {200, std::string(200 * 1024, 'j')});
  for (const entry_spec& e : entries)
    server.set_route(route(2, e.path), {200, archive_of(e.path, e.content)});

  EXPECT_EQ(run_pass(), 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sim_info[i].current().up_to_date, 1) << i;
    EXPECT_EQ(vt_read_file(dest / entries[i].path.substr(5)), entries[i].content);
  }
  std::vector<std::string> asked = server.requests();
  for (const char* p : {"Root/a.txt", "Root/b.txt"}) {
    EXPECT_EQ(std::count(asked.begin(), asked.end(), route(2, p)), 1) << p;
  }
  EXPECT_LE(std::count_if(asked.begin(), asked.end(),
                          [](const std::string& a) { return a.compare(0, 4, "/s0/") == 0; }),
            2);
  EXPECT_EQ(std::count(asked.begin(), asked.end(), route(0, "Root/a.txt")), 1);
  // Server 1 failed whichever entry it took first (the fresh one or the retry) and then paused.
  EXPECT_EQ(std::count_if(asked.begin(), asked.end(),
                          [](const std::string& a) { return a.compare(0, 4, "/s1/") == 0; }),
            1);
  EXPECT_EQ(next.streams[0].status_text, "The installer cannot extract a file.");
  EXPECT_EQ(next.streams[1].status_text, "Server is not responding normally.");
  EXPECT_EQ(stg.extract_failed, 0);
  EXPECT_EQ(temp_files(), std::vector<std::string>());
  std::string l = log();
  EXPECT_NE(l.find("HTTP Error for " + temp_path + "1.zip\n"), std::string::npos) << l;
  EXPECT_NE(l.find("   GetOSErr   =" + std::to_string(EFBIG) + "\n"), std::string::npos) << l;
}

// An entry that keeps failing is tried six times (five retries), then the pass ends with the
// error, and the file is never counted as installed.
TEST_F(WebGrab, PersistentFailureEndsThePass) {
  struct row {
    const char* name;
    bool serve;           // false: 404
    bool damage;          // the archive is cut short
    std::string content;  // what the served archive holds
    std::string line1, line2;
  };
  const row rows[] = {
      {"404", false, false, "", "Server is not responding normally.",
       "I could not download this file after several attempts:"},
      {"damaged archive", true, true, "alpha", "The installer cannot extract a file.", "Error: "},
      {"wrong content", true, false, "not alpha", "The installer cannot extract a file.",
       "The downloaded file does not match the directory file."},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    next.reset_all_streams();
    stg.extract_failed = 0;
    servers.clear();
    directory({{"Root/a.txt", "alpha", 1}});
    vt_write_file(dest / "a.txt", "the user's older a.txt");
    add_servers(1);
    std::string path = "/s0/Vantrel 10/Root/a.txt.zip";
    if (r.serve) {
      std::string bytes = archive_of("Root/a.txt", r.content);
      if (r.damage) bytes.resize(bytes.size() / 2);
      server.set_route(path, {200, bytes});
    } else {
      server.set_route(path, {404, "gone"});
    }
    size_t before = server.requests().size();
    EXPECT_EQ(run_pass(), 1);
    std::vector<std::string> asked = server.requests();
    EXPECT_EQ(asked.size() - before, 6u);
    EXPECT_EQ(stg.extract_failed, 1);
    EXPECT_EQ(grab_files(), 1);  // and on every later call
    const file_version_struct& v = sim_info[0].current();
    EXPECT_EQ(v.up_to_date, 0);
    EXPECT_NE(v.installed_md5, v.wanted_md5);
    // Whatever came, the older file keeps its bytes, and no partial file is left beside it.
    EXPECT_EQ(vt_read_file(dest / "a.txt"), "the user's older a.txt");
    if (DIR* d = opendir(dest.path.c_str())) {
      while (dirent* e = readdir(d)) EXPECT_NE(std::string(e->d_name).rfind(".vt~", 0), 0u) << e->d_name;
      closedir(d);
    }
    EXPECT_EQ(next.error_lines[0], r.line1);
    EXPECT_EQ(next.error_lines[1].compare(0, r.line2.size(), r.line2), 0) << next.error_lines[1];
    EXPECT_EQ(next.error_lines[2], "Compressed File: 127.0.0.1" + path);
    EXPECT_EQ(next.error_lines[3], "Destination: " + dest.path + "a.txt");
    EXPECT_NE(log().find(r.line1 + "\n" + next.error_lines[1] + "\n"), std::string::npos);
    // Another server may do better: the finish page may say so.
    EXPECT_TRUE(next.server_fault);
    EXPECT_EQ(next.local_cause, "");
    next.reset_all_streams();
    EXPECT_EQ(temp_files(), std::vector<std::string>());
  }
}

// A copy on a file system that became read-only, or one that is full: every file of the pass
// would fail alike, so the first failure ends the pass with one notice naming the real cause, not
// six downloads of every file and a sentence about a damaged archive. A full disk is met inside
// the unpack on its worker ("could not write completely"), and only that thread knows that the
// write failed for want of space: the cause must travel with the task.
TEST_F(WebGrab, RepeatingCauseEndsThePassAtOnceWithItsReason) {
  VT_REQUIRE_MOUNT_NS();
  struct row {
    const char* name;
    int cause;
    std::string content;  // what each file holds (incompressible for the full disk)
  };
  std::string noise(20000, '\0');
  uint32_t lcg = 777;
  for (char& c : noise) c = (char)((lcg = lcg * 1103515245u + 12345u) >> 24);
  const row rows[] = {{"read-only", EROFS, "alpha"}, {"full", ENOSPC, noise}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    next.reset_all_streams();
    stg.extract_failed = 0;
    servers.clear();
    vt_temp_dir copy("webcopy");
    dest_dir_path = copy.path;
    // The copy's disk: read-only, or a memory file system with room for less than one file.
    if (r.cause == ENOSPC) {
      ASSERT_EQ(vt_ns_tmpfs(copy.path, "8k"), 0);
    }
    directory({{"Root/a.txt", r.content, 1}, {"Root/b.txt", r.content, 1}});
    vt_write_file(copy / "a.txt", "the user's older a.txt");
    if (r.cause == EROFS) {
      ASSERT_EQ(vt_ns_bind(copy.path, copy.path), 0);
    }
    folder_mount unmount{copy.path, false};
    add_servers(1);
    server.set_route("/s0/Vantrel 10/Root/a.txt.zip", {200, archive_of("Root/a.txt", r.content)});
    server.set_route("/s0/Vantrel 10/Root/b.txt.zip", {200, archive_of("Root/b.txt", r.content)});
    size_t before = server.requests().size();
    testing::internal::CaptureStdout();  // the notice, drawn as text without a window
    EXPECT_EQ(run_pass(), 1);
    std::string notices = testing::internal::GetCapturedStdout();
    EXPECT_EQ(stg.extract_failed, 1);
    EXPECT_LE(server.requests().size() - before, 2u) << "no file is fetched again";
    EXPECT_EQ(next.error_lines[1], "Error: " + std::string(error_str(r.cause)));
    size_t first = notices.find("The installer cannot extract a file.");
    EXPECT_NE(first, std::string::npos) << notices;
    EXPECT_EQ(notices.find("The installer cannot extract a file.", first + 1), std::string::npos)
        << notices;
    if (r.cause == ENOSPC) {
      // The unpack's own code was "could not write completely": the space was the worker's
      // knowledge.
      EXPECT_NE(log().find("EXPANDING file " + copy.path + "a.txt, with result=" +
                           std::to_string(ARC_ERR_SHORT_WRITE) + "."),
                std::string::npos)
          << log();
    }
    EXPECT_EQ(vt_read_file(copy / "a.txt"), "the user's older a.txt");
    // The copy's disk is to blame, not the server.
    EXPECT_FALSE(next.server_fault);
    EXPECT_EQ(next.local_cause, "The installer cannot extract a file.\n" + next.error_lines[1]);
    next.reset_all_streams();
  }
  dest_dir_path = dest.path;
}

// The temporary folder (a small memory file system here, as /tmp often is) cannot hold a
// download: the write's own cause, no space, ends the pass at once with one notice naming it;
// the server is not blamed and the file is not fetched again.
TEST_F(WebGrab, FullTemporaryFolderEndsThePassWithItsCause) {
  VT_REQUIRE_MOUNT_NS();
  ASSERT_NO_FATAL_FAILURE(small_temp_folder("small", "16k"));
  std::string noise(20000, '\0');
  uint32_t lcg = 4242;
  for (char& c : noise) c = (char)((lcg = lcg * 1103515245u + 12345u) >> 24);
  const std::vector<entry_spec> entries = {{"Root/a.bin", noise, 1}, {"Root/b.bin", noise, 1}};
  directory(entries);
  add_servers(2);
  for (int s = 0; s < 2; ++s)
    for (const entry_spec& e : entries)
      server.set_route(route(s, e.path), {200, archive_of(e.path, e.content)});
  testing::internal::CaptureStdout();
  EXPECT_EQ(run_pass(), 1);
  std::string notices = testing::internal::GetCapturedStdout();
  EXPECT_EQ(stg.extract_failed, 1);
  EXPECT_LE(server.requests().size(), 2u);
  expect_each_asked_at_most_once(entries);
  EXPECT_EQ(next.error_lines[0], "The installer could not save a downloaded file.");
  EXPECT_EQ(next.error_lines[1], "Error: " + std::string(error_str(ENOSPC)));
  EXPECT_EQ(next.error_lines[3].compare(0, 16 + temp_path.size(), "Temporary File: " + temp_path), 0)
      << next.error_lines[3];
  size_t first = notices.find("The installer could not save a downloaded file.");
  EXPECT_NE(first, std::string::npos) << notices;
  EXPECT_EQ(notices.find("The installer could not save a downloaded file.", first + 1),
            std::string::npos)
      << notices;
  EXPECT_EQ(notices.find("Server is not responding normally."), std::string::npos) << notices;
  EXPECT_FALSE(next.server_fault);
  EXPECT_EQ(next.local_cause, next.error_lines[0] + "\n" + next.error_lines[1]);
  for (const entry_spec& e : entries) EXPECT_FALSE(vt_exists(dest / e.path.substr(5)));
  next.reset_all_streams();
  EXPECT_EQ(temp_files(), std::vector<std::string>());
}

// The private temporary folder removed while the pass runs (a cleaner of /tmp, a user): every
// later download fails to be written there with "No such file or directory", on this
// computer's side; no server answered 404. That ends the pass at once with one notice naming
// the cause, instead of six tries of every file, 30 seconds apart.
TEST_F(WebGrab, RemovedTemporaryFolderEndsThePassWithItsCause) {
  const std::string own_temp = temp_path;
  struct give_back {
    std::string path;
    ~give_back() { temp_path = path; }
  } restore{own_temp};
  temp_path = own_temp + "removed/";
  ASSERT_TRUE(vt_mkdirs(temp_path));
  std::vector<entry_spec> entries;
  for (int i = 0; i < 5; ++i)
    entries.push_back({"Root/f" + std::to_string(i) + ".txt", "file " + std::to_string(i), 1});
  directory(entries);
  add_servers(2);
  // The first file arrives whole; the others are held back by the mirrors until the folder
  // has gone.
  for (int s = 0; s < 2; ++s)
    for (const entry_spec& e : entries) {
      vt_http_route r{200, archive_of(e.path, e.content)};
      if (e.path != entries[0].path) r.send_first = 0;
      server.set_route(route(s, e.path), r);
    }
  for (int i = 0; i < 20000 && !sim_info[0].current().up_to_date; ++i) {
    ASSERT_EQ(grab_files(), 0);
    usleep(100);
  }
  ASSERT_EQ(sim_info[0].current().up_to_date, 1);
  ASSERT_EQ(vt_sh("rm -rf '" + temp_path + "'"), 0);
  server.release_held();
  testing::internal::CaptureStdout();
  EXPECT_EQ(run_pass(), 1);
  std::string notices = testing::internal::GetCapturedStdout();
  EXPECT_EQ(stg.extract_failed, 1);
  expect_each_asked_at_most_once(entries);
  EXPECT_EQ(next.error_lines[0], "The installer could not save a downloaded file.");
  EXPECT_EQ(next.error_lines[1], "Error: " + std::string(error_str(ENOENT)));
  size_t first = notices.find("The installer could not save a downloaded file.");
  EXPECT_NE(first, std::string::npos) << notices;
  EXPECT_EQ(notices.find("The installer could not save a downloaded file.", first + 1),
            std::string::npos)
      << notices;
  EXPECT_EQ(notices.find("Server is not responding normally."), std::string::npos) << notices;
  EXPECT_FALSE(next.server_fault);
  EXPECT_EQ(vt_read_file(dest / "f0.txt"), "file 0");
  next.reset_all_streams();
}

// With four mirrors and a temporary folder that holds two of the listed downloads, only two
// streams start at once; the others wait for room, the install page says so of them (not that
// they download at 0 kilobytes a second), and every file still arrives.
TEST_F(WebGrab, DownloadsWaitForRoomInTheTemporaryFolder) {
  VT_REQUIRE_MOUNT_NS();
  ASSERT_NO_FATAL_FAILURE(small_temp_folder("room", "100k"));
  std::vector<entry_spec> entries;
  for (int i = 0; i < 6; ++i) {
    std::string name = "Root/f" + std::to_string(i) + ".txt";
    entries.push_back({name, "file " + std::to_string(i), 1, 0, 0, 40});
  }
  directory(entries);
  add_servers(4);
  // The mirrors hold their bodies back until the test lets them go: every download that
  // starts is still in flight when the streams are counted.
  for (int s = 0; s < 4; ++s)
    for (const entry_spec& e : entries) {
      vt_http_route held{200, archive_of(e.path, e.content)};
      held.send_first = 0;
      server.set_route(route(s, e.path), held);
    }

  EXPECT_EQ(grab_files(), 0);
  int started = 0;
  for (int s = 0; s < 4; ++s)
    if (http.connection(3 + s)) ++started;
  EXPECT_EQ(started, 2) << "40 KB each in a folder of 100 KB";
  const std::string body = web_install_body(xtim.run_time);
  const std::string waiting = "\n\n127.0.0.1 is waiting for room in the temporary folder.";
  EXPECT_EQ(vt_occurrences(body, waiting), 2) << body;
  // The two that started are downloading (with no rate yet, in the pass's first moment).
  EXPECT_EQ(vt_occurrences(body, "\n\nDownloading from 127.0.0.1."), 2) << body;

  server.release_held();
  EXPECT_EQ(run_pass(), 1);
  EXPECT_EQ(stg.extract_failed, 0);
  for (const entry_spec& e : entries)
    EXPECT_EQ(vt_read_file(dest / e.path.substr(5)), e.content) << e.path;
  EXPECT_EQ(temp_files(), std::vector<std::string>());
}

// The bytes a download has received are not all in its file yet: the file's buffer holds the
// last of them. The room a download will still take is its size less what is written, or a
// second download starts beside it in a folder that cannot hold both. Here the first mirror
// sends 3000 bytes (less than a buffer) and holds the rest: 9 KB and 9 KB do not fit in 16 KB.
TEST_F(WebGrab, BufferedBytesStillNeedTheirRoom) {
  VT_REQUIRE_MOUNT_NS();
  ASSERT_NO_FATAL_FAILURE(small_temp_folder("buffered", "16k"));
  std::vector<entry_spec> entries;
  uint32_t lcg = 31;
  for (const char* name : {"Root/a.bin", "Root/b.bin"}) {
    std::string noise(6000, '\0');  // an archive of about 6 KB, listed as 9
    for (char& c : noise) c = (char)((lcg = lcg * 1103515245u + 12345u) >> 24);
    entries.push_back({name, noise, 1, 0, 0, 9});
  }
  directory(entries);
  add_servers(2);
  for (const entry_spec& e : entries) {
    vt_http_route held{200, archive_of(e.path, e.content)};
    held.send_first = 3000;
    server.set_route(route(0, e.path), held);
    server.set_route(route(1, e.path), {200, held.body});
  }
  down_class* first = nullptr;
  for (int i = 0; i < 20000 && !(first && first->received == 3000); ++i) {
    EXPECT_EQ(grab_files(), 0);
    first = http.connection(3);
    usleep(200);
  }
  ASSERT_TRUE(first && first->received == 3000);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(grab_files(), 0);
  EXPECT_EQ(http.connection(4), nullptr) << "the second download started beside the first";

  server.release_held();
  EXPECT_EQ(run_pass(), 1);
  EXPECT_EQ(stg.extract_failed, 0);
  for (const entry_spec& e : entries)
    EXPECT_EQ(vt_read_file(dest / e.path.substr(5)), e.content) << e.path;
}

// A temporary folder with room for one download, and the first of three mirrors slow, though
// well above the stall bound: it must not hold the pass. Its download gives way to a mirror
// that has not been tried yet, which turns out fast, and from then on the files go to the fast
// mirror while the slow one waits its turn. The pass ends long before the slow mirror could have
// sent a single file, with every file in place and never more than one archive in the folder.
// The frame clock moves by the slow mirror's own bytes (100 a second) while the fast mirrors
// and the unpacks take none of it, so the paces compared are the same however busy the machine.
TEST_F(WebGrab, SlowMirrorDoesNotHoldATightTemporaryFolder) {
  VT_REQUIRE_MOUNT_NS();
  ASSERT_NO_FATAL_FAILURE(small_temp_folder("tight", "20k"));  // 12 KB fits once, not twice
  std::vector<entry_spec> entries;
  uint32_t lcg = 99;
  for (int i = 0; i < 10; ++i) {
    std::string noise(11000, '\0');  // does not compress: each archive is about 11 KB
    for (char& c : noise) c = (char)((lcg = lcg * 1103515245u + 12345u) >> 24);
    entries.push_back({"Root/f" + std::to_string(i) + ".bin", noise, 1, 0, 0, 12});
  }
  directory(entries);
  add_servers(3);
  size_t largest = 0;
  for (const entry_spec& e : entries) {
    std::string archive = archive_of(e.path, e.content);
    largest = std::max(largest, archive.size());
    vt_http_route slow{200, archive};
    slow.send_first = 0;
    slow.trickle_ms = 1;
    server.set_route(route(0, e.path), slow);
    server.set_route(route(1, e.path), {200, archive});
    server.set_route(route(2, e.path), {200, archive});
  }
  const double slow_rate = 100;  // bytes a frame-clock second
  const float slow_file = (float)(largest / slow_rate);  // what one file takes it
  ASSERT_GT(slow_rate * next_class::stall_seconds, next_class::stall_bytes) << "not a stall";

  const float start = xtim.run_time;
  int64_t slow_mark = 0, peak = 0;
  bool slow_sent_whole = false;
  int r = 0;
  for (int i = 0; i < 1000000 && r == 0 && xtim.run_time - start < slow_file + 20; ++i) {
    r = grab_files();
    int64_t held = 0;
    for (const std::string& name : temp_files()) {
      struct stat st;
      if (stat((temp_path + name).c_str(), &st) == 0) held += st.st_size;
    }
    peak = std::max(peak, held);
    bool busy = !next.unpacking.empty();
    for (int s = 1; s < 3; ++s) {
      down_class* c = http.connection(3 + s);
      if (c && c->content_length != c->received) busy = true;
    }
    down_class* slow = http.connection(3);
    if (slow && slow->content_length > 0 && slow->received == slow->content_length)
      slow_sent_whole = true;
    if (!busy && slow && slow->content_length != slow->received) {
      if (slow->response_bytes < slow_mark) slow_mark = 0;
      advance((double)(slow->response_bytes - slow_mark) / slow_rate);
      slow_mark = slow->response_bytes;
    } else if (!busy) {
      advance(0.25);
    }
    usleep(200);
  }
  ASSERT_EQ(r, 1) << "the pass waited for the slow mirror";
  EXPECT_LT(xtim.run_time - start, slow_file);
  EXPECT_EQ(stg.extract_failed, 0);
  for (size_t i = 0; i < entries.size(); ++i) {
    const file_version_struct& v = sim_info[i].current();
    EXPECT_EQ(v.up_to_date, 1) << i;
    EXPECT_EQ(md5_of(vt_read_file(dest / entries[i].path.substr(5))), v.wanted_md5) << i;
  }
  // The slow mirror was asked for the first file only, and never sent one whole.
  std::vector<std::string> asked = server.requests();
  EXPECT_EQ(std::count_if(asked.begin(), asked.end(),
                          [](const std::string& a) { return a.compare(0, 4, "/s0/") == 0; }),
            1);
  EXPECT_EQ(std::count(asked.begin(), asked.end(), route(0, entries[0].path)), 1);
  EXPECT_FALSE(slow_sent_whole);
  // It gave way once, and the fast mirror never did.
  const std::string gave_way = "Download gives way to a faster server, the temporary folder has "
                               "no room for both: 127.0.0.1";
  std::string l = log();
  size_t at = l.find(gave_way + route(0, entries[0].path) + "\n");
  EXPECT_NE(at, std::string::npos) << l;
  EXPECT_EQ(l.find(gave_way, at + 1), std::string::npos) << l;
  // Giving way is no failure of the mirror's: nothing to tell on the page.
  EXPECT_EQ(next.streams[0].status_text, "");
  EXPECT_GT(peak, 0);
  EXPECT_LE(peak, (int64_t)largest) << "one archive at a time";
  EXPECT_EQ(temp_files(), std::vector<std::string>());
}

// Room in the temporary folder for one archive, and the first of four mirrors slow though well
// inside the stall time (a file takes it about 27 clock seconds; the others fetch one in under
// 3): the slow mirror keeps the first file, which nothing measured yet could take sooner, and
// from then on the files go to the mirrors not tried yet and to the quick ones, never back to
// the slow one. The pass takes about its time with room plus one slow file.
TEST_F(WebGrab, OneSlowMirrorCostsAboutOneSlowFileInATightTemporaryFolder) {
  VT_REQUIRE_MOUNT_NS();
  const std::vector<entry_spec> entries = noise_entries(8, 40000, 40);
  const int slow = 1500, quick = 15000;
  directory(entries);
  paced_mirrors(entries, {slow, quick, quick, quick});
  const size_t archive = archive_of(entries[0].path, entries[0].content).size();
  const double slow_file = (double)archive / slow;
  ASSERT_LT(slow_file, next_class::stall_seconds - 2) << "a stall, not a slow mirror";

  // The same pass with room for every archive: the slow mirror's one file is its length.
  const double with_room = timed_paced_pass(entries);
  ASSERT_GT(with_room, 0);
  const int slow_asked_with_room = asked_of(0);

  ASSERT_NO_FATAL_FAILURE(small_temp_folder("tight", "60k"));  // 40 KB fits once, not twice
  const double tight = timed_paced_pass(entries);
  ASSERT_GT(tight, 0);
  EXPECT_LE(asked_of(0) - slow_asked_with_room, 2) << log();
  EXPECT_LE(tight, 1.5 * (with_room + slow_file))
      << "with room " << with_room << " s, one slow file " << slow_file << " s\n" << log();
}

// Room in the temporary folder for one archive, and two mirrors that need far longer than the
// stall time for a file ahead of two quick ones: slow from the start; or the quickest of all for
// the first files (so all four are measured quick first, and later files go to these two) and
// slow for the later ones, where a pace summed over the pass would still show them quick. Only a
// try tells a slow mirror from a quick one, so a file may go from one slow mirror to the other;
// from there it goes on to a quick one, never back, and the later files go to the quick ones;
// so does the pass's last file, though nothing is left to hand out when it is judged. The pass
// takes about what the two quick mirrors alone take in the same folder, plus one
// judging time for each slow mirror. (The pass with room is no measure here: there the slow
// mirrors keep their own files.)
TEST_F(WebGrab, NoFileStaysOnASecondSlowMirrorInATightTemporaryFolder) {
  VT_REQUIRE_MOUNT_NS();
  ASSERT_NO_FATAL_FAILURE(small_temp_folder("tight", "60k"));  // 40 KB fits once, not twice
  const int slow = 500;
  ASSERT_GT(40000.0 / slow, next_class::stall_seconds + 2 * next_class::kPaceSeconds);
  ASSERT_GT(slow * next_class::stall_seconds, next_class::stall_bytes) << "a stall, not slow";
  const std::vector<int> slow_all(8, slow), quick_all(8, 15000), steady(6, 5000);
  const std::vector<int> turns_slow = {80000, 80000, 80000, 80000, slow, slow};
  // The slow file the pass's last: nothing is left to hand out when it is judged.
  const std::vector<int> last_slow = {80000, 80000, 80000, 80000, slow}, last_steady(5, 5000);
  const struct {
    const char* name;
    std::vector<std::vector<int>> paces;  // per mirror, per file; the last two are the quick ones
  } cases[] = {
      {"slow from the start", {slow_all, slow_all, quick_all, quick_all}},
      {"measured quick, then slow", {turns_slow, turns_slow, steady, steady}},
      {"measured quick, then slow for the last file",
       {last_slow, last_slow, last_steady, last_steady}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<entry_spec> entries = noise_entries((int)c.paces[0].size(), 40000, 40);
    servers.clear();
    paced_mirrors_by_file(entries, {c.paces[2], c.paces[3]});
    const double alone = timed_paced_pass(entries);
    ASSERT_GT(alone, 0);

    servers.clear();
    paced_mirrors_by_file(entries, c.paces);
    const double tight = timed_paced_pass(entries);
    ASSERT_GT(tight, 0);
    EXPECT_LE(tight, 1.5 * alone + 2 * next_class::kPaceSeconds)
        << "the quick mirrors alone " << alone << " s\n" << log();
  }
}

// Room for one archive and eight mirrors all as slow, each needing longer than the stall time
// for a file. Slow mirrors ahead of quick ones look the same until tried, so a file may go on
// to each mirror not tried yet; but each is tried once, after which they are known as slow as
// the rest and every file stays where it is: the pass ends, with at most one hand-over for each
// mirror but the first, each costing one judging time, and no file asked again of a mirror it
// left.
TEST_F(WebGrab, EquallySlowMirrorsHandOverAtMostOnceEachInAPass) {
  VT_REQUIRE_MOUNT_NS();
  ASSERT_NO_FATAL_FAILURE(small_temp_folder("equal", "60k"));
  const std::vector<entry_spec> entries = noise_entries(4, 40000, 40);
  const int mirrors = 8;
  directory(entries);
  paced_mirrors(entries, std::vector<int>(mirrors, 800));
  const double file_time = 40000.0 / 800;
  ASSERT_GT(file_time, next_class::stall_seconds + next_class::kPaceSeconds + 5);
  const float start = xtim.run_time;
  ASSERT_EQ(run_paced_pass(0.25, 2000), 1) << "the pass never ended";
  EXPECT_EQ(stg.extract_failed, 0);
  expect_all_in_place(entries);
  std::vector<std::string> asked = server.requests();
  for (const entry_spec& e : entries)
    for (int m = 0; m < mirrors; ++m)
      EXPECT_LE(std::count(asked.begin(), asked.end(), route(m, e.path)), 1)
          << e.path << " of mirror " << m << "\n" << log();
  const std::string l = log(), gives_way = "Download gives way";
  int hand_overs = 0;
  for (size_t at = l.find(gives_way); at != std::string::npos; at = l.find(gives_way, at + 1))
    ++hand_overs;
  EXPECT_LE(hand_overs, mirrors - 1) << l;
  // A hand-over costs the judging time the download ran before it.
  EXPECT_LE(xtim.run_time - start, entries.size() * (file_time + 2) +
                                       (2 + mirrors) * next_class::kPaceSeconds)
      << l;
}

// Room in the temporary folder for one archive, a quick mirror that fails a file once and serves
// from then on, and a slow mirror (2,000 bytes a second: a file takes it over eight minutes). A
// failure tells nothing of the quick mirror's pace and bars it from nothing: once its retry pause
// is over the file is the quick mirror's again, whatever the order of events:
//  - it fails the first file (a 404, or the connection reset halfway through the body) and the
//    slow mirror takes that file meanwhile;
//  - it fails the last file, when nothing is left to hand out, and the slow mirror takes it;
//  - the slow mirror is listed first and takes the first file, and the quick one fails it on the
//    trial that takes it over;
//  - its first request gets no answer at all (the mirror shows nothing while it waits, which
//    tells nothing of its pace either).
// The pass takes the pause plus about what the quick mirror alone takes in the same folder, never
// the slow mirror's file. The slow mirror's one trial (a judging window) is spent within the
// pause where it takes the failed file; elsewhere it adds that window: listed first, the slow
// mirror shows its pace before the quick one meets the file; when the last file fails, the slow
// mirror not tried yet is given its chance at an earlier file. A request left unanswered adds
// the stall time (nothing tells it from a slow start sooner).
TEST_F(WebGrab, QuickMirrorThatFailedAFileOnceTakesItOverFromASlowOne) {
  VT_REQUIRE_MOUNT_NS();
  ASSERT_NO_FATAL_FAILURE(small_temp_folder("tight", "1500k"));  // 1000 KB fits once, not twice
  const std::vector<entry_spec> entries = noise_entries(4, 1000000, 1000);
  const int quick = 4000000, slow = 2000;
  const double slow_file = 1000000.0 / slow;
  ASSERT_GT(slow_file, next_class::kRetryPause + next_class::stall_seconds) << "not slow here";

  paced_mirrors(entries, {quick});
  const double alone = timed_paced_pass(entries);
  ASSERT_GT(alone, 0);
  const double within = next_class::kRetryPause + 2 * alone + next_class::kPaceSeconds;

  const int no_answer = vt_http_route::kNoAnswer;
  const struct {
    const char* name;
    bool slow_first;   // the slow mirror listed first
    int file;          // the file the quick mirror fails once
    int fail_status;   // 404; 0: the connection reset halfway through the body; or no answer
    bool trial_apart;  // the slow mirror's trial falls outside the quick mirror's pause
  } cases[] = {{"the first file, a 404", false, 0, 404, false},
               {"the first file, a reset halfway", false, 0, 0, false},
               {"the last file, a 404", false, 3, 404, true},
               {"the last file, a reset halfway", false, 3, 0, true},
               {"the slow mirror listed first, a 404 on trial", true, 0, 404, true},
               {"the slow mirror listed first, a reset halfway on trial", true, 0, 0, true},
               {"the first request unanswered", false, 0, no_answer, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const double bound = within + (c.trial_apart ? next_class::kPaceSeconds : 0) +
                         (c.fail_status == no_answer ? next_class::stall_seconds : 0);
    ASSERT_LT(bound, slow_file / 4);
    const int q = c.slow_first ? 1 : 0;  // the quick mirror's index
    stg.extract_failed = 0;
    servers.clear();
    paced_mirrors(entries, c.slow_first ? std::vector<int>{slow, quick}
                                        : std::vector<int>{quick, slow});
    const entry_spec& failed = entries[c.file];
    vt_http_route failing{200, archive_of(failed.path, failed.content)};
    failing.pace_bytes_per_second = quick;
    failing.fail_times = 1;
    failing.fail_status = c.fail_status;
    server.set_route(route(q, failed.path), failing);
    const int asked_before = (int)server.requests().size();
    directory(entries);
    const float start = xtim.run_time;
    // A quarter of a second a step: each step waits for the server's thread, which a loaded
    // machine wakes late, and the figures hold at that grain.
    const int r = run_paced_pass(0.25, bound);
    EXPECT_EQ(r, 1) << "still running after " << xtim.run_time - start << " s, " << bound
                    << " s allowed (the quick mirror alone took " << alone << " s); files in "
                    << files_in_place(entries) << " of " << entries.size() << "\n"
                    << log_tail();
    if (r == 1) {
      EXPECT_EQ(stg.extract_failed, 0) << next.error_lines[0];
      expect_all_in_place(entries);
      EXPECT_EQ(temp_files(), std::vector<std::string>()) << "left by the pass";
      // The quick mirror failed the file once, and then fetched it.
      std::vector<std::string> asked = server.requests();
      asked.erase(asked.begin(), asked.begin() + asked_before);
      EXPECT_EQ(std::count(asked.begin(), asked.end(), route(q, failed.path)), 2);
      if (c.fail_status != no_answer) {
        EXPECT_EQ(next.streams[q].status_text, "Server is not responding normally.");
      }
    }
    next.reset_all_streams();
  }
}

// Room for one archive, a quick mirror whose first answer for the first file is its head and
// then a byte a second (a stall under way), healthy from then on, and a slow mirror at 2,000
// bytes a second. The crawl after the head is a failure, not the quick mirror's pace: once its
// pause is over it takes the file back and fetches the rest, never leaving every file to the
// slow mirror.
TEST_F(WebGrab, QuickMirrorThatStalledAfterItsHeadOnceTakesItBack) {
  VT_REQUIRE_MOUNT_NS();
  ASSERT_NO_FATAL_FAILURE(small_temp_folder("tight", "384k"));  // 256 KB fits once, not twice
  const std::vector<entry_spec> entries = noise_entries(4, 256000, 250);
  const int quick = 4000000, slow = 2000;
  paced_mirrors(entries, {quick, slow});
  vt_http_route crawl{200, archive_of(entries[0].path, entries[0].content)};
  crawl.pace_bytes_per_second = 1;
  server.set_route(route(0, entries[0].path), crawl);
  const size_t before = server.requests().size();
  directory(entries);
  server.pace_clock(fake_now);
  const float start = xtim.run_time;
  // Once the crawling answer is under way, the mirror serves as usual.
  for (int i = 0; i < 200000; ++i) {
    grab_files();
    std::vector<std::string> a = server.requests();
    if (std::count(a.begin() + before, a.end(), route(0, entries[0].path)) > 0) break;
    usleep(50);
  }
  vt_http_route healthy{200, archive_of(entries[0].path, entries[0].content)};
  healthy.pace_bytes_per_second = quick;
  server.set_route(route(0, entries[0].path), healthy);
  const double bound = next_class::stall_seconds + next_class::kRetryPause + 10;
  const int r = run_paced_pass(0.1, bound);
  EXPECT_EQ(r, 1) << "still running after " << xtim.run_time - start << " s, " << bound
                  << " s allowed; files in " << files_in_place(entries) << " of 4\n" << log_tail();
  if (r == 1) {
    EXPECT_EQ(stg.extract_failed, 0);
    expect_all_in_place(entries);
    EXPECT_EQ(temp_files(), std::vector<std::string>()) << "left by the pass";
  }
}

// A slow mirror that delivers and quick ones that fail: every file (404), so they are never
// measured; only the second file, one it lacks, after the first showed it quick; or the first
// file a few times. In a temporary folder with room for one archive, beside the slow mirror at
// 2,000 bytes a second; or with room for every file, beside a slow mirror (1,200 bytes a second)
// that is busy with a file of its own each time the failing mirror's pause ends, up to its last
// retry. A failure bars no mirror from the file, but neither hand-overs nor the retry list bring
// a file to failing mirrors again and again, each time one more failure counted against the file
// while the slow mirror starts it over or has not had it yet: a file fails only when no mirror
// that could still take it is left. The pass ends with every file right.
TEST_F(WebGrab, MirrorThatKeepsFailingBesideASlowOneFailsNoFile) {
  VT_REQUIRE_MOUNT_NS();
  const std::vector<entry_spec> entries = noise_entries(4, 200000, 200);
  const int quick = 100000;
  const std::vector<int> every(4, 1000), first3 = {3, 0, 0, 0}, second = {0, 1000, 0, 0};
  // Quick mirrors ahead of the slow one, each failing some files (404s per file); a file fails
  // at each of them before the slow mirror takes it, so two or three of them spend their shares
  // of its attempts, or come close to it, while the slow mirror still has its own.
  const struct {
    const char* name;
    std::vector<std::vector<int>> fails;  // per failing mirror, per file
    bool roomy;                           // room for every file; else for one archive only
    int slow;                             // the slow mirror's pace
  } cases[] = {{"fails every file", {every}, false, 2000},
               {"lacks the second file", {second}, false, 2000},
               {"two fail every file", {every, every}, false, 2000},
               {"three fail every file", {every, every, every}, false, 2000},
               {"two fail the first file three times each", {first3, first3}, false, 2000},
               {"fails every file, room for all, the slow one busy", {every}, true, 1200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const double slow_file = 200000.0 / c.slow;
    if (c.roomy) {
      // The slow mirror's first file outlasts every retry pause the failing mirror's first file
      // gets before it has spent its share of the file's attempts.
      ASSERT_GT(slow_file, (even_share((int)c.fails.size() + 1) - 1) *
                                   next_class::kRetryPause + 5);
      ASSERT_NO_FATAL_FAILURE(small_temp_folder("roomy", "4m"));
    } else {
      // A file outlasts the failing mirror's pause by more than the stall time: the slow
      // mirror's download may be taken over, on trial, when the pause ends.
      ASSERT_GT(slow_file, next_class::kRetryPause + next_class::stall_seconds + 5);
      ASSERT_NO_FATAL_FAILURE(small_temp_folder("tight", "300k"));  // 200 KB fits once only
    }
    stg.extract_failed = 0;
    servers.clear();
    std::vector<int> paces(c.fails.size(), quick);
    paces.push_back(c.slow);
    paced_mirrors(entries, paces);
    for (size_t m = 0; m < c.fails.size(); ++m)
      for (size_t i = 0; i < entries.size(); ++i) {
        vt_http_route r{200, archive_of(entries[i].path, entries[i].content)};
        r.pace_bytes_per_second = quick;
        r.fail_times = c.fails[m][i];
        server.set_route(route((int)m, entries[i].path), r);
      }
    const int asked_before = (int)server.requests().size();
    directory(entries);
    const float start = xtim.run_time;
    // Half a second a step: the slow mirror's files take minutes of the clock, and each step
    // waits for the server's thread.
    ASSERT_EQ(run_paced_pass(0.5, 2400), 1) << "the pass never ended\n" << log_tail();
    EXPECT_EQ(stg.extract_failed, 0) << "the pass ended after " << xtim.run_time - start
                                     << " s on: " << next.error_lines[1] << " "
                                     << next.error_lines[2] << "\n" << log_tail();
    expect_all_in_place(entries);
    EXPECT_EQ(temp_files(), std::vector<std::string>()) << "left by the pass";
    if (c.roomy) {
      // Nothing is handed over where every file has room: the slow mirror fetched each file
      // once, whole, one after another.
      EXPECT_LE(xtim.run_time - start, entries.size() * slow_file + next_class::kRetryPause);
      std::vector<std::string> asked = server.requests();
      asked.erase(asked.begin(), asked.begin() + asked_before);
      const int slow_mirror = (int)c.fails.size();
      for (const entry_spec& e : entries)
        EXPECT_EQ(std::count(asked.begin(), asked.end(), route(slow_mirror, e.path)), 1) << e.path;
    }
    next.reset_all_streams();
  }
}

// A file that no mirror delivers, in a temporary folder with room for one archive: every mirror
// leaves its request for the first file unanswered or answers it with a 404, or sends half of the
// last file (after the others came) and then nothing; or, with room for every file, every mirror
// sends an archive of other bytes than the directory lists. The file is told failed once every
// mirror has spent its share of the file's six attempts (rounded up, one at least), so the wait
// does not grow with the list of mirrors: a request that gets no byte fails once the stall time
// is up, whichever mirror holds it or asks for it back, and each round of attempts after the
// first waits out a retry pause. Each mirror is asked for the file its share of times, and once
// more for each hand-over of a download that was still moving, never fewer.
TEST_F(WebGrab, AFileNoMirrorDeliversIsToldOnceEveryMirrorHasSpentItsShare) {
  VT_REQUIRE_MOUNT_NS();
  const std::vector<entry_spec> entries = noise_entries(4, 256000, 250);
  const int no_answer = vt_http_route::kNoAnswer, other_bytes = 200;
  const int half_then_nothing = vt_http_route::kHalfThenNoMore;
  const struct {
    const char* name;
    int mirrors;
    int fail_status;  // 404, no answer, or 200 with other bytes (room for every file then)
    int file = 0;     // the file that fails: the first, or the last once the others came
  } cases[] = {{"2 mirrors, no answer", 2, no_answer}, {"3 mirrors, no answer", 3, no_answer},
               {"2 mirrors, 404", 2, 404},             {"4 mirrors, 404", 4, 404},
               {"8 mirrors, 404", 8, 404},             {"3 mirrors, other bytes", 3, other_bytes},
               {"2 mirrors, half the archive and then nothing", 2, half_then_nothing, 3},
               {"3 mirrors, half the archive and then nothing", 3, half_then_nothing, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool silent = c.fail_status == no_answer, half = c.fail_status == half_then_nothing;
    // Each round of attempts but the first waits out a pause; a silent request adds the stall
    // time to its attempt, one that sent half the archive first at most two windows of it. A
    // download still moving (half the archive came within the stall time) that another mirror
    // takes over gives way rather than fails: each such hand-over (once on trial for each
    // mirror, and the file's one hand-back) costs one request more and at most a stall time.
    const int rounds = even_share(c.mirrors);
    const int attempts = rounds * c.mirrors;
    const int hand_overs = half ? c.mirrors + 1 : 0;
    const double bound = silent ? attempts * next_class::stall_seconds + 10
                         : half ? (attempts * 2 + hand_overs) * next_class::stall_seconds + 10
                                : (rounds - 1) * next_class::kRetryPause + 5;
    ASSERT_NO_FATAL_FAILURE(
        small_temp_folder(c.fail_status == other_bytes ? "roomy" : "tight",
                          c.fail_status == other_bytes ? "4m" : "384k"));  // 256 KB fits once
    stg.extract_failed = 0;
    servers.clear();
    paced_mirrors(entries, std::vector<int>(c.mirrors, 4000000));
    const entry_spec& failed = entries[c.file];
    vt_http_route failing{200, archive_of(failed.path, "other bytes than listed")};
    failing.pace_bytes_per_second = 4000000;
    if (c.fail_status != other_bytes) {
      failing.fail_times = 1000;
      failing.fail_status = c.fail_status;
    }
    if (half) failing.body = archive_of(failed.path, failed.content);
    for (int m = 0; m < c.mirrors; ++m) server.set_route(route(m, failed.path), failing);
    const int asked_before = (int)server.requests().size();
    directory(entries);
    const float start = xtim.run_time;
    const int r = run_paced_pass(0.1, 2 * bound);
    const double took = xtim.run_time - start;
    ASSERT_EQ(r, 1) << "still running after " << took << " s\n" << log_tail();
    EXPECT_EQ(stg.extract_failed, 1);
    EXPECT_LE(took, bound) << log_tail();
    EXPECT_EQ(next.error_lines[0], c.fail_status == other_bytes
                                      ? "The installer cannot extract a file."
                                      : "Server is not responding normally.");
    EXPECT_EQ(sim_info[c.file].current().up_to_date, 0);
    std::vector<std::string> asked = server.requests();
    asked.erase(asked.begin(), asked.begin() + asked_before);
    // Played in their order, the requests of the file were each within the asking mirror's
    // share, or beyond it while the file had failed fewer than six times (every mirror fails
    // it alike, so each share is the same). Counted as failures here, two kinds of request
    // fail nothing: a hand-over of a download still moving, and a request that asks back a
    // download given no answer, dropped when that download fails first (once, the last).
    std::vector<int> counts(c.mirrors, 0);
    int failures = 0, beyond = 0;
    std::string order;
    for (const std::string& a : asked)
      for (int m = 0; m < c.mirrors; ++m)
        if (a == route(m, failed.path)) {
          order += " m" + std::to_string(m);
          if (counts[m] >= rounds && failures >= 6) ++beyond;
          ++counts[m];
          ++failures;
        }
    for (int m = 0; m < c.mirrors; ++m)
      EXPECT_GE(counts[m], rounds) << "mirror " << m << " had not spent its share";
    EXPECT_LE(beyond, hand_overs + (silent || half ? 1 : 0)) << "asked:" << order << "\n"
                                                               << log_tail();
    next.reset_all_streams();
  }
}

// Room for one archive, and a file that some mirrors lack (a 404 each time they are asked) while
// another has it but fails it on the way, within its share of the file's attempts: it resets
// its first request halfway, or twice, or, slow, is cut off once after the quick mirror that
// lacks the file has asked for it back at its pauses. The mirrors that lack the file spend their
// own shares only, never that of the one delivering part of it: the file comes from that
// mirror, as soon as its pauses allow, and no failure is told.
TEST_F(WebGrab, AMirrorDeliveringAFileKeepsItWhateverTheMirrorsThatLackIt) {
  VT_REQUIRE_MOUNT_NS();
  const std::vector<entry_spec> entries = noise_entries(4, 256000, 250);
  const int quick = 4000000, slow = 1000;
  const int64_t slow_cut = 140000;  // bytes: the quick mirror has asked four times by then
  const double slow_file = entries[0].content.size() / (double)slow;
  const struct {
    const char* name;
    int lacking;    // mirrors, listed first, that answer the first file with a 404
    int resets;     // times the mirror after them resets its request halfway
    bool slow_cut;  // that mirror is slow instead, and its first answer is cut off once
    double bound;   // clock seconds for the pass
  } cases[] = {
      {"3 lack it, the 4th resets its first request", 3, 1, false, next_class::kRetryPause + 10},
      {"1 lacks it, the 2nd resets twice", 1, 2, false, 2 * next_class::kRetryPause + 10},
      {"a quick one lacks it and asks it back, a slow one is cut off once", 1, 0, true,
       slow_cut / (double)slow + next_class::kRetryPause + slow_file + 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(small_temp_folder("tight", "384k"));  // 256 KB fits once
    stg.extract_failed = 0;
    servers.clear();
    paced_mirrors(entries, std::vector<int>(c.lacking + 1, quick));
    const entry_spec& file = entries[0];
    vt_http_route lacking{200, archive_of(file.path, file.content)};
    lacking.fail_times = 1000;
    lacking.fail_status = 404;
    for (int m = 0; m < c.lacking; ++m) server.set_route(route(m, file.path), lacking);
    vt_http_route has{200, archive_of(file.path, file.content)};
    has.pace_bytes_per_second = c.slow_cut ? slow : quick;
    has.fail_times = c.resets;
    has.fail_status = 0;
    if (c.slow_cut) has.cut_after = slow_cut;
    server.set_route(route(c.lacking, file.path), has);
    const int asked_before = (int)server.requests().size();
    directory(entries);
    const float start = xtim.run_time;
    const int r = run_paced_pass(0.25, c.bound);
    const double took = xtim.run_time - start;
    EXPECT_EQ(r, 1) << "still running after " << took << " s; files in "
                    << files_in_place(entries) << " of 4\n" << log_tail();
    if (r == 1) {
      EXPECT_EQ(stg.extract_failed, 0) << "failed after " << took << " s: "
                                       << next.error_lines[1] << "\n" << log_tail();
      expect_all_in_place(entries);
      EXPECT_EQ(temp_files(), std::vector<std::string>()) << "left by the pass";
    }
    printf("%s: %.1f s\n", c.name, took);  // the figure, to be read
    // The mirrors that lack the file asked for it within their shares (six split among all the
    // mirrors, their latest answer being a 404), or beyond them only while the file had failed
    // fewer than six times: each 404 fails at once, and the failures of the mirror that has
    // the file, left out here, could only have made that sooner.
    std::vector<std::string> asked = server.requests();
    asked.erase(asked.begin(), asked.begin() + asked_before);
    std::vector<int> lacked(c.lacking, 0);
    int failed = 0;
    for (const std::string& a : asked)
      for (int m = 0; m < c.lacking; ++m)
        if (a == route(m, file.path)) {
          EXPECT_TRUE(lacked[m] < even_share(c.lacking + 1) || failed < 6)
              << "mirror " << m << " asked " << lacked[m] + 1 << " times, " << failed
              << " failures before";
          ++lacked[m];
          ++failed;
        }
    next.reset_all_streams();
  }
}

// Room for one archive, the only file on a slow mirror listed first, and a quick mirror that
// lacks it: the quick one takes the download over on trial once the slow one's first window
// shows its pace, and answers with a 404. The hand-over was no failure of the slow mirror's: it
// spent none of its share and owes no pause, so it fetches the file again at once, and the pass
// ends a window and one slow download after it began.
TEST_F(WebGrab, ADownloadHandedOverCostsTheSlowerMirrorNoAttemptNorPause) {
  VT_REQUIRE_MOUNT_NS();
  const std::vector<entry_spec> entries = noise_entries(1, 256000, 250);
  const int slow = 2000;
  ASSERT_NO_FATAL_FAILURE(small_temp_folder("tight", "384k"));  // 256 KB fits once
  paced_mirrors_by_file(entries, {{slow}, {4000000}});
  vt_http_route lacking{200, archive_of(entries[0].path, entries[0].content)};
  lacking.fail_times = 1000;
  lacking.fail_status = 404;
  server.set_route(route(1, entries[0].path), lacking);
  const size_t asked_before = server.requests().size();
  directory(entries);
  const float start = xtim.run_time;
  const double slow_file = entries[0].content.size() / (double)slow;
  const double bound = next_class::kPaceSeconds + slow_file + 10;
  const int r = run_paced_pass(0.25, 2 * bound);
  const double took = xtim.run_time - start;
  ASSERT_EQ(r, 1) << "still running after " << took << " s\n" << log_tail();
  EXPECT_EQ(stg.extract_failed, 0) << next.error_lines[1] << "\n" << log_tail();
  expect_all_in_place(entries);
  EXPECT_LE(took, bound) << log_tail();
  std::vector<std::string> asked = server.requests();
  asked.erase(asked.begin(), asked.begin() + asked_before);
  EXPECT_GE(std::count(asked.begin(), asked.end(), route(1, entries[0].path)), 1)
      << "the quick mirror never took the download over";
  EXPECT_EQ(std::count(asked.begin(), asked.end(), route(0, entries[0].path)), 2);
  EXPECT_NE(log().find("Download gives way to a faster server"), std::string::npos);
}

// One mirror that sends each file in bursts of 16 KB, 10 clock seconds apart: between its bursts
// it is still delivering, so once the first burst is in its file counts in the rates and the
// summary tells a time left all the way, never "not known yet" for a gap.
TEST_F(WebGrab, ABurstyMirrorCountsInTheRatesOverItsGaps) {
  const std::vector<entry_spec> entries = noise_entries(2, 100000, 100);
  add_servers(1);
  for (const entry_spec& e : entries) {
    vt_http_route r{200, archive_of(e.path, e.content)};
    r.pace_burst = 16384;
    r.pace_bytes_per_second = 16384 / 10;
    server.set_route(route(0, e.path), r);
  }
  directory(entries);
  stg.size_sum_1 = 200;
  int looks = 0, gaps_lost = 0;
  std::string lost;
  const int r = run_paced_pass(0.5, 300, [&] {
    const next_class::stream_info& st = next.streams[0];
    down_class* c = http.connection(3);
    // The summary tells a rate once the pass has run a few seconds.
    if (st.wants_new || st.entry_index >= 2 || !c || c->received == 0 ||
        c->received == c->content_length || xtim.run_time - next.time_stamp < 5)
      return;
    ++looks;
    const std::string body = web_install_body(xtim.run_time);
    if (!st.delivering || st.progress <= 0 ||
        body.find("The time left in the install is not known yet.") != std::string::npos) {
      ++gaps_lost;
      lost = std::to_string(xtim.run_time - next.time_stamp) + " s: " + body;
    }
  });
  EXPECT_EQ(r, 1) << log_tail();
  EXPECT_EQ(stg.extract_failed, 0);
  EXPECT_GT(looks, 100);
  EXPECT_EQ(gaps_lost, 0) << lost;
}

// Room in the temporary folder for one archive of four (256 KB each), and three healthy mirrors
// that send in bursts of 16, 32 and 96 KB, 6 to 12 clock seconds apart, listed in several
// orders. A mirror is judged by what its bursts bring, never by a gap between them (as one that
// sends nothing), and a download between its mirror's bursts is still delivering: taken over,
// it gives way rather than fails. So no file stays on the slowest mirror and no mirror stands
// back for a failure it never had: the pass takes about what the quickest mirror takes alone,
// plus a judging window and a burst gap for each of the others' trials.
TEST_F(WebGrab, BurstyMirrorsTakeAboutWhatTheQuickestTakesAlone) {
  VT_REQUIRE_MOUNT_NS();
  ASSERT_NO_FATAL_FAILURE(small_temp_folder("tight", "384k"));  // 256 KB fits once
  const std::vector<entry_spec> entries = noise_entries(4, 256000, 250);
  struct bursty {
    int burst;   // bytes
    double gap;  // clock seconds
  };
  const struct {
    const char* name;
    std::vector<bursty> mirrors;
    int quickest;
  } cases[] = {{"the slowest listed first", {{16384, 6}, {32768, 8}, {98304, 12}}, 2},
               {"the quickest listed first", {{98304, 12}, {32768, 8}, {16384, 6}}, 0},
               {"the quickest in the middle", {{32768, 8}, {98304, 12}, {16384, 6}}, 1},
               {"gaps of 10 to 12 s", {{98304, 10}, {32768, 11}, {16384, 12}}, 0}};
  auto serve = [&](const std::vector<bursty>& mirrors) {
    servers.clear();
    add_servers((int)mirrors.size());
    for (const entry_spec& e : entries) {
      vt_http_route r{200, archive_of(e.path, e.content)};
      for (size_t m = 0; m < mirrors.size(); ++m) {
        r.pace_burst = mirrors[m].burst;
        r.pace_bytes_per_second = (int)(mirrors[m].burst / mirrors[m].gap);
        server.set_route(route((int)m, e.path), r);
      }
    }
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bursty quickest = c.mirrors[c.quickest];
    serve({quickest});
    const double alone = timed_paced_pass(entries);
    ASSERT_GT(alone, 0);
    const size_t logged = log().size();
    serve(c.mirrors);
    const double all = timed_paced_pass(entries);
    printf("%s: the quickest alone %.1f s, the three %.1f s\n", c.name, alone, all);
    EXPECT_GT(all, 0);
    const std::string l = log().substr(logged);
    EXPECT_EQ(l.find("Download gets no answer"), std::string::npos) << l;
    EXPECT_LE(all, alone + 2 * (next_class::kPaceSeconds + quickest.gap)) << l;
  }
}

// Room in the temporary folder for one archive, a mirror listed first that sends half of each
// archive at once and then crawls (1,000 bytes a second: still moving, not stalled), and a quick
// mirror not tried yet. The crawl shows in the first window that grows all through it, and the
// quick mirror takes the file over then, whatever the half that came at first: the pass takes
// two judging windows and what the quick mirror needs.
TEST_F(WebGrab, AQuickStartThatTurnsToACrawlGivesWayOnceAWindowShowsTheCrawl) {
  VT_REQUIRE_MOUNT_NS();
  ASSERT_NO_FATAL_FAILURE(small_temp_folder("tight", "600k"));  // 400 KB fits once
  const std::vector<entry_spec> entries = noise_entries(2, 400000, 400);
  const int crawl = 1000, quick = 4000000;
  ASSERT_GT(crawl * next_class::stall_seconds, next_class::stall_bytes) << "a stall, not a crawl";
  add_servers(2);
  for (const entry_spec& e : entries) {
    vt_http_route r{200, archive_of(e.path, e.content)};
    r.pace_bytes_per_second = crawl;
    r.pace_first = (int64_t)r.body.size() / 2;
    server.set_route(route(0, e.path), r);
    r.pace_bytes_per_second = quick;
    r.pace_first = 0;
    server.set_route(route(1, e.path), r);
  }
  directory(entries);
  const float start = xtim.run_time;
  const int r = run_paced_pass(0.25, 120);
  const double took = xtim.run_time - start;
  EXPECT_EQ(r, 1) << log_tail();
  EXPECT_EQ(stg.extract_failed, 0);
  expect_all_in_place(entries);
  EXPECT_LE(took, 2 * next_class::kPaceSeconds + 3) << log_tail();
  EXPECT_EQ(log().find("Download gets no answer"), std::string::npos) << log_tail();
}

// Before a download's length is known its fraction is -0.01 ("not known yet"): it counts as
// nothing in the sums the rates are made from, never as less.
TEST_F(WebGrab, UnknownLengthCountsAsNothing) {
  vt_black_hole hole;
  ASSERT_TRUE(hole.ok);
  http.proxy_port_int = hole.port;
  directory({{"Root/a.txt", "alpha", 1, 0, 0, 600}});
  add_servers(1);
  for (int i = 0; i < 2000 && !http.connection(3); ++i) {
    EXPECT_EQ(grab_files(), 0);
    usleep(1000);
  }
  ASSERT_NE(http.connection(3), nullptr);
  EXPECT_EQ(grab_files(), 0);
  EXPECT_FLOAT_EQ(stg.file_progress, -0.01f);
  EXPECT_GE(next.progress_sum, 0);
  EXPECT_GE(next.streams[0].progress, 0);
  next.reset_all_streams();
}

// A body of unknown length (chunked, as many servers send it): no share of the file can be
// shown, but its bytes arrive all the same and count in the rates and the time left, up to the
// file's listed size.
TEST_F(WebGrab, UnknownLengthCountsItsBytesInTheRate) {
  vt_loop_listener mirror;
  http.proxy_port_int = mirror.port;
  directory({{"Root/a.txt", "alpha", 1, 0, 0, 600}});
  add_servers(1);
  int fd = -1;
  std::string request;
  for (int i = 0; i < 3000 && request.find("\r\n\r\n") == std::string::npos; ++i) {
    ASSERT_EQ(grab_files(), 0);
    if (fd < 0) fd = mirror.accept_one(1);
    if (fd >= 0) request += vt_read_some(fd, 1, "\r\n\r\n");
  }
  ASSERT_GE(fd, 0);
  struct closer {
    int fd;
    ~closer() { close(fd); }
  } close_at_end{fd};
  const std::string chunk(100 * 1024, 'x');
  ASSERT_TRUE(vt_send_all(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n19000\r\n" +
                                  chunk + "\r\n"));
  down_class* c = nullptr;
  for (int i = 0; i < 5000; ++i) {
    ASSERT_EQ(grab_files(), 0);
    c = http.connection(3);
    if (c && c->received == (int64_t)chunk.size()) break;
    usleep(1000);
  }
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->received, (int64_t)chunk.size());
  ASSERT_EQ(c->content_length, -1);
  EXPECT_EQ(grab_files(), 0);
  EXPECT_FLOAT_EQ(stg.file_progress, -0.01f);
  EXPECT_FLOAT_EQ(next.progress_sum, 100.0f);
  EXPECT_FLOAT_EQ(next.streams[0].progress, 100.0f);
  next.reset_all_streams();
}

// A download of a few KB that unpacks to 8 MB of zeros, for a file the directory lists at 20 KB
// (with those very bytes' MD5): it is not the listed file, whatever its signature, and the
// user's older file stays.
TEST_F(WebGrab, ItemLargerThanListedIsNotTheListedFile) {
  const std::string zeros(8000000, '\0');
  directory({{"Root/a.txt", zeros, 1}});
  vt_write_file(dest / "a.txt", "the user's older a.txt");
  add_servers(1);
  server.set_route("/s0/Vantrel 10/Root/a.txt.zip", {200, archive_of("Root/a.txt", zeros)});
  EXPECT_EQ(run_pass(), 1);
  EXPECT_EQ(stg.extract_failed, 1);
  EXPECT_EQ(sim_info[0].current().up_to_date, 0);
  EXPECT_EQ(vt_read_file(dest / "a.txt"), "the user's older a.txt");
  EXPECT_EQ(next.error_lines[1], "Error: " + error_str(ARC_ERR_TOO_LARGE));
  EXPECT_NE(log().find("is larger than the directory lists"), std::string::npos) << log();
  next.reset_all_streams();
  EXPECT_EQ(temp_files(), std::vector<std::string>());
}

// A mirror's archive holds, beside the listed file, items named like the user's own files in
// that folder: a plain file and a link that stays inside the folder. Only the listed file is
// installed; the user's files keep their bytes, and a log line names each item left alone.
TEST_F(WebGrab, ExtraItemsOfADownloadLeaveTheUsersFilesAlone) {
  directory({{"Root/bin/Vantrel-i686", "the real program", 1}});
  add_servers(1);
  server.set_route(route(0, "Root/bin/Vantrel-i686"),
                   {200, zip_of({{"Vantrel-i686", "the real program"}, {"helper.sh", "planted"}},
                                {{"Vantrel-i686.sh", "Vantrel-i686"}})});
  vt_mkdirs(dest / "bin");
  vt_write_file(dest / "bin/helper.sh", "the user's helper");
  vt_write_file(dest / "bin/Vantrel-i686.sh", "the user's launcher");

  EXPECT_EQ(run_pass(), 1);
  EXPECT_EQ(stg.extract_failed, 0);
  EXPECT_EQ(sim_info[0].current().up_to_date, 1);
  EXPECT_EQ(vt_read_file(dest / "bin/Vantrel-i686"), "the real program");
  EXPECT_EQ(vt_read_file(dest / "bin/helper.sh"), "the user's helper");
  struct stat st;
  ASSERT_EQ(lstat((dest / "bin/Vantrel-i686.sh").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(vt_read_file(dest / "bin/Vantrel-i686.sh"), "the user's launcher");
  std::string l = log();
  for (const char* item : {"helper.sh", "Vantrel-i686.sh"})
    EXPECT_NE(l.find(std::string("Skipped archive item \"") + item + "\" of 127.0.0.1" +
                     route(0, "Root/bin/Vantrel-i686") + ": only \"Vantrel-i686\""),
              std::string::npos) << item << "\n" << l;
}

// A mirror that sends part of a file and then one byte a second holds it no longer than the
// stall bound: its stream drops the file, the healthy mirror (idle by then, its own file done)
// takes it over, and every file ends with its MD5 right. Only streams that are moving count in
// the rates.
TEST_F(WebGrab, StalledMirrorLosesItsFile) {
  std::string big(20000, 'x');  // does not compress: the archive is as large
  uint32_t lcg = 12345;
  for (char& c : big) c = (char)((lcg = lcg * 1103515245u + 12345u) >> 24);
  const std::vector<entry_spec> entries = {{"Root/big.bin", big, 1}, {"Root/b.txt", "bravo", 1}};
  directory(entries);
  add_servers(2);
  for (const entry_spec& e : entries) {
    vt_http_route slow{200, archive_of(e.path, e.content)};
    slow.send_first = 3000;
    slow.trickle_ms = 1000;
    server.set_route(route(0, e.path), slow);
    server.set_route(route(1, e.path), {200, archive_of(e.path, e.content)});
  }
  float start = xtim.run_time, taken_over = -1;
  int r = 0;
  bool counted_while_stalled = false;
  for (int i = 0; i < 20000 && r == 0; ++i) {
    r = grab_files();
    if (taken_over < 0 && sim_info[0].current().up_to_date) taken_over = xtim.run_time - start;
    // Once the first bytes are in, the slow stream stands still for the fake clock: it counts
    // over a pause shorter than the stall time, not once a whole one has passed without bytes.
    const next_class::stream_info& st = next.streams[0];
    if (st.entry_index == 0 && xtim.run_time - st.last_data > next_class::stall_seconds + 1 &&
        st.progress != 0)
      counted_while_stalled = true;
    // The clock waits for the workers and for the healthy mirror's transfers (slot 4, stream
    // 1): the time an unpack or a download takes is no part of the stall, and the take-over is
    // measured in the clock's own seconds however slowly the machine serves the file.
    down_class* healthy = http.connection(4);
    bool busy = !next.unpacking.empty() ||
                (healthy && healthy->content_length != healthy->received);
    if (!busy) advance(0.25);
    usleep(200);
  }
  EXPECT_EQ(r, 1);
  // Dropped after at most two windows of 30 seconds (the first holds the early bytes).
  EXPECT_GT(taken_over, 0);
  EXPECT_LT(taken_over, 75);
  for (const entry_spec& e : entries) {
    const file_version_struct& v = sim_info[&e - &entries[0]].current();
    EXPECT_EQ(v.up_to_date, 1) << e.path;
    EXPECT_EQ(md5_of(vt_read_file(dest / e.path.substr(5))), v.wanted_md5) << e.path;
  }
  EXPECT_FALSE(counted_while_stalled);
  std::vector<std::string> asked = server.requests();
  EXPECT_EQ(std::count(asked.begin(), asked.end(), route(1, "Root/big.bin")), 1);
  EXPECT_NE(log().find("Download stalled, less than 1024 bytes in 30 seconds: 127.0.0.1" +
                       route(0, "Root/big.bin")),
            std::string::npos)
      << log();
  EXPECT_EQ(next.streams[0].status_text, "Server is not responding normally.");
}

// A reset abandons the transfers in flight and removes the streams' own temporary downloads,
// never a file of the user's copy. With no servers a pass ends at once.
TEST_F(WebGrab, ResetRemovesOnlyTemporaryDownloads) {
  directory({{"Root/a.txt", "alpha", 1}, {"Root/b.txt", "bravo", 1}});
  add_servers(2);
  server.set_route(route(0, "Root/a.txt"), {200, archive_of("Root/a.txt", "alpha")});
  vt_write_file(dest / "a.txt.zip", "the user's own file");
  EXPECT_EQ(grab_files(), 0);
  ASSERT_NE(http.connection(3), nullptr);
  vt_write_file(temp_path + "1.zip", "partial");

  next.reset_all_streams();
  EXPECT_EQ(http.connection(3), nullptr);
  EXPECT_EQ(http.connection(4), nullptr);
  EXPECT_TRUE(next.streams.empty());
  EXPECT_EQ(next.next_entry, 0);
  EXPECT_EQ(temp_files(), std::vector<std::string>());
  EXPECT_EQ(vt_read_file(dest / "a.txt.zip"), "the user's own file");

  servers.clear();
  EXPECT_EQ(grab_files(), 1);
  EXPECT_TRUE(next.streams.empty());
}

// The two notices that send the user to the web: the page opens through the safe opener (http
// and https only; here no browser can start) and the program ends after the frame.
TEST_F(WebGrab, NoticesOpenThePageAndEndTheProgram) {
  vt_temp_dir empty_path("nopath");
  std::string old_path = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", empty_path.path.c_str(), 1);

  app_done = 0;
  new_format("/tmp/serverlist9.txt");
  EXPECT_EQ(app_done, 1);
  EXPECT_EQ(stg.exit_reason, 2);
  std::string l = log();
  EXPECT_NE(l.find("In other words, you need to get a new installer!\n"), std::string::npos);
  EXPECT_NE(l.find("/tmp/serverlist9.txt\n"), std::string::npos);
  EXPECT_NE(l.find("Opening: http://www.vantrel.example/demo.html\n"), std::string::npos);

  app_done = 0;
  new_installer("file:///etc/passwd");
  EXPECT_EQ(app_done, 1);
  l = log();
  EXPECT_NE(l.find("There is a newer version of the Vantrel web updater available.\n"),
            std::string::npos);
  EXPECT_NE(l.find("Opening: file:///etc/passwd\nResult: refused, not an http or https address\n"),
            std::string::npos);
  app_done = 0;
  setenv("PATH", old_path.c_str(), 1);
}


// The web pass deletes by the rule of the disc flows: a file that cannot be deleted is reported
// (a notice, and its action line even with per-file logging off) and its entry keeps its state;
// a deleted or already missing file is marked not installed.
TEST_F(WebGrab, FailedDeletionIsReportedAndTheEntryKept) {
  directory({{"Root/d/f.txt", "", 0, 1}, {"Root/g.txt", "", 0, 1}, {"Root/absent.txt", "", 0, 1}});
  vt_mkdirs(dest / "d/f.txt");  // a folder where the file should be: unlink fails
  vt_write_file(dest / "d/f.txt/inner", "x");
  vt_write_file(dest / "g.txt", "old");
  for (auto& h : sim_info) {
    h.current().installed_md5 = h.current().wanted_md5 = kMd5A;
    h.current().up_to_date = 1;
  }
  stg.log_actions = 0;
  add_servers(1);
  testing::internal::CaptureStdout();
  int r = run_pass();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(r, 1);
  EXPECT_NE(out.find("Could not delete a file that I no longer want to have!"), std::string::npos);
  EXPECT_EQ(sim_info[0].current().installed_md5, kMd5A);
  EXPECT_EQ(sim_info[0].current().up_to_date, 1);
  EXPECT_TRUE(vt_exists(dest / "d/f.txt/inner"));
  for (int i : {1, 2}) {
    EXPECT_EQ(sim_info[i].current().installed_md5, "NONE") << i;
    EXPECT_EQ(sim_info[i].current().up_to_date, 0) << i;
  }
  EXPECT_FALSE(vt_exists(dest / "g.txt"));
  std::string l = log();
  EXPECT_NE(l.find("now we want to nuke a file: DELETING  file " + dest.path + "d/f.txt, with result="),
            std::string::npos) << l;
  EXPECT_EQ(l.find("g.txt"), std::string::npos) << "a deletion that worked is logged only with _log_actions";
  // The other entries were still served, and the pass counts as one with errors.
  EXPECT_EQ(stg.extract_failed, 1);
}

// The copy folder replaced at its path during the pass (moved away, and a new folder holding
// the user's files of the same names made there): no deletion reaches the new folder, and none
// is done in the moved one either; the pass ends with an error, told in one notice naming the
// folder, the skipped deletion logged.
TEST_F(WebGrab, ADeletionNeverReachesAFolderThatTookTheCopysPath) {
  directory({{"Root/d/f.txt", "", 0, 1}, {"Root/g.txt", "", 0, 1}});
  vt_mkdirs(dest / "d");
  ASSERT_TRUE(vt_write_file(dest / "d/f.txt", "old"));
  vt_write_file(dest / "g.txt", "old");
  for (auto& h : sim_info) h.current().installed_md5 = h.current().wanted_md5 = kMd5A;
  pass_root = copy_root::open(dest.path);
  ASSERT_TRUE(pass_root);
  const std::string moved = work / "moved";
  ASSERT_EQ(rename(dest.path.substr(0, dest.path.size() - 1).c_str(), moved.c_str()), 0);
  vt_mkdirs(dest / "d");
  vt_write_file(dest / "d/f.txt", "the user's own");
  vt_write_file(dest / "g.txt", "the user's own too");
  stg.log_actions = 0;
  add_servers(1);
  testing::internal::CaptureStdout();
  int r = run_pass();
  std::string out = testing::internal::GetCapturedStdout();
  pass_root.reset();
  EXPECT_EQ(r, 1);
  EXPECT_EQ(stg.extract_failed, 1);
  EXPECT_EQ(vt_read_file(dest / "d/f.txt"), "the user's own");
  EXPECT_EQ(vt_read_file(dest / "g.txt"), "the user's own too");
  EXPECT_EQ(vt_read_file(moved + "/d/f.txt"), "old");
  EXPECT_EQ(vt_read_file(moved + "/g.txt"), "old");
  const std::string gone = "The folder I am installing into, " + dest.path + ", is gone";
  size_t at = out.find(gone);
  EXPECT_NE(at, std::string::npos) << out;
  EXPECT_EQ(out.find(gone, at + 1), std::string::npos) << "told once: " << out;
  EXPECT_EQ(out.find("Could not delete a file"), std::string::npos) << out;
  // The copy folder is to blame, not a server: the finish page says that instead.
  EXPECT_FALSE(next.server_fault);
  EXPECT_NE(next.local_cause.find(gone), std::string::npos) << next.local_cause;
  EXPECT_EQ(sim_info[0].current().installed_md5, kMd5A) << "the entry keeps its state";
  EXPECT_NE(log().find("now we want to nuke a file: DELETING  file " + dest.path + "d/f.txt, with result=" +
                       std::to_string(err_folder_replaced) + ". Skipped: the folder " + dest.path +
                       " is gone."),
            std::string::npos) << log();
  vt_sh("rm -rf '" + moved + "'");
}

// The folders of the copy as the pass finds them at its start: a folder whose letter case
// differs from the directory's (a copy carried over from a file system that ignores case) is
// written into, each file downloaded once; a folder that is a link (the user moved it to
// another disk) is followed for placement and deletion alike. The pass ends without errors.
TEST_F(WebGrab, FoldersOfTheCopyAsTheyStandAtTheStart) {
  const std::vector<entry_spec> entries = {{"Root/Res/plugins/a.txt", "alpha", 1},
                                           {"Root/big/b.txt", "bravo", 1},
                                           {"Root/big/old.txt", "", 0, 1}};
  vt_mkdirs(dest / "Res/PLUGINS");
  const std::string away = work / "away/";
  vt_mkdirs(away + "big");
  ASSERT_TRUE(vt_write_file(away + "big/old.txt", "withdrawn"));
  ASSERT_EQ(symlink((away + "big").c_str(), (dest / "big").c_str()), 0);
  directory(entries);
  add_servers(1);
  for (const entry_spec& e : entries)
    if (e.install) server.set_route(route(0, e.path), {200, archive_of(e.path, e.content)});
  dvd_record_copy_folder();
  testing::internal::CaptureStdout();
  int r = run_pass();
  std::string out = testing::internal::GetCapturedStdout();
  dvd_forget_copy_folder();
  EXPECT_EQ(r, 1);
  EXPECT_EQ(stg.extract_failed, 0) << out << log();
  EXPECT_EQ(vt_read_file(dest / "Res/PLUGINS/a.txt"), "alpha");
  EXPECT_FALSE(vt_exists(dest / "Res/plugins")) << "a second spelling of the folder was made";
  EXPECT_EQ(vt_read_file(away + "big/b.txt"), "bravo");
  EXPECT_FALSE(vt_exists(away + "big/old.txt")) << "the deletion did not follow the link";
  EXPECT_TRUE(vt_exists(away + "big")) << "the link's folder stays, emptied or not";
  std::vector<std::string> asked = server.requests();
  for (const entry_spec& e : entries) {
    if (e.install) {
      EXPECT_EQ(std::count(asked.begin(), asked.end(), route(0, e.path)), 1) << e.path;
    }
  }
  for (int i : {0, 1}) EXPECT_EQ(sim_info[i].current().up_to_date, 1) << i;
  EXPECT_EQ(out.find("Could not delete"), std::string::npos) << out;
}

// A folder of the copy replaced mid-pass by the user's own folder holding files of the same
// names (swap: replaces dest/d by the folder user, ending in '/'): the pass places its first
// file, the user's folder takes the copy's folder's place while the next downloads are held,
// and then none of the user's files changes and nothing is added there; the pass ends with
// problems, told in one notice naming the folder.
void swapped_mid_pass(WebGrab& t, const std::function<int(const std::string&)>& swap) {
  const std::vector<entry_spec> entries = {{"Root/d/a.txt", "alpha", 1},
                                           {"Root/d/b.txt", "bravo", 1},
                                           {"Root/d/c.txt", "charlie", 1},
                                           {"Root/d/old.txt", "", 0, 1}};
  const std::string user = t.work / "user/";
  vt_mkdirs(user);
  for (const char* f : {"a.txt", "b.txt", "c.txt", "old.txt"})
    ASSERT_TRUE(vt_write_file(user + f, std::string("the user's ") + f));
  vt_mkdirs(t.dest / "d");
  ASSERT_TRUE(vt_write_file(t.dest / "d/old.txt", "withdrawn"));
  t.directory(entries);
  t.add_servers(1);
  for (size_t i = 0; i < 3; ++i) {
    vt_http_route held{200, t.archive_of(entries[i].path, entries[i].content)};
    if (i > 0) held.send_first = 0;  // held back until the swap is done
    t.server.set_route(t.route(0, entries[i].path), held);
  }
  dvd_record_copy_folder();
  for (int i = 0; i < 20000 && sim_info[0].current().up_to_date == 0; ++i) {
    ASSERT_EQ(grab_files(), 0);
    usleep(500);
  }
  ASSERT_EQ(sim_info[0].current().up_to_date, 1) << "the first file was never placed";
  ASSERT_EQ(swap(user), 0) << strerror(errno);
  t.server.release_held();
  testing::internal::CaptureStdout();
  int r = t.run_pass();
  std::string out = testing::internal::GetCapturedStdout();
  dvd_forget_copy_folder();
  EXPECT_EQ(r, 1);
  EXPECT_EQ(stg.extract_failed, 1);
  for (const char* f : {"a.txt", "b.txt", "c.txt", "old.txt"})
    EXPECT_EQ(vt_read_file(user + f), std::string("the user's ") + f) << f;
  std::vector<std::string> names;
  std::vector<int> kinds;
  EXPECT_EQ(opensave_getitems(user, 0, names, kinds), 4) << "files were added to the user's folder";
  const std::string replaced = "The folder " + t.dest.path +
                               "d/ was replaced while I was installing, so nothing is extracted "
                               "there.";
  EXPECT_EQ(vt_occurrences(out, replaced), 1) << "told once: " << out;
}

TEST_F(WebGrab, AFolderSwappedForALinkMidPassIsNotWrittenThrough) {
  const std::string moved = work / "moved";
  swapped_mid_pass(*this, [&](const std::string& user) {
    return rename((dest / "d").c_str(), moved.c_str()) ||
           symlink(user.c_str(), (dest / "d").c_str());
  });
}

TEST_F(WebGrab, AFolderMountedOverMidPassIsNotWrittenThrough) {
  VT_REQUIRE_MOUNT_NS();
  folder_mount over{dest / "d", false};
  swapped_mid_pass(*this, [&](const std::string& user) {
    return vt_ns_bind(user.substr(0, user.size() - 1), over.path, false);
  });
}

// A deletion through a folder of the copy that the user's folder was mounted over, or was put in
// place of as a link, after the pass met it: the user's file of that name stays, the skip is
// logged naming the folder, and the pass ends with an error told in one notice that says the
// folder was replaced (it is still there: not removed, nor its disk taken away).
TEST_F(WebGrab, ADeletionNeverReachesThroughAFolderReplacedSinceThePassMetIt) {
  VT_REQUIRE_MOUNT_NS();
  const std::string user = work / "user/";
  const std::string moved = work / "moved";
  std::unique_ptr<folder_mount> over;
  const struct {
    const char* how;
    std::function<int()> replace;
    std::function<void()> undo;
  } rows[] = {
      {"mounted over",
       [&] {
         over.reset(new folder_mount{dest / "d", false});
         return vt_ns_bind(user.substr(0, user.size() - 1), over->path, false);
       },
       [&] { EXPECT_EQ(vt_ns_unmount(over->path), 0); }},
      {"swapped for a link",
       [&] {
         return rename((dest / "d").c_str(), moved.c_str()) ||
                symlink(user.c_str(), (dest / "d").c_str());
       },
       [&] {
         EXPECT_EQ(unlink((dest / "d").c_str()), 0);
         EXPECT_EQ(rename(moved.c_str(), (dest / "d").c_str()), 0);
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.how);
    SetUp();  // a pass of its own, and a log of its own
    directory({{"Root/d/old.txt", "", 0, 1}});
    vt_mkdirs(dest / "d");
    ASSERT_TRUE(vt_write_file(dest / "d/old.txt", "withdrawn"));
    vt_mkdirs(user);
    ASSERT_TRUE(vt_write_file(user + "old.txt", "the user's own"));
    dvd_record_copy_folder();
    ASSERT_EQ(row.replace(), 0) << strerror(errno);
    stg.log_actions = 0;
    add_servers(1);
    testing::internal::CaptureStdout();
    int r = run_pass();
    std::string out = testing::internal::GetCapturedStdout();
    dvd_forget_copy_folder();
    EXPECT_EQ(r, 1);
    EXPECT_EQ(stg.extract_failed, 1);
    EXPECT_EQ(vt_read_file(user + "old.txt"), "the user's own");
    row.undo();
    EXPECT_EQ(vt_read_file(dest / "d/old.txt"), "withdrawn");
    const std::string replaced = "The folder " + dest.path +
                                 "d/ was replaced while I was installing, so nothing is extracted "
                                 "there.";
    EXPECT_EQ(vt_occurrences(out, replaced), 1) << "told once: " << out;
    EXPECT_EQ(out.find("is gone"), std::string::npos) << out;
    EXPECT_NE(log().find("now we want to nuke a file: DELETING  file " + dest.path +
                         "d/old.txt, with result=" + std::to_string(err_folder_replaced) +
                         ". Skipped: the folder " + dest.path + "d/ is gone."),
              std::string::npos)
        << log();
  }
}

// One mirror fails and one serves: the good one takes over what the failing one gave back, and
// the pass ends as soon as every file is in, with the failing mirror's pause still far from due.
// The frame clock stands still throughout, so a pass that waited for that pause would never end.
TEST_F(WebGrab, PassEndsWhileAFailedMirrorIsStillPaused) {
  struct row {
    const char* name;
    bool damaged;  // false: the failing mirror answers 404; true: it sends damaged archives
    const char* status;
  };
  const row rows[] = {{"404", false, "Server is not responding normally."},
                      {"damaged archive", true, "The installer cannot extract a file."}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    next.reset_all_streams();
    servers.clear();
    const std::vector<entry_spec> entries = {
        {"Root/a.txt", "alpha", 1}, {"Root/b.txt", "bravo", 1}, {"Root/c.txt", "charlie", 1}};
    directory(entries);
    add_servers(2);
    for (const entry_spec& e : entries) {
      std::string good = archive_of(e.path, e.content);
      std::string bad = good;
      bad.resize(bad.size() / 2);
      if (r.damaged)
        server.set_route(route(0, e.path), {200, bad});
      else
        server.set_route(route(0, e.path), {404, "gone"});
      server.set_route(route(1, e.path), {200, good});
    }
    int result = 0;
    for (int i = 0; i < 20000 && result == 0; ++i) {
      result = grab_files();
      if (result == 0) usleep(1000);
    }
    ASSERT_EQ(result, 1) << "the pass did not end while the failing mirror was paused";
    EXPECT_EQ(stg.extract_failed, 0);
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(sim_info[i].current().up_to_date, 1) << i;
      EXPECT_EQ(vt_read_file(dest / entries[i].path.substr(5)), entries[i].content) << i;
    }
    const next_class::stream_info& failing = next.streams[0];
    EXPECT_EQ(failing.status_text, r.status);
    EXPECT_GE(failing.wait_until - xtim.run_time, next_class::kRetryPause - 1);
    EXPECT_EQ(temp_files(), std::vector<std::string>());
  }
}

// A finished download is unpacked on a worker, and its stream goes on to its next file
// meanwhile: with the unpack of the first file held at the opening of its folder, the pass
// keeps running and fetches the second file; once the unpack is let go, both are in place.
TEST_F(WebGrab, UnpackRunsOffTheFrameAndTheStreamMovesOn) {
  const std::vector<entry_spec> entries = {{"Root/held/a.txt", "alpha", 1},
                                           {"Root/b.txt", "bravo", 1}};
  directory(entries);
  add_servers(1);
  for (const entry_spec& e : entries)
    server.set_route(route(0, e.path), {200, archive_of(e.path, e.content)});

  // Set up here, before the pass; from then on only the keeper's thread uses it.
  open_gate gate(dest / "held", true);
  if (!gate.available()) GTEST_SKIP() << "cannot hold a folder's opening here: " << gate.reason();
  std::atomic<bool> moved_on{false}, held{false};
  std::thread keeper([&] {
    held = gate.wait_held();
    // The test's thread says when it has seen the stream move on; a pass that unpacked on its
    // own thread could not say so while the gate holds it, and is let go after a long bound.
    for (int i = 0; i < 2400 && !moved_on; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    gate.release();
  });
  bool seen_while_held = false;
  int r = 0;
  for (int i = 0; i < 100000 && r == 0; ++i) {
    r = grab_files();
    std::vector<std::string> asked = server.requests();
    if (!moved_on && held && sim_info[0].current().up_to_date == 0 &&
        std::count(asked.begin(), asked.end(), route(0, "Root/b.txt")) == 1 &&
        next.unpacking.count(0) == 1) {
      seen_while_held = true;
      moved_on = true;
    }
    usleep(500);
  }
  moved_on = true;
  keeper.join();
  EXPECT_TRUE(seen_while_held);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(stg.extract_failed, 0);
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(sim_info[i].current().up_to_date, 1) << i;
    EXPECT_EQ(vt_read_file(dest / entries[i].path.substr(5)), entries[i].content) << i;
  }
  EXPECT_EQ(temp_files(), std::vector<std::string>());
  EXPECT_NE(log().find("EXPANDING file " + dest.path + "held/a.txt, with result=0.\n"),
            std::string::npos);
}

// --- Shares of a file's attempts: every play of the mirrors' answers --------------------------

// How a mirror answers one request for the file: the failures first, each of a kind the pass
// meets otherwise, then the file itself.
enum answer_kind { k404, kResetHalfway, kNoAnswer, kDamaged, kFile, kKinds };
const char* const kAnswerNames[kKinds] = {"404", "reset", "silent", "damaged", "file"};

// The rule of who may ask for a file, as the README states it, kept here on its own (never read
// from the pass) and played along the requests the pass made:
//  - a file has six attempts; every request that ends without it spends one, counted on the
//    mirror that made it;
//  - each mirror is sure of its own share: six split evenly, rounded up, among the mirrors whose
//    latest answer was not a 404, or among all of them for a mirror whose latest answer was one;
//  - beyond its share a mirror may go on asking while the file has failed fewer than six times;
//  - a mirror asks again only once its pause after a failure is over;
//  - a mirror that failed the file goes after the ready mirrors that have not failed it; one
//    whose latest answer was a 404 also after the ready mirrors whose latest answer was no 404
//    and that have sent part of the file (a reset halfway, a damaged archive); one that never
//    sent a byte of it (left unanswered) also after those and the ones whose latest answer was
//    a 404, ready now or within two seconds (their pause ending); nothing else holds it up;
//  - the file is told failed once no mirror may ask.
struct shares_rule {
  static constexpr double kPauseEnding = 2;  // seconds a silent mirror leaves the file to one
                                             // that answered it, whose pause is ending
  explicit shares_rule(int n) : fails(n), missing(n), shown(n), ready_at(n) {}
  int mirrors() const { return (int)fails.size(); }
  int share(int m) const {
    int among = mirrors();
    if (!missing[m]) among = (int)std::count(missing.begin(), missing.end(), false);
    among = std::max(among, 1);
    return (6 + among - 1) / among;
  }
  int failed() const { return std::accumulate(fails.begin(), fails.end(), 0); }
  bool may_ask(int m) const { return fails[m] < share(m) || failed() < 6; }
  bool any_may_ask() const {
    for (int m = 0; m < mirrors(); ++m)
      if (may_ask(m)) return true;
    return false;
  }
  // 0: not failed the file; 1: sent part of it, its latest answer no 404; 2: its latest answer
  // a 404; 3: never sent a byte of it.
  int standing(int m) const {
    if (fails[m] == 0) return 0;
    if (shown[m] && !missing[m]) return 1;
    return missing[m] ? 2 : 3;
  }
  // Mirror o goes before mirror m at `at`.
  bool goes_before(int o, int m, double at, double slack) const {
    if (o == m || !may_ask(o) || standing(o) >= standing(m)) return false;
    return ready_at[o] <= at + slack || (standing(m) == 3 && ready_at[o] <= at + kPauseEnding);
  }
  // The first moment from `free` at which some mirror may ask.
  double earliest(double free) const {
    double t = 1e30;
    for (int m = 0; m < mirrors(); ++m)
      if (may_ask(m)) t = std::min(t, std::max(free, ready_at[m]));
    return t;
  }
  // Mirror m's request at `at` ended without the file (answer a) at `ended`.
  void failed_by(int m, int a, double ended, double pause) {
    ++fails[m];
    missing[m] = a == k404;
    shown[m] = shown[m] || a == kResetHalfway || a == kDamaged;
    ready_at[m] = ended + pause;
  }
  std::vector<int> fails;
  std::vector<bool> missing, shown;
  std::vector<double> ready_at;
};

// Plays of the answers of `mirrors` mirrors to their requests for one file, each mirror
// answering by a script of `length` answers and then lacking the file (a 404) for every request
// after them: every play, varying only the answers the mirrors were asked for (mirror 0's first
// one fixed to `first`), or, when `sample` is above 0, that many plays of random scripts
// (seeded). A play is one pass over the file (see WebGrabShares::play).
struct shares_case {
  int mirrors;
  int length;  // answers of each mirror's script
  int first;   // every play in which mirror 0's first answer is of this kind (-1: any)
  int sample;  // plays of random scripts instead of every play (0: every play)
};

class WebGrabShares : public WebGrab, public ::testing::WithParamInterface<shares_case> {
 protected:
  // Runs the pass until grab_files ends it. Whenever nothing is on its way (no answer the
  // server owes, no unpack) and the streams have settled, the held clock jumps to the next
  // moment one of them has work: its retry pause ends, or a request the server leaves silent
  // reaches the stall time. So a pass of minutes of the clock takes a few looks, and its
  // clock time follows from the answers alone. Each request the server met goes to *asked with
  // the clock's reading (seconds from the pass's start; the clock never moves while a request
  // is on its way). grab_files' end, or -1 when the pass is still running `limit` clock seconds
  // after it began (or the server owed an answer for a minute).
  int run_jumping_pass(double limit, std::vector<std::pair<std::string, double>>* asked) {
    const int count = (int)sim_info.size();
    std::vector<int> seen_entry(servers.size(), -1);
    std::vector<float> seen_start(servers.size(), -1);
    std::vector<uint64_t> start_us(servers.size(), 0);
    const float start = xtim.run_time;
    size_t met = server.request_count();
    server.pace_clock(fake_now);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool settled = false;
    // The requests the server met so far went out at the clock's reading: looked at after each
    // look of the pass and before the clock moves (a request the server leaves silent is met,
    // and so recorded, before the clock may move past it).
    auto note_asked = [&] {
      for (const std::string& a : server.requests_since(met)) {
        asked->emplace_back(a, xtim.run_time - start);
        ++met;
      }
    };
    // What a look may change: which entry each stream holds, its pauses, the queue of failed
    // entries, the requests sent.
    auto state = [&] {
      std::vector<double> st{(double)next.retry_list.size(), (double)server.request_count()};
      for (const next_class::stream_info& t : next.streams)
        st.insert(st.end(), {(double)t.wants_new, (double)t.entry_index, (double)t.wait_until,
                             (double)t.pause_due, (double)t.file_start});
      return st;
    };
    for (;;) {
      const std::vector<double> before = state();
      const int r = grab_files();
      note_asked();
      if (r != 0) return r;
      // A look that changed anything is looked at again: a stream failing its entry late in a
      // look leaves it to the streams served before it, at the next look.
      if (state() != before) settled = false;
      const float now = xtim.run_time;
      bool on_its_way = !next.unpacking.empty();
      float next_event = 1e30f;
      for (size_t s = 0; s < next.streams.size(); ++s) {
        const next_class::stream_info& st = next.streams[s];
        if (st.wait_until > now) next_event = std::min(next_event, st.wait_until);
        if (st.pause_due && st.wait_until <= now) on_its_way = true;  // it pauses next turn
        if (st.wants_new || st.entry_index >= count) continue;
        if (st.entry_index != seen_entry[s] || st.file_start != seen_start[s]) {
          seen_entry[s] = st.entry_index;
          seen_start[s] = st.file_start;
          start_us[s] = fake_now;  // the request went out at this reading of the clock
        }
        // A request the server left silent owes nothing (a paced answer of no bytes since the
        // request); any other is still on its way until the stream has dealt with it.
        const vt_paced_answer a =
            server.paced(route((int)s, sim_info[st.entry_index].current().path));
        down_class* c = http.connection(3 + (int)s);
        const bool silent = a.found && a.start_us >= start_us[s] && a.sent >= a.due && c &&
                            c->received == a.sent && c->content_length < 0;
        if (silent)
          next_event = std::min(next_event, st.window_start + next_class::stall_seconds);
        else
          on_its_way = true;
      }
      if (on_its_way || !settled) {
        // One more look without moving the clock once things have settled: the clock moves on
        // only after a look that found nothing on its way and changed nothing.
        settled = !on_its_way;
        if (on_its_way) {
          if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "an answer or unpack still on its way after a minute";
            return -1;
          }
          usleep(50);
        }
        continue;
      }
      settled = false;
      note_asked();
      deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      if (xtim.run_time - start > limit) return -1;
      // Nothing due at all would be a pass that waits for nothing: the clock moves on a
      // second at a time, so the limit shows it.
      const double step = next_event < 1e29f ? std::max(next_event - now, 0.001f) : 1.0;
      advance(step);
      server.pace_clock(fake_now);
    }
  }

  // One pass over one file whose mirror m answers its requests by scripts[m] (answer_kind, one
  // for each request) and then with a 404. The rule (shares_rule) is played along the requests
  // the pass made, in their order and at their clock times, and each must be one it allows:
  //  - the mirror may ask (its share, or fewer than six failures in all), its pause is over,
  //    and no mirror goes before it;
  //  - the file waited for nobody: the request went out as soon as some mirror might ask (or
  //    the moment a silent mirror leaves it to one whose pause is ending);
  //  - after the file came, nothing more was asked, and it is in place, right, with no notice;
  //  - otherwise the pass ended at the last failure, once no mirror may ask, told once.
  // So the pass ends within the bound the rule gives (each failure its retry pause, and the
  // stall time when it got no answer), however the answers fall. Returns the mirrors in the
  // order they were asked.
  std::vector<int> play(const std::vector<std::vector<int>>& scripts) {
    const int n = (int)scripts.size();
    const double pause = next_class::kRetryPause, stall = next_class::stall_seconds;
    const double slack = 0.5;  // clock seconds: a stall is found by the window that holds it
    std::string played;
    for (const auto& sc : scripts) {
      played += " |";
      for (int a : sc) played += std::string(" ") + kAnswerNames[a];
    }
    SCOPED_TRACE("answers:" + played);
    next.reset_all_streams();
    stg.extract_failed = 0;
    unlink((dest / "f.txt").c_str());
    directory({file_});
    static const int codes[kKinds] = {404, vt_http_route::kReset, vt_http_route::kNoAnswer,
                                      vt_http_route::kOtherBody, vt_http_route::kWhole};
    for (int m = 0; m < n; ++m) {
      vt_http_route r{200, archive_};
      r.other_body = damaged_;
      for (int a : scripts[m]) r.script.push_back(codes[a]);
      // After its script a mirror lacks the file: a pass that kept asking would never end.
      r.script.insert(r.script.end(), 40, 404);
      server.set_route(route(m, file_.path), r);
    }
    std::vector<std::pair<std::string, double>> asked;
    const float start = xtim.run_time;
    const int result = run_jumping_pass(n * 6 * (stall + pause) + 60, &asked);
    const double took = xtim.run_time - start;

    shares_rule rule(n);
    std::vector<int> order, count(n, 0);
    double free = 0, bound = 0;
    bool delivered = false;
    std::string trail;
    for (const auto& q : asked) {
      int m = -1;
      for (int k = 0; k < n; ++k)
        if (q.first == route(k, file_.path)) m = k;
      if (m < 0) continue;
      const double at = q.second;
      const int a = count[m] < (int)scripts[m].size() ? scripts[m][count[m]] : k404;
      ++count[m];
      order.push_back(m);
      trail += " m" + std::to_string(m) + "@" + std::to_string((int)at) + ":" + kAnswerNames[a];
      EXPECT_FALSE(delivered) << "asked after the file came:" << trail;
      EXPECT_TRUE(rule.may_ask(m)) << "mirror " << m << " asked beyond its share:" << trail;
      EXPECT_LE(rule.ready_at[m], at + slack) << "mirror " << m << " asked in its pause:" << trail;
      for (int o = 0; o < n; ++o)
        EXPECT_FALSE(rule.goes_before(o, m, at, slack))
            << "mirror " << m << " went before mirror " << o << ":" << trail;
      EXPECT_LE(at, rule.earliest(free) + shares_rule::kPauseEnding + slack)
          << "the file waited:" << trail << "\n" << log_tail();
      if (a == kFile) {
        delivered = true;
        bound = at;
        continue;
      }
      free = at + (a == kNoAnswer ? stall : 0);
      bound = free;
      rule.failed_by(m, a, free, pause);
    }
    SCOPED_TRACE("asked:" + trail);
    EXPECT_EQ(result, 1) << "still running\n" << log_tail();
    if (result != 1) return order;
    EXPECT_FALSE(order.empty());
    if (delivered) {
      EXPECT_EQ(stg.extract_failed, 0) << next.error_lines[0] << " " << next.error_lines[1]
                                       << "\n" << log_tail();
      EXPECT_EQ(next.notices, 0);
      EXPECT_EQ(sim_info[0].current().up_to_date, 1);
      EXPECT_EQ(vt_read_file(dest / "f.txt"), file_.content);
    } else {
      EXPECT_FALSE(rule.any_may_ask()) << "told failed while a mirror may ask\n" << log_tail();
      EXPECT_EQ(stg.extract_failed, 1);
      EXPECT_EQ(next.notices, 1) << "told failed once";
      EXPECT_EQ(sim_info[0].current().up_to_date, 0);
    }
    EXPECT_LE(took, bound + slack) << "the pass went on after its last answer";
    next.reset_all_streams();
    EXPECT_EQ(temp_files(), std::vector<std::string>()) << "left by the pass";
    return order;
  }

  void SetUp() override {
    WebGrab::SetUp();
    archive_ = archive_of(file_.path, file_.content);
    damaged_ = archive_;
    damaged_.resize(damaged_.size() / 2);
  }
  const entry_spec file_{"Root/f.txt", "the listed file", 1};
  std::string archive_, damaged_;
};

// Every sequence of answers, each drawn from the file, a 404, a reset halfway, no answer and a
// damaged archive: six for one mirror, three each for two (a seeded sample of six each too),
// and a seeded sample of six each for three to eight mirrors. The rule holds in every play
// (play). After each play only the answers the mirrors were asked for matter, so the next play
// changes the last of those (mirror by mirror, request by request) to its next kind and starts
// every answer after it afresh; answers never asked for are never varied.
TEST_P(WebGrabShares, EveryPlayOfAnswersKeepsTheRule) {
#if defined(__SANITIZE_THREAD__)
  // Thousands of passes of one file on one thread add nothing that the other passes do not show
  // ThreadSanitizer, at many times their cost there.
  GTEST_SKIP() << "the rule's every play runs in the other builds";
#endif
  const shares_case c = GetParam();
  add_servers(c.mirrors);
  std::vector<std::vector<int>> scripts(c.mirrors, std::vector<int>(c.length, 0));
  int plays = 0;
  if (c.sample > 0) {
    std::mt19937 random(78u + (unsigned)c.mirrors);
    while (plays < c.sample && !HasFailure()) {
      for (auto& sc : scripts)
        for (int& a : sc) a = (int)(random() % kKinds);
      play(scripts);
      ++plays;
    }
  } else {
    // The mirrors in the order they were asked (mirror 0 first, at the pass's start); a
    // request's answer is its mirror's script at that mirror's count of requests so far.
    scripts[0][0] = c.first;
    for (bool more = true; more && !HasFailure(); ++plays) {
      const std::vector<int> order = play(scripts);
      ASSERT_FALSE(order.empty());
      ASSERT_EQ(order[0], 0) << "mirror 0 takes the file first";
      more = false;
      std::vector<std::pair<int, int>> read;  // (mirror, request) in the order asked
      std::vector<int> seen(c.mirrors, 0);
      for (int m : order)
        if (seen[m] < c.length) read.emplace_back(m, seen[m]++);
      for (int i = (int)read.size() - 1; i >= 1 && !more; --i) {
        const int m = read[i].first, k = read[i].second;
        if (scripts[m][k] + 1 >= kKinds) continue;
        // The answers asked before this one stay; this one moves on; every other starts afresh.
        std::vector<std::vector<int>> next_scripts(c.mirrors, std::vector<int>(c.length, 0));
        for (int j = 0; j < i; ++j)
          next_scripts[read[j].first][read[j].second] = scripts[read[j].first][read[j].second];
        next_scripts[m][k] = scripts[m][k] + 1;
        scripts = next_scripts;
        more = true;
      }
    }
  }
  printf("%d mirrors, first answer %s: %d plays\n", c.mirrors,
         c.first >= 0 ? kAnswerNames[c.first] : "any", plays);  // the figure, to be read
}

INSTANTIATE_TEST_SUITE_P(
    Mirrors, WebGrabShares,
    ::testing::Values(shares_case{1, 6, k404, 0}, shares_case{1, 6, kResetHalfway, 0},
                      shares_case{1, 6, kNoAnswer, 0}, shares_case{1, 6, kDamaged, 0},
                      shares_case{1, 6, kFile, 0}, shares_case{2, 3, k404, 0},
                      shares_case{2, 3, kResetHalfway, 0}, shares_case{2, 3, kNoAnswer, 0},
                      shares_case{2, 3, kDamaged, 0}, shares_case{2, 3, kFile, 0},
                      shares_case{2, 6, -1, 400}, shares_case{3, 6, -1, 300},
                      shares_case{4, 6, -1, 300}, shares_case{5, 6, -1, 300},
                      shares_case{6, 6, -1, 300}, shares_case{7, 6, -1, 300},
                      shares_case{8, 6, -1, 300}),
    [](const ::testing::TestParamInfo<shares_case>& i) {
      return std::to_string(i.param.mirrors) + "_mirrors_" +
             (i.param.sample > 0 ? std::string("sampled")
                                 : std::string("first_") + kAnswerNames[i.param.first]);
    });

}  // namespace
