/*
 * Checks the packet queue through its free functions: the fixture loads the player libraries and
 * initializes one queue per test, and ends it in TearDown. Put returns 0, and Get returns 1 with a
 * packet, 0 when a non-blocking get finds the queue empty, and -1 once the queue is aborted. Size
 * and Count rise on Put and fall on Get or Flush. The shared flush packet is queued as the same
 * pointer each time. The last two tests run a blocking Get on a second thread and wake it with
 * Abort or Put.
 */
#include "engine/packet_queue.h"

#include <gtest/gtest.h>

#include <thread>

#include "runtime/entry_points.h"
#include "support/test_support.h"

namespace zv {
namespace {

class PacketQueueTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string err;
    // ASSERT_TRUE in SetUp returns from SetUp on failure, so the queue is not initialized when the
    // libraries do not load.
    ASSERT_TRUE(test::LoadPlayerLibraries(&err)) << err;
    PacketQueueInit(q);
  }
  void TearDown() override { PacketQueueEnd(q); }
  AVPacket* Packet(int size) {
    AVPacket* p = ff::av_packet_alloc();
    EXPECT_EQ(ff::av_new_packet(p, size), 0);
    return p;
  }
  TPacketQueue q;
};

TEST_F(PacketQueueTest, NonBlockingGetOnEmptyQueueReturnsZero) {
  TQueuedPacket out;
  EXPECT_EQ(PacketQueueGet(q, out, false), 0);
  EXPECT_EQ(out.get(), nullptr);
}

TEST_F(PacketQueueTest, PutCountsDataPlusNodeBudgetAndGetRestoresIt) {
  AVPacket* p = Packet(1000);
  p->data[0] = 42;
  ASSERT_EQ(PacketQueuePut(q, p), 0);
  ff::av_packet_free(&p);  // the queue holds its own reference
  // The size budget is the data bytes plus one node's overhead: 1000 + 72 = 1072.
  EXPECT_EQ(PacketQueueSize(q), 1072);
  EXPECT_EQ(PacketQueueCount(q), 1);
  TQueuedPacket out;
  ASSERT_EQ(PacketQueueGet(q, out, false), 1);
  EXPECT_EQ(out->size, 1000);
  EXPECT_EQ(out->data[0], 42);
  EXPECT_EQ(PacketQueueSize(q), 0);
  EXPECT_EQ(PacketQueueCount(q), 0);
  }

TEST_F(PacketQueueTest, DurationSumsThePacketsQueued) {
  // A packet without a known duration (0, or a negative one) counts nothing.
  for (int64_t d : {40, 0, -1, 25}) {
    AVPacket* p = Packet(10);
    p->duration = d;
    ASSERT_EQ(PacketQueuePut(q, p), 0);
    ff::av_packet_free(&p);
  }
  // Only 40 and 25 are summed; the 0 and -1 packets add nothing, giving 65.
  EXPECT_EQ(PacketQueueDuration(q), 65);
  TQueuedPacket out;
  ASSERT_EQ(PacketQueueGet(q, out, false), 1);
  // Getting the 40 packet leaves 25; getting the 0 and -1 packets next leaves it at 25.
  EXPECT_EQ(PacketQueueDuration(q), 25);
  ASSERT_EQ(PacketQueueGet(q, out, false), 1);
  ASSERT_EQ(PacketQueueGet(q, out, false), 1);
  EXPECT_EQ(PacketQueueDuration(q), 25);
  AVPacket* p = Packet(10);
  p->duration = 7;
  ASSERT_EQ(PacketQueuePut(q, p), 0);
  ff::av_packet_free(&p);
  PacketQueueFlush(q);
  EXPECT_EQ(PacketQueueDuration(q), 0);
  // Restart returns 0 here; per the message it queues a flush packet, which adds no duration.
  ASSERT_EQ(PacketQueueRestart(q, 3), 0);
  EXPECT_EQ(PacketQueueDuration(q), 0) << "the flush packet has none";
}

TEST_F(PacketQueueTest, GetsInPutOrder) {
  for (int size : {10, 20, 30}) {
    AVPacket* p = Packet(size);
    PacketQueuePut(q, p);
    ff::av_packet_free(&p);
  }
  for (int size : {10, 20, 30}) {
    TQueuedPacket out;
    ASSERT_EQ(PacketQueueGet(q, out, false), 1);
    EXPECT_EQ(out->size, size);
      }
}

TEST_F(PacketQueueTest, AbortedQueueRefusesGetsEvenWithPacketsQueued) {
  AVPacket* p = Packet(10);
  PacketQueuePut(q, p);
  PacketQueueAbort(q);
  TQueuedPacket out;
  // Abort wins over the queued packet: both the non-blocking and the blocking get return -1 at
  // once.
  EXPECT_EQ(PacketQueueGet(q, out, false), -1);
  EXPECT_EQ(PacketQueueGet(q, out, true), -1);
  // A put after the abort still queues (freed by the flush).
  EXPECT_EQ(PacketQueuePut(q, p), 0);
  EXPECT_EQ(PacketQueueCount(q), 2);
  ff::av_packet_free(&p);
}

TEST_F(PacketQueueTest, FlushEmptiesAndLeavesTheQueueUsable) {
  PacketQueueFlush(q);  // on an empty queue
  EXPECT_EQ(PacketQueueCount(q), 0);
  AVPacket* p = Packet(100);
  PacketQueuePut(q, p);
  PacketQueuePut(q, FlushPacket());
  PacketQueueFlush(q);
  EXPECT_EQ(PacketQueueCount(q), 0);
  EXPECT_EQ(PacketQueueSize(q), 0);
  // Put took its own reference, so the test still owns p and can put it again after the flush.
  EXPECT_EQ(PacketQueuePut(q, p), 0);
  EXPECT_EQ(PacketQueueCount(q), 1);
  ff::av_packet_free(&p);
}

TEST_F(PacketQueueTest, FlushPacketIsQueuedAsItselfWithoutCopy) {
  ASSERT_EQ(PacketQueuePut(q, FlushPacket()), 0);
  ASSERT_EQ(PacketQueuePut(q, FlushPacket()), 0);
  // Flush packets add only node overhead to the size, no data bytes.
  EXPECT_EQ(PacketQueueSize(q), 2 * PacketNodeOverhead);
  TQueuedPacket a, b;
  ASSERT_EQ(PacketQueueGet(q, a, false), 1);
  ASSERT_EQ(PacketQueueGet(q, b, false), 1);
  EXPECT_EQ(a.get(), FlushPacket());
  EXPECT_EQ(b.get(), FlushPacket());
  EXPECT_TRUE(IsFlushPacket(a.get()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(a->data)), "FLUSH");
  AVPacket* other = Packet(5);
  EXPECT_FALSE(IsFlushPacket(other));
  EXPECT_FALSE(IsFlushPacket(nullptr));
  ff::av_packet_free(&other);
}

TEST_F(PacketQueueTest, BlockedGetterWakesWithMinusOneOnAbort) {
  // Starts at 2, a value none of Get's results take, so the check shows the getter's call
  // returned.
  std::atomic<int> result{2};
  std::thread getter([&] {
    TQueuedPacket out;
    result = PacketQueueGet(q, out, true);
  });
  // Whether the getter is already blocked or not, Get on an aborted queue returns -1.
  PacketQueueAbort(q);
  getter.join();
  EXPECT_EQ(result.load(), -1);
}

TEST_F(PacketQueueTest, BlockedGetterReceivesAPacketPutLater) {
  std::atomic<int> size{-1};
  std::thread getter([&] {
    TQueuedPacket out;
    if (PacketQueueGet(q, out, true) == 1) {
      size = out->size;
          }
  });
  AVPacket* p = Packet(77);
  // The getter either wakes on this put or finds the packet already queued; size stays -1 unless
  // Get returns 1.
  PacketQueuePut(q, p);
  ff::av_packet_free(&p);
  getter.join();
  EXPECT_EQ(size.load(), 77);
}

}  // namespace
}  // namespace zv
