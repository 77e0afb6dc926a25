/*
 * Hands compressed packets from the demultiplexer to a decoder across threads, as a singly linked
 * list of nodes under q.Mutex. Packet count, byte size and duration totals are kept in step on
 * every put, get and flush. A static flush packet, recognised by its data pointer, marks seeks.
 * PacketQueueRestart empties the queue, queues that packet and sets the generation that later puts
 * stamp on each node. Gets can block on Cond, return -1 once aborted, and notify TakenGate after
 * each take.
 */
#include "engine/packet_queue.h"

#include <algorithm>
#include <new>

#include "runtime/av_ptr.h"
#include "runtime/entry_points.h"

namespace zv {

namespace {
// Only the address matters: IsFlushPacket compares data pointers and the size is 0, so the text is
// never read as packet data.
const char kFlushText[] = "FLUSH";

AVPacket MakeFlushPacket() {
  AVPacket p{};
  p.pts = AV_NOPTS_VALUE;
  p.dts = AV_NOPTS_VALUE;
  p.pos = -1;
  p.stream_index = -1;
  p.data = reinterpret_cast<uint8_t*>(const_cast<char*>(kFlushText));
  p.size = 0;
  return p;
}

}  // namespace

void TQueuedPacketDeleter::operator()(AVPacket* p) const {
  // The flush packet is static and never freed; every other queued packet holds its own reference,
  // freed here.
  if (!IsFlushPacket(p)) ff::av_packet_free(&p);
}

AVPacket* FlushPacket() {
  // Function-local static: built once and at the same address on every call, which IsFlushPacket
  // relies on.
  static AVPacket flush = MakeFlushPacket();
  return &flush;
}

bool IsFlushPacket(const AVPacket* pkt) {
  return pkt && pkt->data == reinterpret_cast<const uint8_t*>(kFlushText);
}

void PacketQueueInit(TPacketQueue& q) {
  std::lock_guard<std::mutex> g(q.Mutex);
  q.First = q.Last = nullptr;
  q.NbPackets = 0;
  q.Size = 0;
  q.Duration = 0;
  q.AbortRequest = 0;
}

int PacketQueuePut(TPacketQueue& q, AVPacket* pkt) {
  if (!pkt) return -1;
  TQueuedPacket own;
  if (IsFlushPacket(pkt)) {
    own.reset(pkt);
  } else {
    AVPacketPtr ref(ff::av_packet_alloc());
    // On failure nothing is queued; the half-made reference is freed by AVPacketPtr.
    if (!ref || ff::av_packet_ref(ref.get(), pkt) < 0) return -1;
    own.reset(ref.release());
  }
  const int size = own->size;
  // Negative durations count as 0, as in the get, so Duration returns to 0 when the queue empties.
  const int64_t duration = std::max<int64_t>(own->duration, 0);
  auto* node = new (std::nothrow) TPacketNode{std::move(own), nullptr, 0};
  if (!node) return -1;
  {
    std::lock_guard<std::mutex> g(q.Mutex);
    // Stamped under the lock, so a restart cannot fall between stamping and linking.
    node->Generation = q.Generation;
    if (q.Last)
      q.Last->Next = node;
    else
      q.First = node;
    q.Last = node;
    ++q.NbPackets;
    // Example: a 1000-byte packet adds 1072 to Size.
    q.Size += size + PacketNodeOverhead;
    q.Duration += duration;
  }
  q.Cond.notify_one();
  return 0;
}

int PacketQueueGet(TPacketQueue& q, TQueuedPacket& pkt, bool block, int64_t* generation) {
  std::unique_lock<std::mutex> l(q.Mutex);
  for (;;) {
    // Abort is checked before taking: once aborted, queued packets are no longer handed out.
    if (q.AbortRequest) return -1;
    if (TPacketNode* node = q.First) {
      q.First = node->Next;
      if (!q.First) q.Last = nullptr;
      --q.NbPackets;
      q.Size -= node->Pkt->size + PacketNodeOverhead;
      q.Duration -= std::max<int64_t>(node->Pkt->duration, 0);
      pkt = std::move(node->Pkt);
      if (generation) *generation = node->Generation;
      delete node;
      l.unlock();
      // Notified after unlocking, so the woken reader does not block on this queue's mutex.
      if (q.TakenGate) q.TakenGate->Notify();  // room for the reader
      return 1;
    }
    if (!block) return 0;
    // Every put and the abort notify; the timeout only bounds a missed wake-up.
    q.Cond.wait_for(l, std::chrono::milliseconds(100));
  }
}

namespace {
void Flush_Locked(TPacketQueue& q) {
  for (TPacketNode* node = q.First; node;) {
    TPacketNode* next = node->Next;
    // Deleting a node frees its packet through TQueuedPacketDeleter.
    delete node;
    node = next;
  }
  q.First = q.Last = nullptr;
  q.NbPackets = 0;
  q.Size = 0;
  q.Duration = 0;
}
}  // namespace

void PacketQueueFlush(TPacketQueue& q) {
  std::lock_guard<std::mutex> g(q.Mutex);
  Flush_Locked(q);
}

int PacketQueueRestart(TPacketQueue& q, int64_t generation) {
  // Allocated before locking; if it fails, the queue is still emptied and the generation set, and
  // -1 returns with nothing queued.
  auto* node = new (std::nothrow) TPacketNode{TQueuedPacket(FlushPacket()), nullptr, generation};
  {
    std::lock_guard<std::mutex> g(q.Mutex);
    Flush_Locked(q);
    q.Generation = generation;
    if (!node) return -1;
    q.First = q.Last = node;
    q.NbPackets = 1;
    // The flush packet has size 0, so only the node overhead counts; Duration stays 0.
    q.Size = PacketNodeOverhead;
  }
  q.Cond.notify_one();
  return 0;
}

void PacketQueueAbort(TPacketQueue& q) {
  {
    std::lock_guard<std::mutex> g(q.Mutex);
    // Only PacketQueueInit clears this again.
    q.AbortRequest = 1;
  }
  q.Cond.notify_all();
}

// Only drops what is queued; the abort flag and the generation stay as they are.
void PacketQueueEnd(TPacketQueue& q) { PacketQueueFlush(q); }

int PacketQueueSize(TPacketQueue& q) {
  std::lock_guard<std::mutex> g(q.Mutex);
  return q.Size;
}

int PacketQueueCount(TPacketQueue& q) {
  std::lock_guard<std::mutex> g(q.Mutex);
  return q.NbPackets;
}

int64_t PacketQueueDuration(TPacketQueue& q) {
  std::lock_guard<std::mutex> g(q.Mutex);
  return q.Duration;
}

int64_t PacketQueueGeneration(TPacketQueue& q) {
  std::lock_guard<std::mutex> g(q.Mutex);
  return q.Generation;
}

}  // namespace zv
