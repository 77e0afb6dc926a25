#include "engine/ass_limits.h"

#include "engine/ass_number.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace zv {

namespace {

// Bounds no real subtitle reaches, in the script's pixels where a size is
// meant: a glyph of the script's height already fills the picture.
constexpr double MaxScalePercent = 400;
constexpr double MaxFontHeights = 1;      // font size, in script heights
constexpr double MaxGrowth = 2;           // relative font size steps, all of one event together
constexpr double MaxBorderHeights = 1.0 / 10;
constexpr double MaxShadowHeights = 1.0 / 5;
constexpr double MaxSpacingHeights = 1.0 / 5;
constexpr double MaxBlur = 50;            // blurs cost time in proportion: these already smear a line away
constexpr double MaxShear = 2;
// PlayResX against PlayResY: wider or taller than this only stretches glyphs.
constexpr double MinAspect = 0.25, MaxAspect = 8;

std::string FormatNumber(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, std::round(v * 1000.0) / 1000.0, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

// Clamps the number at pos (if any) into [lo, hi]; true when one was there.
// read receives it, clamped.
bool ClampNumberAt(std::string& s, size_t pos, double lo, double hi, TAssNumber* read = nullptr) {
  TAssNumber n;
  if (!ReadAssNumber(s, pos, n)) return false;
  if (read) *read = n;
  if (n.Value >= lo && n.Value <= hi) return true;
  const double v = std::isnan(n.Value) ? lo : std::clamp(n.Value, lo, hi);
  s.replace(n.Begin, n.End - n.Begin, FormatNumber(v));
  if (read) read->Value = v;
  return true;
}

struct TTagBound {
  const char* Name;
  double Lo, Hi;  // in script heights when Relative
  bool Relative;
};

// Longer names first: libass matches tag names by prefix.
const TTagBound TagBounds[] = {
    {"fscx", 0, MaxScalePercent, false},
    {"fscy", 0, MaxScalePercent, false},
    {"fsp", -MaxSpacingHeights, MaxSpacingHeights, true},
    {"xbord", 0, MaxBorderHeights, true},
    {"ybord", 0, MaxBorderHeights, true},
    {"bord", 0, MaxBorderHeights, true},
    {"xshad", -MaxShadowHeights, MaxShadowHeights, true},
    {"yshad", -MaxShadowHeights, MaxShadowHeights, true},
    {"shad", -MaxShadowHeights, MaxShadowHeights, true},
    {"blur", 0, MaxBlur, false},
    {"be", 0, MaxBlur, false},
    {"fax", -MaxShear, MaxShear, false},
    {"fay", -MaxShear, MaxShear, false},
};

bool StartsWith(const std::string& s, size_t pos, const char* word) {
  const size_t n = strlen(word);
  return s.compare(pos, n, word) == 0;
}

// One override block [begin, end): every tag in it, those inside \t too.
// growth: the relative font size steps of the event so far.
void ClampBlock(std::string& s, size_t begin, size_t& end, double height, double& growth) {
  for (size_t i = begin; i < end; ++i) {
    if (s[i] != '\\') continue;
    const size_t name = i + 1;
    const size_t before = s.size();
    bool done = false;
    for (const TTagBound& b : TagBounds) {
      if (!StartsWith(s, name, b.Name)) continue;
      const double scale = b.Relative ? height : 1;
      ClampNumberAt(s, AssArgumentStart(s, name + strlen(b.Name)), b.Lo * scale, b.Hi * scale);
      done = true;
      break;
    }
    if (!done && StartsWith(s, name, "fs") && !StartsWith(s, name, "fsc")) {
      const size_t arg = AssArgumentStart(s, name + 2);
      TAssNumber n;
      if (ReadAssNumber(s, arg, n) && n.Signed) {
        // \fs+N and \fs-N change the size by N tenths of itself.
        const double factor = 1 + n.Value / 10;
        if (factor > 1) {
          const double allowed = std::max(1.0, MaxGrowth / growth);
          if (factor > allowed || std::isnan(factor))
            s.replace(n.Begin, n.End - n.Begin, "+" + FormatNumber((allowed - 1) * 10));
          growth *= std::min(factor, allowed);
        }
      } else if (ClampNumberAt(s, arg, 0, MaxFontHeights * height)) {
        growth = 1;
      }
    } else if (!done && s.compare(name, 1, "r") == 0) {
      growth = 1;
    }
    end += s.size() - before;
  }
}

// The script's height as libass settles it from PlayResX and PlayResY.
double ScriptHeight(int playResX, int playResY) {
  if (playResY > 0) return playResY;
  if (playResX > 0) return playResX == 1280 ? 1024 : std::max(1, int(int64_t(playResX) * 3 / 4));
  return 288;
}

// The script's width as libass settles it.
double ScriptWidth(int playResX, int playResY) {
  if (playResX > 0 && playResY > 0) return std::clamp(double(playResX), MinAspect * playResY, MaxAspect * playResY);
  if (playResX > 0) return playResX;
  if (playResY > 0) return playResY == 1024 ? 1280 : std::max(1, int(int64_t(playResY) * 4 / 3));
  return 384;
}

std::string Trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::string> SplitFields(const std::string& s) {
  std::vector<std::string> out;
  size_t b = 0;
  for (;;) {
    const size_t c = s.find(',', b);
    out.push_back(Lower(Trimmed(s.substr(b, c == std::string::npos ? std::string::npos : c - b))));
    if (c == std::string::npos) return out;
    b = c + 1;
  }
}

const char* const V4PlusFields =
    "Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, "
    "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, "
    "MarginR, MarginV, Encoding";
const char* const V4Fields =
    "Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, TertiaryColour, BackColour, Bold, Italic, "
    "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, AlphaLevel, Encoding";

// A style line's values (after "Style:") clamped by their field names.
// The style's sizes go to scale.Styles.
void ClampStyle(std::string& line, size_t valuesAt, const std::vector<std::string>& fields, TAssScale& scale) {
  const double height = scale.Height;
  TAssStyleSize size;
  std::string styleName;
  size_t pos = valuesAt;
  for (size_t f = 0; f < fields.size() && pos <= line.size(); ++f) {
    const std::string& name = fields[f];
    TAssNumber n;
    const size_t comma = line.find(',', pos);
    if (name == "name") styleName = line.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    if (name == "fontsize" && ClampNumberAt(line, pos, 0, MaxFontHeights * height, &n)) size.FontSize = n.Value;
    else if (name == "scalex" && ClampNumberAt(line, pos, 0, MaxScalePercent, &n)) size.ScaleX = n.Value;
    else if (name == "scaley" && ClampNumberAt(line, pos, 0, MaxScalePercent, &n)) size.ScaleY = n.Value;
    else if (name == "angle" && ReadAssNumber(line, pos, n)) size.Turned = n.Value != 0;
    else if (name == "outline") ClampNumberAt(line, pos, 0, MaxBorderHeights * height);
    else if (name == "shadow") ClampNumberAt(line, pos, -MaxShadowHeights * height, MaxShadowHeights * height);
    else if (name == "spacing" &&
             ClampNumberAt(line, pos, -MaxSpacingHeights * height, MaxSpacingHeights * height, &n))
      size.Spacing = n.Value;
    const size_t next = line.find(',', pos);  // the line may have changed
    if (next == std::string::npos) break;
    pos = next + 1;
  }
  scale.Styles[AssStyleName(styleName)] = size;
}

// An event's fields as libass reads them; the first three are the times and
// layer (or marking), which chunks carry apart.
const std::vector<std::string> EventFields = {"layer",   "start",   "end",     "style",  "name",
                                              "marginl", "marginr", "marginv", "effect", "text"};

// "Key: value" in [Script Info]: the value's position, npos when the line is another key.
size_t InfoValue(const std::string& line, const char* key) {
  if (!StartsWith(line, 0, key)) return std::string::npos;
  size_t i = strlen(key);
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  return i < line.size() && line[i] == ':' ? i + 1 : std::string::npos;
}

int InfoInt(const std::string& line, size_t at) {
  TAssNumber n;
  if (!ReadAssNumber(line, at, n)) return 0;
  return int(std::clamp(std::trunc(n.Value), -2e9, 2e9));
}

}  // namespace

std::string ClampAssText(const std::string& text, const TAssScale& scale, const std::string& style) {
  std::string s = text;
  double growth = 1;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '{') continue;
    size_t end = s.find('}', i);
    if (end == std::string::npos) end = s.size();
    ClampBlock(s, i + 1, end, scale.Height, growth);
    i = end;
  }
  return CutAssText(s, style, scale);
}

std::string ClampAssEvent(const std::string& line, const TAssScale& scale, int commaCount) {
  // The style is the sixth field from the text's end.
  size_t at = 0, styleAt = 0, styleEnd = 0;
  for (int c = 0; c < commaCount; ++c) {
    at = line.find(',', at);
    if (at == std::string::npos) return line;
    if (c == commaCount - 7) styleAt = at + 1;
    if (c == commaCount - 6) styleEnd = at;
    ++at;
  }
  return line.substr(0, at) + ClampAssText(line.substr(at), scale, line.substr(styleAt, styleEnd - styleAt));
}

std::string ClampAssHeader(const std::string& header, TAssScale& scale) {
  std::vector<std::string> lines;
  for (size_t b = 0;;) {
    const size_t nl = header.find('\n', b);
    lines.push_back(header.substr(b, nl == std::string::npos ? std::string::npos : nl - b + 1));
    if (nl == std::string::npos) break;
    b = nl + 1;
  }
  // The script's size first: it may come after the styles.
  int playResX = 0, playResY = 0;
  scale.Wraps = true;
  std::string section;
  for (std::string& line : lines) {
    if (!line.empty() && line[0] == '[') section = Lower(Trimmed(line));
    if (section != "[script info]") continue;
    if (size_t v = InfoValue(line, "PlayResX"); v != std::string::npos) playResX = InfoInt(line, v);
    if (size_t v = InfoValue(line, "PlayResY"); v != std::string::npos) playResY = InfoInt(line, v);
    if (size_t v = InfoValue(line, "WrapStyle"); v != std::string::npos) scale.Wraps = InfoInt(line, v) != 2;
  }
  if (playResX > 0 && playResY > 0) {
    const int x = int(std::clamp(double(playResX), MinAspect * playResY, MaxAspect * playResY));
    if (x != playResX)
      for (std::string& line : lines)
        if (size_t v = InfoValue(line, "PlayResX"); v != std::string::npos)
          line = line.substr(0, v) + " " + std::to_string(x) + (line.back() == '\n' ? "\n" : "");
  }
  scale.Height = ScriptHeight(playResX, playResY);
  scale.Width = ScriptWidth(playResX, playResY);
  scale.Styles.clear();

  // Sections as libass tells them: by their start; another bracketed line
  // leaves the section as it was.
  bool styles = false;
  std::vector<std::string> fields;
  for (std::string& line : lines) {
    const std::string lower = Lower(line);
    if (StartsWith(lower, 0, "[v4+ styles]") || StartsWith(lower, 0, "[v4 styles]")) {
      styles = true;
      fields = SplitFields(StartsWith(lower, 0, "[v4 styles]") ? V4Fields : V4PlusFields);
    } else if (StartsWith(lower, 0, "[script info]") || StartsWith(lower, 0, "[events]") ||
               StartsWith(lower, 0, "[fonts]")) {
      styles = false;
    }
    if (styles) {
      if (StartsWith(line, 0, "Format:")) fields = SplitFields(line.substr(7));
      else if (StartsWith(line, 0, "Style:")) ClampStyle(line, 6, fields, scale);
    } else if (StartsWith(line, 0, "Format:")) {
      // Events are read (and clamped) with their text after the eighth
      // comma and their style before it, as in the usual layout: an odd
      // layout would let libass take a style or text we did not bound.
      const std::vector<std::string> f = SplitFields(line.substr(7));
      if (f.size() != EventFields.size() || !std::equal(f.begin() + 3, f.end(), EventFields.begin() + 3)) {
        size_t end = line.size();
        while (end > 0 && (line[end - 1] == '\n' || line[end - 1] == '\r')) --end;
        line = "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text" + line.substr(end);
      }
    }
  }
  // Events once every style is known.
  std::string out;
  for (std::string& line : lines) {
    // Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text.
    if (StartsWith(line, 0, "Dialogue:")) {
      size_t end = line.size();  // the line's break stays, wherever the text is cut
      while (end > 0 && (line[end - 1] == '\n' || line[end - 1] == '\r')) --end;
      line = ClampAssEvent(line.substr(0, end), scale, 9) + line.substr(end);
    }
    out += line;
  }
  return out;
}

}  // namespace zv
