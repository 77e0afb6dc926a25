/*
 * Reads the open file's sound and subtitle streams into two lists numbered from 1 with display
 * names, and keeps them in a mutex-guarded list tagged with an owner pointer. Calls whose owner
 * differs from the one last given to Set are ignored or answered empty. A user's request sets the
 * chosen stream at once and records a pending switch. The reader takes that switch with Take,
 * carries it out, and reports what actually plays through SetPlaying.
 */
#include "engine/track_list.h"

#include "runtime/av_headers.h"
#include "runtime/entry_points.h"

namespace zv {

namespace {

// Empty when the key is missing or has no value.
std::string Tag(const AVStream* s, const char* key) {
  const AVDictionaryEntry* e = ff::av_dict_get(s->metadata, key, nullptr, 0);
  return e && e->value ? std::string(e->value) : std::string();
}

// "N: lang - title (details)", leaving out what the stream does not say.
std::string TrackName(int number, const AVStream* s, const std::string& details) {
  // "und" counts as no language. Example: language "fre", title "Commentary", number 2, details
  // "aac, 2 ch" gives "2: fre - Commentary (aac, 2 ch)"; with neither tag it gives "2 (aac, 2
  // ch)".
  std::string label = Tag(s, "language");
  if (label == "und") label.clear();
  const std::string title = Tag(s, "title");
  if (!title.empty()) label += (label.empty() ? "" : " - ") + title;
  std::string name = std::to_string(number);
  if (!label.empty()) name += ": " + label;
  return name + " (" + details + ")";
}

std::string CodecName(const AVStream* s) {
  const char* n = ff::avcodec_get_name(s->codecpar->codec_id);
  // A null or empty codec name shows as "unknown".
  return n && *n ? n : "unknown";
}

bool IsTextCodec(const AVStream* s) {
  const AVCodecDescriptor* d = ff::avcodec_descriptor_get(s->codecpar->codec_id);
  return d && (d->props & AV_CODEC_PROP_TEXT_SUB);
}

void MarkCurrent(std::vector<TTrack>& tracks, int stream) {
  for (TTrack& t : tracks) t.Current = t.Stream == stream;
}

}  // namespace

TFileTracks ReadTracks(const AVFormatContext* ic) {
  TFileTracks out;
  if (!ic) return out;
  // Streams that are neither sound nor subtitles are skipped, so each kind is numbered only among
  // its own entries.
  for (unsigned i = 0; i < ic->nb_streams; ++i) {
    const AVStream* s = ic->streams[i];
    TTrack t;
    t.Stream = int(i);
    if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
      const int channels = s->codecpar->ch_layout.nb_channels;
      std::string details = CodecName(s);
      if (channels > 0) details += ", " + std::to_string(channels) + " ch";
      t.Name = TrackName(int(out.Audio.size()) + 1, s, details);
      out.Audio.push_back(std::move(t));
    } else if (s->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE) {
      t.Text = IsTextCodec(s);
      t.Name = TrackName(int(out.Subtitles.size()) + 1, s, CodecName(s));
      out.Subtitles.push_back(std::move(t));
    }
  }
  return out;
}

int TrackStream(const std::vector<TTrack>& ATracks, int ANumber, int AFallback) {
  // ANumber of 0, negative, or past the list gives AFallback; with three tracks, ANumber 2 gives
  // ATracks[1].Stream.
  return ANumber >= 1 && ANumber <= int(ATracks.size()) ? ATracks[size_t(ANumber - 1)].Stream : AFallback;
}

void TTrackList::Set(const void* AOwner, TFileTracks ATracks, int AAudioStream, int ASubtitleStream) {
  std::lock_guard<std::mutex> g(FLock);
  // No owner check here: the list and any pending switches of an earlier playback are replaced.
  FOwner = AOwner;
  FTracks = std::move(ATracks);
  FAudio = AAudioStream;
  FSubtitle = ASubtitleStream;
  FPending = {};
}

void TTrackList::Clear(const void* AOwner) {
  std::lock_guard<std::mutex> g(FLock);
  // Only the owner clears the list, so an older playback closing late cannot wipe a newer one's.
  if (FOwner != AOwner) return;
  FOwner = nullptr;
  FTracks = {};
  FAudio = FSubtitle = -1;
  FPending = {};
}

TFileTracks TTrackList::Get(const void* AOwner) const {
  std::lock_guard<std::mutex> g(FLock);
  // A null owner never matches, even though FOwner is null after Clear.
  if (!AOwner || FOwner != AOwner) return {};
  TFileTracks out = FTracks;
  MarkCurrent(out.Audio, FAudio);
  MarkCurrent(out.Subtitles, FSubtitle);
  return out;
}

bool TTrackList::RequestAudio(const void* AOwner, int AStream) {
  std::lock_guard<std::mutex> g(FLock);
  if (!AOwner || FOwner != AOwner) return false;
  // Set at once so Get shows the request as current before the reader carries it out.
  FAudio = AStream;
  FPending.Audio = true;
  FPending.AudioStream = AStream;
  return true;
}

bool TTrackList::RequestSubtitle(const void* AOwner, int AStream) {
  std::lock_guard<std::mutex> g(FLock);
  if (!AOwner || FOwner != AOwner) return false;
  FSubtitle = AStream;
  FPending.Subtitle = true;
  FPending.SubtitleStream = AStream;
  return true;
}

bool TTrackList::Pending(const void* AOwner) const {
  std::lock_guard<std::mutex> g(FLock);
  return AOwner && FOwner == AOwner && (FPending.Audio || FPending.Subtitle);
}

bool TTrackList::Take(const void* AOwner, TStreamSwitch& ASwitch) {
  std::lock_guard<std::mutex> g(FLock);
  if (!AOwner || FOwner != AOwner || !(FPending.Audio || FPending.Subtitle)) return false;
  ASwitch = FPending;
  // Each request is handed over once; one made after this starts a new pending switch.
  FPending = {};
  return true;
}

void TTrackList::SetPlaying(const void* AOwner, int AAudioStream, int ASubtitleStream) {
  std::lock_guard<std::mutex> g(FLock);
  if (FOwner != AOwner) return;
  // A newer request than the one carried out keeps showing as chosen.
  if (!FPending.Audio) FAudio = AAudioStream;
  if (!FPending.Subtitle) FSubtitle = ASubtitleStream;
}

void TTrackList::SetPreferredAudio(int ANumber) {
  std::lock_guard<std::mutex> g(FLock);
  // A negative number is stored as 0, the file's own choice.
  FPreferredAudio = ANumber < 0 ? 0 : ANumber;
}

int TTrackList::PreferredAudio() const {
  std::lock_guard<std::mutex> g(FLock);
  return FPreferredAudio;
}

}  // namespace zv
