/*
 * Measures what text subtitles cost in CPU time. RunSubtitlePhase plays a clip for kSeconds either
 * bare ("subs_none") or with a generated ASS track written beside it, and prints the playback
 * figures. ReportSubtitlePhases runs the bare phase and every kind in kKinds through a
 * caller-supplied runner in several rounds. For each kind it picks the round whose
 * subtitle-to-bare CPU ratio is the median, and prints that round's figures. Each phase's cost is
 * taken relative to the bare phase of the same round.
 */
#include "subtitle_phases.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/player.h"
#include "engine/subtitle_file_loader.h"
#include "engine/text_overlay.h"
#include "phase_play.h"

namespace zv::bench {

namespace {

constexpr double kSeconds = 20;

// "0:00:01.50"
std::string AssTime(double s) {
  // Whole centiseconds, rounded to nearest; 3725.25 s gives cs 372525, split as 372525/360000 = 1
  // h, 372525/6000 % 60 = 2 min, 3725 % 60 = 5 s and 25, so "1:02:05.25".
  const int cs = int(s * 100 + 0.5);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d:%02d:%02d.%02d", cs / 360000, cs / 6000 % 60, cs / 100 % 60, cs % 100);
  return buf;
}

// A styled track over the whole clip: a new line every `every` s, each
// lasting `lasts` s; the dense one also moves and recolours its lines.
std::string AssTrack(double every, double lasts, bool busy) {
  std::string s =
      "[Script Info]\nScriptType: v4.00+\nPlayResX: 1920\nPlayResY: 1080\n\n[V4+ Styles]\n"
      "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, "
      "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, "
      "MarginR, MarginV, Encoding\n"
      "Style: Default,DejaVu Sans,54,&H00FFFFFF,&H000000FF,&H00000000,&H80000000,0,0,0,0,100,100,0,0,1,2.5,1.5,2,60,"
      "60,50,1\n"
      "Style: Sign,DejaVu Sans,44,&H0000E0FF,&H000000FF,&H00302030,&H80000000,1,0,0,0,100,100,0,0,1,2,0,8,60,60,40,1"
      "\n\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";
  int i = 0;
  // Lines run 2 s past the played stretch so the track never ends early; with every 0.5 this
  // writes t = 0, 0.5 … 21.5, 44 lines.
  for (double t = 0; t < kSeconds + 2; t += every, ++i) {
    std::string text = "Line " + std::to_string(i) + ": {\\i1}the quick brown fox{\\i0} jumps over {\\b1}the lazy dog{\\b0}";
    const char* style = "Default";
    if (busy) {
      if (i % 2) {
        style = "Sign";
        // Odd lines become signs placed at x in 300..1599 and y in 120..419; for i = 1 that is
        // \pos(337,173). Colours alternate between i % 4 == 1 and i % 4 == 3.
        text = "{\\pos(" + std::to_string(300 + (i * 37) % 1300) + "," + std::to_string(120 + (i * 53) % 300) +
               ")\\c&H" + (i % 4 == 1 ? "40FF40" : "FF8040") + "&}Sign " + std::to_string(i);
      }
    }
    s += "Dialogue: 0," + AssTime(t) + "," + AssTime(t + lasts) + "," + style + ",,0,0,0,," + text + "\n";
  }
  return s;
}

struct TTrackKind {
  const char* phase;
  const char* description;
  double every, lasts;
  bool busy;
};
// lasts is twice every in both kinds, so two lines overlap on screen; phase is the name
// RunSubtitlePhase matches.
constexpr TTrackKind kKinds[] = {
    {"subs_paced", "a new line every 0.5 s, two on screen", 0.5, 1.0, false},
    {"subs_dense", "a new line every picture, two on screen, half of them placed and recoloured signs", 0.04, 0.08,
     true},
};

}  // namespace

int RunSubtitlePhase(const std::string& phase, const std::string& clip) {
  if (phase == "subs_none") {
    const TPhasePlay r = PlayStretch(clip, kSeconds);
    PrintPhasePlay(r);
    return r.Ok ? 0 : 1;
  }
  for (const TTrackKind& k : kKinds) {
    if (phase != k.phase) continue;
    namespace fs = std::filesystem;
    // mkdtemp replaces the X's in place, so the buffer must be writable and end in exactly that
    // pattern.
    char dirName[] = "/tmp/zelvo_subs_bench_XXXXXX";
    if (!mkdtemp(dirName)) return 1;
    const fs::path dir = dirName;
    std::error_code ec;
    // The clip is linked, not copied, under the same stem as clip.ass, so the player sees the
    // subtitle file beside it.
    fs::create_symlink(fs::absolute(clip), dir / "clip.mkv", ec);
    std::ofstream(dir / "clip.ass", std::ios::binary) << AssTrack(k.every, k.lasts, k.busy);
    if (ec) return 1;
    // Counts only once the file beside the clip is loaded and selected.
    const TPhasePlay r = PlayStretch((dir / "clip.mkv").string(), kSeconds, {}, [](TFFPlayer& p) {
      return p.SubtitleFiles().Idle() && p.TextOverlay().HasTrack();
    });
    fs::remove_all(dir, ec);
    PrintPhasePlay(r);
    return r.Ok ? 0 : 1;
  }
  // -1 tells the caller the phase name belongs to none of these, unlike 1 for a failed run.
  return -1;
}

bool ReportSubtitlePhases(const TRunPhase& runPhase) {
  using TValues = std::vector<std::pair<std::string, double>>;
  auto get = [](const TValues& v, const char* key) {
    for (const auto& [k, x] : v)
      if (k == key) return x;
    return 0.0;
  };
  // CPU seconds per media second; get gives 0 for a missing key, and the 1e-9 floor keeps a zero
  // media time from dividing by zero.
  auto perMedia = [&](const TValues& v) { return get(v, "cpu") / std::max(1e-9, get(v, "media")); };
  // Rounds of every kind in turn, each ratio taken within its round, and the
  // median round's figures printed: a busy virtual machine makes one run up
  // to a tenth slower than the next, more than the text costs.
  constexpr int Rounds = 3;
  std::vector<std::string> phases = {"subs_none"};
  for (const TTrackKind& k : kKinds) phases.push_back(k.phase);
  std::vector<std::vector<TValues>> runs(Rounds);
  for (auto& round : runs)
    for (const std::string& phase : phases) {
      round.push_back(runPhase(phase));
      // A runner returning no values aborts the whole report with false.
      if (round.back().empty()) return false;
    }
  auto medianRound = [&](size_t kind) {
    std::vector<std::pair<double, int>> ratios;
    // Each round's kind is divided by the bare run of that same round; with ratios 1.30, 1.10,
    // 1.20 the sort puts the round of 1.20 at index Rounds / 2 = 1.
    for (int r = 0; r < Rounds; ++r) ratios.emplace_back(perMedia(runs[size_t(r)][kind]) / perMedia(runs[size_t(r)][0]), r);
    std::sort(ratios.begin(), ratios.end());
    return ratios[Rounds / 2].second;
  };
  for (size_t i = 1; i < phases.size(); ++i) {
    const TTrackKind& k = kKinds[i - 1];
    const int round = medianRound(i);
    const TValues& none = runs[size_t(round)][0];
    const TValues& r = runs[size_t(round)][i];
    const double base = perMedia(none), per = perMedia(r);
    std::printf("text subtitles (%s): %.3f CPU s per media s with an ASS file beside the clip, %.3f without; %.0f shown "
                "of %.0f due, %.0f dropped late; drawing %.0f µs per picture, %.0f without\n",
                k.description, per, base, get(r, "shown"), get(r, "due"), get(r, "dropped"),
                get(r, "display_us") / std::max(1.0, get(r, "shown")),
                get(none, "display_us") / std::max(1.0, get(none, "shown")));
    // The same ratio as above, alone on a line in a key: value form.
    std::printf("%s_cpu_ratio: %.2f\n", k.phase, per / base);
  }
  return true;
}

}  // namespace zv::bench
