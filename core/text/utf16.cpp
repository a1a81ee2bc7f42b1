/*
 * Converts between UTF-8 and UTF-16 through two private workers, Decode and Encode, each taking a
 * strict flag. The strict public functions return nullopt when the worker stops; the lenient ones
 * ignore its result and keep the output with U+FFFD substituted. The remaining helpers widen ASCII
 * and Latin-1 text, lower ASCII letters, and move texts into and out of fixed zero-terminated unit
 * arrays.
 */
#include "core/text/utf16.h"

#include <algorithm>
#include <cstdint>

namespace bw {
namespace {

// A UTF-8 continuation byte has the bit pattern 10xxxxxx.
bool IsContinuation(unsigned char b) { return (b & 0xC0u) == 0x80u; }

// Above the BMP a code point becomes a surrogate pair. For U+1F600, 0xF600 >> 10 gives 0x3D, so
// the high unit is 0xD83D; 0xF600 & 0x3FF gives 0x200, so the low unit is 0xDE00.
void AppendCodePoint(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// Decodes UTF-8; an invalid byte becomes U+FFFD, or stops the decode with
// false when `strict`.
bool Decode(std::string_view utf8, bool strict, std::u16string& out) {
  // Each byte yields at most one unit, since a 4-byte sequence yields 2, so the input size bounds
  // the output.
  out.reserve(utf8.size());
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    // Length and smallest value of the sequence `b` starts; 0 for a stray byte.
    size_t len = 0;
    char32_t min = 0;
    char32_t cp = 0;
    // Lead bytes 0xC0, 0xC1 and 0xF5 to 0xFF are left with len 0. They could only start overlong
    // forms or values above U+10FFFF, and stray continuation bytes land here too.
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2, min = 0x80, cp = b & 0x1Fu;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3, min = 0x800, cp = b & 0x0Fu;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4, min = 0x10000, cp = b & 0x07u;
    }
    // A sequence cut off by the end of the input is invalid.
    bool valid = len != 0 && i + len <= n;
    for (size_t k = 1; valid && k < len; ++k) {
      valid = IsContinuation(p[i + k]);
      cp = (cp << 6) | (p[i + k] & 0x3Fu);
    }
    // The minimum rejects overlong forms: E0 80 AF builds 0x2F, below 0x800. The other tests
    // reject encoded surrogates (ED A0 80 builds 0xD800) and values above U+10FFFF (F4 90 80 80
    // builds 0x110000).
    valid = valid && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (valid) {
      AppendCodePoint(out, cp);
      i += len;
    } else if (strict) {
      return false;
    } else {
      out.push_back(kReplacementCharacter);
      // Only the lead byte is consumed, so the bytes after it are decoded again on their own:
      // "a\xC3z" gives a, U+FFFD, z.
      ++i;
    }
  }
  return true;
}

bool Encode(std::u16string_view utf16, bool strict, std::string& out) {
  // Each unit yields at least one byte.
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t cp = utf16[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      // 0xD83D, 0xDE00 give 0x3D << 10 = 0xF400, plus 0x200, plus 0x10000 = U+1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00u);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      if (strict) return false;
      cp = kReplacementCharacter;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return true;
}

}  // namespace

std::optional<std::u16string> DecodeUtf8(std::string_view utf8) {
  std::u16string out;
  if (!Decode(utf8, true, out)) return std::nullopt;
  return out;
}

std::optional<std::string> EncodeUtf8(std::u16string_view utf16) {
  std::string out;
  if (!Encode(utf16, true, out)) return std::nullopt;
  return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // Lenient mode never stops early, so the result is ignored.
  Decode(utf8, false, out);
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  Encode(utf16, false, out);
  return out;
}

std::u16string U16(std::string_view ascii) {
  std::u16string out(ascii.size(), u'\0');
  // Going through unsigned char keeps bytes 0x80 to 0xFF as U+0080 to U+00FF instead of
  // sign-extending them.
  for (size_t i = 0; i < ascii.size(); ++i) out[i] = static_cast<unsigned char>(ascii[i]);
  return out;
}

std::u16string ToLowerAscii(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + (u'a' - u'A'));
  return out;
}

std::u16string_view FromUnits(const char16_t* units, size_t capacity) {
  if (units == nullptr) return {};
  // With no zero unit within capacity, the whole array is the text.
  const char16_t* end = std::find(units, units + capacity, u'\0');
  return {units, static_cast<size_t>(end - units)};
}

bool ToUnits(std::u16string_view text, char16_t* units, size_t capacity) {
  // One unit is always kept for the terminator, so at most capacity - 1 units are copied.
  const size_t n = std::min(text.size(), capacity - 1);
  std::copy_n(text.data(), n, units);
  // Zero-filling the tail leaves no units from an earlier, longer text. The function returns true
  // only when nothing was cut.
  std::fill(units + n, units + capacity, u'\0');
  return n == text.size();
}

}  // namespace bw
