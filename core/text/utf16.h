// UTF-16 text helpers. Every text inside the system is UTF-16 code units
// (char16_t) on every OS; these convert to and from UTF-8 at the edges and move
// texts in and out of the fixed, zero-terminated unit arrays of the records.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace bw {

inline constexpr char16_t kReplacementCharacter = 0xFFFD;

// Strict conversions: nullopt when the input is not valid UTF-8 (a stray or
// missing continuation byte, an overlong form, an encoded surrogate, a value
// above U+10FFFF) or not valid UTF-16 (an unpaired surrogate). Use these for
// names and paths, which must never be changed silently.
std::optional<std::u16string> DecodeUtf8(std::string_view utf8);
std::optional<std::string> EncodeUtf8(std::u16string_view utf16);

// Lenient conversions for display texts (narration, messages): each byte that
// does not belong to a valid sequence, and each unpaired surrogate, becomes
// U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// Widens an ASCII text: U16("Checked OK!"). Bytes above 0x7F are taken as
// Latin-1.
std::u16string U16(std::string_view ascii);

// 'A'..'Z' lowered; every other unit unchanged.
std::u16string ToLowerAscii(std::u16string_view text);

// Units of `units` up to its first zero unit, reading at most `capacity`
// units: the text held by a fixed array such as a record's path field.
std::u16string_view FromUnits(const char16_t* units, size_t capacity);

template <size_t N>
std::u16string_view FromUnits(const char16_t (&units)[N]) {
  return FromUnits(units, N);
}

// Writes `text` into a fixed array of `capacity` units, zero-filling the rest.
// Returns false and stores the first capacity - 1 units when the text does not
// fit with its terminator. REQUIRES: capacity >= 1.
bool ToUnits(std::u16string_view text, char16_t* units, size_t capacity);

template <size_t N>
bool ToUnits(std::u16string_view text, char16_t (&units)[N]) {
  return ToUnits(text, units, N);
}

}  // namespace bw
