/*
 * Draws the selected subtitle track and one on-screen message with libass into a single layer,
 * with every piece of state behind one mutex. Producers (OpenTrack, AddEvent, AddFileTrack,
 * ShowMessage and the setters) change state under the lock and set FRedraw or FForce, then call
 * the change sink after releasing it. The play thread calls TakeRedraw and Render. Render skips
 * libass when the geometry is unchanged and the media time stays inside the selected track's
 * cached steady span. Ready_Locked loads libass at first use, and Reset raises a generation number
 * so that file tracks parsed before it are refused.
 */
#include "engine/text_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/ass_limits.h"
#include "engine/clocks.h"
#include "runtime/format.h"

namespace zv {

namespace {

// Messages are laid out on a 720-line canvas scaled to the output: the same
// share of the height in a small window and in full screen.
const char* const MessageHeader =
    "[Script Info]\nScriptType: v4.00+\nPlayResX: 1280\nPlayResY: 720\nScaledBorderAndShadow: yes\n\n"
    "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
    "Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, "
    "MarginL, MarginR, MarginV, Encoding\n"
    "Style: Default,DejaVu Sans,40,&H00FFFFFF,&H00FFFFFF,&H00000000,&H80000000,0,0,0,0,100,100,0,0,1,2.5,1,7,"
    "28,28,22,1\n\n"
    "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

// What a SubRip track gets when its decoder gives no header.
const char* const DefaultTrackHeader =
    "[Script Info]\nScriptType: v4.00+\nPlayResX: 384\nPlayResY: 288\nScaledBorderAndShadow: yes\n\n"
    "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
    "Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, "
    "MarginL, MarginR, MarginV, Encoding\n"
    "Style: Default,Arial,16,&Hffffff,&Hffffff,&H0,&H0,0,0,0,0,100,100,0,0,1,1,0,2,10,10,10,0\n\n"
    "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

// This is the FMessageUntil value that means no message is pending, which is also the field's
// initial value.
constexpr double NoMessage = 0;

// A message is text, never markup: braces and backslashes are kept as written.
std::string MessageEvent(const std::string& text) {
  // The prefix fills ReadOrder 0, Layer 0, Style Default, an empty Name, zero margins and an empty
  // Effect, so the text lands in the Text field.
  std::string out = "0,0,Default,,0,0,0,,";
  for (char c : text) {
    // A backslash before each brace stops libass reading "{...}" as an override block. For
    // example, "{x}" becomes "\{x\}".
    if (c == '{' || c == '}') {
      out += '\\';
      out += c;
    } else if (c == '\\') {
      out += "\\\xE2\x81\xA0";  // a word joiner keeps \n and \N literal
    } else if (c == '\n') {
      // A newline becomes a hard line break, and '\r' is dropped so a CRLF pair yields one break.
      out += "\\N";
    } else if (c != '\r') {
      out += c;
    }
  }
  return out;
}

}  // namespace

TTextOverlay::TTextOverlay(TClock clock) : FClock(std::move(clock)) {
  // An empty clock falls back to ClockSeconds.
  if (!FClock) FClock = [] { return ClockSeconds(); };
}

bool TTextOverlay::Ready_Locked() {
  if (FLibrary) return true;
  // Loading is attempted once. A failure is remembered, so later calls return false without
  // retrying.
  if (FLibraryTried) return false;
  // Loaded at first use: the player sets where the libraries are first.
  FLibraryTried = true;
  FAss = AssLibrary();
  if (FAss) FLibrary = FAss->ass_library_init();
  if (FLibrary) {
    // These settings are made once on the library, before any track or renderer exists.
    FAss->ass_set_message_cb(FLibrary, AssMessage, nullptr);
    FAss->ass_set_extract_fonts(FLibrary, 1);
  }
  return FLibrary != nullptr;
}

TTextOverlay::~TTextOverlay() {
  // A null FAss means libass was never looked up, so nothing was created. Tracks and renderers are
  // released before the library they were made from.
  if (!FAss) return;
  if (FTrack) FAss->ass_free_track(FTrack);
  for (TFileTrack& f : FFiles) FAss->ass_free_track(f.Track);
  if (FMsgTrack) FAss->ass_free_track(FMsgTrack);
  if (FSubRenderer) FAss->ass_renderer_done(FSubRenderer);
  if (FMsgRenderer) FAss->ass_renderer_done(FMsgRenderer);
  if (FLibrary) FAss->ass_library_done(FLibrary);
}

void TTextOverlay::SetChangeSink(std::function<void()> sink) { FSink = std::move(sink); }

bool TTextOverlay::Available() {
  std::lock_guard<std::mutex> g(FLock);
  // Unlike Loaded, this call loads libass if needed.
  return Ready_Locked();
}

bool TTextOverlay::Loaded() {
  std::lock_guard<std::mutex> g(FLock);
  return FLibrary != nullptr;
}

void TTextOverlay::Notify() {
  // The sink runs with FLock released, so it may call back into the overlay without deadlocking on
  // the non-recursive mutex.
  if (FSink) FSink();
}

bool TTextOverlay::OpenTrack(const std::string& header) {
  {
    std::lock_guard<std::mutex> g(FLock);
    if (!Ready_Locked()) return false;
    // Reopening replaces the old track. FSeen is cleared because its keys belong to the old
    // track's events.
    if (FTrack) FAss->ass_free_track(FTrack);
    FTrack = FAss->ass_new_track(FLibrary);
    FSeen.clear();
    if (!FTrack) return false;
    // FTrackScale goes to ClampAssHeader here, and AddEvent later passes the same value to
    // ClampAssEvent for this track's events.
    const std::string h = ClampAssHeader(header.empty() ? std::string(DefaultTrackHeader) : header, FTrackScale);
    FAss->ass_process_codec_private(FTrack, h.data(), int(h.size()));
    FTrackTimes.Clear();
    // A header that already contains Dialogue lines holds events whose times are not recorded, so
    // this timeline never reports a steady span.
    FTrackTimes.SetUnknownEvents(h.find("Dialogue:") != std::string::npos);
    // The embedded track is selected only when nothing is selected (-1). A selected file track
    // stays selected.
    if (FSelected < 1) FSelected = 0;
    FRedraw = FForce = true;
  }
  Notify();
  return true;
}

void TTextOverlay::AddFont(const std::string& name, const uint8_t* data, int size) {
  std::lock_guard<std::mutex> g(FLock);
  // Null or empty font data is ignored.
  if (!Ready_Locked() || !data || size <= 0) return;
  FAss->ass_add_font(FLibrary, name.c_str(), reinterpret_cast<const char*>(data), size);
  FForce = true;
  // Renderers made before take the font at their next font set-up.
  if (FSubRenderer) FAss->ass_set_fonts(FSubRenderer, nullptr, "sans-serif", ZV_ASS_FONTPROVIDER_AUTODETECT, nullptr, 1);
}

void TTextOverlay::AddEvent(const std::string& line, int64_t startMs, int64_t durationMs) {
  {
    std::lock_guard<std::mutex> g(FLock);
    // Empty lines and events of zero or negative length are dropped.
    if (!FTrack || line.empty() || durationMs <= 0) return;
    // Read orders are ours: the decoders count again after a seek, and the
    // same line read twice (around a seek) is one event.
    const size_t comma = line.find(',');
    if (comma == std::string::npos) return;
    const std::string rest = line.substr(comma + 1);
    // The key omits the decoder's read order. For example, "5,0,Default,,0,0,0,,Hi" at 1000 ms for
    // 2000 ms keys as "1000,2000,0,Default,,0,0,0,,Hi". The same line re-read after a seek with
    // order 1 has the same key and is skipped.
    if (!FSeen.insert(std::to_string(startMs) + "," + std::to_string(durationMs) + "," + rest).second) return;
    // FNextReadOrder only ever increases, even across flushes and reopenings, so each accepted
    // event gets its own read order.
    const std::string numbered = ClampAssEvent(std::to_string(FNextReadOrder++) + "," + rest, FTrackScale);
    FAss->ass_process_chunk(FTrack, numbered.data(), int(numbered.size()), startMs, durationMs);
    FTrackTimes.Add(startMs, durationMs, EventAnimates(numbered));
    // The cached span describes the selected track only, so an event added to an unselected
    // embedded track leaves it valid.
    if (FSelected == 0) FSpanValid = false;
    FRedraw = FRedraw || FSelected == 0;
  }
  Notify();
}

void TTextOverlay::FlushEvents() {
  {
    std::lock_guard<std::mutex> g(FLock);
    if (!FTrack) return;
    // The libass events, the duplicate keys and the timeline are cleared together, so lines
    // re-read after a seek are accepted again.
    FAss->ass_flush_events(FTrack);
    FSeen.clear();
    FTrackTimes.Clear();
    FSpanValid = false;
    FRedraw = FRedraw || FSelected == 0;
  }
  Notify();
}

void TTextOverlay::CloseTrack() {
  {
    std::lock_guard<std::mutex> g(FLock);
    if (!FTrack) return;
    FAss->ass_free_track(FTrack);
    FTrack = nullptr;
    FSeen.clear();
    // Closing the selected embedded track leaves no selection; a selected file track is kept.
    if (FSelected == 0) FSelected = -1;
    FRedraw = FForce = true;
  }
  Notify();
}

bool TTextOverlay::HasTrack() {
  std::lock_guard<std::mutex> g(FLock);
  // This is true only when the selection names a track that exists. For example, a selection of 0
  // with the embedded track closed gives false.
  return Track_Locked() != nullptr;
}

TSubtitleTimeline& TTextOverlay::Times_Locked() {
  // Render calls this only when Track_Locked found a track. An out-of-range selection falls back
  // to the embedded track's timeline.
  if (FSelected > 0 && size_t(FSelected) <= FFiles.size()) return FFiles[size_t(FSelected) - 1].Times;
  return FTrackTimes;
}

int64_t TTextOverlay::LibassRenders() {
  std::lock_guard<std::mutex> g(FLock);
  return FLibassRenders;
}

ASS_Track* TTextOverlay::Track_Locked() {
  if (FSelected == 0) return FTrack;
  if (FSelected > 0 && size_t(FSelected) <= FFiles.size()) return FFiles[size_t(FSelected) - 1].Track;
  return nullptr;
}

bool TTextOverlay::AddFileTrack(const std::string& name, const TParsedSubtitles& parsed, bool select,
                                uint64_t generation) {
  // The loader's thread does what needs no lock: pictures keep drawing meanwhile.
  TAssScale scale;
  // Clamping, and building the timeline with its own scale, happen before taking the lock.
  const std::string h = ClampAssHeader(parsed.Header.empty() ? std::string(DefaultTrackHeader) : parsed.Header, scale);
  TSubtitleTimeline times;
  times.SetUnknownEvents(h.find("Dialogue:") != std::string::npos);
  std::vector<std::string> lines;
  lines.reserve(parsed.Events.size());
  for (const TSubtitleEvent& e : parsed.Events) {
    lines.push_back(ClampAssEvent(e.Line, scale));
    times.Add(e.StartMs, e.DurationMs, EventAnimates(lines.back()));
  }
  {
    std::lock_guard<std::mutex> g(FLock);
    // A generation that changed means Reset ran after the caller took it, so a track parsed for
    // the previous playback is discarded.
    if (generation != FGeneration || !Ready_Locked()) return false;
    ASS_Track* t = FAss->ass_new_track(FLibrary);
    if (!t) return false;
    FAss->ass_process_codec_private(t, h.data(), int(h.size()));
    for (size_t i = 0; i < lines.size(); ++i)
      FAss->ass_process_chunk(t, lines[i].data(), int(lines[i].size()), parsed.Events[i].StartMs,
                              parsed.Events[i].DurationMs);
    // After the push, selection number i names FFiles[i - 1], so the new track's number equals the
    // vector's size.
    FFiles.push_back({name, t, std::move(times)});
    if (select) FSelected = int(FFiles.size());
    FRedraw = FForce = true;
  }
  Notify();
  return true;
}

uint64_t TTextOverlay::Reset() {
  uint64_t gen;
  {
    std::lock_guard<std::mutex> g(FLock);
    // Without FAss no track can exist. The message track and the renderers are kept, so messages
    // survive a reset.
    if (FAss) {
      if (FTrack) FAss->ass_free_track(FTrack);
      for (TFileTrack& f : FFiles) FAss->ass_free_track(f.Track);
    }
    FTrack = nullptr;
    FSeen.clear();
    FFiles.clear();
    FSelected = -1;
    FDelayMs = 0;
    gen = ++FGeneration;
    FRedraw = FForce = true;
  }
  Notify();
  return gen;
}

uint64_t TTextOverlay::Generation() {
  std::lock_guard<std::mutex> g(FLock);
  return FGeneration;
}

int TTextOverlay::TrackCount() {
  std::lock_guard<std::mutex> g(FLock);
  // Slot 0 is counted even when no embedded track is open; TrackName(0) then returns an empty
  // string.
  return 1 + int(FFiles.size());
}

int TTextOverlay::Selected() {
  std::lock_guard<std::mutex> g(FLock);
  return Track_Locked() ? FSelected : -1;
}

void TTextOverlay::Select(int index) {
  {
    std::lock_guard<std::mutex> g(FLock);
    // Out-of-range indexes become -1; with two file tracks, Select(3) clears the selection.
    // Select(0) is accepted even with no embedded track, and Selected() then reports -1.
    FSelected = index < 0 || index > int(FFiles.size()) ? -1 : index;
    FRedraw = FForce = true;
  }
  Notify();
}

std::string TTextOverlay::TrackName(int index) {
  std::lock_guard<std::mutex> g(FLock);
  if (index == 0) return FTrack ? "embedded" : "";
  if (index > 0 && size_t(index) <= FFiles.size()) return FFiles[size_t(index) - 1].Name;
  return {};
}

void TTextOverlay::SetBottomReserve(int pixels) {
  // Negative values count as 0, and an unchanged value causes no redraw.
  pixels = std::max(0, pixels);
  {
    std::lock_guard<std::mutex> g(FLock);
    if (FBottomReserve == pixels) return;
    FBottomReserve = pixels;
    FRedraw = FForce = true;
  }
  Notify();
}

void TTextOverlay::SetVisible(bool v) {
  {
    std::lock_guard<std::mutex> g(FLock);
    if (FVisible == v) return;
    FVisible = v;
    FRedraw = FForce = true;
  }
  Notify();
}

bool TTextOverlay::Visible() {
  std::lock_guard<std::mutex> g(FLock);
  return FVisible;
}

void TTextOverlay::SetDelayMs(int64_t ms) {
  {
    std::lock_guard<std::mutex> g(FLock);
    FDelayMs = ms;
    // Only FRedraw is set, not FForce. The shifted time falls outside the cached span when the
    // picture can change, so Render catches it without a forced composite.
    FRedraw = true;
  }
  Notify();
}

int64_t TTextOverlay::DelayMs() {
  std::lock_guard<std::mutex> g(FLock);
  return FDelayMs;
}

void TTextOverlay::ShowMessage(const std::string& text, int durationMs) {
  {
    std::lock_guard<std::mutex> g(FLock);
    if (!Ready_Locked()) return;
    // The message track is created once and reused for every later message.
    if (!FMsgTrack) {
      FMsgTrack = FAss->ass_new_track(FLibrary);
      if (!FMsgTrack) return;
      FAss->ass_process_codec_private(FMsgTrack, MessageHeader, int(strlen(MessageHeader)));
    }
    // The previous message's event is removed, so only the newest is drawn.
    FAss->ass_flush_events(FMsgTrack);
    const std::string line = MessageEvent(text);
    // Rendered at time 0 while it lasts: its own duration only bounds libass.
    FAss->ass_process_chunk(FMsgTrack, line.data(), int(line.size()), 0, 1);
    FMessage = text;
    // At a clock of 10.0 s, 1500 ms gives an end of 11.5 s. Durations below 1 ms count as 1 ms.
    FMessageUntil = FClock() + std::max(durationMs, 1) / 1000.0;
    FRedraw = FMessageNew = true;
  }
  Notify();
}

std::string TTextOverlay::Message() {
  std::lock_guard<std::mutex> g(FLock);
  // An expired message reads as empty here even before Render clears it.
  if (FMessageUntil != NoMessage && FClock() >= FMessageUntil) return {};
  return FMessage;
}

bool TTextOverlay::TakeRedraw() {
  std::lock_guard<std::mutex> g(FLock);
  // An expired message counts as a redraw, so the play thread erases it.
  const bool ended = FMessageUntil != NoMessage && FClock() >= FMessageUntil;
  const bool r = FRedraw || ended;
  FRedraw = false;
  return r;
}

int TTextOverlay::MsUntilChange() {
  std::lock_guard<std::mutex> g(FLock);
  if (FMessageUntil == NoMessage) return -1;
  const double left = FMessageUntil - FClock();
  // This rounds up. For example, 0.0012 s left gives 2 ms, so waking after that interval finds the
  // message ended.
  return left <= 0 ? 0 : int(std::ceil(left * 1000.0));
}

bool TTextOverlay::EnsureRenderers_Locked() {
  if (FSubRenderer && FMsgRenderer) return true;
  // A failed renderer creation is remembered and not retried.
  if (FRendererFailed || !FLibrary) return false;
  FSubRenderer = FAss->ass_renderer_init(FLibrary);
  // Separate renderers keep the subtitle margins, line position and storage size away from
  // messages, which use the whole output.
  FMsgRenderer = FAss->ass_renderer_init(FLibrary);
  if (!FSubRenderer || !FMsgRenderer) {
    FRendererFailed = true;
    return false;
  }
  for (ASS_Renderer* r : {FSubRenderer, FMsgRenderer})
    FAss->ass_set_fonts(r, nullptr, "sans-serif", ZV_ASS_FONTPROVIDER_AUTODETECT, nullptr, 1);
  return true;
}

bool TTextOverlay::Render(const TOverlayGeometry& geo, double mediaTime) {
  std::lock_guard<std::mutex> g(FLock);
  // An output with no area draws nothing and leaves all state as it was.
  if (geo.OutputWidth <= 0 || geo.OutputHeight <= 0) return false;
  const bool messageEnded = FMessageUntil != NoMessage && FClock() >= FMessageUntil;
  // An expired message is removed here, on the first Render after its end.
  if (messageEnded) {
    if (FMsgTrack) FAss->ass_flush_events(FMsgTrack);
    FMessage.clear();
    FMessageUntil = NoMessage;
  }
  ASS_Track* track = Track_Locked();
  const bool wantSubs = track && FVisible;
  const bool wantMessage = FMsgTrack && FMessageUntil != NoMessage;
  bool changed = messageEnded || FForce || !(geo == FGeometry);
  // With nothing to draw, an empty composite is made only when something changed, which erases
  // what was shown before.
  if (!wantSubs && !wantMessage) {
    if (changed) Composite_Locked(geo, nullptr, nullptr);
    FForce = false;
    FGeometry = geo;
    return changed;
  }
  // Nothing libass would draw differently: it is not asked.
  const double ms = std::floor(mediaTime * 1000.0 + 0.5) - double(FDelayMs);
  // For example, mediaTime 12.3456 s with a 500 ms delay gives 12346 - 500 = 11846 ms. NaN or
  // infinite times give 0, and the clamp keeps the cast to long long defined.
  const long long now = std::isfinite(ms) ? (long long)std::clamp(ms, -1e15, 1e15) : 0;
  bool subsMayChange = false;
  // The timeline is consulted only after a forced change or when the time leaves the cached span.
  if (wantSubs && (changed || !FSpanValid || now < FSpanFrom || now >= FSpanTo)) {
    subsMayChange = true;
    FSpanValid = Times_Locked().SteadySpan(now, FSpanFrom, FSpanTo);
  }
  if (!changed && !subsMayChange && !(wantMessage && FMessageNew)) return false;
  FMessageNew = false;
  ++FLibassRenders;
  if (!EnsureRenderers_Locked()) return false;
  if (!(geo == FGeometry) || FForce) {
    // Subtitles keep to the picture; the bars around it are margins.
    FAss->ass_set_frame_size(FSubRenderer, geo.OutputWidth, geo.OutputHeight);
    // Margins are passed as top, bottom, left and right. For example, a 1920x1080 output with the
    // picture at y 140 and 800 rows high gets 140 at both top and bottom.
    FAss->ass_set_margins(FSubRenderer, geo.PictureY, geo.OutputHeight - geo.PictureY - geo.PictureHeight,
                          geo.PictureX, geo.OutputWidth - geo.PictureX - geo.PictureWidth);
    // With margins not used, subtitles are placed inside the picture rather than on the bars.
    FAss->ass_set_use_margins(FSubRenderer, 0);
    // The part of the picture under the window's controls, in percent of its height.
    const int covered = geo.PictureY + geo.PictureHeight - (geo.OutputHeight - FBottomReserve);
    // For example, a picture filling 1080 rows with a reserve of 100 is covered by 100 rows,
    // giving a lift of 12.5%. A picture ending at row 940 is not covered, giving a lift of 0. The
    // lift is capped at 90%.
    const double lift = geo.PictureHeight > 0 && covered > 0 ? 100.0 * covered / geo.PictureHeight : 0.0;
    FAss->ass_set_line_position(FSubRenderer, std::min(lift, 90.0));
    if (geo.VideoWidth > 0 && geo.VideoHeight > 0)
      FAss->ass_set_storage_size(FSubRenderer, geo.VideoWidth, geo.VideoHeight);
    FAss->ass_set_frame_size(FMsgRenderer, geo.OutputWidth, geo.OutputHeight);
  }
  int subChange = 0, msgChange = 0;
  ASS_Image* subs = nullptr;
  ASS_Image* message = nullptr;
  if (wantSubs) subs = FAss->ass_render_frame(FSubRenderer, track, now, &subChange);
  // Messages are always rendered at time 0 inside their 1 ms event, and the clock decides when
  // they end.
  if (wantMessage) message = FAss->ass_render_frame(FMsgRenderer, FMsgTrack, 0, &msgChange);
  // libass's own change flags also count, so a frame it reports as changed is composited.
  changed = changed || subChange || msgChange;
  if (changed) Composite_Locked(geo, subs, message);
  FForce = false;
  FGeometry = geo;
  return changed;
}

}  // namespace zv
