/*
 * Builds the subtitle streams of one output file and hands their events to the muxer in time
 * order. Add opens an encoder per spec through the writer's hooks, gives text encoders an ASS
 * header, and appends one event per text line or bitmap rectangle, plus optional clearing events,
 * each tagged with its track index. Once every stream is added, SortEvents orders the events. The
 * caller then compares NextTime with its other streams and calls WriteNext, which encodes one
 * event, stamps the packet in milliseconds, rescales it to the stream's time base and writes it
 * interleaved.
 */
#include "subtitle_stream_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "fixture_list.h"

namespace zv::fixtures {
namespace {

constexpr const char* kPlainTextHeader =
    "[Script Info]\nScriptType: v4.00+\nPlayResX: 384\nPlayResY: 288\n\n[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, "
    "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, "
    "MarginR, MarginV, Encoding\n"
    "Style: Default,Arial,16,&Hffffff,&Hffffff,&H0,&H0,0,0,0,0,100,100,0,0,1,1,0,2,10,10,10,0\n\n"
    "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

}  // namespace

// avcodec_free_context accepts a null context, so a track whose encoder never opened is freed
// without harm.
SubtitleStreams::~SubtitleStreams() {
  for (Track& t : tracks_) avcodec_free_context(&t.ctx);
}

bool SubtitleStreams::Add(const SubtitleSpec& s, int width, int height) {
  const AVCodec* codec = nullptr;
  // The track is appended before its encoder exists, so its index is fixed for the events; if
  // creation fails it stays with a null ctx.
  Track& t = tracks_.emplace_back();
  const size_t track = tracks_.size() - 1;
  AVCodecContext* c = t.ctx = hooks_.new_encoder(s.encoder, &codec);
  if (!c) return false;
  c->width = width;
  c->height = height;
  // Milliseconds, so WriteNext can stamp packets with seconds times 1000 and then rescale them.
  c->time_base = AVRational{1, 1000};
  const bool text = s.encoder == "subrip" || s.encoder == "ass";
  if (text) {
    // Text encoders read their styles from an ASS header.
    // SubRip keeps a plain white line at the bottom (its encoder writes the
    // header's style into the text as tags).
    const char* header = s.encoder == "ass" ? kAssHeader : kPlainTextHeader;
    const size_t n = std::strlen(header);
    // n + 1 zeroed bytes leave a terminating zero after the copied text, while
    // subtitle_header_size counts only the text; the codec context frees the buffer.
    c->subtitle_header = static_cast<uint8_t*>(av_mallocz(n + 1));
    if (!c->subtitle_header) return hooks_.fail("out of memory", 0);
    std::memcpy(c->subtitle_header, header, n);
    c->subtitle_header_size = static_cast<int>(n);
  }
  // open_encoder fills t.st, which the language tag on the next line needs.
  if (!hooks_.open_encoder(c, codec, &t.st)) return false;
  if (!s.language.empty()) av_dict_set(&t.st->metadata, "language", s.language.c_str(), 0);
  if (text) {
    // Only ASS lines get the \pos override in WriteNext.
    t.placed = s.encoder == "ass";
    t.lines = s.second_lines ? kSecondTextLines : kTextLines;
    // One event per line: a line from 1.0 s to 3.5 s gives time 1.0, index i, duration 2.5.
    const int n = static_cast<int>(s.second_lines ? std::size(kSecondTextLines) : std::size(kTextLines));
    for (int i = 0; i < n; ++i)
      events_.push_back({t.lines[i].start_seconds, i, t.lines[i].end_seconds - t.lines[i].start_seconds, track});
    return true;
  }
  for (int i = 0; i < kSubtitleRectCount; ++i) {
    const SubtitleRect& r = kSubtitleRects[i];
    events_.push_back({r.start_seconds, i, r.end_seconds - r.start_seconds, track});
    // A clearing event sits at the rectangle's end time, with rect -1 and no duration.
    if (s.clear_events) events_.push_back({r.end_seconds, -1, 0, track});
  }
  return true;
}

void SubtitleStreams::SortEvents() {
  // Stable, so equal times keep insertion order: a clear pushed at one rectangle's end stays
  // before the next rectangle of its stream if that starts at the same moment.
  std::stable_sort(events_.begin(), events_.end(), [](const Event& a, const Event& b) { return a.time < b.time; });
}

double SubtitleStreams::NextTime() const {
  // Infinity never wins the caller's earliest-time comparison, so exhausted subtitles drop out.
  return next_ < events_.size() ? events_[next_].time : std::numeric_limits<double>::infinity();
}

bool SubtitleStreams::WriteNext(AVFormatContext* oc, AVPacket* pkt) {
  // Precondition: NextTime() is finite; next_ is not bounds-checked.
  const Event& ev = events_[next_++];
  std::vector<uint8_t> bitmap;
  uint32_t palette[256] = {};
  AVSubtitleRect rect{};
  AVSubtitleRect* rects[1] = {&rect};
  AVSubtitle sub{};
  // AVSubtitle pts is in AV_TIME_BASE units: 1.5 s becomes 1500000.
  sub.pts = std::llround(ev.time * AV_TIME_BASE);
  sub.start_display_time = 0;
  std::string line;
  const Track& t = tracks_[ev.track];
  if (t.lines) {
    // The fields before the text of an ASS event, with the line's index first, Default style and
    // zero margins.
    line = std::to_string(ev.rect) + ",0,Default,,0,0,0,,";
    if (t.placed) line += "{\\pos(" + std::to_string(kAssLineX) + "," + std::to_string(kAssLineY) + ")}";
    line += t.lines[ev.rect].text;
    rect.type = SUBTITLE_ASS;
    // line outlives the encode call below, so the pointer stays valid.
    rect.ass = line.data();
    sub.num_rects = 1;
    sub.rects = rects;
    sub.end_display_time = static_cast<uint32_t>(std::lround(ev.duration * 1000));
  } else if (ev.rect >= 0) {
    const SubtitleRect& r = kSubtitleRects[ev.rect];
    // Every pixel is index 1, which fills the rectangle with r.argb; index 0 is transparent.
    bitmap.assign(static_cast<size_t>(r.width) * r.height, 1);
    palette[0] = 0x00000000u;  // transparent
    palette[1] = r.argb;
    rect.x = r.x;
    rect.y = r.y;
    rect.w = r.width;
    rect.h = r.height;
    rect.nb_colors = 4;
    rect.data[0] = bitmap.data();
    rect.linesize[0] = r.width;
    rect.data[1] = reinterpret_cast<uint8_t*>(palette);
    rect.linesize[1] = 4 * 4;
    rect.type = SUBTITLE_BITMAP;
    sub.num_rects = 1;
    sub.rects = rects;
    sub.end_display_time = static_cast<uint32_t>(std::lround(ev.duration * 1000));
  }
  // The encoder writes into this 1 MiB buffer and returns a negative code on failure.
  std::vector<uint8_t> buf(1 << 20);
  int size = avcodec_encode_subtitle(t.ctx, buf.data(), static_cast<int>(buf.size()), &sub);
  if (size < 0) return hooks_.fail("subtitle encoding failed", size);
  int r = av_new_packet(pkt, size);
  if (r < 0) return hooks_.fail("out of memory", r);
  std::memcpy(pkt->data, buf.data(), static_cast<size_t>(size));
  // Milliseconds, matching ctx time_base: 2.25 s gives 2250 before rescaling.
  pkt->pts = pkt->dts = std::llround(ev.time * 1000);
  pkt->duration = std::llround(ev.duration * 1000);
  pkt->flags |= AV_PKT_FLAG_KEY;
  av_packet_rescale_ts(pkt, t.ctx->time_base, t.st->time_base);
  pkt->stream_index = t.st->index;
  // A failed write returns whatever the hooks' fail returns.
  if ((r = av_interleaved_write_frame(oc, pkt)) < 0) return hooks_.fail("writing a subtitle failed", r);
  return true;
}

}  // namespace zv::fixtures
