// Opening a file: the record, the demultiplexing thread's opening and closing
// phases, and the interrupts that bound or cancel blocking I/O while opening.
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/clocks.h"
#include "engine/display.h"
#include "engine/player.h"
#include "engine/play_requests.h"
#include "runtime/decoder.h"
#include "runtime/entry_points.h"
#include "runtime/format.h"
#include "runtime/interrupts.h"
#include "runtime/logger.h"
#include "runtime/main_thread.h"
#include "runtime/media_errors.h"
#include "runtime/orientation.h"
#include "runtime/programming_check.h"
#include "runtime/unicode_io.h"

namespace zv {

namespace {

// Means no open or read is in progress, so OpenTimeoutInterrupt never fires; a stored 0 instead
// means canceled.
constexpr int64_t IoIdle = INT64_MAX;

int64_t NowMicros() { return ff::av_gettime_relative(); }

bool IsCaptureDemuxer(const char* name) {
  return std::strcmp(name, "vfwcap") == 0 || std::strcmp(name, "vfwcapture") == 0 ||
         std::strcmp(name, "video4linux2,v4l2") == 0;
}

}  // namespace

// Asked by the format library during blocking I/O while opening; true aborts the call. Example:
// with a 5000 ms time-out and a start 6 s ago, 6,000,000 µs exceeds 5,000,000 µs and it aborts. A
// stored 0 aborts at once, even with a time-out of 0.
bool TCustomPlayer::OpenTimeoutInterrupt(void* Self, void* AOpaque) {
  auto* p = static_cast<TCustomPlayer*>(Self);
  // Answers only for this player's own registration.
  if (AOpaque != p) return false;
  int64_t start = p->FIoStartTime.load(std::memory_order_relaxed);
  if (start == IoIdle) return false;
  bool canceled = start == 0;
  // A cancel works whatever the time-out; 0 or less only disables the time-out.
  int timeout = p->IoTimeout();
  if (!canceled && (timeout <= 0 || NowMicros() - start <= int64_t(timeout) * 1000)) return false;
  DefaultLogger().Log(p, llInfo, canceled ? "connecting/reading canceled" : "connecting/reading timeout");
  return true;
}

// While the streams are opened and read, a blocking call is aborted once the opening stream's
// AbortRequest is 1; while FOpeningStream is null nothing aborts.
bool TCustomPlayer::AbortInterrupt(void* Self, void* AOpaque) {
  auto* p = static_cast<TCustomPlayer*>(Self);
  if (AOpaque != p) return false;
  TMediaState* s = p->FOpeningStream.load(std::memory_order_acquire);
  return s && s->AbortRequest.load(std::memory_order_relaxed) == 1;
}

// Starts the read thread and blocks the caller until it reports. OpenState 1 means the file is
// open and becomes the current stream; -1 means it failed and is still closing; -2 means closing
// has finished.
bool TCustomPlayer::StreamOpen(const std::string& AFileName, bool APaused) {
  ZV_CHECK(!CurStream(), "Assertion failure: StreamOpen with a file open.");
  TMediaState* playback = NewMediaState();
  if (!playback) {
    ReportError("av_mallocz() failed.", true);
    return false;
  }
  playback->Owner = this;
  // Every file starts at its own pace.
  FSpeed.Set(1.0);
  playback->Schedule.FollowSpeed(&FSpeed);
  // All three queues share the reader's gate.
  for (TPacketQueue* q : {&playback->AudioQueue, &playback->VideoQueue, &playback->SubtitleQueue}) q->TakenGate = &playback->ReaderGate;
  FVideoStats.Reset();
  if (APaused) {
    // Stored before the thread starts, so the reader sees the paused state from its first step.
    playback->Paused.store(1, std::memory_order_relaxed);
    playback->PausedDecodeCount.store(1, std::memory_order_relaxed);
  }
  playback->FileName = AFileName;
  playback->XLeft = playback->YTop = 0;
  try {
    playback->ReadThread = std::thread([this, playback] { ReadThreadMain(playback); });
  } catch (const std::system_error&) {
    ReportError("SDL_CreateThread() failed.", true);
    FreeMediaState(playback);
    return false;
  }
  // The read thread may need the main thread (an OnBeforeFindStreamInfo handler may hand work to it).
  while (playback->OpenState.load() == 0) {
    ServeMainThread();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The stream is published only now, after the read thread has filled it in.
  if (playback->OpenState.load() > 0) {
    FCurStream.store(playback, std::memory_order_release);
    return true;
  }
  // On failure the read thread still closes its streams, which may need the main thread too. The
  // state is freed only once it reaches -2 and the thread has been joined.
  while (playback->OpenState.load() == -1) {
    ServeMainThread();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  playback->ReadThread.join();
  FreeMediaState(playback);
  return false;
}

// Callbacks the demuxer loop makes into the player. In a file without video, a carried-out seek is
// reported as failed (no picture will follow), and seeking ends at once; with video, FSeeking is
// not cleared here.
TDemuxerSinks TCustomPlayer::DemuxerSinks(TMediaState* playback) {
  const bool video = playback->VideoStreamIndex >= 0;
  TDemuxerSinks sinks;
  sinks.PictureReady = [this] { FPictureReadyEvent.Set(); };
  sinks.PictureToCome = [this] { FPictureReadyEvent.Reset(); };
  sinks.SeekCarriedOut = [this, video](int64_t generation, bool failed) {
    NoteSeekCarriedOut(generation, failed || !video);
    FSeekDoneEvent.Set();
    if (!video) FSeeking.store(false);
  };
  sinks.Error = [this](const std::string& text) { ReportError(text, false); };
  sinks.Info = [this](const std::string& text) { DefaultLogger().Log(this, llInfo, text); };
  sinks.SwitchPending = [this, playback] { return FTracks.Pending(playback); };
  sinks.SwitchStreams = [this, playback] { return SwitchStreams(playback); };
  return sinks;
}

// Runs on the read thread. The lambda below opens the input, and its every early return is a
// failure; the closing steps after it are shared by failures and by the end of the read loop.
void TCustomPlayer::ReadThreadMain(TMediaState* playback) {
  const uint32_t tid = CurrentThreadId();
  const TInterruptEvent openCb{&TCustomPlayer::OpenTimeoutInterrupt, this};
  const TInterruptEvent abortCb{&TCustomPlayer::AbortInterrupt, this};
  const std::string& name = playback->FileName;
  int ret = -1;
  playback->VideoStreamIndex = playback->AudioStreamIndex = playback->SubtitleStreamIndex = -1;

  [&] {
    AVFormatContext* ic = ff::avformat_alloc_context();
    if (!ic) {
      SetLastErrMsg(FormatMediaError(name, AVERROR(ENOMEM)));
      return;
    }
    // Idle while the callback is registered, so the time-out cannot fire before its clock starts
    // below.
    FIoStartTime.store(IoIdle, std::memory_order_relaxed);
    InterruptCallbacks().Register(tid, this, openCb);
    InstallInterruptCallback(ic->interrupt_callback);
    AVDictionary* opts = nullptr;
    if (FrameWidth() > 0 && FrameHeight() > 0)
      ff::av_dict_set(&opts, "video_size", Format("%dx%d", {FrameWidth(), FrameHeight()}).c_str(), 0);
    ff::av_dict_set(&opts, "framerate", "25", 0);
    // The time-out counts from here, and restarts before stream-info probing, so opening and
    // probing each get the full time-out.
    FIoStartTime.store(NowMicros(), std::memory_order_relaxed);
    int err = OpenInputWithNames(&ic, name, playback->InputFormat, &opts);
    ff::av_dict_free(&opts);
    if (err < 0) {  // the library has freed ic
      SetLastErrMsg(FormatOpenError(name, err));
      return;
    }
    playback->FormatContext.reset(ic);
    TBeforeFindStreamInfoEvent before;
    {
      std::lock_guard<std::mutex> g(FEventLock);
      before = FOnBeforeFindStreamInfo;
    }
    // Copied under FEventLock and called outside it, so the handler may take long or hand work to
    // the main thread without the lock held.
    if (before) before(this, ic);

    FIoStartTime.store(NowMicros(), std::memory_order_relaxed);
    if (ff::avformat_find_stream_info(ic, nullptr) < 0) {
      SetLastErrMsg(Format("%s: could not find codec parameters", {name}));
      return;
    }
    // Probing may have read to the end or hit an error; both flags are cleared so that reading
    // starts afresh.
    if (ic->pb) {
      ic->pb->eof_reached = 0;
      ic->pb->error = 0;
    }
    playback->IsImageSequence = std::strcmp(ic->iformat->name, "image2") == 0;
    playback->IsCapture = IsCaptureDemuxer(ic->iformat->name);
    // StartTime keeps its earlier value when the container gives none; a Duration of -1 means
    // unknown.
    if (ic->start_time != AV_NOPTS_VALUE) playback->StartTime = ic->start_time;
    playback->Duration = ic->duration == AV_NOPTS_VALUE ? -1 : ic->duration;

    // Every stream starts discarded, so the demuxer drops its packets unless its discard setting
    // is changed.
    for (unsigned i = 0; i < ic->nb_streams; ++i) ic->streams[i]->discard = AVDISCARD_ALL;
    int video = -1, audio = -1, subtitle = -1;
    const bool withVideo = !DisableVideo() && !DisableDisplay();  // no output, no pictures
    if (withVideo) video = ff::av_find_best_stream(ic, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // Read while the context is still this thread's alone (see below).
    TFileTracks tracks = ReadTracks(ic);
    int bestAudio = -1;
    if (!DisableAudio()) {
      // The related-stream argument ties the audio choice to the chosen video stream.
      bestAudio = ff::av_find_best_stream(ic, AVMEDIA_TYPE_AUDIO, -1, video, nullptr, 0);
      // A track chosen beforehand is the one heard from the start.
      audio = TrackStream(tracks.Audio, FTracks.PreferredAudio(), bestAudio);
    }
    // Subtitles are chosen only with pictures, related to the audio stream if one was chosen,
    // otherwise to the video.
    if (withVideo)
      subtitle = ff::av_find_best_stream(ic, AVMEDIA_TYPE_SUBTITLE, -1, audio >= 0 ? audio : video, nullptr, 0);

    // From here opening no longer times out: the time-out callback is swapped for the abort one.
    // FOpeningStream is set first, so AbortInterrupt sees the stream as soon as it is registered.
    FIoStartTime.store(IoIdle, std::memory_order_relaxed);
    InterruptCallbacks().Unregister(tid, this, openCb);
    FOpeningStream.store(playback, std::memory_order_release);
    InterruptCallbacks().Register(tid, this, abortCb);

    // If the preferred audio track fails to open, the best audio track is tried instead, unless
    // the two are the same.
    if (audio >= 0 && StreamComponentOpen(playback, audio) < 0 && bestAudio >= 0 && bestAudio != audio)
      StreamComponentOpen(playback, bestAudio);
    if (video >= 0) StreamComponentOpen(playback, video);
    // No video opened: the sound is shown as a waveform when there is a display. The sound device
    // is started at once, since there is no picture to wait for.
    if (playback->VideoStreamIndex < 0 && !DisableDisplay()) playback->AudioOut.SetShowWaveform(true);
    if (playback->VideoStreamIndex < 0) playback->AudioOut.StartGate().Release(ClockMicros(), false);
    if (subtitle >= 0) StreamComponentOpen(playback, subtitle);

    if (playback->VideoStreamIndex < 0 && playback->AudioStreamIndex < 0) {
      std::string text = Format("%s: could not open codecs, no stream to play.", {name});
      // Say so when the sound stream failed for want of a device, not of a codec.
      if (const std::string why = SoundDeviceError(); audio >= 0 && !why.empty()) text += "\n" + why;
      SetLastErrMsg(text);
      return;
    }
    if (playback->VideoStream && playback->VideoStream->codecpar->width > 0) {
      playback->OpenFrameWidth = playback->VideoStream->codecpar->width;
      playback->OpenFrameHeight = playback->VideoStream->codecpar->height;
      // The pictures are shown upright.
      if (StreamOrientation(playback->VideoStream).SwapsSides())
        std::swap(playback->OpenFrameWidth, playback->OpenFrameHeight);
    }
    {
      // Made while the context is still this thread's alone: once reading,
      // the demuxer may add streams or replace metadata under a reader.
      TFFDecoder description;
      if (description.SetFormatContext(ic)) {
        description.GetFileInfoText(playback->FileInfoText);
        description.SetFormatContext(nullptr);
      }
      FChapters.Set(playback, ReadChapters(ic));
      FTracks.Set(playback, std::move(tracks), playback->AudioStreamIndex, playback->SubtitleStreamIndex);
    }
    // OpenState 1 wakes StreamOpen, which publishes the stream; RunDemuxer then runs the read loop
    // on this thread.
    playback->OpenState.store(1);
    RunDemuxer(playback, DemuxerSinks(playback));
    ret = 0;
  }();

  // Closing phase, reached from every failure above and after the read loop.
  FChapters.Clear(playback);
  FTracks.Clear(playback);
  // A failure before OpenState 1 becomes -1 here, so StreamOpen keeps serving the main thread
  // while closing goes on.
  if (playback->OpenState.load() != 1) playback->OpenState.store(-1);
  FIoStartTime.store(IoIdle, std::memory_order_relaxed);
  InterruptCallbacks().Unregister(tid, this, openCb);
  FOpeningStream.store(nullptr, std::memory_order_release);
  InterruptCallbacks().Unregister(tid, this, abortCb);
  // The decoding threads read the sound's stream (its clock): it goes last.
  if (playback->VideoStreamIndex >= 0) StreamComponentClose(playback, playback->VideoStreamIndex);
  if (playback->SubtitleStreamIndex >= 0) StreamComponentClose(playback, playback->SubtitleStreamIndex);
  if (playback->AudioStreamIndex >= 0) StreamComponentClose(playback, playback->AudioStreamIndex);
  playback->FormatContext.reset();
  // Only a failed open pushes a quit event; ret is 0 once the read loop has returned.
  if (ret != 0) PushQuitEvent(playback);
  // The sound device's failure left SDL's error text in this thread's storage.
  if (FSDL.SDL_TLSCleanup) FSDL.SDL_TLSCleanup();
  // Set to -2 last, after every stream is closed and the context freed, so StreamOpen may then
  // join the thread and free the state.
  if (playback->OpenState.load() == -1) playback->OpenState.store(-2);
}

}  // namespace zv
