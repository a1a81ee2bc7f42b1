// Paths compared the way a file system that ignores letter case compares
// names: both spellings folded to capitals first. Covers the letters of the
// Latin, Greek and Cyrillic scripts; any other unit is kept as it is.
#pragma once

#include <string>
#include <string_view>

namespace bw {

char16_t FoldCase(char16_t unit);
std::u16string FoldCase(std::u16string_view text);
bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b);

}  // namespace bw
