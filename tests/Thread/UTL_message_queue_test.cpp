// Message queues: order, null items, multi-writes at the front, edits, and many writers and
// readers at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "UTL_message_queue.h"

namespace {

using item_q = UTL_message_queue<void*>;
void* item(intptr_t v) { return (void*)v; }
intptr_t val(void* p) { return (intptr_t)p; }

TEST(MessageQueue, EmptyReadsReturnNull) {
  item_q* q = new item_q;
  EXPECT_EQ(UTL_message_queue_read(q, 0), nullptr);
  EXPECT_EQ(UTL_message_queue_read(q, 15), nullptr);
  EXPECT_EQ(q->items_available->count.load(), 0);
  delete q;
}

TEST(MessageQueue, NullItemIsAnItem) {
  item_q* q = new item_q;
  UTL_message_queue_write(q, (void*)nullptr);
  EXPECT_EQ(q->items.size(), 1u);
  EXPECT_EQ(UTL_message_queue_read(q, 0), nullptr);
  EXPECT_TRUE(q->items.empty());
  EXPECT_EQ(q->items_available->count.load(), 0);
  delete q;
}

TEST(MessageQueue, MultiWriteAtFrontAndBack) {
  item_q* q = new item_q;
  UTL_message_queue_write(q, item('A'));
  UTL_message_queue_write(q, item('B'));
  void* front[] = {item('C'), item('D')};
  UTL_message_queue_multi_write(q, front, 2, 1);
  void* back[] = {item('E'), item('F')};
  UTL_message_queue_multi_write(q, back, 2, 0);
  UTL_message_queue_multi_write(q, back, 0, 1);  // nothing
  std::string order;
  while (void* p = UTL_message_queue_read(q, 0)) order += (char)val(p);
  EXPECT_EQ(order, "CDABEF");
  EXPECT_EQ(q->items_available->count.load(), 0);
  delete q;
}

int remove_odd(std::vector<void*>& v, void*) {
  size_t before = v.size();
  std::vector<void*> keep;
  for (void* p : v)
    if (val(p) % 2 == 0) keep.push_back(p);
  v = keep;
  return (int)(before - v.size());
}

TEST(MessageQueue, EditRemovesItemsAndTheirUnits) {
  item_q* q = new item_q;
  for (int i = 1; i <= 6; ++i) UTL_message_queue_write(q, item(i));
  EXPECT_EQ(UTL_message_queue_edit(q, remove_odd, nullptr), 3);
  EXPECT_EQ(q->items_available->count.load(), 3);
  std::vector<intptr_t> got;
  while (void* p = UTL_message_queue_read(q, 0)) got.push_back(val(p));
  EXPECT_EQ(got, (std::vector<intptr_t>{2, 4, 6}));
  delete q;
}

int remove_all(std::vector<void*>& v, void*) {
  int n = (int)v.size();
  v.clear();
  return n;
}

// A reader waiting without limit whose item is edited away keeps waiting for the next write,
// whether the edit came before or after it claimed the item's unit. (If the reader wins the
// race and takes item 1 first, the edit finds nothing and item 2 stays queued.)
TEST(MessageQueue, EditedAwayItemLeavesReaderWaiting) {
  for (int round = 0; round < 50; ++round) {
    item_q* q = new item_q;
    std::atomic<intptr_t> got{0};
    std::thread reader([&] { got = val(UTL_message_queue_read(q, -1)); });
    while (q->items_available->count.load() != -1) std::this_thread::yield();
    UTL_message_queue_write(q, item(1));
    int removed = UTL_message_queue_edit(q, remove_all, nullptr);
    UTL_message_queue_write(q, item(2));
    reader.join();
    if (removed == 1) {
      EXPECT_EQ(got.load(), 2);
      EXPECT_TRUE(q->items.empty());
      // When the reader's claimed unit served item 2, item 2's own unit is left over; the
      // next read meets the empty list, gives nothing and uses it up.
      EXPECT_EQ(UTL_message_queue_read(q, 0), nullptr);
    } else {
      EXPECT_EQ(got.load(), 1);
      EXPECT_EQ(val(UTL_message_queue_read(q, 0)), 2);
    }
    EXPECT_EQ(q->items_available->count.load(), 0);
    delete q;
  }
}

// Three writers with 1000 items each, three readers with every kind of read: each item is read
// exactly once, and every reader sees each writer's items in that writer's order.
TEST(MessageQueueStress, ManyWritersAndReaders) {
  item_q* q = new item_q;
  const int writers = 3, readers = 3, per_writer = 1000, total = writers * per_writer;
  // Wakes a reader that chose an unlimited wait just before the others took the last items.
  const intptr_t stop_item = -1;
  std::atomic<int> read_count{0};
  std::vector<std::vector<intptr_t>> seen(readers);
  std::vector<std::thread> ws, rs;
  for (int w = 0; w < writers; ++w)
    ws.emplace_back([&, w] {
      for (int i = 1; i <= per_writer; ++i) UTL_message_queue_write(q, item(w * 100000 + i));
    });
  for (int r = 0; r < readers; ++r)
    rs.emplace_back([&, r] {
      const int timeouts[] = {-1, 0, 2, 0};
      int i = r;
      while (read_count.load() < total) {
        void* p = UTL_message_queue_read(q, timeouts[i++ % 4]);
        if (!p) continue;
        if (val(p) == stop_item) break;
        seen[r].push_back(val(p));
        read_count.fetch_add(1);
      }
    });
  for (auto& t : ws) t.join();
  while (read_count.load() < total) std::this_thread::yield();
  for (int r = 0; r < readers; ++r) UTL_message_queue_write(q, item(stop_item));
  for (auto& t : rs) t.join();
  // Readers that left on the count leave their stop items behind.
  while (void* p = UTL_message_queue_read(q, 0)) EXPECT_EQ(val(p), stop_item);
  std::set<intptr_t> all;
  for (int r = 0; r < readers; ++r) {
    std::map<int, intptr_t> last;
    for (intptr_t v : seen[r]) {
      EXPECT_TRUE(all.insert(v).second) << "item read twice: " << v;
      int w = (int)(v / 100000);
      EXPECT_GT(v, last[w]) << "writer " << w << " out of order for reader " << r;
      last[w] = v;
    }
  }
  EXPECT_EQ((int)all.size(), total);
  EXPECT_EQ(q->items_available->count.load(), 0);
  EXPECT_TRUE(q->items.empty());
  delete q;
}

// Edits running against readers and writers never leave the count and the list apart.
TEST(MessageQueueStress, EditsKeepCountAndListTogether) {
  item_q* q = new item_q;
  std::atomic<bool> stop{false};
  std::atomic<int> read{0}, removed{0};
  const int items = 3000;
  std::thread writer([&] {
    for (int i = 1; i <= items; ++i) {
      void* two[] = {item(2 * i), item(2 * i + 1)};
      UTL_message_queue_multi_write(q, two, 2, i % 3 == 0);
    }
  });
  std::vector<std::thread> readers;
  for (int r = 0; r < 2; ++r)
    readers.emplace_back([&] {
      while (!stop.load())
        if (UTL_message_queue_read(q, 1)) read.fetch_add(1);
    });
  std::thread editor([&] {
    while (!stop.load()) removed.fetch_add(UTL_message_queue_edit(q, remove_odd, nullptr));
  });
  writer.join();
  while (read.load() + removed.load() < 2 * items) std::this_thread::yield();
  stop = true;
  for (auto& t : readers) t.join();
  editor.join();
  // Units whose item an edit removed after a reader claimed them are left over; polls use
  // them up without finding anything.
  while (q->items_available->count.load() > 0)
    if (UTL_message_queue_read(q, 0)) read.fetch_add(1);
  EXPECT_EQ(read.load() + removed.load(), 2 * items);
  EXPECT_TRUE(q->items.empty());
  EXPECT_EQ(q->items_available->count.load(), 0);
  delete q;
}

}  // namespace
