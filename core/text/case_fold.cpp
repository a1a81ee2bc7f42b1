#include "core/text/case_fold.h"

namespace bw {
namespace {

bool In(char16_t c, char16_t first, char16_t last) { return c >= first && c <= last; }
bool Odd(char16_t c) { return (c & 1) != 0; }

}  // namespace

char16_t FoldCase(char16_t c) {
  if (c < 0x80) return In(c, u'a', u'z') ? static_cast<char16_t>(c - 0x20) : c;
  // Latin-1: the small letters but the division sign; y with diaeresis has
  // its capital in Latin Extended-A.
  if (In(c, 0xE0, 0xFE) && c != 0xF7) return static_cast<char16_t>(c - 0x20);
  if (c == 0xFF) return 0x178;
  // Latin Extended-A pairs a capital with the small letter after it; the
  // runs differ in which of the two comes on an even code.
  if ((In(c, 0x100, 0x12F) || In(c, 0x132, 0x137) || In(c, 0x14A, 0x177)) && Odd(c))
    return static_cast<char16_t>(c - 1);
  if ((In(c, 0x139, 0x148) || In(c, 0x179, 0x17E)) && !Odd(c)) return static_cast<char16_t>(c - 1);
  // Greek (the final sigma is a sigma) and Cyrillic.
  if (c == 0x3C2) return 0x3A3;
  if (In(c, 0x3B1, 0x3CB)) return static_cast<char16_t>(c - 0x20);
  if (In(c, 0x430, 0x44F)) return static_cast<char16_t>(c - 0x20);
  if (In(c, 0x450, 0x45F)) return static_cast<char16_t>(c - 0x50);
  return c;
}

std::u16string FoldCase(std::u16string_view text) {
  std::u16string folded(text);
  for (char16_t& c : folded) c = FoldCase(c);
  return folded;
}

bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

}  // namespace bw
