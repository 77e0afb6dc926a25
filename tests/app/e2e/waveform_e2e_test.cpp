// A file without pictures in the real window: its waveform draws one trace
// per channel of the file's own sound, whatever the device plays it as.
#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

#include "app/player_window.h"
#include "e2e_support.h"
#include "window_rig.h"

namespace zvapp {
namespace {

using e2e::Grab;
using e2e::WaitFor;

bool White(QRgb c) { return qGray(c) >= 200; }

// Separator lines (rows white across) and the bands between them that show a trace.
struct TTraces {
  int separators = 0;
  int traces = 0;
};

TTraces CountTraces(const QImage& img) {
  TTraces t;
  int from = 0;
  auto band = [&](int to) {
    bool drawn = false;
    for (int y = from; y < to && !drawn; ++y)
      for (int x = 0; x < img.width() && !drawn; ++x) drawn = White(img.pixel(x, y));
    if (drawn) ++t.traces;
  };
  for (int y = 0; y < img.height(); ++y) {
    bool across = true;
    for (int x = 0; x < img.width() && across; ++x) across = White(img.pixel(x, y));
    if (!across) continue;
    band(y);
    ++t.separators;
    while (y + 1 < img.height() && [&] {
      for (int x = 0; x < img.width(); ++x)
        if (!White(img.pixel(x, y + 1))) return false;
      return true;
    }())
      ++y;  // a line drawn two pixels thick is still one
    from = y + 1;
  }
  band(img.height());
  return t;
}

TEST(WaveformEndToEnd, OneTracePerChannelOfTheFile) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X display (scripts/test runs one)";
  std::string error;
  ASSERT_TRUE(e2e::EnsureWindowManager(error)) << error;
  e2e::TWindowRig rig;
  ASSERT_TRUE(rig.Show(error)) << error;
  TfrmPlayer& w = *rig.window;
  struct Case {
    const char* file;
    int channels;
  } cases[] = {{"audio_aac_5_1.m4a", 6}, {"audio_pcm_s16.wav", 2}, {"audio_mono_pcm_s16.wav", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const QString file = QDir(qEnvironmentVariable("ZELVO_MEDIA_DIR")).filePath(c.file);
    ASSERT_TRUE(QFile::exists(file)) << "write the test media first: " << file.toStdString();
    ASSERT_TRUE(w.OpenFile(file)) << rig.messages.join("; ").toStdString();
    // Above the control bar; a moment between the tone's short silences.
    TTraces seen;
    QImage shot;
    const bool ok = WaitFor([&] {
      QRect panel(w.plPlayer->mapToGlobal(QPoint(0, 0)), w.plPlayer->size());
      panel.setHeight(panel.height() - w.ControlBar->height());
      shot = Grab(panel);
      seen = CountTraces(shot);
      return seen.separators == c.channels - 1 && seen.traces == c.channels;
    }, 8000);
    if (!ok && !shot.isNull()) shot.save(QDir(QDir::tempPath()).filePath(QString("zelvo_waveform_%1.png").arg(c.file)));
    EXPECT_TRUE(ok) << seen.traces << " traces, " << seen.separators << " separators";
    if (const QString dir = qEnvironmentVariable("ZELVO_SHOT_DIR"); ok && !dir.isEmpty())
      Grab(w.frameGeometry()).save(QDir(dir).filePath(QString("waveform_%1.png").arg(c.channels)));
  }
  w.btnStopClick();
  EXPECT_TRUE(rig.messages.isEmpty()) << rig.messages.join("; ").toStdString();
}

}  // namespace
}  // namespace zvapp
