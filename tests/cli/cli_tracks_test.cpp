// Sound and subtitle tracks from the terminal: --info names them as the menu
// does, --aid N and --sid N take the Nth, a number the file or the option has
// not is refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_process.h"
#include "support/test_support.h"
#include "support/tone_measure.h"

namespace zv {
namespace {

using test::RunCli;
using test::TCliRun;

TEST(CliTracks, InfoNamesSoundTracksAndAidPicksOneOrIsRefused) {
  const std::string file = test::MediaFile("two_sound_tracks.mkv");
  const TCliRun info = RunCli({"--info", file});
  ASSERT_EQ(info.ExitCode, 0) << info.Err;
  for (const char* line : {"Audio track 1: eng (aac, 2 ch)\n", "Audio track 2: fre - Commentary (aac, 2 ch)\n"})
    EXPECT_NE(info.Out.find(line), std::string::npos) << line << "\n" << info.Out;

  struct Case {
    std::string n;
    int exitCode;
    std::string said;  // the start of what it prints (out on success, err otherwise)
  };
  for (const Case& c : {Case{"2", 0, "audio track 2: fre - Commentary (aac, 2 ch)"},
                        Case{"0", 2, "--aid takes a whole number from 1 to 999, not \"0\""},
                        Case{"3", 2, "--aid 3: out of range 1..2 (the file's sound tracks)\n"},
                        Case{"1000", 2, "--aid takes a whole number from 1 to 999, not \"1000\""}}) {
    SCOPED_TRACE("--aid " + c.n);
    const TCliRun run = RunCli({"--no-display", "--audio-driver", "dummy", "--play-for", "0.5", "--aid", c.n, file});
    EXPECT_EQ(run.ExitCode, c.exitCode) << run.Err;
    if (c.exitCode == 0)
      EXPECT_NE(run.Out.find(c.said), std::string::npos) << run.Out;
    else
      EXPECT_EQ(run.Err.substr(0, c.said.size()), c.said);
  }
}

// Subtitle tracks count the file's streams, then the files loaded beside them.
TEST(CliTracks, SidPicksASubtitleTrackOrIsRefused) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / "zv_cli_sid";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string srt = (dir / "extra.srt").string();
  std::ofstream(srt, std::ios::binary) << "1\n00:00:00,000 --> 00:00:02,000\nExtra\n";
  const std::string file = test::MediaFile("two_subtitle_streams.mkv");
  const std::string sound = test::MediaFile("audio_flac.flac");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string said;  // the start of what it prints (out on success, err otherwise)
  };
  for (const Case& c : {Case{{"--sid", "2", file}, 0, "subtitle track 2: ger (subrip)"},
                        Case{{"--sub", srt, "--sid", "3", file}, 0, "subtitle track 3: extra.srt"},
                        Case{{"--sid", "0", file}, 2, "--sid takes a whole number from 1 to 999, not \"0\""},
                        Case{{"--sid", "3", file}, 2, "--sid 3: out of range 1..2 (the file's subtitle tracks)\n"},
                        Case{{"--sid", "1000", file}, 2, "--sid takes a whole number from 1 to 999, not \"1000\""},
                        Case{{"--sid", "1", sound}, 2, "--sid 1: the file has no subtitle track\n"}}) {
    std::vector<std::string> args = {"--video-driver", "dummy", "--audio-driver", "dummy", "--no-resume", "--play-for", "0.3"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string trace;
    for (const std::string& a : c.args) trace += a + " ";
    SCOPED_TRACE(trace);
    const TCliRun run = RunCli(args);
    EXPECT_EQ(run.ExitCode, c.exitCode) << run.Err;
    if (c.exitCode == 0)
      EXPECT_NE(run.Out.find(c.said), std::string::npos) << run.Out;
    else
      EXPECT_EQ(run.Err.substr(0, c.said.size()), c.said);
  }
  fs::remove_all(dir);
}

// Every sample SDL's disk driver writes during a run, through a pipe: each
// sound device the program opens writes the same file anew, and a pipe keeps
// them all in order.
class TDiskSound {
public:
  TDiskSound() {
    if (::pipe(FPipe) != 0) return;
    ::fcntl(FPipe[0], F_SETFD, FD_CLOEXEC);  // the program gets the writing end only
    setenv("SDL_DISKAUDIOFILE", ("/dev/fd/" + std::to_string(FPipe[1])).c_str(), 1);
    unsetenv("SDL_DISKAUDIODELAY");  // written at the sound's own pace
    FReader = std::thread([this] {
      char buf[65536];
      for (ssize_t n; (n = ::read(FPipe[0], buf, sizeof buf)) != 0;)
        if (n > 0) FBytes.append(buf, size_t(n));
        else if (errno != EINTR) break;
    });
  }
  // After the run: what was written.
  std::vector<int16_t> Samples() {
    if (FPipe[1] >= 0) ::close(FPipe[1]), FPipe[1] = -1;
    if (FReader.joinable()) FReader.join();
    std::vector<int16_t> out(FBytes.size() / 2);
    std::memcpy(out.data(), FBytes.data(), out.size() * 2);
    return out;
  }
  ~TDiskSound() {
    Samples();
    if (FPipe[0] >= 0) ::close(FPipe[0]);
    unsetenv("SDL_DISKAUDIOFILE");
  }

private:
  int FPipe[2] = {-1, -1};
  std::thread FReader;
  std::string FBytes;  // reader thread until joined
};

// The chosen track is the one heard from the first sample: the track is
// chosen before the sound starts, not switched to just after.
TEST(CliTracks, AidIsHeardFromTheFirstSample) {
  const std::string file = test::MediaFile("two_sound_tracks.mkv");
  // Without pictures the sound starts at once; with them, at the first one.
  for (const std::vector<std::string>& output : {std::vector<std::string>{"--no-display"},
                                                 std::vector<std::string>{"--video-driver", "dummy"}}) {
    SCOPED_TRACE(output[0]);
    std::vector<std::string> args = output;
    for (const char* a : {"--audio-driver", "disk", "--no-resume", "--play-for", "0.6", "--aid", "2"}) args.push_back(a);
    args.push_back(file);
    TDiskSound sound;
    const TCliRun run = RunCli(args);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::vector<int16_t> s = sound.Samples();
    const int64_t start = test::FirstSound(s, 2);
    const size_t window = 2400;  // 50 ms at 48 kHz
    ASSERT_GE(start, 0) << "no sound written (" << s.size() / 2 << " samples of silence)";
    ASSERT_GE(s.size() / 2, size_t(start) + 4 * window);
    EXPECT_EQ(test::DominantTone(s, size_t(start), window, 2, 48000), 880) << "the first 50 ms";
    // And on without a gap (the stop may cut the last ones short).
    for (size_t at = size_t(start); at + 3 * window <= s.size() / 2; at += window)
      EXPECT_EQ(test::DominantTone(s, at, window, 2, 48000), 880) << "at " << at / 48000.0 << " s";
  }
}

}  // namespace
}  // namespace zv
