// A phone video (a 90 degree display matrix) in the real window under a
// window manager: the picture is drawn upright, portrait in the window and
// in full screen, its frame code read from the screen once turned back.
#include <QDir>
#include <QScreen>
#include <QTransform>
#include <gtest/gtest.h>

#include "../../../tools/fixture_list.h"
#include "app/debug_output.h"
#include "app/player_window.h"
#include "e2e_support.h"
#include "window_rig.h"

namespace zvapp {
namespace {

namespace fx = zv::fixtures;
using e2e::Grab;
using e2e::WaitFor;

struct TUpright {
  int Frame = -1;      // the code read from the picture turned back as recorded
  int Sideways = -1;   // the same place read as if the picture were not turned
  bool BarsBlack = false;  // the panel left and right of the picture
};

// The recorded 320x240 picture shown turned clockwise: 240 wide, 320 high,
// centred in the panel.
TUpright ReadUpright(TfrmPlayer& w) {
  const QRect panel(w.plPlayer->mapToGlobal(QPoint(0, 0)), w.plPlayer->size());
  const QSize shown = QSize(fx::kRotatedHeight, fx::kRotatedWidth).scaled(panel.size(), Qt::KeepAspectRatio);
  const QRect pic(panel.topLeft() + QPoint((panel.width() - shown.width()) / 2, (panel.height() - shown.height()) / 2),
                  shown);
  TUpright u;
  const QImage img = Grab(pic);
  const QImage back = img.transformed(QTransform().rotate(-90));
  u.Frame = e2e::FrameNumberIn(back, back.rect(), fx::kRotatedWidth, fx::kRotatedHeight);
  const QSize flat = QSize(fx::kRotatedWidth, fx::kRotatedHeight).scaled(panel.size(), Qt::KeepAspectRatio);
  u.Sideways = e2e::FrameNumberIn(Grab(QRect(panel.topLeft() + QPoint((panel.width() - flat.width()) / 2,
                                                                      (panel.height() - flat.height()) / 2),
                                             flat)),
                                  QRect(QPoint(0, 0), flat), fx::kRotatedWidth, fx::kRotatedHeight);
  // A strip of each bar, above the control bar.
  const int h = std::min(pic.height(), w.ControlBar->mapToGlobal(QPoint(0, 0)).y() - pic.y()) / 2;
  u.BarsBlack = pic.x() - panel.x() >= 8;
  for (const QRect& bar : {QRect(panel.x() + 2, pic.y(), pic.x() - panel.x() - 4, h),
                           QRect(pic.right() + 3, pic.y(), pic.x() - panel.x() - 4, h)}) {
    const QImage b = Grab(bar);
    for (int y = 0; y < b.height() && u.BarsBlack; y += 4)
      for (int x = 0; x < b.width() && u.BarsBlack; x += 4) u.BarsBlack = qGray(b.pixel(x, y)) < 24;
  }
  return u;
}

TEST(RotationEndToEnd, TurnedVideoIsUprightInTheWindowAndInFullScreen) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X display (scripts/test runs one)";
  std::string error;
  ASSERT_TRUE(e2e::EnsureWindowManager(error)) << error;
  std::vector<std::string> lines;
  SetDebugOutputSink([&](const std::string& l) { lines.push_back(l); });
  e2e::TWindowRig rig;
  ASSERT_TRUE(rig.Show(error)) << error;
  TfrmPlayer& w = *rig.window;
  w.resize(800, 522);
  ASSERT_TRUE(WaitFor([&] { return w.width() == 800; }));
  const fx::RotatedFile& file = fx::kRotatedFiles[0];
  ASSERT_EQ(file.rotation, 90);
  ASSERT_TRUE(w.OpenFile(QDir(qEnvironmentVariable("ZELVO_MEDIA_DIR"))
                             .filePath(QString::fromUtf8(file.name.data(), int(file.name.size())))))
      << rig.messages.join("; ").toStdString();
  ASSERT_TRUE(WaitFor([&] { return std::find(lines.begin(), lines.end(), "Play") != lines.end(); }));
  // Frame 0's code has no bit set, which any dark grab reads too: pause later.
  ASSERT_TRUE(WaitFor([&] { return ReadUpright(w).Frame >= 2; }, 10000)) << "the pictures do not move on";
  rig.player.Pause();
  TUpright u;
  EXPECT_TRUE(WaitFor([&] { return (u = ReadUpright(w)).Frame >= 0 && u.BarsBlack; }, 10000))
      << "in the window: frame " << u.Frame << ", bars black " << u.BarsBlack;
  // Read as recorded, the grab gives no code or some other number: gradient
  // levels past the picture's edge can pass for a code, so only a match counts.
  EXPECT_NE(u.Sideways, u.Frame) << "the picture reads as recorded: not turned";
  const int windowed = u.Frame;
  w.mnuFullScreen->trigger();
  const QRect screen = w.screen()->geometry();
  ASSERT_TRUE(WaitFor([&] { return w.frameGeometry() == screen && w.PanelFillsClient(); })) << "not full screen";
  EXPECT_TRUE(WaitFor([&] { return (u = ReadUpright(w)).Frame == windowed && u.BarsBlack; }, 10000))
      << "in full screen: frame " << u.Frame << " (paused on " << windowed << "), bars black " << u.BarsBlack;
  const QString dir = qEnvironmentVariable("ZELVO_E2E_SHOT_DIR");
  if (!dir.isEmpty()) Grab(screen).save(QDir(dir).filePath("rotation_full_screen.png"));
  w.mnuFullScreen->trigger();
  EXPECT_TRUE(WaitFor([&] { return w.frameGeometry() != screen; }));
  SetDebugOutputSink(nullptr);
}

}  // namespace
}  // namespace zvapp
