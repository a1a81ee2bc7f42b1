// How a message shows a library's result code. Codes cross the exports as
// 32-bit words, and a few are negative numbers stored in them (the decoder's
// -9 for a package that ends inside its blocks, -1 for damaged copy lists):
// printed as unsigned words they read as 4294967287 and 4294967295, numbers
// no document lists. Every message that shows a code takes its text from here.
#pragma once

#include <cstdint>
#include <string>

namespace bw {

// "4128", and "-9" for 0xFFFFFFF7: a word above 0x7FFFFFFF is shown as the
// negative number it holds.
std::string ResultCodeText(uint32_t code);

}  // namespace bw
