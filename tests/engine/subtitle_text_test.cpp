// Subtitle files as text: encodings turned into the same UTF-8 line, bad
// files refused or trimmed without harm, and the files beside a video.
#include <gtest/gtest.h>
#include <iconv.h>

#include <filesystem>
#include <fstream>

#include "engine/engine_test_util.h"
#include "engine/subtitle_files.h"
#include "engine/subtitle_text.h"

namespace zv {
namespace {

namespace fs = std::filesystem;

// Converts UTF-8 text to the named charset with iconv; a failed open or conversion is recorded as
// a test failure, but a string is still returned.
std::string Encode(const std::string& utf8, const char* to) {
  iconv_t cd = iconv_open(to, "UTF-8");
  EXPECT_NE(cd, iconv_t(-1)) << to;
  // Four bytes per input byte plus 16 is room for any of the target encodings used below; a
  // 10-byte input, for example, gets a 56-byte buffer.
  std::string out(utf8.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(utf8.data());
  size_t left = utf8.size(), room = out.size();
  char* dst = out.data();
  EXPECT_NE(iconv(cd, &src, &left, &dst, &room), size_t(-1)) << to;
  iconv_close(cd);
  // iconv counts `room` down as it writes, so what is left is the unused tail; with 56 bytes and
  // 36 left, 20 bytes are kept.
  out.resize(out.size() - room);
  return out;
}

// Two cues carrying the same text, from 1 to 2.5 s and from 3 to 4 s.
std::string Srt(const std::string& text) {
  return "1\n00:00:01,000 --> 00:00:02,500\n" + text + "\n\n2\n00:00:03,000 --> 00:00:04,000\n" + text + "\n";
}

// The text of the first event, after its eight leading fields.
std::string FirstText(const std::string& bytes, std::string& encoding) {
  std::string utf8, error;
  if (!SubtitleBytesToUtf8(bytes, utf8, encoding, error)) return "error: " + error;
  TParsedSubtitles parsed;
  if (!ParseSubtitleText(utf8, parsed, error)) return "error: " + error;
  if (parsed.Events.empty()) return "no events";
  std::string line = parsed.Events[0].Line;
  // Exactly eight cuts, not a cut at the last comma, because the text itself may hold commas, as
  // "Un café à Zürich, déjà vu" does.
  for (int i = 0; i < 8; ++i) line = line.substr(line.find(',') + 1);
  return line;
}

class SubtitleText : public ::testing::Test {
protected:
  void SetUp() override {
    std::string err;
    // Each test of this fixture needs the player's libraries loaded before it decodes or parses.
    ASSERT_TRUE(test::LoadPlayerLibraries(&err)) << err;
  }
};

TEST_F(SubtitleText, EncodingsGiveTheSameLine) {
  const std::string latin = "Un café à Zürich, déjà vu: l'été où ça a commencé";
  const std::string cyrillic = "Привет, как дела? Это очень хороший день для прогулки по городу";
  struct {
    const char* label;
    std::string utf8;
    std::string bytes;
  } cases[] = {
      {"UTF-8", latin, Srt(latin)},
      {"UTF-8 BOM", latin, "\xEF\xBB\xBF" + Srt(latin)},
      {"UTF-16LE BOM", latin, "\xFF\xFE" + Encode(Srt(latin), "UTF-16LE")},
      {"UTF-16BE BOM", cyrillic, "\xFE\xFF" + Encode(Srt(cyrillic), "UTF-16BE")},
      {"CP1252", latin, Encode(Srt(latin), "WINDOWS-1252")},
      {"ISO-8859-1", latin, Encode(Srt(latin), "ISO-8859-1")},
      {"CP1251", cyrillic, Encode(Srt(cyrillic), "WINDOWS-1251")},
  };
  std::string encoding;
  for (const auto& c : cases) {
    // The expected line comes from the plain UTF-8 file; the next call overwrites `encoding`, so
    // the message names the encoding detected for the encoded bytes.
    const std::string want = FirstText(Srt(c.utf8), encoding);
    EXPECT_EQ(FirstText(c.bytes, encoding), want) << c.label << " read as " << encoding;
  }
}

TEST_F(SubtitleText, BadFilesAreRefusedOrTrimmed) {
  std::string garbage(200000, '\0');
  // Fills the buffer with bytes that vary with their index and are the same on every run.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = char((i * 2654435761u) >> 13);
  std::string longLine = "1\n00:00:01,000 --> 00:00:02,000\n" + std::string(1 << 20, 'x') + "\n";
  std::string backwards = "1\n00:00:05,000 --> 00:00:01,000\nback\n\n2\n-00:00:01,000 --> 00:00:02,000\nneg\n";
  std::string absurd = "1\n99999:00:00,000 --> 99999:00:01,000\nfar\n";
  std::string brokenAss = "[Script Info]\nPlayResX: -5\n[V4+ Styles]\nFormat: Name\nStyle: ,,,,,\n[Events]\nDialogue: x\n";
  // Return values are ignored: each bad input only has to pass without harm, and any event that
  // survives must still have a positive duration.
  for (const std::string* bytes : {&garbage, &longLine, &backwards, &absurd, &brokenAss}) {
    std::string utf8, encoding, error;
    TParsedSubtitles parsed;
    if (SubtitleBytesToUtf8(*bytes, utf8, encoding, error)) ParseSubtitleText(utf8, parsed, error);
    for (const TSubtitleEvent& e : parsed.Events) EXPECT_GT(e.DurationMs, 0);
  }
  std::string utf8, encoding, error;
  TParsedSubtitles parsed;
  // Neither empty text nor a file that cannot be opened yields a success.
  EXPECT_FALSE(ParseSubtitleText("", parsed, error));
  EXPECT_FALSE(LoadSubtitleFile("/nonexistent/x.srt", parsed, error));
}

TEST(SubtitleFiles, BesideTheVideoAndTheChoice) {
  const fs::path dir = fs::path(::testing::TempDir()) / "zv_subtitle_files";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Only `movie` with at most one tag and an `.srt` or `.vtt` extension in any letter case is
  // expected back, in byte order, so the uppercase `DE` comes before `en`.
  for (const char* name : {"movie.mkv", "movie.en.srt", "movie.DE.Srt", "movie.srt", "movie.vtt", "movie.x.y.srt",
                           "other.srt", "movie2.srt", "movie.txt"})
    std::ofstream(dir / name) << "x";
  const std::string video = (dir / "movie.mkv").string();
  const std::vector<std::string> files = SubtitleFilesBeside(video);
  std::vector<std::string> names;
  for (const std::string& f : files) names.push_back(fs::path(f).filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"movie.DE.Srt", "movie.en.srt", "movie.srt", "movie.vtt"}));
  auto chosen = [&](const char* locale, std::vector<std::string> list) {
    return fs::path(ChooseSubtitleFile(list, video, locale)).filename().string();
  };
  // The locale's language picks the tagged file regardless of case; with no match the untagged
  // `.srt` is chosen.
  EXPECT_EQ(chosen("de_DE.UTF-8", files), "movie.DE.Srt");
  EXPECT_EQ(chosen("en_GB", files), "movie.en.srt");
  EXPECT_EQ(chosen("fr_FR.UTF-8", files), "movie.srt");
  EXPECT_EQ(chosen("C", files), "movie.srt");
  // With no locale the first untagged file in the list wins; with only tagged files and no match,
  // the first in the list is kept.
  EXPECT_EQ(chosen("", {(dir / "movie.vtt").string(), (dir / "movie.en.srt").string()}), "movie.vtt");
  EXPECT_EQ(chosen("fr", {(dir / "movie.en.srt").string(), (dir / "movie.DE.Srt").string()}), "movie.en.srt");
  // Three-letter tags match the locale's two letters.
  const std::vector<std::string> tagged = {(dir / "movie.srt").string(), (dir / "movie.eng.srt").string(),
                                           (dir / "movie.ger.srt").string(), (dir / "movie.pt-BR.srt").string()};
  EXPECT_EQ(chosen("en_US.UTF-8", tagged), "movie.eng.srt");
  EXPECT_EQ(chosen("de_AT", tagged), "movie.ger.srt");
  EXPECT_EQ(chosen("pt_BR", tagged), "movie.pt-BR.srt");
  EXPECT_EQ(chosen("es_ES", tagged), "movie.srt");
  // An empty list gives an empty name rather than a guess.
  EXPECT_EQ(ChooseSubtitleFile({}, video, "de"), "");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zv
