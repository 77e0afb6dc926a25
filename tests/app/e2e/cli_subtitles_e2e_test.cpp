// zelvo-cli's subtitle options in its own window under a window manager,
// read from the screen while the file plays: --sub FILE shows the file's
// (green) line instead of the embedded ones, --sid 2 the second embedded
// stream's lines and not the first's, --no-sub none at all. The frame code of
// each screen grab says which picture is up, so which lines must show.
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "../../../tools/fixture_list.h"
#include "subtitle_timing.h"
#include "e2e_support.h"
#include "engine/video_display.h"

namespace zvapp {
namespace {

namespace fx = zv::fixtures;
using e2e::LineMustShow;
using e2e::WaitFor;

constexpr int kW = fx::kSubtitleVideoWidth, kH = fx::kSubtitleVideoHeight;

// The subtitle file's one line, green, over both embedded streams' lines.
constexpr fx::TextLine kFileLines[] = {{0.4, 2.2, "<font color=\"#00FF00\">Extra line</font>"}};
// Where the embedded streams differ: the first shows a line, the second and the file's none.
constexpr double kContestedFrom = 1.0, kContestedTo = 2.0;

// The test picture's ramp never gets all three components this high: white is text.
// A line's pixels in a 320x240 window: "Ja" has a dozen or two.
constexpr int kInk = 8;
bool White(QRgb c) { return std::min({qRed(c), qGreen(c), qBlue(c)}) > 225; }
bool Green(QRgb c) { return qGreen(c) > 200 && qRed(c) < 80 && qBlue(c) < 80; }


struct TCase {
  const char* Name;
  QStringList Options;                    // "FILE" stands for the subtitle file
  std::span<const fx::TextLine> White;    // the lines shown in white
  std::span<const fx::TextLine> Green;
};

void PrintTo(const TCase& c, std::ostream* os) { *os << c.Name; }

class CliSubtitles : public ::testing::TestWithParam<TCase> {};

TEST_P(CliSubtitles, ShowTheChosenTrackOnScreen) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X display (scripts/test runs one)";
  std::string error;
  ASSERT_TRUE(e2e::EnsureWindowManager(error)) << error;
  const TCase& c = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString srt = QDir(dir.path()).filePath("extra.srt");
  std::ofstream(srt.toStdString(), std::ios::binary) << "1\n00:00:00,400 --> 00:00:02,200\n" << kFileLines[0].text << "\n";
  QStringList args = {"--no-resume", "--play-for", "3.2"};
  for (const QString& o : c.Options) args << (o == "FILE" ? srt : o);
  const QDir media(qEnvironmentVariable("ZELVO_MEDIA_DIR"));
  args << media.filePath(QString::fromUtf8(fx::kTwoSubtitleStreamsMkv.data(), int(fx::kTwoSubtitleStreamsMkv.size())));

  QProcess cli;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Under the sanitizer build: SDL's desktop-bus helper leaves a one-time
  // allocation unattributable (see no_leak_check.cpp); the exit code is the test's.
  env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + (env.contains("ASAN_OPTIONS") ? ":" : "") + "detect_leaks=0");
  cli.setProcessEnvironment(env);
  cli.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  cli.start(ZELVO_CLI_PATH, args);
  ASSERT_TRUE(cli.waitForStarted(10000));

  // Every grab whose picture can be read is checked against the lines' times.
  int shown = 0, contested = 0;
  std::vector<std::string> wrong;
  WaitFor([&] {
    const QRect window = e2e::FindX11Window("FFPlayer");
    if (window.isEmpty()) return cli.state() == QProcess::NotRunning;
    const QImage img = e2e::Grab(window);
    const SDL_Rect r = zv::DisplayRect(0, window.width(), window.height(), kW, kH, AVRational{1, 1});
    const QRect pic(r.x, r.y, r.w, r.h);
    const int frame = e2e::FrameNumberIn(img, pic, kW, kH);
    // A window not drawn yet reads as picture 0 (all code blocks black).
    if (frame <= 0) return cli.state() == QProcess::NotRunning;
    // The lines sit in the picture's lower half, below the frame code.
    int white = 0, green = 0;
    for (int y = pic.center().y(); y <= pic.bottom(); ++y)
      for (int x = pic.left(); x <= pic.right(); ++x) {
        if (!img.valid(x, y)) continue;
        white += White(img.pixel(x, y));
        green += Green(img.pixel(x, y));
      }
    bool right = true;
    for (auto [name, lines, count] : {std::tuple{"white", c.White, white}, std::tuple{"green", c.Green, green}}) {
      const int must = LineMustShow(frame, lines);
      if ((must == 1 && count < kInk) || (must == 0 && count > 0)) {
        wrong.push_back(std::to_string(count) + " " + name + " pixels on picture " + std::to_string(frame));
        right = false;
      }
      shown += must == 1 && count >= kInk;
    }
    const double t = double(frame) / fx::kFps;
    contested += right && t > kContestedFrom + 1.0 / fx::kFps && t < kContestedTo - 1.0 / fx::kFps;
    return cli.state() == QProcess::NotRunning;
  }, 30000);
  if (cli.state() != QProcess::NotRunning) {
    cli.kill();
    cli.waitForFinished();
  }
  const QString out = QString::fromUtf8(cli.readAllStandardOutput());
  EXPECT_EQ(cli.exitCode(), 0) << out.toStdString();
  EXPECT_TRUE(wrong.empty()) << wrong.front() << " (" << wrong.size() << " wrong grabs)\n" << out.toStdString();
  EXPECT_GE(contested, 3) << "too few grabs where the streams differ";
  if (!c.White.empty() || !c.Green.empty()) {
    EXPECT_GE(shown, 3) << "too few grabs inside a line";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Options, CliSubtitles,
    ::testing::Values(TCase{"SubtitleFile", {"--sub", "FILE"}, {}, kFileLines},
                      TCase{"SecondStream", {"--sid", "2"}, fx::kSecondTextLines, {}},
                      TCase{"NoSubtitles", {"--no-sub", "--sub", "FILE"}, {}, {}}),
    [](const ::testing::TestParamInfo<TCase>& i) { return std::string(i.param.Name); });

}  // namespace
}  // namespace zvapp
