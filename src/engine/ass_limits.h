#pragma once
// Subtitle markup is untrusted: a few sizes (font size, scale, border,
// shadow, spacing) far past anything a real subtitle uses make libass build
// single bitmaps of gigabytes, which its caches do not bound. These clamp them
// in a track's header and in its events before libass reads them; ordinary
// values pass unchanged, byte for byte.
#include <string>

#include "engine/ass_extent.h"

namespace zv {

// The header ([Script Info], styles, any events in it) with its values
// clamped; scale receives the script's size and styles.
std::string ClampAssHeader(const std::string& header, TAssScale& scale);
// An event's text: the values of its override tags clamped, the text cut
// where its drawn size passes the bounds (see ass_extent.h). style: the
// event's style name.
std::string ClampAssText(const std::string& text, const TAssScale& scale, const std::string& style = {});
// An event line whose text follows the commaCount-th comma
// ("ReadOrder,Layer,Style,Name,MarginL,MarginR,MarginV,Effect,Text": 8).
std::string ClampAssEvent(const std::string& line, const TAssScale& scale, int commaCount = 8);

}  // namespace zv
