/*
 * Writes one synthetic media file from an OutputSpec. WriteFixture builds a Writer, and its Run
 * goes through three steps, each starting only if the one before it succeeded. Open creates the
 * muxer, encoders, streams, chapters and programs and writes the header. Encode emits pictures,
 * tones and subtitle events in time order and then drains the encoders. Finish writes the trailer
 * and closes the file. The shared muxer context oc_ and the one reusable packet pkt_ serve every
 * stream, and SendFrame carries each encoder's packets into the muxer. Any failure records its
 * message through Fail, and the destructor releases whatever had been allocated.
 */
#include "fixture_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
}

#include "fixture_list.h"
#include "subtitle_stream_writer.h"

namespace zv::fixtures {
namespace {

// Fine detail drifting a few pixels a frame, from a fixed hash: deterministic,
// and as costly to decode as real footage rather than a flat ramp.
int FrameTexture(int frame, int x, int y, int amplitude) {
  // The pattern at frame f+1 equals the frame-f pattern read 3 pixels right and 1 row down, so the
  // detail drifts left and up while staying the same from run to run.
  uint32_t u = uint32_t(x + 3 * frame) * 73856093u ^ uint32_t(y + frame) * 19349663u;
  u ^= u >> 13;
  u *= 0x5bd1e995u;
  u ^= u >> 15;
  // The result lies in [-amplitude, amplitude]: for amplitude 3, u % 7 gives 0..6, which becomes
  // -3..3.
  return int(u % uint32_t(2 * amplitude + 1)) - amplitude;
}

// Turns a negative FFmpeg error code into its text, for Fail's parenthesised suffix.
std::string AvErr(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

// One sound stream being written.
struct AudioTrack {
  AVCodecContext* ctx = nullptr;
  AVStream* st = nullptr;
  AVFrame* frame = nullptr;
  // samples is the stream's total length in samples and next is the first sample not yet encoded;
  // next doubles as the pts of the next frame.
  int64_t samples = 0, next = 0;
  // Samples per encoder call; the last call may carry fewer.
  int frame_size = 0;
  // Shifts which tone each channel carries, so one track can differ from another.
  int tone_offset = 0;
};

// One output file being written; frees everything it holds on destruction.
class Writer {
public:
  Writer(const OutputSpec& spec, std::string* err) : spec_(spec), err_(err) {}
  // Also runs after a failed Open or Encode, so it closes the output file itself if Finish never
  // closed it; avcodec_free_context and av_frame_free accept null pointers.
  ~Writer() {
    avcodec_free_context(&video_);
    for (AudioTrack& a : audio_) {
      avcodec_free_context(&a.ctx);
      av_frame_free(&a.frame);
    }
    av_frame_free(&vframe_);
    av_packet_free(&pkt_);
    if (oc_) {
      if (oc_->pb) avio_closep(&oc_->pb);
      avformat_free_context(oc_);
    }
  }

  bool Run() {
    return Open() && Encode() && Finish();
  }

private:
  // Returns false so that callers can write "return Fail(...)"; only a negative code adds the
  // library's error text after the path and message.
  bool Fail(const std::string& what, int code = 0) {
    *err_ = spec_.path + ": " + what + (code < 0 ? " (" + AvErr(code) + ")" : "");
    return false;
  }

  bool Open() {
    // The muxer is chosen by spec_.format rather than guessed from the path's extension.
    int r = avformat_alloc_output_context2(&oc_, nullptr, spec_.format.c_str(), spec_.path.c_str());
    if (r < 0 || !oc_) return Fail("cannot create muxer " + spec_.format, r);
    oc_->flags |= AVFMT_FLAG_BITEXACT;
    // max_delay_us is in microseconds, the unit of the muxer's max_delay; negative keeps the muxer
    // default.
    if (spec_.max_delay_us >= 0) oc_->max_delay = static_cast<int>(spec_.max_delay_us);
    pkt_ = av_packet_alloc();
    if (!pkt_) return Fail("out of memory");
    // Streams are created in the order video, first audio, more audio, then subtitles, which is
    // the index order ProgramSpec.streams relies on.
    if (spec_.video && !OpenVideo(*spec_.video)) return false;
    if (spec_.audio && !OpenAudio(*spec_.audio)) return false;
    for (const AudioSpec& a : spec_.more_audio)
      if (!OpenAudio(a)) return false;
    // Without video, subtitles are laid out for the fixed kSubtitleVideo size.
    const int subWidth = spec_.video ? spec_.video->width : kSubtitleVideoWidth;
    const int subHeight = spec_.video ? spec_.video->height : kSubtitleVideoHeight;
    if (spec_.subtitles && !subs_.Add(*spec_.subtitles, subWidth, subHeight)) return false;
    for (const SubtitleSpec& t : spec_.more_subtitles)
      if (!subs_.Add(t, subWidth, subHeight)) return false;
    // Events of all subtitle streams are ordered here once, before Encode asks NextTime for the
    // earliest.
    subs_.SortEvents();
    for (const auto& [k, v] : spec_.metadata) av_dict_set(&oc_->metadata, k.c_str(), v.c_str(), 0);
    // Chapters and programs go in before the header is written so the muxer can store them;
    // programs check indices against the streams created above.
    if (!AddChapters() || !AddPrograms()) return false;
    // The file is opened only after every stream exists, and its handle must exist before the
    // header is written.
    if ((r = avio_open(&oc_->pb, spec_.path.c_str(), AVIO_FLAG_WRITE)) < 0)
      return Fail("cannot create the file", r);
    AVDictionary* opts = nullptr;
    for (const auto& [k, v] : spec_.muxer_options) av_dict_set(&opts, k.c_str(), v.c_str(), 0);
    r = avformat_write_header(oc_, &opts);
    // avformat_write_header removes each option it consumed, so any entry left over was not
    // understood; this counts as a failure even when the header was written.
    bool unused = av_dict_count(opts) > 0;
    av_dict_free(&opts);
    if (r < 0) return Fail("cannot write the header", r);
    if (unused) return Fail("muxer ignored an option");
    return true;
  }

  // Every encoder is single-threaded and bit-exact so repeated runs write identical bytes; it gets
  // a global header when the container stores codec setup out of band.
  AVCodecContext* NewEncoder(const std::string& name, const AVCodec** codec) {
    *codec = avcodec_find_encoder_by_name(name.c_str());
    if (!*codec) {
      Fail("encoder " + name + " is not available");
      return nullptr;
    }
    AVCodecContext* c = avcodec_alloc_context3(*codec);
    if (!c) {
      Fail("out of memory");
      return nullptr;
    }
    c->thread_count = 1;
    c->flags |= AV_CODEC_FLAG_BITEXACT;
    if (oc_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return c;
  }

  bool OpenEncoder(AVCodecContext* c, const AVCodec* codec, const Options& options, AVStream** st) {
    AVDictionary* opts = nullptr;
    for (const auto& [k, v] : options) av_dict_set(&opts, k.c_str(), v.c_str(), 0);
    // As with the muxer, leftover dictionary entries mean the encoder ignored an option, and that
    // is reported as a failure.
    int r = avcodec_open2(c, codec, &opts);
    bool unused = av_dict_count(opts) > 0;
    av_dict_free(&opts);
    if (r < 0) return Fail(std::string("cannot open encoder ") + codec->name, r);
    if (unused) return Fail(std::string("encoder ") + codec->name + " ignored an option");
    *st = avformat_new_stream(oc_, nullptr);
    if (!*st) return Fail("out of memory");
    if ((r = avcodec_parameters_from_context((*st)->codecpar, c)) < 0) return Fail("codec parameters", r);
    (*st)->time_base = c->time_base;
    return true;
  }

  bool OpenVideo(const VideoSpec& v) {
    const AVCodec* codec = nullptr;
    if (!(video_ = NewEncoder(v.encoder, &codec))) return false;
    video_->width = v.width;
    video_->height = v.height;
    video_->pix_fmt = AV_PIX_FMT_YUV420P;
    // A time base of 1/fps makes each frame's pts its frame index: at 25 fps frame 50 is at 2 s.
    video_->time_base = AVRational{1, v.fps};
    video_->framerate = AVRational{v.fps, 1};
    video_->gop_size = v.gop;
    if (v.max_b_frames >= 0) video_->max_b_frames = v.max_b_frames;
    if (v.sar_num > 0) video_->sample_aspect_ratio = AVRational{v.sar_num, v.sar_den};
    if (v.qscale > 0) {
      video_->flags |= AV_CODEC_FLAG_QSCALE;
      // The lambda value derived from the requested quantiser takes effect through the QSCALE flag
      // set above.
      video_->global_quality = FF_QP2LAMBDA * v.qscale;
    }
    if (v.bit_rate > 0) video_->bit_rate = v.bit_rate;
    if (v.low_delay) video_->flags |= AV_CODEC_FLAG_LOW_DELAY;
    // edge == 2 asks for interlaced coding, with the top field first to match the frame flags set
    // in EncodeVideoFrame.
    if (v.edge == 2) {
      video_->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
      video_->field_order = AV_FIELD_TT;
    }
    if (v.colorspace >= 0) video_->colorspace = static_cast<AVColorSpace>(v.colorspace);
    if (v.full_range) video_->color_range = AVCOL_RANGE_JPEG;
    if (!OpenEncoder(video_, codec, v.options, &vst_)) return false;
    if (v.rotation != 0 || v.hflip) {
      // Nine 32-bit entries make the 3x3 display matrix stored as stream side data.
      auto* m = reinterpret_cast<int32_t*>(av_stream_new_side_data(vst_, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
      if (!m) return Fail("out of memory");
      av_display_rotation_set(m, -v.rotation);  // the matrix turns counter-clockwise
      av_display_matrix_flip(m, v.hflip ? 1 : 0, 0);
      // The MP4 muxer stores the track matrix so that reading it back gives
      // b and c negated: written that way, the file reads as meant.
      m[1] = -m[1];
      m[3] = -m[3];
    }
    vst_->avg_frame_rate = video_->framerate;
    vst_->sample_aspect_ratio = video_->sample_aspect_ratio;
    if (!v.language.empty()) av_dict_set(&vst_->metadata, "language", v.language.c_str(), 0);
    vframe_ = av_frame_alloc();
    if (!vframe_) return Fail("out of memory");
    vframe_->format = video_->pix_fmt;
    vframe_->width = v.width;
    vframe_->height = v.height;
    vframe_->sample_aspect_ratio = video_->sample_aspect_ratio;
    int r = av_frame_get_buffer(vframe_, 0);
    if (r < 0) return Fail("picture buffer", r);
    // Rounded total frame count: 4 seconds at 25 fps gives 100.
    video_frames_ = std::llround(spec_.seconds * v.fps);
    return true;
  }

  bool OpenAudio(const AudioSpec& a) {
    const AVCodec* codec = nullptr;
    audio_.push_back(AudioTrack{});
    // t refers into audio_ only while this call runs, since a later push_back may move the
    // elements.
    AudioTrack& t = audio_.back();
    t.tone_offset = a.tone_offset;
    AVCodecContext*& ctx = t.ctx;
    if (!(ctx = NewEncoder(a.encoder, &codec))) return false;
    // The encoder's first listed sample format is used, and S16 is the fallback when it lists
    // none.
    ctx->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    ctx->sample_rate = a.sample_rate;
    ctx->time_base = AVRational{1, a.sample_rate};
    if (a.bit_rate > 0) ctx->bit_rate = a.bit_rate;
    // Take the encoder's own layout with this many channels where it lists any.
    bool have_layout = false;
    // The library's layout list ends with an entry whose channel count is zero; the default layout
    // for the channel count is the fallback.
    for (const AVChannelLayout* l = codec->ch_layouts; l && l->nb_channels; ++l) {
      if (l->nb_channels == a.channels) {
        av_channel_layout_copy(&ctx->ch_layout, l);
        have_layout = true;
        break;
      }
    }
    if (!have_layout) av_channel_layout_default(&ctx->ch_layout, a.channels);
    if (!OpenEncoder(ctx, codec, a.options, &t.st)) return false;
    if (!a.language.empty()) av_dict_set(&t.st->metadata, "language", a.language.c_str(), 0);
    if (!a.title.empty()) av_dict_set(&t.st->metadata, "title", a.title.c_str(), 0);
    t.frame = av_frame_alloc();
    if (!t.frame) return Fail("out of memory");
    // A frame size of 0 means the encoder takes any size, and then frames of 1024 samples are
    // sent.
    t.frame_size = ctx->frame_size > 0 ? ctx->frame_size : 1024;
    t.frame->format = ctx->sample_fmt;
    t.frame->sample_rate = a.sample_rate;
    t.frame->nb_samples = t.frame_size;
    av_channel_layout_copy(&t.frame->ch_layout, &ctx->ch_layout);
    int r = av_frame_get_buffer(t.frame, 0);
    if (r < 0) return Fail("sound buffer", r);
    // Total samples: 4 s at 48000 Hz gives 192000.
    t.samples = std::llround(spec_.seconds * a.sample_rate);
    return true;
  }

  bool AddChapters() {
    if (spec_.chapters.empty()) return true;
    // The chapter array is filled here, and nb_chapters counts only the entries that were actually
    // allocated, so a failure part way leaves a consistent count.
    oc_->chapters = static_cast<AVChapter**>(av_calloc(spec_.chapters.size(), sizeof(AVChapter*)));
    if (!oc_->chapters) return Fail("out of memory");
    for (size_t i = 0; i < spec_.chapters.size(); ++i) {
      AVChapter* ch = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
      if (!ch) return Fail("out of memory");
      oc_->chapters[oc_->nb_chapters++] = ch;
      ch->id = static_cast<int64_t>(i);
      ch->time_base = AVRational{1, 1000};
      // Chapter times are kept in milliseconds: a start of 1.5 s becomes 1500.
      ch->start = std::llround(spec_.chapters[i].start * 1000);
      ch->end = std::llround(spec_.chapters[i].end * 1000);
      av_dict_set(&ch->metadata, "title", spec_.chapters[i].title.c_str(), 0);
    }
    return true;
  }

  bool AddPrograms() {
    for (const ProgramSpec& p : spec_.programs) {
      AVProgram* prog = av_new_program(oc_, p.id);
      if (!prog) return Fail("out of memory");
      if (!p.name.empty()) av_dict_set(&prog->metadata, "service_name", p.name.c_str(), 0);
      for (int s : p.streams) {
        // Indices follow the stream creation order in Open, so an index outside the created
        // streams is rejected.
        if (s < 0 || s >= static_cast<int>(oc_->nb_streams)) return Fail("program lists a missing stream");
        av_program_add_stream_index(oc_, p.id, s);
      }
    }
    return true;
  }

  // Each pass writes whichever source has the earliest next timestamp, and a source that is
  // finished reports infinity; the loop ends when all three are infinite.
  bool Encode() {
    const double inf = std::numeric_limits<double>::infinity();
    for (;;) {
      // For example, at 25 fps video frame 3 is at 0.12 s, while audio at 48000 Hz with next 6144
      // is at 0.128 s, so the video frame is written first.
      double tv = vnext_ < video_frames_ ? static_cast<double>(vnext_) / spec_.video->fps : inf;
      double ta = inf;
      AudioTrack* next_audio = nullptr;
      for (AudioTrack& a : audio_) {
        const double t = a.next < a.samples ? static_cast<double>(a.next) / a.ctx->sample_rate : inf;
        // The strict comparison makes the earlier-listed track win when two tracks tie.
        if (t < ta) ta = t, next_audio = &a;
      }
      double ts = subs_.NextTime();
      if (tv == inf && ta == inf && ts == inf) break;
      bool ok;
      // On ties subtitles go first, then video ahead of audio; when ts is infinite the first test
      // fails unless tv is also infinite.
      if (ts <= tv && ts <= ta) ok = subs_.WriteNext(oc_, pkt_);
      else if (tv <= ta) ok = EncodeVideoFrame();
      else ok = EncodeAudioFrame(*next_audio);
      if (!ok) return false;
    }
    // A null frame makes the encoder drain its delayed packets; the subtitle streams need no drain
    // here.
    if (video_ && !SendFrame(video_, vst_, nullptr)) return false;
    for (AudioTrack& a : audio_)
      if (!SendFrame(a.ctx, a.st, nullptr)) return false;
    return true;
  }

  void DrawBars(BarMatrix m, bool fullRange) {
    const int w = vframe_->width, h = vframe_->height;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) vframe_->data[0][y * vframe_->linesize[0] + x] = BarToYuv(BarAt(x, w), m, fullRange).y;
    // 4:2:0 chroma is half size rounded up (241 rows give 121), and each chroma sample takes the
    // colour of the left column of its pixel pair.
    for (int y = 0; y < (h + 1) / 2; ++y)
      for (int x = 0; x < (w + 1) / 2; ++x) {
        const BarYuv c = BarToYuv(BarAt(2 * x, w), m, fullRange);
        vframe_->data[1][y * vframe_->linesize[1] + x] = c.cb;
        vframe_->data[2][y * vframe_->linesize[2] + x] = c.cr;
      }
  }

  bool EncodeVideoFrame() {
    // The encoder may still hold the previous frame's buffer, so it is copied first if it is
    // shared.
    int r = av_frame_make_writable(vframe_);
    if (r < 0) return Fail("picture buffer", r);
    const int w = vframe_->width, h = vframe_->height, n = static_cast<int>(vnext_);
    const int texture = spec_.video ? spec_.video->texture : 0;
    if (spec_.video && spec_.video->edge > 0) {
      const bool interlaced = spec_.video->edge == 2;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          vframe_->data[0][y * vframe_->linesize[0] + x] = x < EdgeAt(n, y, interlaced) ? kLumaWhite : kLumaBlack;
      for (int p = 1; p < 3; ++p)
        for (int y = 0; y < (h + 1) / 2; ++y) std::memset(vframe_->data[p] + y * vframe_->linesize[p], kChromaNeutral, (w + 1) / 2);
      vframe_->interlaced_frame = interlaced ? 1 : 0;
      vframe_->top_field_first = interlaced ? 1 : 0;
      vframe_->pts = vnext_++;
      return SendFrame(video_, vst_, vframe_);
    }
    if (spec_.video && spec_.video->bars >= 0) {
      DrawBars(static_cast<BarMatrix>(spec_.video->bars), spec_.video->full_range);
      vframe_->pts = vnext_++;
      return SendFrame(video_, vst_, vframe_);
    }
    for (int y = 0; y < h; ++y) {
      uint8_t* row = vframe_->data[0] + y * vframe_->linesize[0];
      for (int x = 0; x < w; ++x) {
        int v = FrameLuma(n, x, y, w, h);
        // Texture is not added to pure white or black pixels; other values are clamped to the
        // 16..235 video range, so 230 plus up to 10 becomes at most 235.
        if (texture > 0 && v != kLumaWhite && v != kLumaBlack) v += FrameTexture(n, x, y, texture);
        row[x] = static_cast<uint8_t>(std::clamp(v, 16, 235));
      }
    }
    for (int y = 0; y < (h + 1) / 2; ++y) {
      uint8_t* cb = vframe_->data[1] + y * vframe_->linesize[1];
      uint8_t* cr = vframe_->data[2] + y * vframe_->linesize[2];
      for (int x = 0; x < (w + 1) / 2; ++x) {
        cb[x] = FrameCb(2 * x, 2 * y, w, h);
        cr[x] = FrameCr(2 * x, 2 * y, w, h);
      }
    }
    vframe_->pts = vnext_++;
    return SendFrame(video_, vst_, vframe_);
  }

  bool EncodeAudioFrame(AudioTrack& t) {
    int r = av_frame_make_writable(t.frame);
    if (r < 0) return Fail("sound buffer", r);
    const int rate = t.ctx->sample_rate, channels = t.ctx->ch_layout.nb_channels;
    // Only the last frame is shorter: 192000 samples in frames of 1024 gives 187 full frames and
    // then 512 samples.
    const int n = static_cast<int>(std::min<int64_t>(t.frame_size, t.samples - t.next));
    t.frame->nb_samples = n;
    const AVSampleFormat fmt = t.ctx->sample_fmt;
    const bool planar = av_sample_fmt_is_planar(fmt);
    for (int c = 0; c < channels; ++c) {
      for (int i = 0; i < n; ++i) {
        double v = ToneSample(c + t.tone_offset, t.next + i, rate);
        // Planar formats give each channel its own plane; packed ones interleave, so in stereo
        // sample 5 of channel 1 sits at slot 11.
        int slot = planar ? i : i * channels + c;
        uint8_t* base = t.frame->data[planar ? c : 0];
        switch (av_get_packed_sample_fmt(fmt)) {
          case AV_SAMPLE_FMT_S16:
            reinterpret_cast<int16_t*>(base)[slot] = ToneSampleS16(c + t.tone_offset, t.next + i, rate);
            break;
          case AV_SAMPLE_FMT_S32:
            // The tone value is scaled to the full 32-bit range.
            reinterpret_cast<int32_t*>(base)[slot] = static_cast<int32_t>(std::lrint(v * 2147483647.0));
            break;
          case AV_SAMPLE_FMT_FLT:
            reinterpret_cast<float*>(base)[slot] = static_cast<float>(v);
            break;
          case AV_SAMPLE_FMT_DBL:
            reinterpret_cast<double*>(base)[slot] = v;
            break;
          default:
            // A format with no case here stops the file with an error.
            return Fail(std::string("unsupported sample format ") + av_get_sample_fmt_name(fmt));
        }
      }
    }
    // With a 1/sample_rate time base the pts is simply the index of the frame's first sample.
    t.frame->pts = t.next;
    t.next += n;
    return SendFrame(t.ctx, t.st, t.frame);
  }

  bool SendFrame(AVCodecContext* c, AVStream* st, AVFrame* frame) {
    int r = avcodec_send_frame(c, frame);
    if (r < 0) return Fail(std::string("encoding with ") + c->codec->name + " failed", r);
    for (;;) {
      r = avcodec_receive_packet(c, pkt_);
      // EAGAIN means the encoder needs more input and EOF means it has been fully drained; both
      // end this call successfully.
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return Fail(std::string("encoding with ") + c->codec->name + " failed", r);
      // Packets leave the encoder in its time base and go into the muxer in the stream's.
      av_packet_rescale_ts(pkt_, c->time_base, st->time_base);
      pkt_->stream_index = st->index;
      if ((r = av_interleaved_write_frame(oc_, pkt_)) < 0) return Fail("writing a packet failed", r);
    }
  }

  bool Finish() {
    int r = av_write_trailer(oc_);
    if (r < 0) return Fail("cannot write the trailer", r);
    // avio_closep sets the handle to null, so the destructor does not close the file a second
    // time.
    if ((r = avio_closep(&oc_->pb)) < 0) return Fail("cannot close the file", r);
    return true;
  }

  const OutputSpec& spec_;
  std::string* err_;
  AVFormatContext* oc_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVStream* vst_ = nullptr;
  AVFrame* vframe_ = nullptr;
  AVPacket* pkt_ = nullptr;
  int64_t video_frames_ = 0, vnext_ = 0;
  std::vector<AudioTrack> audio_;
  // The subtitle writer reaches this Writer's encoder setup, with no private options, and its
  // error reporting through these callbacks, so its failures land in the same *err.
  SubtitleStreams subs_{{[this](const std::string& name, const AVCodec** codec) { return NewEncoder(name, codec); },
                         [this](AVCodecContext* c, const AVCodec* codec, AVStream** st) {
                           return OpenEncoder(c, codec, {}, st);
                         },
                         [this](const std::string& what, int code) { return Fail(what, code); }}};
};

}  // namespace

// The Writer lives on the stack, so all its resources are freed whether Run succeeds or not.
bool WriteFixture(const OutputSpec& spec, std::string* err) {
  Writer w(spec, err);
  return w.Run();
}

}  // namespace zv::fixtures
