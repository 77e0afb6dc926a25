/*
 * Collects text subtitle packets from shortly before a seek target, which covers lines that began
 * before the target and may still be showing at it. ReadTextPacketsBefore seeks to target minus
 * lookBack and reads packets from all streams. It stops when a packet reaches the target, when the
 * byte budget is spent, when reading fails, or when stop returns true. It keeps at most the newest
 * maxPackets packets of the chosen stream, and the caller owns them.
 */
#include "engine/text_preread.h"

#include "runtime/entry_points.h"
#include "runtime/safe_math.h"

namespace zv {

bool IsTextSubtitleStream(const AVFormatContext* ic, int index) {
  // Null contexts, out-of-range indexes and streams without codec parameters are rejected.
  if (!ic || index < 0 || unsigned(index) >= ic->nb_streams || !ic->streams[index]->codecpar) return false;
  const AVCodecParameters* par = ic->streams[index]->codecpar;
  if (par->codec_type != AVMEDIA_TYPE_SUBTITLE) return false;
  const AVCodecDescriptor* d = ff::avcodec_descriptor_get(par->codec_id);
  return d && (d->props & AV_CODEC_PROP_TEXT_SUB);
}

std::deque<AVPacketPtr> ReadTextPacketsBefore(AVFormatContext* ic, int index, int64_t target, int64_t lookBack,
                                              int64_t maxBytes, size_t maxPackets, const std::function<bool()>& stop) {
  std::deque<AVPacketPtr> found;
  if (!IsTextSubtitleStream(ic, index) || maxPackets == 0) return found;
  const int64_t from = SatSub(target, lookBack);
  // Stream -1 with a maximum timestamp of from places the read position at or before from, in
  // AV_TIME_BASE units.
  if (ff::avformat_seek_file(ic, -1, INT64_MIN, from, from, 0) < 0) return found;
  AVPacketPtr pkt(ff::av_packet_alloc());
  if (!pkt) return found;
  // Empty packets count too: a file of nothing but them still ends the search.
  constexpr int64_t PerPacket = 64;
  int64_t bytes = 0;
  while (bytes < maxBytes && ff::av_read_frame(ic, pkt.get()) >= 0) {
    // Each packet costs its size plus 64 bytes, so maxBytes also bounds a run of empty packets.
    bytes += (pkt->size > 0 ? pkt->size : 0) + PerPacket;
    const AVStream* st = unsigned(pkt->stream_index) < ic->nb_streams ? ic->streams[pkt->stream_index] : nullptr;
    const int64_t ts = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
    // The timestamp is compared in AV_TIME_BASE units, like target. A packet of any stream at or
    // past the target ends the loop.
    const bool past = st && ts != AV_NOPTS_VALUE && ff::av_rescale_q(ts, st->time_base, AV_TIME_BASE_Q) >= target;
    if (pkt->stream_index == index && !past) {
      AVPacketPtr keep(ff::av_packet_alloc());
      if (!keep) break;
      ff::av_packet_move_ref(keep.get(), pkt.get());
      // When the deque is full, the oldest packet is dropped, so only the newest maxPackets
      // remain.
      if (found.size() == maxPackets) found.pop_front();
      found.push_back(std::move(keep));
    }
    ff::av_packet_unref(pkt.get());
    // Lines beginning at the target or later come again after the seek.
    if (past || (stop && stop())) break;
  }
  return found;
}

}  // namespace zv
