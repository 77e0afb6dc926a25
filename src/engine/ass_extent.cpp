#include "engine/ass_extent.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/ass_number.h"

namespace zv {

std::string AssStyleName(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
  if (b < e && s[b] == '*') ++b;  // libass ignores a leading star
  return s.substr(b, e - b);
}

namespace {

// Real lines stay far inside (a glyph counts a full em here, about twice
// what a letter takes): a long dialogue line is a fraction of a frame tall,
// a turned sign a frame or two long. At 1920x1080 these bounds hold a
// line's bitmaps to tens of megabytes.
constexpr double MaxPlainArea = 8;   // width x height, in frame areas
constexpr double MaxTurnedSpan = 4;  // width + height of a turned or sheared event, in frame sides
// Turned out of the screen's plane and sheared at once, a line's far end
// comes near the eye and grows much faster than its length.
constexpr double MaxSkewedSpan = 2;

bool StartsWith(const std::string& s, size_t pos, const char* word) { return s.compare(pos, strlen(word), word) == 0; }

// The size state while the text is laid out.
struct TState {
  TAssStyleSize Style;  // the style in force (\r changes it)
  TAssStyleSize Now;
  int Drawing = 0;  // \p level
  void Reset(const TAssStyleSize& s) {
    Style = Now = s;
  }
};

// A \r tag's style name: up to the next tag or the block's end.
std::string ResetName(const std::string& s, size_t from, size_t end) {
  size_t e = from;
  while (e < end && s[e] != '\\') ++e;
  return AssStyleName(s.substr(from, e - from));
}

// Whether a number follows at pos; its value in v.
bool Argument(const std::string& s, size_t pos, double& v) {
  TAssNumber n;
  if (!ReadAssNumber(s, AssArgumentStart(s, pos), n)) return false;
  v = n.Value;
  return true;
}

// The size tags of one override block [begin, end), those inside \t too: an
// animation reaches its end values, so they count as set.
void ApplyBlock(const std::string& s, size_t begin, size_t end, TState& st, const TAssStyleSize& eventStyle,
                const TAssScale& scale) {
  for (size_t i = begin; i < end; ++i) {
    if (s[i] != '\\') continue;
    const size_t name = i + 1;
    double v = 0;
    if (StartsWith(s, name, "fscx")) {
      st.Now.ScaleX = Argument(s, name + 4, v) ? v : st.Style.ScaleX;
    } else if (StartsWith(s, name, "fscy")) {
      st.Now.ScaleY = Argument(s, name + 4, v) ? v : st.Style.ScaleY;
    } else if (StartsWith(s, name, "fsc")) {
      st.Now.ScaleX = st.Style.ScaleX;
      st.Now.ScaleY = st.Style.ScaleY;
    } else if (StartsWith(s, name, "fsp")) {
      st.Now.Spacing = Argument(s, name + 3, v) ? v : st.Style.Spacing;
    } else if (StartsWith(s, name, "fs")) {
      TAssNumber n;
      if (ReadAssNumber(s, AssArgumentStart(s, name + 2), n)) {
        const double size = n.Signed ? st.Now.FontSize * (1 + n.Value / 10) : n.Value;
        st.Now.FontSize = size > 0 || std::isnan(size) ? size : st.Style.FontSize;
      }
    } else if (StartsWith(s, name, "r")) {
      const std::string named = ResetName(s, name + 1, end);
      st.Reset(named.empty() || !scale.Styles.count(named) ? eventStyle : scale.Styles.at(named));
    } else if (StartsWith(s, name, "p") && Argument(s, name + 1, v)) {
      st.Drawing = std::isnan(v) ? 0 : int(std::clamp(v, 0.0, 64.0));
    }
  }
}

size_t BlockEnd(const std::string& s, size_t open) {
  const size_t close = s.find('}', open);
  return close == std::string::npos ? s.size() : close;
}

struct TEventKind {
  bool Turned = false;  // anything turns or shears it
  bool Wraps = true;    // libass breaks its long lines at spaces
  bool OutOfPlane = false, Sheared = false;
};

TEventKind EventKind(const std::string& s, const TAssStyleSize& eventStyle, const TAssScale& scale) {
  TEventKind k{eventStyle.Turned, scale.Wraps};
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == '{' || s[i + 1] == '}')) {
      ++i;
      continue;
    }
    if (s[i] != '{') continue;
    const size_t end = BlockEnd(s, i);
    for (size_t t = i + 1; t < end; ++t) {
      if (s[t] != '\\') continue;
      double v = 0;
      if (StartsWith(s, t + 1, "fr") || StartsWith(s, t + 1, "fax") || StartsWith(s, t + 1, "fay")) {
        k.Turned = true;
        k.OutOfPlane = k.OutOfPlane || StartsWith(s, t + 1, "frx") || StartsWith(s, t + 1, "fry");
        k.Sheared = k.Sheared || StartsWith(s, t + 1, "fa");
      } else if (StartsWith(s, t + 1, "r")) {
        const auto it = scale.Styles.find(ResetName(s, t + 2, end));
        k.Turned = k.Turned || (it != scale.Styles.end() && it->second.Turned);
      } else if (StartsWith(s, t + 1, "q") && Argument(s, t + 2, v) && v == 2) {
        k.Wraps = false;  // anywhere in the event: the line is taken as unbroken
      }
    }
    i = end;
  }
  return k;
}

// A drawing's size before scaling: the span of its coordinates, and of the
// origin it is placed by, taken both ways.
double DrawingSpan(const std::string& s, size_t begin, size_t end) {
  double lo = 0, hi = 0;
  for (size_t i = begin; i < end;) {
    TAssNumber n;
    const char c = s[i];
    if ((std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.') && ReadAssNumber(s, i, n) &&
        n.End <= end) {
      lo = std::min(lo, n.Value);
      hi = std::max(hi, n.Value);
      i = n.End;
    } else {
      ++i;
    }
  }
  const double span = hi - lo;
  return std::isnan(span) ? HUGE_VAL : span;
}

}  // namespace

TAssStyleSize AssStyleSize(const TAssScale& scale, const std::string& name) {
  const auto it = scale.Styles.find(AssStyleName(name));
  if (it != scale.Styles.end()) return it->second;
  // libass falls back on a style named Default or its own default style.
  TAssStyleSize largest;
  for (const auto& [n, st] : scale.Styles) {
    largest.FontSize = std::max(largest.FontSize, st.FontSize);
    largest.ScaleX = std::max(largest.ScaleX, st.ScaleX);
    largest.ScaleY = std::max(largest.ScaleY, st.ScaleY);
    largest.Spacing = std::max(largest.Spacing, st.Spacing);
    largest.Turned = largest.Turned || st.Turned;
  }
  return largest;
}

std::string CutAssText(const std::string& text, const std::string& style, const TAssScale& scale) {
  const std::string& s = text;
  const TAssStyleSize eventStyle = AssStyleSize(scale, style);
  const TEventKind kind = EventKind(s, eventStyle, scale);
  TState st;
  st.Reset(eventStyle);
  // In script pixels: the line being laid out, its part up to its last
  // space (where libass would break it) and the height of what follows that
  // space, and the lines before it.
  double lineWidth = 0, lineHeight = 0, breakWidth = 0, tailHeight = 0, width = 0, height = 0;
  // Whether a glyph or drawing of w x h still fits; if so it is laid out.
  auto place = [&](double w, double h, bool space) {
    double lw = lineWidth + w, lh = std::max(lineHeight, h), bw = breakWidth, th = std::max(tailHeight, h);
    double wd = width, ht = height;
    if (kind.Wraps && lw > scale.Width && bw > 0) {
      wd = std::max(wd, bw);
      ht += lh;
      lw -= bw;
      lh = th;
      bw = 0;
    }
    if (space) {
      bw = lw;
      th = 0;
    }
    const double x = std::max(wd, lw) / scale.Width, y = (ht + lh) / scale.Height;
    const double span = kind.OutOfPlane && kind.Sheared ? MaxSkewedSpan : MaxTurnedSpan;
    const bool fits = kind.Turned ? x + y <= span : x * y <= MaxPlainArea;
    if (fits) {
      lineWidth = lw;
      lineHeight = lh;
      breakWidth = bw;
      tailHeight = th;
      width = wd;
      height = ht;
    }
    return fits;
  };
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '{') {
      const size_t end = BlockEnd(s, i);
      ApplyBlock(s, i + 1, end, st, eventStyle, scale);
      i = end;
      continue;
    }
    // A shear moves glyphs by their places before scaling: a narrow one counts full size.
    const double least = kind.Sheared ? 1 : 0;
    const double sx = std::max(least, st.Now.ScaleX / 100), sy = std::max(least, st.Now.ScaleY / 100);
    if (st.Drawing > 0) {
      size_t end = s.find('{', i);
      if (end == std::string::npos) end = s.size();
      const double span = std::ldexp(DrawingSpan(s, i, end), 1 - st.Drawing);
      if (!place(span * sx, span * sy, false)) return s.substr(0, i);
      i = end - 1;
      continue;
    }
    if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;  // inside a UTF-8 sequence
    if (c == '\\' && i + 1 < s.size() && s[i + 1] == 'N') {
      width = std::max(width, lineWidth);
      height += std::max(lineHeight, st.Now.FontSize * sy);
      lineWidth = lineHeight = breakWidth = tailHeight = 0;
      ++i;
      continue;
    }
    const double w = (st.Now.FontSize + std::max(0.0, st.Now.Spacing)) * sx, h = st.Now.FontSize * sy;
    if (!place(w, h, c == ' ')) return s.substr(0, i);
    // \n, \h, \{ and \} are one glyph each.
    if (c == '\\' && i + 1 < s.size() && (s[i + 1] == 'n' || s[i + 1] == 'h' || s[i + 1] == '{' || s[i + 1] == '}')) ++i;
  }
  return text;
}

}  // namespace zv
