#pragma once
// Numbers in subtitle markup, read the way libass reads them.
#include <cstddef>
#include <string>

namespace zv {

struct TAssNumber {
  size_t Begin = 0, End = 0;  // the number's characters (sign included)
  double Value = 0;
  bool Signed = false;  // written with + or -
};

// A decimal number at pos after blanks (a prefix; the rest is left to
// libass). False when none is there; one too large to hold reads as infinite.
bool ReadAssNumber(const std::string& s, size_t pos, TAssNumber& n);

// Where a tag's argument starts: it may sit in parentheses, \fscx(200).
size_t AssArgumentStart(const std::string& s, size_t pos);

}  // namespace zv
