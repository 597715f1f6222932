// Unpacking real zip and 7z archives made by the command-line tools, hostile archives, and the
// one-file zip writer.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "FILE_compress.h"
#include "FILE_layer.h"
#include "UTL_log.h"
#include "archive_fixtures.h"
#include "harness/test_env.h"
#include "hl_types.h"
#include "md5.h"

namespace {

struct src_file {
  std::string rel;
  std::string data;
  mode_t mode;
  time_t mtime;  // even seconds: zip dates have two-second steps
};

// A source tree with folders, an empty file and an empty folder, modes, dates, a long name, a
// deep path and a link inside the tree.
std::vector<src_file> sample_files() {
  std::string long_name(240, 'n');
  return {
      {"readme.txt", random_bytes(5000, 1, true), 0644, 1500000000},
      {"bin/Vantrel-i686", random_bytes(300000, 2), 0755, 1600000002},
      {"bin/empty.dat", "", 0600, 1400000004},
      {"Resources/text/big.txt", random_bytes(1 << 20, 3, true), 0644, 1650000006},
      {"Resources/deep/er/and/deeper/" + long_name, random_bytes(777, 4), 0640, 1450000008},
      {"Resources/readonly.cfg", "key=value\n", 0444, 1550000010},
  };
}

void make_tree(const std::string& root, const std::vector<src_file>& files) {
  for (const src_file& f : files) {
    std::string path = root + f.rel;
    ASSERT_TRUE(vt_mkdirs(path.substr(0, path.rfind('/'))));
    ASSERT_TRUE(vt_write_file(path, f.data));
    ASSERT_EQ(chmod(path.c_str(), f.mode), 0);
    struct timeval tv[2] = {{f.mtime, 0}, {f.mtime, 0}};
    ASSERT_EQ(utimes(path.c_str(), tv), 0);
  }
}

// Every byte, mode and date of the source files is in the destination.
void expect_tree(const std::string& dest, const std::vector<src_file>& files, bool dates = true) {
  for (const src_file& f : files) {
    std::string path = dest + f.rel;
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0) << f.rel;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << f.rel;
    EXPECT_EQ(st.st_mode & 0777, f.mode) << f.rel;
    if (dates) {
      EXPECT_NEAR((double)st.st_mtime, (double)f.mtime, 2.0) << f.rel;
    }
    EXPECT_TRUE(vt_read_file(path) == f.data) << f.rel;
  }
}

// No temporary name is left anywhere below root.
void expect_no_temporaries(const std::string& root) {
  for (const auto& e : snapshot_tree(root))
    EXPECT_EQ(e.first.find(".vt~"), std::string::npos) << e.first;
}

struct log_capture {
  std::string path;
  explicit log_capture(const vt_temp_dir& dir) : path(dir / "log.txt") { xer.open(path); }
  ~log_capture() { xer.close(); }
  std::string text() { return read_log(path); }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Round trips
// ---------------------------------------------------------------------------------------------

TEST(ZipToFile, RoundTripOfArchiveMadeByZip) {
  vt_temp_dir dir("zrt");
  auto files = sample_files();
  make_tree(dir / "src/", files);
  ASSERT_TRUE(vt_mkdirs(dir / "src/empty_folder"));
  ASSERT_EQ(symlink("text/big.txt", (dir / "src/Resources/link").c_str()), 0);
  ASSERT_EQ(vt_sh("cd " + dir / "src" + " && zip -qry ../t.zip ."), 0);

  ASSERT_TRUE(vt_mkdirs(dir / "out"));
  ASSERT_EQ(zip_to_file(dir / "t.zip", dir / "out/", nullptr, 0), 0);
  expect_tree(dir / "out/", files);
  struct stat st;
  EXPECT_EQ(stat((dir / "out/empty_folder").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  char target[64] = {0};
  ASSERT_GT(readlink((dir / "out/Resources/link").c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "text/big.txt");

  // Unpacking again over the installed copy replaces every file in place.
  ASSERT_TRUE(vt_write_file(dir / "out/readme.txt", "locally changed"));
  ASSERT_EQ(zip_to_file(dir / "t.zip", dir / "out/", nullptr, 0), 0);
  expect_tree(dir / "out/", files);
  expect_no_temporaries(dir / "out/");
}

// Archives made without unix modes (other systems), or holding mode 000, give 0644 files and
// 0755 folders; a stored 0755 stays executable.
TEST(ZipToFile, EntriesWithoutUnixModes) {
  vt_temp_dir dir("zmode");
  ASSERT_TRUE(write_raw_zip(dir / "m.zip", {{"Folder/", "", 0},
                                           {"Folder/plain.txt", "abc", 0},
                                           {"zero.txt", "x", 0100000},
                                           {"tool", "#!/bin/sh\n", 0100755}}));
  ASSERT_TRUE(vt_mkdirs(dir / "out"));
  ASSERT_EQ(zip_to_file(dir / "m.zip", dir / "out/", nullptr, 0), 0);
  const struct { const char* rel; mode_t mode; } want[] = {
      {"Folder", 0755}, {"Folder/plain.txt", 0644}, {"zero.txt", 0644}, {"tool", 0755}};
  umask(022);
  for (const auto& w : want) {
    struct stat st;
    ASSERT_EQ(stat((dir / "out/" + w.rel).c_str(), &st), 0) << w.rel;
    EXPECT_EQ(st.st_mode & 0777, w.mode) << w.rel;
  }
}

// Entries land in existing folders whose names differ only in case, as the path rules say.
TEST(ZipToFile, ExistingFoldersMatchedWithoutCase) {
  vt_temp_dir dir("zcase");
  ASSERT_TRUE(vt_mkdirs(dir / "out/Resources/Plugins"));
  ASSERT_TRUE(write_raw_zip(dir / "c.zip", {{"resources/PLUGINS/a.txt", "A"},
                                           {"RESOURCES/new/", ""},
                                           {"Resources/NEW/b.txt", "B"}}));
  ASSERT_EQ(zip_to_file(dir / "c.zip", dir / "out/", nullptr, 0), 0);
  EXPECT_EQ(vt_read_file(dir / "out/Resources/Plugins/a.txt"), "A");
  EXPECT_EQ(vt_read_file(dir / "out/Resources/new/b.txt"), "B");
  EXPECT_FALSE(vt_exists(dir / "out/resources"));
  EXPECT_FALSE(vt_exists(dir / "out/Resources/NEW"));
}

TEST(ZipToFile, FolderAndMacResourceEntries) {
  vt_temp_dir dir("zfold");
  ASSERT_TRUE(write_raw_zip(dir / "f.zip", {{"__MACOSX/", "", 040755},
                                           {"__MACOSX/._a.txt", "fork"},
                                           {"a.txt", "a"},
                                           {"missing/sub/", "", 040755}}));
  ASSERT_TRUE(vt_mkdirs(dir / "out"));
  log_capture log(dir);
  // The folder entry's parent does not exist: 2, after the entries before it were unpacked.
  EXPECT_EQ(zip_to_file(dir / "f.zip", dir / "out/", nullptr, 0), 2);
  EXPECT_EQ(vt_read_file(dir / "out/a.txt"), "a");
  EXPECT_FALSE(vt_exists(dir / "out/__MACOSX"));
  std::string text = log.text();
  EXPECT_NE(text.find("UNZIP zip_to_file failed with err=2"), std::string::npos) << text;
  EXPECT_NE(text.find("Zip to file failed with error err = 2. file = FILE_compress.cpp line = "),
            std::string::npos)
      << text;
}

// Names longer than the old 256-byte buffer and paths longer than PATH_MAX unpack whole.
TEST(ZipToFile, NamesOfAnyLength) {
  vt_temp_dir dir("zlong");
  std::vector<raw_entry> entries;
  std::string path;
  std::vector<std::string> comps;
  for (int i = 0; i < 25; ++i) {
    comps.push_back(std::to_string(i) + std::string(200, 'd'));
    path += comps.back() + "/";
    entries.push_back({path, "", 040755});
  }
  entries.push_back({path + "leaf.txt", "deep"});
  ASSERT_GT(entries.back().name.size(), 5000u);
  ASSERT_TRUE(write_raw_zip(dir / "l.zip", entries));
  ASSERT_TRUE(vt_mkdirs(dir / "out"));
  ASSERT_EQ(zip_to_file(dir / "l.zip", dir / "out/", nullptr, 0), 0);
  int fd = open((dir / "out").c_str(), O_RDONLY | O_DIRECTORY);
  for (const std::string& c : comps) {
    int next = openat(fd, c.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    ASSERT_GE(next, 0) << c;
    fd = next;
  }
  char buf[8] = {0};
  int leaf = openat(fd, "leaf.txt", O_RDONLY);
  close(fd);
  ASSERT_GE(leaf, 0);
  EXPECT_EQ(read(leaf, buf, sizeof buf), 4);
  close(leaf);
  EXPECT_STREQ(buf, "deep");
  // rm walks below PATH_MAX by itself; the scratch folder's own clean-up does not.
  EXPECT_EQ(vt_sh("rm -rf " + dir / "out"), 0);
}

TEST(ZipToFile, RenameFirstEntry) {
  vt_temp_dir dir("zren");
  ASSERT_TRUE(write_raw_zip(dir / "r.zip", {{"stored.txt", "one"}, {"second.txt", "two"}}));
  ASSERT_TRUE(vt_mkdirs(dir / "out"));
  std::string name = "renamed.txt";
  ASSERT_EQ(zip_to_file(dir / "r.zip", dir / "out/", &name, 1), 0);
  EXPECT_EQ(name, "stored.txt");
  EXPECT_EQ(vt_read_file(dir / "out/renamed.txt"), "one");
  EXPECT_EQ(vt_read_file(dir / "out/second.txt"), "two");
  EXPECT_FALSE(vt_exists(dir / "out/stored.txt"));
}

// 7-Zip archives in the forms the discs use: solid blocks of several items, LZMA and LZMA2, a
// BCJ-filtered executable, and stored items. The folders exist beforehand, as the install engine
// makes them.
TEST(P7zToFile, RoundTripOfArchivesMadeBy7z) {
  std::string sz = seven_zip();
  if (sz.empty()) GTEST_SKIP() << "no 7-Zip program installed";
  vt_temp_dir dir("7rt");
  auto files = sample_files();
  make_tree(dir / "src/", files);
  ASSERT_EQ(symlink("text/big.txt", (dir / "src/Resources/link").c_str()), 0);
  const struct { const char* name; const char* options; } methods[] = {
      {"lzma_solid", "-m0=LZMA -ms=on"},
      {"lzma2_solid", "-m0=LZMA2 -ms=on"},
      {"lzma2_blocks", "-m0=LZMA2 -ms=2f"},  // several solid blocks, two items each
      {"bcj_lzma", "-m0=BCJ -m1=LZMA -ms=on"},
      {"bcj_lzma2", "-mf=BCJ -m0=LZMA2 -ms=off"},
      {"copy", "-m0=Copy"},
  };
  for (const auto& m : methods) {
    SCOPED_TRACE(m.name);
    std::string arc = dir / (std::string(m.name) + ".7z");
    ASSERT_EQ(vt_sh("cd " + dir / "src" + " && " + sz + " a -bd -bso0 -snl " + m.options + " " + arc +
                    " . >/dev/null"),
              0);
    std::string out = dir / (std::string("out_") + m.name + "/");
    for (const src_file& f : files) {
      size_t slash = f.rel.rfind('/');
      ASSERT_TRUE(vt_mkdirs(out + (slash == std::string::npos ? "" : f.rel.substr(0, slash))));
    }
    ASSERT_EQ(p7z_to_file(arc, out, nullptr, 0), 0);
    expect_tree(out, files);
    char target[64] = {0};
    ASSERT_GT(readlink((out + "Resources/link").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "text/big.txt");
    expect_no_temporaries(out);
  }
}

// A folder item is skipped; a file item whose folder is missing fails with 2.
TEST(P7zToFile, FolderItemsAreNotMade) {
  vt_temp_dir dir("7fold");
  ASSERT_TRUE(write_raw_7z(dir / "f.7z", {{"a.txt", "a"}, {"sub", "", 040755}, {"sub/b.txt", "b"}}));
  ASSERT_TRUE(vt_mkdirs(dir / "out"));
  EXPECT_EQ(p7z_to_file(dir / "f.7z", dir / "out/", nullptr, 0), 2);
  EXPECT_EQ(vt_read_file(dir / "out/a.txt"), "a");
  ASSERT_TRUE(vt_mkdirs(dir / "out/sub"));
  EXPECT_EQ(p7z_to_file(dir / "f.7z", dir / "out/", nullptr, 0), 0);
  EXPECT_EQ(vt_read_file(dir / "out/sub/b.txt"), "b");
}

TEST(P7zToFile, ItemsWithoutModesAndEmptyItems) {
  vt_temp_dir dir("7mode");
  ASSERT_TRUE(write_raw_7z(dir / "m.7z", {{"none.txt", "x", 0100000},
                                         {"empty.txt", "", 0100644},
                                         {"run.sh", "#!/bin/sh\n", 0100755}}));
  ASSERT_TRUE(vt_mkdirs(dir / "out"));
  std::string name;
  ASSERT_EQ(p7z_to_file(dir / "m.7z", dir / "out/", &name, 0), 0);
  // The name receives each item's output path in turn: the last item's at the end.
  EXPECT_EQ(name.compare(0, (dir / "out/").size(), dir / "out/"), 0) << name;
  struct stat st;
  ASSERT_EQ(stat((dir / "out/none.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  ASSERT_EQ(stat((dir / "out/empty.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  ASSERT_EQ(stat((dir / "out/run.sh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
}

// ---------------------------------------------------------------------------------------------
// Hostile archives
// ---------------------------------------------------------------------------------------------

namespace {

struct hostile_case {
  const char* attack;
  raw_entry entry;
  int code;
};

std::vector<hostile_case> hostile_cases(const std::string& outside) {
  return {
      // An entry "../x" must not land beside the destination.
      {"dot-dot", {"../escaped.txt", "evil"}, ARC_ERR_UNSAFE_NAME},
      {"dot-dot inside", {"a/../../escaped.txt", "evil"}, ARC_ERR_UNSAFE_NAME},
      // An absolute name must not be written where it points.
      {"absolute", {outside + "abs.txt", "evil"}, ARC_ERR_UNSAFE_NAME},
      {"empty name", {"", "evil"}, ARC_ERR_UNSAFE_NAME},
      {"dot component", {"./a.txt", "evil"}, ARC_ERR_UNSAFE_NAME},
      {"empty component", {"a//b.txt", "evil"}, ARC_ERR_UNSAFE_NAME},
      // A name with a control byte must not make a file whose name rewrites a terminal or a log.
      {"escape byte", {"a\x1b[2Jb.txt", "evil"}, ARC_ERR_UNSAFE_NAME},
      {"DEL byte", {"sub/a\x7f.txt", "evil"}, ARC_ERR_UNSAFE_NAME},
      // A link to somewhere outside must not be made, relative or absolute.
      {"link absolute", {"l", outside, 0120777}, ARC_ERR_LINK_OUT},
      {"link climbs out", {"sub/l", "../../escaped", 0120777}, ARC_ERR_LINK_OUT},
      {"link climbs through a name", {"l", "x/../..", 0120777}, ARC_ERR_LINK_OUT},
  };
}

}  // namespace

TEST(HostileArchives, RefusedNamesAndLinks) {
  for (bool seven : {false, true}) {
    vt_temp_dir dir("hostile");
    std::string outside = dir / "outside/";
    ASSERT_TRUE(vt_mkdirs(outside));
    ASSERT_TRUE(vt_write_file(outside + "keep.txt", "untouched"));
    for (const hostile_case& c : hostile_cases(outside)) {
      SCOPED_TRACE(std::string(seven ? "7z " : "zip ") + c.attack);
      if (seven && !*c.entry.name.c_str()) continue;  // the 7z writer refuses empty names itself
      std::string arc = dir / (seven ? "h.7z" : "h.zip");
      std::vector<raw_entry> entries = {{"sub/first.txt", "ok"}, c.entry};
      ASSERT_TRUE(seven ? write_raw_7z(arc, entries) : write_raw_zip(arc, entries));
      std::string dest = dir / "dest/";
      ASSERT_TRUE(vt_mkdirs(dest + "sub"));
      auto before = snapshot_tree(dir.path);
      log_capture log(dir);
      int rc = seven ? p7z_to_file(arc, dest, nullptr, 0) : zip_to_file(arc, dest, nullptr, 0);
      EXPECT_EQ(rc, c.code);
      EXPECT_EQ(error_str(rc), archive_error_text(c.code));
      std::string text = log.text();
      // The log names the entry and says why.
      EXPECT_NE(text.find("Refused archive entry \"" + UTL_log_text(dest + c.entry.name) + "\""),
                std::string::npos)
          << text;
      EXPECT_NE(text.find(archive_error_text(c.code)), std::string::npos) << text;
      // Only the harmless first entry was written; nothing else anywhere changed.
      auto after = snapshot_tree(dir.path);
      after.erase("log.txt");
      before.erase("log.txt");
      after.erase("dest/sub/first.txt");
      EXPECT_EQ(before, after);
      vt_sh("rm -rf " + dest);
    }
  }
}

// A zip name "a.txt\0/../../x" must not be cut at its NUL into a harmless-looking name: the
// writers take C strings, so the NUL is put into both copies of the name afterwards.
TEST(HostileArchives, NulInAZipNameIsRefused) {
  vt_temp_dir dir("nul");
  ASSERT_TRUE(write_raw_zip(dir / "n.zip", {{"a.txt#x", "evil"}}));
  std::string bytes = vt_read_file(dir / "n.zip");
  for (size_t at = 0; (at = bytes.find("a.txt#x", at)) != std::string::npos; at += 7)
    bytes[at + 5] = '\0';
  ASSERT_TRUE(vt_write_file(dir / "n.zip", bytes));
  std::string dest = dir / "dest/";
  ASSERT_TRUE(vt_mkdirs(dest));
  log_capture log(dir);
  EXPECT_EQ(zip_to_file(dir / "n.zip", dest, nullptr, 0), ARC_ERR_UNSAFE_NAME);
  EXPECT_NE(log.text().find("Refused archive entry"), std::string::npos) << log.text();
  EXPECT_EQ(snapshot_tree(dest), (std::map<std::string, std::string>{}));
}

// A link planted in the destination (or made by the archive itself) must not carry a later
// entry's bytes to where it points.
TEST(HostileArchives, NoWriteThroughLinks) {
  vt_temp_dir dir("through");
  std::string outside = dir / "outside/";
  std::string dest = dir / "dest/";
  ASSERT_TRUE(vt_mkdirs(outside));
  ASSERT_TRUE(vt_mkdirs(dest + "sub"));
  ASSERT_TRUE(vt_write_file(outside + "victim.txt", "untouched"));
  ASSERT_EQ(symlink(outside.c_str(), (dest + "planted").c_str()), 0);
  ASSERT_EQ(symlink((outside + "victim.txt").c_str(), (dest + "victim.txt").c_str()), 0);

  const struct { const char* attack; std::vector<raw_entry> entries; int code; } cases[] = {
      {"planted folder link", {{"planted/victim.txt", "evil"}}, ARC_ERR_THROUGH_LINK},
      {"link made by the archive, then a file through it",
       {{"inner", "sub", 0120777}, {"inner/f.txt", "evil"}}, ARC_ERR_THROUGH_LINK},
      // A planted link at a file's own place is replaced, not written through.
      {"planted file link", {{"victim.txt", "new"}}, 0},
  };
  for (bool seven : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(seven ? "7z " : "zip ") + c.attack);
      std::string arc = dir / (seven ? "t.7z" : "t.zip");
      ASSERT_TRUE(seven ? write_raw_7z(arc, c.entries) : write_raw_zip(arc, c.entries));
      auto before = snapshot_tree(outside);
      int rc = seven ? p7z_to_file(arc, dest, nullptr, 0) : zip_to_file(arc, dest, nullptr, 0);
      EXPECT_EQ(rc, c.code);
      EXPECT_EQ(snapshot_tree(outside), before);
      EXPECT_EQ(vt_read_file(outside + "victim.txt"), "untouched");
    }
  }
  struct stat st;
  ASSERT_EQ(lstat((dest + "victim.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(vt_read_file(dest + "victim.txt"), "new");
  EXPECT_FALSE(vt_exists(dest + "sub/f.txt"));
  expect_no_temporaries(dest);
}

// Links that stay inside are made as stored, relative targets included.
TEST(HostileArchives, InsideLinksAreKept) {
  vt_temp_dir dir("inlink");
  ASSERT_TRUE(write_raw_zip(dir / "l.zip", {{"a/", "", 040755},
                                           {"a/b/", "", 040755},
                                           {"a/b/up", "../../top.txt", 0120777},
                                           {"a/here", "./b", 0120777}}));
  ASSERT_TRUE(vt_mkdirs(dir / "out"));
  ASSERT_EQ(zip_to_file(dir / "l.zip", dir / "out/", nullptr, 0), 0);
  char t[64] = {0};
  ASSERT_GT(readlink((dir / "out/a/b/up").c_str(), t, sizeof t - 1), 0);
  EXPECT_STREQ(t, "../../top.txt");
}

// A cut-off archive cannot be opened; the code says so and nothing is written.
TEST(HostileArchives, TruncatedArchives) {
  std::string sz = seven_zip();
  vt_temp_dir dir("trunc");
  ASSERT_TRUE(vt_mkdirs(dir / "src"));
  ASSERT_TRUE(vt_write_file(dir / "src/data.txt", random_bytes(200000, 9, true)));
  ASSERT_EQ(vt_sh("cd " + dir / "src" + " && zip -q ../t.zip data.txt"), 0);
  ASSERT_EQ(truncate((dir / "t.zip").c_str(), 5000), 0);
  ASSERT_TRUE(vt_mkdirs(dir / "out"));
  log_capture log(dir);
  EXPECT_EQ(zip_to_file(dir / "t.zip", dir / "out/", nullptr, 0), err_zip_open);
  EXPECT_NE(log.text().find("OK I am about to report that I could not open a zip file"),
            std::string::npos);
  if (!sz.empty()) {
    ASSERT_EQ(vt_sh("cd " + dir / "src" + " && " + sz + " a -bd -bso0 ../t.7z data.txt"), 0);
    ASSERT_EQ(truncate((dir / "t.7z").c_str(), 5000), 0);
    int rc = p7z_to_file(dir / "t.7z", dir / "out/", nullptr, 0);
    EXPECT_EQ(rc, err_zip_open);
    EXPECT_NE(log.text().find("7z to file failed with error err = 20001. file = FILE_compress.cpp"),
              std::string::npos)
        << log.text();
  }
  EXPECT_TRUE(snapshot_tree(dir / "out/").empty());
}

// A damaged list of contents behind a sound end record: the walk over it fails part-way (a read
// past the end of the file, or a broken header). That is a damaged archive with its sentence,
// never a bare "Error code -1"; the entries before the damage stay.
TEST(HostileArchives, DamagedListOfContents) {
  vt_temp_dir dir("cdir");
  ASSERT_TRUE(vt_mkdirs(dir / "src"));
  ASSERT_TRUE(vt_write_file(dir / "src/a.txt", "first"));
  ASSERT_TRUE(vt_write_file(dir / "src/b.txt", "second"));
  ASSERT_EQ(vt_sh("cd " + dir / "src" + " && zip -q -X ../t.zip a.txt b.txt"), 0);
  std::string good = vt_read_file(dir / "t.zip");
  size_t first = good.find("PK\x01\x02");
  ASSERT_NE(first, std::string::npos);
  size_t second = good.find("PK\x01\x02", first + 4);
  ASSERT_NE(second, std::string::npos);
  struct row {
    const char* what;
    size_t at;
    std::string bytes;
  } rows[] = {
      {"second header's name runs past the end", second + 28, std::string("\xff\x0f", 2)},
      {"second header's signature broken", second + 3, std::string("\x07", 1)},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    std::string bad = good;
    bad.replace(r.at, r.bytes.size(), r.bytes);
    ASSERT_TRUE(vt_write_file(dir / "bad.zip", bad));
    vt_temp_dir out("cdir_out");
    log_capture log(dir);
    int rc = zip_to_file(dir / "bad.zip", out.path, nullptr, 0);
    EXPECT_EQ(rc, ARC_ERR_ZIP_BAD);
    EXPECT_EQ(error_str(rc), "The zip file is damaged");
    EXPECT_EQ(vt_read_file(out / "a.txt"), "first");
    expect_no_temporaries(out.path);
  }
}

// A damaged byte in a stored entry: the checksum catches it, the code has its sentence, and the
// file installed before stays as it was (the damaged bytes are never renamed over it).
TEST(HostileArchives, CorruptChecksum) {
  std::string sz = seven_zip();
  vt_temp_dir dir("crc");
  std::string payload = "PAYLOAD-" + random_bytes(100000, 5, true);
  ASSERT_TRUE(vt_mkdirs(dir / "src"));
  ASSERT_TRUE(vt_write_file(dir / "src/data.txt", payload));
  ASSERT_EQ(vt_sh("cd " + dir / "src" + " && zip -q -0 ../c.zip data.txt"), 0);
  if (!sz.empty()) {
    ASSERT_EQ(vt_sh("cd " + dir / "src" + " && " + sz + " a -bd -bso0 -m0=Copy ../c.7z data.txt"),
              0);
  }
  for (const char* arc : {"c.zip", "c.7z"}) {
    if (!vt_exists(dir / arc)) continue;
    SCOPED_TRACE(arc);
    std::string bytes = vt_read_file(dir / arc);
    size_t at = bytes.find("PAYLOAD-");
    ASSERT_NE(at, std::string::npos);
    bytes[at + 50000] ^= 0x20;
    ASSERT_TRUE(vt_write_file(dir / arc, bytes));
    std::string out = dir / (std::string("out_") + arc + "/");
    ASSERT_TRUE(vt_mkdirs(out));
    ASSERT_TRUE(vt_write_file(out + "data.txt", "installed before"));
    bool seven = std::string(arc) == "c.7z";
    int rc = seven ? p7z_to_file(dir / arc, out, nullptr, 0) : zip_to_file(dir / arc, out, nullptr, 0);
    EXPECT_EQ(rc, seven ? ARC_ERR_7Z_CRC : ARC_ERR_ZIP_CRC);
    EXPECT_EQ(error_str(rc), archive_error_text(rc));
    EXPECT_EQ(vt_read_file(out + "data.txt"), "installed before");
    expect_no_temporaries(out);
  }
}

// Damaged LZMA data gives one of the 7z sentences, never an errno text.
TEST(HostileArchives, Damaged7zData) {
  std::string sz = seven_zip();
  if (sz.empty()) GTEST_SKIP() << "no 7-Zip program installed";
  vt_temp_dir dir("7bad");
  ASSERT_TRUE(vt_mkdirs(dir / "src"));
  ASSERT_TRUE(vt_write_file(dir / "src/data.bin", random_bytes(400000, 11, true)));
  ASSERT_EQ(vt_sh("cd " + dir / "src" + " && " + sz + " a -bd -bso0 -m0=LZMA ../d.7z data.bin"), 0);
  std::string bytes = vt_read_file(dir / "d.7z");
  for (size_t i = 100; i < 140; ++i) bytes[i] = (char)~bytes[i];
  ASSERT_TRUE(vt_write_file(dir / "d.7z", bytes));
  ASSERT_TRUE(vt_mkdirs(dir / "out"));
  int rc = p7z_to_file(dir / "d.7z", dir / "out/", nullptr, 0);
  EXPECT_TRUE(rc == ARC_ERR_7Z_DATA || rc == ARC_ERR_7Z_CRC) << rc;
  EXPECT_FALSE(vt_exists(dir / "out/data.bin"));
  expect_no_temporaries(dir / "out/");
}

// An encrypted item cannot be unpacked: the method sentence, nothing written.
TEST(P7zToFile, EncryptedItemIsUnsupported) {
  std::string sz = seven_zip();
  if (sz.empty()) GTEST_SKIP() << "no 7-Zip program installed";
  vt_temp_dir dir("7enc");
  ASSERT_TRUE(vt_mkdirs(dir / "src"));
  ASSERT_TRUE(vt_write_file(dir / "src/secret.txt", "secret"));
  ASSERT_EQ(vt_sh("cd " + dir / "src" + " && " + sz + " a -bd -bso0 -pSecret ../e.7z secret.txt"), 0);
  ASSERT_TRUE(vt_mkdirs(dir / "out"));
  int rc = p7z_to_file(dir / "e.7z", dir / "out/", nullptr, 0);
  EXPECT_EQ(rc, ARC_ERR_7Z_METHOD);
  EXPECT_EQ(error_str(rc), archive_error_text(ARC_ERR_7Z_METHOD));
  EXPECT_TRUE(snapshot_tree(dir / "out/").empty());
}

// A full disk (here a file-size limit): a short write is a failure with its own sentence and
// leaves no partial file.
TEST(ZipToFile, ShortWriteIsAFailure) {
  vt_temp_dir dir("short");
  ASSERT_TRUE(write_raw_zip(dir / "s.zip", {{"big.bin", random_bytes(300000, 3)}}));
  ASSERT_TRUE(write_raw_7z(dir / "s.7z", {{"big.bin", random_bytes(300000, 3)}}));
  ASSERT_TRUE(vt_mkdirs(dir / "out"));
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  struct rlimit lim = {100000, old.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
  int zrc = zip_to_file(dir / "s.zip", dir / "out/", nullptr, 0);
  int src = p7z_to_file(dir / "s.7z", dir / "out/", nullptr, 0);
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(zrc, ARC_ERR_SHORT_WRITE);
  EXPECT_EQ(src, ARC_ERR_SHORT_WRITE);
  EXPECT_EQ(error_str(ARC_ERR_SHORT_WRITE), archive_error_text(ARC_ERR_SHORT_WRITE));
  EXPECT_TRUE(snapshot_tree(dir / "out/").empty());
}

// A file with an MD5 to meet is inflated straight from the archive, on disk or in memory (the
// library's CRC would check the same bytes twice). Archives made by zip: deflated and stored
// entries land; damaged
// data, a listed size that lies and an encrypted entry (left to the library, which has no
// password) fail, and the older file stays with no temporary beside it.
TEST(ArchiveItemToFile, CheckedZipEntriesFromTheArchiveItself) {
  const std::string text = random_bytes(600000, 41, true);
  // The (only) entry's uncompressed size lowered by one, in its local header and in the
  // central directory alike.
  auto shrink_listed_size = [](std::string& zip) {
    for (auto [sig, at] : {std::pair<const char*, size_t>{"PK\x03\x04", 22}, {"PK\x01\x02", 24}}) {
      size_t h = zip.find(std::string(sig, 4));
      if (h == std::string::npos) return false;
      unsigned char* p = (unsigned char*)&zip[h + at];
      uint32_t v = p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24;
      --v;
      for (int i = 0; i < 4; ++i) p[i] = (unsigned char)(v >> (8 * i));
    }
    return true;
  };
  struct row {
    const char* name;
    const char* zip_options;
    int damage;  // 0 none, 1 a byte of the data flipped, 2 the listed size lowered
    bool wrong_md5;
    int code;  // -1: any failure
  };
  const row rows[] = {
      {"deflated", "", 0, false, 0},
      {"stored", "-0", 0, false, 0},
      {"stored, other bytes", "-0", 0, true, err_unpacked_md5},
      {"damaged data", "", 1, false, -1},
      {"listed size lies", "", 2, false, err_zip_short_read},
      {"encrypted", "-P secret", 0, false, -1},
  };
  for (const row& r : rows)
  for (bool memory : {false, true}) {
    SCOPED_TRACE(std::string(r.name) + (memory ? ", in memory" : ""));
    vt_temp_dir dir("checked");
    ASSERT_TRUE(vt_mkdirs(dir / "src"));
    ASSERT_TRUE(vt_write_file(dir / "src/a.txt", text));
    ASSERT_EQ(vt_sh("cd " + dir / "src" + " && zip -q " + r.zip_options + " ../a.zip a.txt"), 0);
    std::string zip = vt_read_file(dir / "a.zip");
    if (r.damage == 1) zip[zip.size() / 2] ^= 0x5A;
    if (r.damage == 2) {
      ASSERT_TRUE(shrink_listed_size(zip));
    }
    ASSERT_TRUE(vt_write_file(dir / "a.zip", zip));
    vt_temp_dir dest("dest");
    ASSERT_TRUE(vt_write_file(dest / "a.txt", "older"));
    item_check_t check;
    check.want_md5 = r.wrong_md5 ? md5_of("something else") : md5_of(text);
    int rc = memory ? archive_bytes_item_to_file(dir / "a.zip", zip, "a.txt", dest.path, &check)
                    : archive_item_to_file(dir / "a.zip", "a.txt", dest.path, &check);
    if (r.code >= 0) {
      EXPECT_EQ(rc, r.code);
    } else {
      EXPECT_NE(rc, 0);
    }
    EXPECT_EQ(vt_read_file(dest / "a.txt"), rc == 0 ? text : "older");
    expect_no_temporaries(dest.path);
  }
}

// An empty listed file, from zip archives (stored by the zip program, deflated by minizip) and
// 7z archives (by the 7-Zip program and by libarchive), on disk and in memory: it replaces the
// older file, empty, with the MD5 of no bytes.
TEST(ArchiveItemToFile, EmptyListedFile) {
  vt_temp_dir dir("empty_item");
  ASSERT_TRUE(vt_mkdirs(dir / "src"));
  ASSERT_TRUE(vt_write_file(dir / "src/e.txt", ""));
  ASSERT_EQ(vt_sh("cd " + dir / "src" + " && zip -q ../tool.zip e.txt"), 0);
  ASSERT_TRUE(write_raw_zip(dir / "deflated.zip", {{"e.txt", ""}}));
  ASSERT_TRUE(write_raw_7z(dir / "raw.7z", {{"e.txt", ""}}));
  std::vector<std::string> archives = {"tool.zip", "deflated.zip", "raw.7z"};
  std::string sz = seven_zip();
  if (!sz.empty()) {
    ASSERT_EQ(vt_sh("cd " + dir / "src" + " && " + sz + " a -bd -bso0 ../tool.7z e.txt"), 0);
    archives.push_back("tool.7z");
  }
  for (const std::string& arc : archives)
  for (bool memory : {false, true}) {
    SCOPED_TRACE(arc + (memory ? ", in memory" : ""));
    vt_temp_dir dest("dest");
    ASSERT_TRUE(vt_write_file(dest / "e.txt", "older"));
    item_check_t check;
    check.want_md5 = md5_of("");
    check.max_bytes = 1024;
    int rc = memory ? archive_bytes_item_to_file(dir / arc, vt_read_file(dir / arc), "e.txt",
                                                 dest.path, &check)
                    : archive_item_to_file(dir / arc, "e.txt", dest.path, &check);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(check.got_md5, md5_of(""));
    struct stat st;
    ASSERT_EQ(lstat((dest / "e.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 0);
    expect_no_temporaries(dest.path);
  }
}

// An item larger than the caller's limit, from archives of zeros made by zip and 7z (a few KB
// that unpack to megabytes), also with the zip's listed size lowered to lie under the limit: it
// fails as too large having written no more than the limit (a file-size limit of exactly that
// many bytes turns any write past it into a short write), and the older file stays.
TEST(ArchiveItemToFile, ItemPastTheSizeLimitWritesNoMoreThanIt) {
  const uint64_t limit = 6 * 1024;
  vt_temp_dir dir("bomb");
  ASSERT_TRUE(vt_mkdirs(dir / "src"));
  ASSERT_EQ(vt_sh("head -c 8000000 /dev/zero > " + dir / "src/z.bin" + " && cd " + dir / "src" +
                  " && zip -q ../z.zip z.bin"),
            0);
  // The entry's uncompressed size set to 5000 in its local header and the central directory.
  std::string lying = vt_read_file(dir / "z.zip");
  for (auto [sig, at] : {std::pair<const char*, size_t>{"PK\x03\x04", 22}, {"PK\x01\x02", 24}}) {
    size_t h = lying.find(std::string(sig, 4));
    ASSERT_NE(h, std::string::npos);
    for (int i = 0; i < 4; ++i) lying[h + at + i] = (char)((5000u >> (8 * i)) & 0xff);
  }
  ASSERT_TRUE(vt_write_file(dir / "lying.zip", lying));
  std::vector<std::string> archives = {"z.zip", "lying.zip"};
  std::string sz = seven_zip();
  if (!sz.empty()) {
    ASSERT_EQ(vt_sh("cd " + dir / "src" + " && " + sz + " a -bd -bso0 ../z.7z z.bin"), 0);
    archives.push_back("z.7z");
  }
  for (const std::string& arc : archives)
  for (bool memory : {false, true})
  for (bool with_md5 : {false, true}) {
    SCOPED_TRACE(arc + (memory ? ", in memory" : "") + (with_md5 ? ", with an MD5" : ""));
    const std::string bytes = vt_read_file(dir / arc);
    ASSERT_LT(bytes.size(), 100000u);
    vt_temp_dir dest("dest");
    ASSERT_TRUE(vt_write_file(dest / "z.bin", "older"));
    item_check_t check;
    if (with_md5) check.want_md5 = md5_of(std::string(5000, '\0'));
    check.max_bytes = limit;
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit lim = {limit, old.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    int rc = memory ? archive_bytes_item_to_file(dir / arc, bytes, "z.bin", dest.path, &check)
                    : archive_item_to_file(dir / arc, "z.bin", dest.path, &check);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_DFL);
    if (arc == "lying.zip" && !with_md5) {
      EXPECT_NE(rc, 0);  // the zip library stops at the listed size; its CRC then fails
    } else {
      EXPECT_EQ(rc, ARC_ERR_TOO_LARGE);
    }
    EXPECT_EQ(vt_read_file(dest / "z.bin"), "older");
    EXPECT_EQ(snapshot_tree(dest.path).size(), 1u) << "no temporary left";
  }
}

// Damaged archives read into memory: the file is the right one or, with a code, the older one,
// and nothing else is written. Archives made by zip and 7z, whole, cut short or with a byte
// changed.
TEST(ArchiveItemToFile, DamagedArchivesInMemoryFailCleanly) {
  std::string sz = seven_zip();
  const std::string text = random_bytes(300000, 43, true);
  vt_temp_dir dir("damaged_memory");
  ASSERT_TRUE(vt_mkdirs(dir / "src"));
  ASSERT_TRUE(vt_write_file(dir / "src/a.txt", text));
  ASSERT_EQ(vt_sh("cd " + dir / "src" + " && zip -q ../a.zip a.txt"), 0);
  if (!sz.empty()) {
    ASSERT_EQ(vt_sh("cd " + dir / "src" + " && " + sz + " a -bd -bso0 ../a.7z a.txt"), 0);
  }
  for (const char* arc : {"a.zip", "a.7z"}) {
    if (!vt_exists(dir / arc)) continue;
    const std::string whole = vt_read_file(dir / arc);
    struct variant {
      const char* name;
      std::string bytes;
      int fails;  // 1 must fail, 0 must pass, -1 either (a trailer byte the data does not need)
    };
    std::string flipped = whole;
    flipped[flipped.size() / 2] ^= 0x41;
    const variant variants[] = {{"whole", whole, 0},
                                {"empty", "", 1},
                                {"ten bytes", whole.substr(0, 10), 1},
                                {"first half", whole.substr(0, whole.size() / 2), 1},
                                {"last byte missing", whole.substr(0, whole.size() - 1), -1},
                                {"a byte changed", flipped, -1}};
    for (const variant& v : variants) {
      SCOPED_TRACE(std::string(arc) + ", " + v.name);
      vt_temp_dir dest("dest");
      ASSERT_TRUE(vt_write_file(dest / "a.txt", "older"));
      item_check_t check;
      check.want_md5 = md5_of(text);
      int rc = archive_bytes_item_to_file(dir / arc, v.bytes, "a.txt", dest.path, &check);
      if (v.fails >= 0) {
        EXPECT_EQ(rc != 0, v.fails == 1) << rc;
      }
      // Whatever the damage, the file is the right one or the older one, never other bytes.
      EXPECT_TRUE(vt_read_file(dest / "a.txt") == (rc == 0 ? text : "older")) << rc;
      expect_no_temporaries(dest.path);
      EXPECT_EQ(snapshot_tree(dest.path).size(), 1u);
    }
  }
}

// One listed file out of a hostile archive: beside it an item with an unsafe name, one in a
// sub-folder and a second item of the same name. Only the first item of the name is unpacked,
// and only when it passes the check; otherwise the older file stays. Every other item is
// skipped and named in the log.
TEST(ArchiveItemToFile, OnlyTheListedFileAndOnlyWhenItPasses) {
  const std::string first = random_bytes(70000, 31), second = "second of the name";
  const std::vector<raw_entry> entries = {
      {"../evil.txt", "out"}, {"sub/a.txt", "in a folder"}, {"a.txt", first}, {"a.txt", second}};
  struct row {
    const char* name;
    std::string want_md5;
    uint64_t max_bytes;
    int code;
  };
  const row rows[] = {
      {"right bytes", md5_of(first), 0, 0},
      {"other bytes", md5_of(second), 0, err_unpacked_md5},
      {"too large", "", first.size() - 1, ARC_ERR_TOO_LARGE},
  };
  for (const char* kind : {"zip", "7z"})
  for (bool memory : {false, true}) {
    vt_temp_dir dir("item");
    std::string arc = dir / (std::string("a.") + kind);
    ASSERT_TRUE(kind[0] == 'z' ? write_raw_zip(arc, entries) : write_raw_7z(arc, entries));
    // From the file, or from its bytes read into memory beforehand.
    auto unpack = [&](const char* item, const std::string& to, item_check_t* check) {
      return memory ? archive_bytes_item_to_file(arc, vt_read_file(arc), item, to, check)
                    : archive_item_to_file(arc, item, to, check);
    };
    for (const row& r : rows) {
      SCOPED_TRACE(std::string(kind) + (memory ? " in memory: " : ": ") + r.name);
      vt_temp_dir dest("dest");
      ASSERT_TRUE(vt_write_file(dest / "a.txt", "older"));
      log_capture log(dir);
      item_check_t check;
      check.want_md5 = r.want_md5;
      check.max_bytes = r.max_bytes;
      EXPECT_EQ(unpack("a.txt", dest.path, &check), r.code);
      EXPECT_EQ(vt_read_file(dest / "a.txt"), r.code ? "older" : first);
      if (r.code != ARC_ERR_TOO_LARGE) {
        EXPECT_EQ(check.got_md5, md5_of(first));
      }
      auto tree = snapshot_tree(dest.path);
      EXPECT_EQ(tree.size(), 1u) << "only a.txt, no temporary, no other item";
      EXPECT_FALSE(vt_exists(dir / "evil.txt"));
      std::string text = log.text();
      for (const char* skipped : {"\"../evil.txt\"", "\"sub/a.txt\""})
        EXPECT_NE(text.find(std::string("Skipped archive item ") + skipped + " of " + arc),
                  std::string::npos) << text;
      if (r.code == 0) {
        EXPECT_NE(text.find("Skipped archive item \"a.txt\" of " + arc), std::string::npos);
      }
    }
    EXPECT_EQ(unpack("missing.txt", dir.path, nullptr), ARC_ERR_NO_ENTRY);
  }
}

TEST(ZipToFile, MissingArchives) {
  vt_temp_dir dir("miss");
  log_capture log(dir);
  EXPECT_EQ(zip_to_file(dir / "none.zip", dir.path, nullptr, 0), err_zip_open);
  std::string text = log.text();
  EXPECT_NE(text.find("That incoming file is " + dir / "none.zip"), std::string::npos);
  EXPECT_NE(text.find("Zip to file failed with error err = 20001. file = FILE_compress.cpp line = "),
            std::string::npos)
      << text;
  EXPECT_EQ(p7z_to_file(dir / "none.7z", dir.path, nullptr, 0), 2);
  // Not a 7z archive at all.
  ASSERT_TRUE(vt_write_file(dir / "junk.7z", "not an archive"));
  EXPECT_EQ(p7z_to_file(dir / "junk.7z", dir.path, nullptr, 0), err_zip_open);
}

// ---------------------------------------------------------------------------------------------
// file_to_zip
// ---------------------------------------------------------------------------------------------

TEST(FileToZip, ArchiveReadsBackWithUnzipAndZipToFile) {
  vt_temp_dir dir("f2z");
  std::string data = random_bytes(2 << 20, 21, true);
  ASSERT_TRUE(vt_write_file(dir / "tool.sh", data));
  ASSERT_EQ(chmod((dir / "tool.sh").c_str(), 0750), 0);
  struct timeval tv[2] = {{1500000000, 0}, {1500000000, 0}};
  ASSERT_EQ(utimes((dir / "tool.sh").c_str(), tv), 0);
  ASSERT_EQ(file_to_zip(dir / "tool.sh", dir / "t.zip"), 0);

  ASSERT_TRUE(vt_mkdirs(dir / "cli"));
  ASSERT_EQ(vt_sh("cd " + dir / "cli" + " && unzip -q ../t.zip"), 0);
  EXPECT_TRUE(vt_read_file(dir / "cli/tool.sh") == data);
  struct stat st;
  ASSERT_EQ(stat((dir / "cli/tool.sh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0750u);

  ASSERT_TRUE(vt_mkdirs(dir / "ours"));
  ASSERT_EQ(zip_to_file(dir / "t.zip", dir / "ours/", nullptr, 0), 0);
  ASSERT_EQ(stat((dir / "ours/tool.sh").c_str(), &st), 0);
  EXPECT_TRUE(vt_read_file(dir / "ours/tool.sh") == data);
  EXPECT_EQ(st.st_mode & 0777, 0750u);
  EXPECT_NEAR((double)st.st_mtime, 1500000000.0, 2.0);
}

TEST(FileToZip, Failures) {
  vt_temp_dir dir("f2zerr");
  log_capture log(dir);
  EXPECT_EQ(file_to_zip(dir / "missing", dir / "m.zip"), err_file_open_read);
  EXPECT_FALSE(vt_exists(dir / "m.zip"));
  EXPECT_NE(log.text().find("file_to_zip failed with error 20006.\nfile = FILE_compress.cpp line = "),
            std::string::npos);
  // A link at the archive's path is not followed.
  ASSERT_TRUE(vt_write_file(dir / "src.txt", "x"));
  ASSERT_TRUE(vt_write_file(dir / "target.txt", "keep"));
  ASSERT_EQ(symlink((dir / "target.txt").c_str(), (dir / "l.zip").c_str()), 0);
  EXPECT_EQ(file_to_zip(dir / "src.txt", dir / "l.zip"), err_zip_create);
  EXPECT_EQ(vt_read_file(dir / "target.txt"), "keep");
  // A folder in the archive's place.
  ASSERT_TRUE(vt_mkdirs(dir / "folder.zip"));
  EXPECT_EQ(file_to_zip(dir / "src.txt", dir / "folder.zip"), err_zip_create);
}
