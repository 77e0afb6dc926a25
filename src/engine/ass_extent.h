#pragma once
// libass draws each line of an event into one bitmap around its box; a turned
// or sheared line's box grows with its length squared, so a long line of
// legal sizes can cost gigabytes. An event's text is cut where its drawn size
// passes bounds, in frames of the script, that no real subtitle reaches.
#include <map>
#include <string>

namespace zv {

// What in a style sets the size of what it draws.
struct TAssStyleSize {
  double FontSize = 18;
  double ScaleX = 100, ScaleY = 100;  // percent
  double Spacing = 0;
  bool Turned = false;  // a rotation angle
};

// The script's size as libass takes it (PlayResX, PlayResY, or what it
// derives) and its styles by name: sizes are bounded relative to the
// script, so the bounds hold at any output size.
struct TAssScale {
  double Height = 288;
  double Width = 384;
  bool Wraps = true;  // WrapStyle other than 2
  std::map<std::string, TAssStyleSize> Styles;
};

// A style's name as libass compares it: without blanks around it or a leading star.
std::string AssStyleName(const std::string& s);

// The style an event naming it gets; for a name the script does not define,
// the largest of its styles and libass's own default.
TAssStyleSize AssStyleSize(const TAssScale& scale, const std::string& name);

// The event's text up to the glyph or drawing that takes its drawn size past
// the bounds; the whole text when it stays within them.
std::string CutAssText(const std::string& text, const std::string& style, const TAssScale& scale);

}  // namespace zv
