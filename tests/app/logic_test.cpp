// The window's plain logic: time text, track, activity, play states, snapshots, filters.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

#include "app/auto_hide.h"
#include "app/debug_output.h"
#include "app/engine_player.h"
#include "app/file_dialogs.h"
#include "app/open_requests.h"
#include "app/play_state.h"
#include "app/player_window.h"
#include "app/snapshot.h"
#include "app/time_text.h"
#include "app/track_bar.h"
#include "runtime/format.h"

namespace zvapp {
namespace {

// Times in this file are in microseconds, so 5400 * kSec is ninety minutes and shows as 01:30:00.
constexpr int64_t kSec = 1000000;

// Requests made while a file opens (the engine serves the main thread then)
// wait; only the newest of them opens, and the running open is asked to give up.
TEST(OpenRequestsTest, RequestsDuringAnOpenCoalesceAndTheNewestWins) {
  // Each case builds a fresh queue: burst 0 is a plain open, and burst 19 checks that many dropped
  // requests still give only one cancel and one extra open.
  struct Case {
    int burst;         // requests arriving during the first open
    bool failFirst;    // the cut-short open fails, as the engine's does
  } cases[] = {{0, false}, {1, true}, {4, true}, {19, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.burst);
    QStringList opened, logged;
    int cancels = 0;
    // Set only after construction, because the open callback has to call back into the queue that
    // runs it; the lambda holds it by reference, so it sees the later assignment.
    TOpenRequests* self = nullptr;
    // If a request made inside the callback opened at once, depth would reach 2.
    int depth = 0, maxDepth = 0;
    TOpenRequests q(
        [&](const QString& f) {
          maxDepth = std::max(maxDepth, ++depth);
          opened.push_back(f);
          if (f == "a") {
            // Requests made while "a" is still opening must not open yet, so each returns false
            // here.
            for (int i = 1; i <= c.burst; ++i) EXPECT_FALSE(self->RequestOpen("b" + QString::number(i)));
          }
          --depth;
          // With failFirst, "a" reports failure, yet the outer request still yields true, because
          // the queued newest request opens afterwards and its result is the one returned.
          return !(c.failFirst && f == "a");
        },
        [&] { ++cancels; }, [&](const QString& l) { logged.push_back(l); });
    // Assigned before the only RequestOpen whose callback uses it.
    self = &q;
    EXPECT_FALSE(q.Busy());
    const bool ok = q.RequestOpen("a");
    EXPECT_TRUE(ok);  // the outcome of the last open: the newest one played
    EXPECT_FALSE(q.Busy());
    EXPECT_EQ(maxDepth, 1);  // never one open inside another
    QStringList expected{"a"};
    // Of b1..bN only the last opens: burst 4 opens "a", then "b4", and b1 to b3 each leave a log
    // line.
    if (c.burst > 0) expected << "b" + QString::number(c.burst);
    EXPECT_EQ(opened, expected);
    // The cancel runs once per open that is cut short, not once per request: 19 requests still
    // make one cancel.
    EXPECT_EQ(cancels, c.burst > 0 ? 1 : 0);
    EXPECT_EQ(logged.size(), c.burst);  // each dropped request leaves a line
  }
}

// 3725400000 µs is 3725.4 s, which is 1 h 2 min 5 s. Hours grow past two digits (360001 s gives
// 100:00:01), and a negative duration prints as zero.
TEST(TimeTextTest, FormatsPositionAndDuration) {
  struct Case {
    int64_t pos, dur;
    const char* text;
  } cases[] = {
      {3725400000, 5400 * kSec, "01:02:05/01:30:00"},
      {0, 5400 * kSec, "00:00:00/01:30:00"},
      {59500000, 5400 * kSec, "00:01:00/01:30:00"},    // 59.5 -> 60 (even)
      {500000, 5400 * kSec, "00:00:00/01:30:00"},      // 0.5 -> 0 (even)
      {1500000, 2500000, "00:00:02/00:00:02"},         // 1.5 -> 2, 2.5 -> 2
      {1500001, 2499999, "00:00:02/00:00:02"},
      {360001 * kSec, 400000 * kSec, "100:00:01/111:06:40"},
      {0, -1, "00:00:00/00:00:00"},                    // unknown duration
  };
  for (const auto& c : cases) EXPECT_EQ(TimeText(c.pos, c.dur), c.text) << c.pos << " " << c.dur;
}

// Halves go to the even second on both sides of zero: -2.5 s gives -2 and -1.5 s gives -2, while
// -1 µs rounds to 0.
TEST(TimeTextTest, RoundsHalvesToEvenOnBothSides) {
  EXPECT_EQ(RoundMicrosecondsToSeconds(3500000), 4);
  EXPECT_EQ(RoundMicrosecondsToSeconds(4500000), 4);
  EXPECT_EQ(RoundMicrosecondsToSeconds(4500001), 5);
  EXPECT_EQ(RoundMicrosecondsToSeconds(-1500000), -2);
  EXPECT_EQ(RoundMicrosecondsToSeconds(-2500000), -2);
  EXPECT_EQ(RoundMicrosecondsToSeconds(-1), 0);
}

// With frequency 5, a value snaps to the nearest multiple (12 to 10, 13 to 15) and is then clamped
// to [0, Max]; OnChange runs only when the stored value differs.
TEST(TrackBarTest, ValuesSnapToTheStepAndStayInRange) {
  TTrackBar t;
  int changes = 0;
  t.OnChange = [&] { ++changes; };
  t.SetFrequency(5);
  t.SetMax(1000);
  t.SetValue(12);
  EXPECT_EQ(t.Value(), 10);
  t.SetValue(13);
  EXPECT_EQ(t.Value(), 15);
  t.SetValue(5000);
  EXPECT_EQ(t.Value(), 1000);
  t.SetValue(-20);
  EXPECT_EQ(t.Value(), 0);
  EXPECT_EQ(changes, 4);
  t.SetValue(1);  // snaps to 0: no change, no handler
  EXPECT_EQ(changes, 4);
  t.SetMax(-1);   // an unknown length leaves an empty range, never a turned one
  EXPECT_EQ(t.Max(), 0);
}

// Drags the thumb from x0 to x1 in steps; returns how often the handler ran.
int Drag(TTrackBar& t, int x0, int x1, int steps) {
  // Counts every OnChange report made during this one drag.
  int changes = 0;
  t.OnChange = [&] { ++changes; };
  const int y = t.height() / 2;
  QTest::mousePress(&t, Qt::LeftButton, {}, QPoint(x0, y));
  for (int i = 1; i <= steps; ++i) {
    // The move carries LeftButton as held, so the bar treats it as a drag. The x steps by integer
    // division: 55 to 105 in 4 steps gives 67, 80, 92, 105.
    QMouseEvent move(QEvent::MouseMove, QPointF(x0 + (x1 - x0) * i / steps, y), t.mapToGlobal(QPointF(x0, y)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&t, &move);
  }
  QTest::mouseRelease(&t, Qt::LeftButton, {}, QPoint(x1, y));
  return changes;
}

TEST(TrackBarTest, TrackingDecidesWhenADragReports) {
  TTrackBar t;
  // By the expected values, x=105 lands near 100 and x=155 near 150 at this size: about one value
  // per pixel.
  t.resize(211, 13);
  t.SetMax(200);
  t.SetTracking(true);
  // The press jumps (one report), then each of the 4 moves reports.
  EXPECT_EQ(Drag(t, 55, 105, 4), 5);
  EXPECT_NEAR(t.Value(), 100, 1);
  t.SetValue(0);
  t.SetTracking(false);
  // The press still jumps at once; the moves report once, at the release.
  EXPECT_EQ(Drag(t, 55, 155, 4), 2);
  EXPECT_NEAR(t.Value(), 150, 1);
}

// The window spans x 100 to 900. A move of 10 px on each axis leaves LastActiveTick and LastMouseX
// alone, while 11 px updates both.
TEST(ActivityMonitorTest, TenPixelsIsNoActivityElevenIs) {
  const TScreenRect win{100, 100, 800, 522};
  TActivityMonitor m(1000);
  m.LastMouseX = 300;
  m.LastMouseY = 300;
  // Still true with no activity, since only 1000 ms have passed since tick 1000.
  EXPECT_TRUE(m.Tick(310, 290, win, 2000));
  EXPECT_EQ(m.LastActiveTick, 1000u);
  EXPECT_EQ(m.LastMouseX, 300);
  EXPECT_TRUE(m.Tick(289, 300, win, 2500));
  EXPECT_EQ(m.LastActiveTick, 2500u);
  EXPECT_EQ(m.LastMouseX, 289);
}

// The left edge (100) and right edge (100 + 800) don't count as inside; 101 does. The last pointer
// position is not recorded until it is.
TEST(ActivityMonitorTest, PointerOutsideOrOnTheEdgeIsNoActivity) {
  const TScreenRect win{100, 100, 800, 522};
  TActivityMonitor m(0);
  EXPECT_TRUE(m.Tick(1000, 300, win, 100));  // outside
  EXPECT_TRUE(m.Tick(100, 300, win, 200));   // on the left edge
  EXPECT_TRUE(m.Tick(900, 300, win, 300));   // on the right edge
  EXPECT_EQ(m.LastActiveTick, 0u);
  EXPECT_EQ(m.LastMouseX, 0);
  EXPECT_TRUE(m.Tick(101, 101, win, 400));
  EXPECT_EQ(m.LastActiveTick, 400u);
}

// Tick stays true up to exactly 3000 ms after the last activity (5000 to 8000) and turns false at
// 3001; Touch starts the count again.
TEST(ActivityMonitorTest, HidesOnlyAfterMoreThan3000Ms) {
  const TScreenRect win{0, 0, 10, 10};
  TActivityMonitor m(5000);
  EXPECT_TRUE(m.Tick(0, 0, win, 8000));
  EXPECT_FALSE(m.Tick(0, 0, win, 8001));
  m.Touch(8001);
  EXPECT_TRUE(m.Tick(0, 0, win, 9000));
  // The tick counter wraps.
  TActivityMonitor w(0xFFFFFF00u);
  // The elapsed time survives the wrap: 0xFFFFFF00 to 0x100 is 512 ms, still within 3000 ms.
  EXPECT_TRUE(w.Tick(0, 0, win, 0x00000100u));
  // 0xFFFFFF00 to 0xD00 is 3584 ms, over the limit, so Tick turns false.
  EXPECT_FALSE(w.Tick(0, 0, win, 0x00000D00u));
}

// onTop only changes the result for Play and Resume (Keep becomes Set). Pause and Step clear
// topmost, Stop also clears the panel, and End keeps topmost but rewinds and pauses.
TEST(PlayStateTest, NamesAndEffects) {
  const char* names[] = {"Play", "Pause", "Resume", "Step", "Stop", "End"};
  for (int i = 0; i < 6; ++i) EXPECT_STREQ(PlayStateName(i), names[i]);
  struct Row {
    int state;
    bool onTop;
    bool timer, show;
    TTopMostChange top;
    bool clear, rewind;
  } rows[] = {
      {zv::psPlay, false, true, false, TTopMostChange::Keep, false, false},
      {zv::psPlay, true, true, false, TTopMostChange::Set, false, false},
      {zv::psResume, true, true, false, TTopMostChange::Set, false, false},
      {zv::psPause, true, false, true, TTopMostChange::Clear, false, false},
      {zv::psStep, false, false, true, TTopMostChange::Clear, false, false},
      {zv::psStop, true, false, true, TTopMostChange::Clear, true, false},
      {zv::psEnd, true, false, true, TTopMostChange::Keep, false, true},
  };
  for (const auto& r : rows) {
    TPlayStateEffect e = PlayStateEffect(r.state, r.onTop);
    EXPECT_EQ(e.timerEnabled, r.timer) << r.state;
    EXPECT_EQ(e.showControls, r.show) << r.state;
    EXPECT_EQ(e.topMost, r.top) << r.state;
    EXPECT_EQ(e.clearPanel, r.clear) << r.state;
    EXPECT_EQ(e.rewindAndPause, r.rewind) << r.state;
  }
}

TEST(DebugOutputTest, LinesAsTheWindowWritesThem) {
  // The separator is pinned to '.' so the expected texts don't depend on the locale; '\0' at the
  // end gives back the normal choice.
  zv::SetDecimalSeparatorForTesting('.');
  EXPECT_EQ(LogLineText(1234, zv::llInfo, "abc"), "#1234.5: abc");
  EXPECT_EQ(LogLineText(4000000000u, zv::llQuiet, ""), "#4000000000.0: ");
  // 720 × 16 / (576 × 15) = 11520 / 8640 ≈ 1.33. A zero sample-aspect numerator falls back to
  // 320/240, also 1.33.
  EXPECT_EQ(AspectRatioText(DisplayAspectRatio(720, 576, 16, 15)), "aspect ratio: 1.33");
  EXPECT_EQ(AspectRatioText(DisplayAspectRatio(320, 240, 0, 1)), "aspect ratio: 1.33");
  EXPECT_EQ(DurationText(5400 * kSec, 320, 240), "duration: 5400.00, frame size: 320x240");
  zv::SetDecimalSeparatorForTesting('\0');

  std::vector<std::string> lines;
  SetDebugOutputSink([&](const std::string& l) { lines.push_back(l); });
  // One call may carry several CRLF-ended lines; the sink gets each line on its own, with no empty
  // trailing line.
  DebugOutput("File Name: a\r\nFormat Name: b\r\n");
  DebugOutput("Play");
  SetDebugOutputSink(nullptr);
  EXPECT_EQ(lines, (std::vector<std::string>{"File Name: a", "Format Name: b", "Play"}));
}

// Red is x × 50 and green is y × 100, so every pixel's place can be read back from its colour.
QImage TestImage() {
  QImage img(5, 3, QImage::Format_RGB32);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) img.setPixel(x, y, qRgb(x * 50, y * 100, 7));
  return img;
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(SnapshotTest, BmpInAnyCaseWritesA24BitBitmap) {
  QTemporaryDir dir;
  const QString path = dir.filePath("shot.BMP");
  ASSERT_TRUE(IsBitmapName(path));
  QString err;
  ASSERT_TRUE(SaveSnapshot(TestImage(), path, &err)) << err.toStdString();
  QByteArray b = ReadAll(path);
  // 54 is the BMP file header plus the info header, before any pixel data.
  ASSERT_GE(b.size(), 54);
  EXPECT_EQ(b.left(2), "BM");
  auto u16 = [&](int at) { return int(uint8_t(b[at])) | int(uint8_t(b[at + 1])) << 8; };
  auto u32 = [&](int at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
  // At offset 2 is the file size, at 18 and 22 the width and height, at 28 the bits per pixel, and
  // at 30 the compression, which is 0 for uncompressed.
  EXPECT_EQ(u32(2), uint32_t(b.size()));
  EXPECT_EQ(u32(18), 5u);
  EXPECT_EQ(u32(22), 3u);
  EXPECT_EQ(u16(28), 24);
  EXPECT_EQ(u32(30), 0u);
  // 5 pixels × 3 bytes is 15, and BMP rows are padded to a multiple of 4, so each row takes 16
  // bytes.
  EXPECT_EQ(b.size(), 54 + 16 * 3);  // rows of 15 bytes padded to 16
  // Bottom-up BGR: the first stored pixel is (0, 2).
  EXPECT_EQ(uint8_t(b[54]), 7);
  EXPECT_EQ(uint8_t(b[55]), 200);
  EXPECT_EQ(uint8_t(b[56]), 0);
  QImage back(path);
  ASSERT_FALSE(back.isNull());
  // Read back through Qt, pixel (4, 1) holds red 4 × 50 and green 1 × 100, so row order and
  // channel order both survived.
  EXPECT_EQ(back.pixel(4, 1), qRgb(200, 100, 7));
}

// The kind written follows the extension typed, in any case.
TEST(SnapshotTest, TheExtensionChoosesTheKind) {
  QTemporaryDir dir;
  // The leading signature bytes of each format, checked at the start of the written file.
  const QByteArray jpeg("\xFF\xD8\xFF"), png("\x89PNG"), bmp("BM");
  struct Case {
    const char* name;
    QByteArray magic;
  } cases[] = {{"shot.png", png}, {"shot.PNG", png}, {"shot.jpeg", jpeg}, {"shot.JPG", jpeg},
               {"shot.bmp", bmp}, {"shot", jpeg}, {"shot.bmp.txt", jpeg}};
  for (const Case& c : cases) {
    const QString path = dir.filePath(c.name);
    QString err;
    ASSERT_TRUE(SaveSnapshot(TestImage(), path, &err)) << c.name << " " << err.toStdString();
    EXPECT_TRUE(ReadAll(path).startsWith(c.magic)) << c.name;
    EXPECT_FALSE(QImage(path).isNull()) << c.name;
  }
}

TEST(SnapshotTest, SuggestedNameAndFolder) {
  // 3725.9 s gives 01-02-05, so the seconds are cut off rather than rounded. Only the last
  // extension is dropped ("a.b"), and an empty path falls back to "Snapshot".
  EXPECT_EQ(SnapshotName("/m/My Clip.mkv", 3725 * kSec + 900000), "My Clip 01-02-05.jpg");
  EXPECT_EQ(SnapshotName("/m/a.b.mp4", 0), "a.b 00-00-00.jpg");
  EXPECT_EQ(SnapshotName("", -5), "Snapshot 00-00-00.jpg");
  QTemporaryDir home;
  const QByteArray savedHome = qgetenv("HOME");
  // HOME points at a temporary folder so that SnapshotFolder creates its folder there. It is
  // restored straight after the call, before any assertion could return early.
  qputenv("HOME", home.path().toUtf8());
  const QString folder = SnapshotFolder();
  qputenv("HOME", savedHome);
  EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
  EXPECT_TRUE(folder.startsWith(home.path())) << folder.toStdString();
  // The suffix comes from the first pattern; "*" alone gives an empty suffix.
  EXPECT_EQ(FilterSuffix("JPEG Image File  (*.jpg *.jpeg)"), "jpg");
  EXPECT_EQ(FilterSuffix("Bitmaps (*.bmp)"), "bmp");
  EXPECT_EQ(FilterSuffix("All Files (*)"), "");
}

TEST(SnapshotTest, UnwritablePlaceIsAnError) {
  QString err;
  EXPECT_FALSE(SaveSnapshot(TestImage(), "/nonexistent-dir/x.bmp", &err));
  EXPECT_FALSE(err.isEmpty());
  EXPECT_FALSE(SaveSnapshot(TestImage(), "/nonexistent-dir/x.jpg", &err));
}

TEST(FileDialogTest, FilterChoicesCarryTheExactExtensionLists) {
  QStringList open = DialogFilters(QString::fromLatin1(TfrmPlayer::kOpenFilter));
  ASSERT_EQ(open.size(), 4);
  EXPECT_TRUE(open[0].startsWith("Video/Audio Files (*.3GP *.ASF *.AVI "));
  // 55 = 28 + 27: the first choice lists every video and every audio pattern.
  EXPECT_EQ(open[0].count("*."), 55);
  EXPECT_TRUE(open[1].startsWith("Video Files (*.3GP "));
  EXPECT_EQ(open[1].count("*."), 28);
  EXPECT_TRUE(open[2].startsWith("Audio Files (*.AAC "));
  EXPECT_EQ(open[2].count("*."), 27);
  EXPECT_EQ(open[3], "All Files (*)");
  // Files the libraries play that the first lists used to hide.
  const auto shows = [&](int choice, const QString& file) {
    // This takes the text inside the parentheses and splits it on spaces. The lists are upper case
    // (*.3GP), so matching is case-insensitive to accept lower-case names.
    for (const QString& pattern : open[choice].section('(', 1).chopped(1).split(' '))
      if (QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive).match(file).hasMatch()) return true;
    return false;
  };
  // A known file must appear in the combined list and in its own kind but never in the other kind;
  // "anything.xyz" may appear only under All Files.
  for (const char* f : {"clip.webm", "clip.ogv", "song.opus", "song.oga", "clip.m4v", "clip.m2ts", "clip.mts",
                        "clip.3g2", "song.wv", "anything.xyz"}) {
    SCOPED_TRACE(f);
    const bool audio = QString(f).startsWith("song");
    const bool known = !QString(f).startsWith("anything");
    EXPECT_EQ(shows(0, f), known);
    EXPECT_EQ(shows(audio ? 2 : 1, f), known);
    EXPECT_FALSE(shows(audio ? 1 : 2, f));
    EXPECT_TRUE(shows(3, f));
  }
  EXPECT_EQ(DialogFilters(QString::fromLatin1(TfrmPlayer::kSaveFilter)),
            (QStringList{"Bitmaps (*.bmp)", "JPEG Image File  (*.jpg *.jpeg)", "PNG Image File (*.png)"}));
}

// Works the dialog Qt shows next, once it is up, as a user would.
void WithNextDialog(const std::function<void(QFileDialog&)>& work) {
  // The posted call runs once an event loop turns, which the dialog's own loop does while it is
  // open; it then polls up to 5 s for the modal widget. `work` is copied because the call runs
  // after this function has returned.
  QTimer::singleShot(0, [work] {
    QFileDialog* dlg = nullptr;
    (void)QTest::qWaitFor([&] { return (dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) != nullptr; },
                    5000);
    if (!dlg) return ADD_FAILURE() << "no dialog";
    work(*dlg);
  });
}

// The snapshot dialog: a name typed without an extension gets the one of the
// choice made in the dialog; the open dialog starts in the folder asked for.
TEST(FileDialogTest, SaveAppendsTheChosenKindsExtensionAndOpenStartsInTheFolder) {
  QTemporaryDir dir;
  const QString filter = QString::fromLatin1(TfrmPlayer::kSaveFilter);
  struct Case {
    // With -1 the kind stays as the dialog first offers it, which follows the suggested name's
    // .jpg.
    int choice;  // -1: as offered
    const char* typed;
    const char* saved;
  } cases[] = {{-1, "shot", "shot.jpg"}, {0, "shot", "shot.bmp"}, {2, "shot", "shot.png"},
               {1, "shot", "shot.jpg"},  {0, "shot.png", "shot.png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed + std::string(" with choice ") + std::to_string(c.choice));
    WithNextDialog([&](QFileDialog& dlg) {
      if (c.choice >= 0) {
        auto* kinds = dlg.findChild<QComboBox*>("fileTypeCombo");
        if (!kinds) return ADD_FAILURE() << "no choice of kinds";
        // What a pick from the list does.
        kinds->setCurrentIndex(c.choice);
        emit kinds->activated(c.choice);
        emit kinds->textActivated(kinds->currentText());
      }
      auto* name = dlg.findChild<QLineEdit*>("fileNameEdit");
      if (!name) return ADD_FAILURE() << "no name field";
      name->setText(c.typed);
      static_cast<QDialog&>(dlg).accept();  // as the Save button does
    });
    // A name typed with an extension keeps it even when Bitmaps is chosen, as the last case shows.
    const QString saved = RunSaveFileDialog(nullptr, filter, dir.filePath("Clip 00-00-01.jpg"));
    EXPECT_EQ(saved, dir.filePath(c.saved));
  }
  QString started;
  WithNextDialog([&](QFileDialog& dlg) {
    started = dlg.directory().absolutePath();
    dlg.reject();
  });
  // A rejected open dialog yields an empty list.
  EXPECT_TRUE(RunOpenFilesDialog(nullptr, QString::fromLatin1(TfrmPlayer::kOpenFilter), dir.path()).isEmpty());
  EXPECT_EQ(started, QDir(dir.path()).absolutePath());
}

}  // namespace
}  // namespace zvapp

namespace zvapp {
namespace {

TEST(BitmapToImageTest, KeepsRowsAndColours) {
  zv::TBitmap bmp;
  // An empty bitmap converts to a null image.
  EXPECT_TRUE(BitmapToImage(bmp).isNull());
  bmp.SetSize(3, 2);
  // So 0x00030201 is red 1, green 2, blue 3, and 0x00FF8000 is blue 0xFF, green 0x80, red 0.
  bmp.Canvas().SetPixel(0, 0, 0x00030201);  // 0x00BBGGRR
  bmp.Canvas().SetPixel(2, 1, 0x00FF8000);
  QImage img = BitmapToImage(bmp);
  ASSERT_EQ(img.size(), QSize(3, 2));
  EXPECT_EQ(img.pixel(0, 0), qRgb(1, 2, 3));
  EXPECT_EQ(img.pixel(2, 1), qRgb(0, 0x80, 0xFF));
}

}  // namespace
}  // namespace zvapp
