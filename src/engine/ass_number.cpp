/*
 * Reads decimal numbers in markup text and finds where a tag's argument starts, in both cases
 * after any spaces and tabs.
 */
#include "engine/ass_number.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace zv {

namespace {

bool Digit(const std::string& s, size_t i) { return i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); }

}  // namespace

bool ReadAssNumber(const std::string& s, size_t pos, TAssNumber& n) {
  size_t i = pos;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  n.Begin = i;
  n.Signed = i < s.size() && (s[i] == '+' || s[i] == '-');
  const bool negative = n.Signed && s[i] == '-';
  if (n.Signed) ++i;
  const size_t digits = i;
  while (Digit(s, i)) ++i;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (Digit(s, i)) ++i;
  }
  // A lone sign or a lone dot reads nothing, while "5." and ".5" both read.
  if (i == digits || (i == digits + 1 && s[digits] == '.')) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (Digit(s, j)) {
      while (Digit(s, j)) ++j;
      i = j;
    }
  }
  double v = 0;
  // Parsing starts after the sign, since from_chars refuses a leading '+', and the sign is applied
  // afterwards. An exponent counts only with digits, so "2e" reads 2, and "1e999" reads as
  // infinity.
  const auto r = std::from_chars(s.data() + digits, s.data() + i, v);
  if (r.ec == std::errc::result_out_of_range) v = HUGE_VAL;
  else if (r.ec != std::errc()) return false;
  n.End = i;
  n.Value = negative ? -v : v;
  return true;
}

size_t AssArgumentStart(const std::string& s, size_t pos) {
  size_t i = pos;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return i < s.size() && s[i] == '(' ? i + 1 : pos;
}

}  // namespace zv
