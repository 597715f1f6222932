#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <new>

#include "UTL_mem.h"
#include "harness/test_env.h"
#include "hl_types.h"

// Exhaustion tests ask malloc for more than any machine has; the sanitizer must answer null
// rather than stop the program.
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1:detect_stack_use_after_return=1";
}

namespace {

const std::size_t huge = SIZE_MAX / 4;

TEST(Allocation, ZeroBytesGiveDistinctBlocks) {
  void* a = ::operator new(0);
  void* b = ::operator new(0);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(a, b);
  ::operator delete(a);
  ::operator delete(b);
  char* t = new (__FILE__, __LINE__) char[16];  // tagged form
  t[15] = 1;
  delete[] t;
}

TEST(Allocation, ExhaustionWithoutHandler) {
  std::new_handler old = std::set_new_handler(nullptr);
  EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
  EXPECT_EQ(::operator new[](huge, std::nothrow), nullptr);
  EXPECT_EQ(::operator new(huge, std::nothrow, __FILE__, __LINE__), nullptr);
  EXPECT_THROW((void)::operator new(huge), std::bad_alloc);
  EXPECT_THROW((void)::operator new[](huge, __FILE__, __LINE__), std::bad_alloc);
  std::set_new_handler(old);
}

int handler_calls = 0;
void handler_gives_up() {
  ++handler_calls;
  std::set_new_handler(nullptr);  // the next failure finds no handler
}
void handler_throws() {
  ++handler_calls;
  throw std::bad_alloc();
}

TEST(Allocation, NewHandlerIsCalledAndStaysInstalled) {
  handler_calls = 0;
  std::set_new_handler(handler_gives_up);
  EXPECT_THROW((void)::operator new(huge), std::bad_alloc);
  EXPECT_EQ(handler_calls, 1);

  handler_calls = 0;
  std::set_new_handler(handler_throws);
  EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);  // the handler's throw becomes null
  EXPECT_EQ(handler_calls, 1);
  EXPECT_EQ(std::get_new_handler(), handler_throws);  // reading it did not remove it
  std::set_new_handler(nullptr);
}

TEST(ByteCounts, UnitsAndNumbers) {
  const struct {
    unsigned long long bytes;
    int number;
    char unit;
  } cases[] = {
      {0, 0, 'B'},
      {1433, 1433, 'B'},
      {1434, 1, 'K'},
      {1468006, 1433, 'K'},
      {2000000, 1, 'M'},
      {10ULL << 30, 10240, 'M'},
      {14ULL << 30, 14336, 'M'},  // 14 GiB itself is not above 14 GiB
      {15ULL << 30, 15, 'G'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mem_to_number(c.bytes), c.number) << c.bytes;
    EXPECT_EQ(mem_to_suffix(c.bytes), c.unit) << c.bytes;
  }
}

std::string capture(const std::function<void(FILE*)>& write) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  write(f);
  fclose(f);
  std::string s(buf, len);
  free(buf);
  return s;
}

TEST(DebugDumps, StackListing) {
  EXPECT_EQ(capture([](FILE* f) { UTL_dump_stack(f, nullptr, nullptr); }), "");
  EXPECT_EQ(capture([](FILE* f) { UTL_dump_stack(f, nullptr, (void*)0x1234); }),
            "  0) 0x00001234 (?\?\?)\n");
  // Frames whose links ascend are listed; the walk stops at the first link that does not.
  stack_frame frames[4];
  frames[0] = {&frames[1], (void*)0xa0};
  frames[1] = {&frames[2], (void*)0xa1};
  frames[2] = {&frames[0], (void*)0xa2};  // points back down: stop
  frames[3] = {nullptr, nullptr};
  EXPECT_EQ(capture([&](FILE* f) { UTL_dump_stack(f, &frames[0], (void*)0x10); }),
            "  0) 0x00000010 (?\?\?)\n"
            "  1) 0x000000a0 (?\?\?)\n"
            "  2) 0x000000a1 (?\?\?)\n");
  // A long ascending chain stops after 100 entries.
  std::vector<stack_frame> chain(150);
  for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i] = {&chain[i + 1], (void*)(i + 1)};
  chain.back() = {nullptr, nullptr};
  std::string many = capture([&](FILE* f) { UTL_dump_stack(f, chain.data(), nullptr); });
  EXPECT_EQ(std::count(many.begin(), many.end(), '\n'), 100);
  EXPECT_NE(many.find(" 99) 0x00000064 (?\?\?)\n"), std::string::npos);
}

TEST(DebugDumps, SymbolRecordIsEmpty) {
  symbol_info info;
  memset(&info, 'x', sizeof info);
  UTL_get_debug_symbol((void*)&info, &info);
  EXPECT_EQ(info.name[0], 0);
  EXPECT_EQ(info.file[0], 0);
  EXPECT_EQ(info.start, nullptr);
  EXPECT_EQ(info.line, -1);
  EXPECT_EQ(UTL_valid_memory(nullptr, 0, 1, 1), 1);
}

TEST(DebugDumps, HexDump) {
  unsigned char bytes[20];
  for (int i = 0; i < 20; ++i) bytes[i] = (unsigned char)('A' + i);
  bytes[1] = 0x01;  // not printable
  std::string out = capture([&](FILE* f) { dump_hex(f, bytes, 20); });
  EXPECT_EQ(out,
            " 41014344 45464748 494A4B4C 4D4E4F50     A.CD EFGH IJKL MNOP\n"
            " 51525354                                QRST" + std::string(15, ' ') + "\n");
  EXPECT_EQ(capture([&](FILE* f) { dump_hex(f, bytes, 0); }), "");
  EXPECT_EQ(capture([&](FILE* f) { dump_hex(f, bytes, -5); }), "");
}

// Runs fn in a child process whose home folder is dir and whose working folder is dir/work (the
// program's own folder, which may be read-only), with the log going to dir/log.txt. The dump's
// first-of-run flag is per process, so each child starts a fresh run.
int in_child(const std::string& dir, const std::function<void()>& fn) {
  pid_t pid = fork();
  if (pid == 0) {
    vt_set_home(dir);
    mkdir((dir + "work").c_str(), 0755);
    if (chdir((dir + "work").c_str()) != 0) _exit(3);
    xer.open(dir + "log.txt");
    fn();
    xer.close();
    _exit(0);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128;
}

TEST(MemoryDump, FirstDumpEmptiesLaterDumpsAppendNothing) {
  vt_temp_dir dir("memdump");
  // No file yet: the first dump creates it empty.
  ASSERT_EQ(in_child(dir.path, [] { dump_mem_stats("test"); }), 0);
  // Beside the log in the home folder, never in the working folder.
  EXPECT_TRUE(vt_exists(dir / "MemoryLog.txt"));
  EXPECT_FALSE(vt_exists(dir / "work/MemoryLog.txt"));
  EXPECT_EQ(vt_read_file(dir / "MemoryLog.txt"), "");
  EXPECT_EQ(vt_read_file(dir / "log.txt"),
            "I am dumping information about memory to MemoryLog.txt.  This memory dump was "
            "generated by: test.\n");

  // An old file: the first dump of a run empties it; a second dump opens it for appending and
  // leaves what a writer put there in between.
  ASSERT_TRUE(vt_write_file(dir / "MemoryLog.txt", "old run\n"));
  ASSERT_EQ(in_child(dir.path,
                     [&] {
                       dump_mem_stats("first");
                       vt_write_file(dir / "MemoryLog.txt", "between\n");
                       DumpMemCmd();
                     }),
            0);
  EXPECT_EQ(vt_read_file(dir / "MemoryLog.txt"), "between\n");
  std::string log = vt_read_file(dir / "log.txt");
  EXPECT_NE(log.find("generated by: first.\n"), std::string::npos);
  EXPECT_NE(log.find("generated by: Remote command (from plugin).\n"), std::string::npos);
}

// A "MemoryLog.txt" planted as a symbolic link to another file must not let the dump empty
// that file (or create one where the link points).
TEST(MemoryDump, PlantedSymlinkIsNotFollowed) {
  vt_temp_dir dir("memdump"), victim_dir("victim");
  ASSERT_TRUE(vt_write_file(victim_dir / "precious.txt", "keep me\n"));
  ASSERT_EQ(symlink((victim_dir / "precious.txt").c_str(), (dir / "MemoryLog.txt").c_str()), 0);
  ASSERT_EQ(symlink((victim_dir / "new.txt").c_str(), (dir / "dangling").c_str()), 0);
  ASSERT_EQ(in_child(dir.path,
                     [] {
                       dump_mem_stats("first");
                       dump_mem_stats("second");
                     }),
            0);
  EXPECT_EQ(vt_read_file(victim_dir / "precious.txt"), "keep me\n");

  // A dangling link: nothing is created at its target either.
  vt_temp_dir dir2("memdump");
  ASSERT_EQ(symlink((victim_dir / "new.txt").c_str(), (dir2 / "MemoryLog.txt").c_str()), 0);
  ASSERT_EQ(in_child(dir2.path, [] { dump_mem_stats("first"); }), 0);
  EXPECT_FALSE(vt_exists(victim_dir / "new.txt"));
}

// The file lies beside the log; a path too long for the dump's buffer is not cut short (a cut
// path would name some other file): nothing is opened at all.
TEST(MemoryDump, OverlongFolderOpensNothing) {
  vt_temp_dir dir("memdump");
  ASSERT_EQ(in_child(dir.path,
                     [&] {
                       mkdir((dir / "sub").c_str(), 0755);
                       vt_set_home(dir / "sub/");
                       dump_mem_stats("first");
                       vt_set_home(dir.path + std::string(498, 'a') + "/");  // > 512 bytes
                       dump_mem_stats("second");
                     }),
            0);
  EXPECT_TRUE(vt_exists(dir / "sub/MemoryLog.txt"));
  EXPECT_FALSE(vt_exists(dir / "MemoryLog.txt"));
}

}  // namespace
