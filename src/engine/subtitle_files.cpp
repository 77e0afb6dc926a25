/*
 * Finds subtitle files that sit beside a video and picks one for the user's locale. A file belongs
 * to a video when its stem equals the video's stem, or is that stem plus a dot and a short tag
 * with no dots. Middle extracts that tag. SubtitleFilesBeside uses it to filter a directory
 * listing, and SubtitleFileLanguage returns it as the file's language. ChooseSubtitleFile then
 * prefers, in order: a file whose tag matches the locale's language (such as the one UserLocale
 * reads), an untagged .srt, any untagged file, and finally the first file.
 */
#include "engine/subtitle_files.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace zv {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string s) {
  // The cast to unsigned char keeps bytes above 127 out of tolower's negative range, where its
  // behaviour is undefined.
  for (char& c : s) c = char(tolower(static_cast<unsigned char>(c)));
  return s;
}

// The part between the video's stem and the subtitle extension, without its
// leading dot; false when the file does not belong to the video.
bool Middle(const std::string& videoPath, const std::string& subtitlePath, std::string& middle) {
  if (!IsSubtitleFileName(subtitlePath)) return false;
  const std::string stem = fs::path(videoPath).stem().string();
  const std::string subStem = fs::path(subtitlePath).stem().string();
  if (subStem == stem) {
    middle.clear();
    return true;
  }
  // With video "movie.mkv" (stem "movie") and "movie.en.srt" (stem "movie.en"), the length 8
  // exceeds 6, the prefix matches and character 5 is '.', so the tag is "en". "movies.srt" fails
  // the dot test, and a stem of "movie." has no room for a tag.
  if (subStem.size() <= stem.size() + 1 || subStem.compare(0, stem.size(), stem) != 0 || subStem[stem.size()] != '.')
    return false;
  middle = subStem.substr(stem.size() + 1);
  // A language tag: letters, maybe with a region ("en", "pt-BR", "eng").
  return !middle.empty() && middle.size() <= 8 && middle.find('.') == std::string::npos;
}

// Files are often tagged with three-letter codes ("movie.eng.srt") where the
// locale has two ("en_US").
std::string TwoLetterLanguage(const std::string& tag) {
  static const char* const Codes[][2] = {
      {"eng", "en"}, {"deu", "de"}, {"ger", "de"}, {"fra", "fr"}, {"fre", "fr"}, {"spa", "es"}, {"ita", "it"},
      {"por", "pt"}, {"rus", "ru"}, {"jpn", "ja"}, {"zho", "zh"}, {"chi", "zh"}, {"kor", "ko"}, {"nld", "nl"},
      {"dut", "nl"}, {"pol", "pl"}, {"swe", "sv"}, {"nor", "no"}, {"nob", "nb"}, {"dan", "da"}, {"fin", "fi"},
      {"tur", "tr"}, {"ara", "ar"}, {"heb", "he"}, {"ces", "cs"}, {"cze", "cs"}, {"hun", "hu"}, {"ell", "el"},
      {"gre", "el"}, {"ukr", "uk"}, {"ron", "ro"}, {"rum", "ro"}, {"bul", "bg"}, {"hrv", "hr"}, {"srp", "sr"},
      {"slk", "sk"}, {"slo", "sk"}, {"slv", "sl"}, {"cat", "ca"}, {"vie", "vi"}, {"tha", "th"}, {"ind", "id"},
      {"hin", "hi"}, {"fas", "fa"}, {"per", "fa"}};
  // The base is the tag up to the first '-' or '_', or the whole tag when neither is present. For
  // example, "por-br" maps to "pt" + "-br" = "pt-br". Matching is case-sensitive, so callers
  // lowercase first.
  const std::string base = tag.substr(0, tag.find_first_of("-_"));
  for (const auto& c : Codes)
    if (base == c[0]) return c[1] + tag.substr(base.size());
  return tag;
}

}  // namespace

bool IsSubtitleFileName(const std::string& path) {
  // The extension is lowercased, so ".SRT" and ".Vtt" count as well.
  const std::string ext = Lower(fs::path(path).extension().string());
  return ext == ".srt" || ext == ".ass" || ext == ".ssa" || ext == ".vtt";
}

std::vector<std::string> SubtitleFilesBeside(const std::string& videoPath) {
  std::vector<std::string> out;
  std::error_code ec;
  const fs::path dir = fs::path(videoPath).parent_path();
  // A bare file name has an empty parent, which is read as the current directory. A failure to
  // open the directory leaves ec set, so the result is empty rather than an exception.
  fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end;
  // The error_code overloads end the listing on failure instead of throwing.
  for (; !ec && it != end; it.increment(ec)) {
    std::string middle;
    const std::string p = it->path().string();
    if (it->is_regular_file(ec) && Middle(videoPath, p, middle)) out.push_back(p);
  }
  // Directory order is unspecified, so sorting makes ChooseSubtitleFile's first-match fallbacks
  // give the same pick on every run.
  std::sort(out.begin(), out.end());
  return out;
}

std::string SubtitleFileLanguage(const std::string& videoPath, const std::string& subtitlePath) {
  std::string middle;
  return Middle(videoPath, subtitlePath, middle) ? middle : std::string();
}

std::string ChooseSubtitleFile(const std::vector<std::string>& files, const std::string& videoPath,
                               const std::string& locale) {
  if (files.empty()) return {};
  // The language is the locale up to '_', '.' or '@', lowercased. For example, "pt_BR.UTF-8" gives
  // "pt". "C" and "POSIX" carry no language, so they take the untagged fallbacks.
  std::string lang = Lower(locale.substr(0, locale.find_first_of("_.@")));
  if (lang == "c" || lang == "posix") lang.clear();
  if (!lang.empty())
    for (const std::string& f : files) {
      const std::string l = TwoLetterLanguage(Lower(SubtitleFileLanguage(videoPath, f)));
      // The tag is lowercased before mapping, so "ENG" finds the lowercase table entry. With lang
      // "pt", the tags "pt", "pt-br" and "por_BR" (which becomes "pt_br") all match.
      if (l == lang || l.rfind(lang + "-", 0) == 0 || l.rfind(lang + "_", 0) == 0) return f;
    }
  for (const std::string& f : files)
    if (SubtitleFileLanguage(videoPath, f).empty() && Lower(fs::path(f).extension().string()) == ".srt") return f;
  for (const std::string& f : files)
    if (SubtitleFileLanguage(videoPath, f).empty()) return f;
  // Every file is tagged with some other language, so the first in sorted order is returned.
  return files.front();
}

std::string UserLocale() {
  // LC_ALL wins over LC_MESSAGES, which wins over LANG. Unset or empty variables are skipped, and
  // an empty result means no language preference.
  for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* s = getenv(v); s && *s) return s;
  return {};
}

}  // namespace zv
