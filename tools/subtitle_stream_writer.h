#pragma once
// The subtitle streams of one output file: bitmap streams with the rectangles
// of kSubtitleRects, text streams (SubRip, ASS) with the lines of kTextLines
// or kSecondTextLines, every stream's events kept in time order for the
// muxing loop.
#include <functional>
#include <string>
#include <vector>

#include "fixture_writer.h"

struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct AVPacket;
struct AVStream;

namespace zv::fixtures {

struct TextLine;

// What the file's writer lends: encoders set up and streams added as for
// its other streams, and its error report (returns false).
struct SubtitleWriterHooks {
  std::function<AVCodecContext*(const std::string& name, const AVCodec** codec)> new_encoder;
  std::function<bool(AVCodecContext* c, const AVCodec* codec, AVStream** st)> open_encoder;
  std::function<bool(const std::string& what, int code)> fail;
};

class SubtitleStreams {
public:
  explicit SubtitleStreams(SubtitleWriterHooks hooks) : hooks_(std::move(hooks)) {}
  ~SubtitleStreams();
  SubtitleStreams(const SubtitleStreams&) = delete;
  SubtitleStreams& operator=(const SubtitleStreams&) = delete;

  // A stream over a picture of width x height, with its events.
  bool Add(const SubtitleSpec& s, int width, int height);
  // Once every stream is added: the events in time order (a stream's own
  // stay in theirs).
  void SortEvents();
  // The next event's time in seconds; infinity after the last.
  double NextTime() const;
  // Encodes and writes the next event through pkt.
  bool WriteNext(AVFormatContext* oc, AVPacket* pkt);

private:
  struct Event {
    double time;          // seconds
    int rect = -1;        // index into kSubtitleRects (or the text lines), -1 for a clearing event
    double duration = 0;  // seconds the rectangle stays
    size_t track = 0;     // the stream it goes to
  };
  struct Track {
    AVCodecContext* ctx = nullptr;
    AVStream* st = nullptr;
    const TextLine* lines = nullptr;  // text streams: what their events' rect indexes
    bool placed = false;              // lines carry kAssLineX/Y
  };

  SubtitleWriterHooks hooks_;
  std::vector<Track> tracks_;
  std::vector<Event> events_;
  size_t next_ = 0;
};

}  // namespace zv::fixtures
