/*
 * Reads version text into four 16-bit numbers with a tokenizer-like loop, writes four numbers back
 * as dotted text, and compares two versions to warn when NEW is below OLD.
 */
#include "builder/workflow/version_text.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace bw::builder {

namespace {

constexpr std::u16string_view kFirstSeparators = u",.-/\\";
constexpr std::u16string_view kLaterSeparators = u" ,.-";

// The leading decimal integer, as the C library's conversion reads it; it
// wraps beyond 32 bits rather than failing.
uint32_t LeadingInteger(std::u16string_view part) {
  size_t i = 0;
  while (i < part.size() && (part[i] == u' ' || part[i] == u'\t')) ++i;
  bool negative = false;
  // A minus sign negates by unsigned wraparound: "-1" gives 4294967295, whose lowest 16 bits make
  // 65535 in the version.
  if (i < part.size() && (part[i] == u'+' || part[i] == u'-')) negative = part[i++] == u'-';
  uint32_t value = 0;
  for (; i < part.size() && part[i] >= u'0' && part[i] <= u'9'; ++i) value = value * 10u + static_cast<uint32_t>(part[i] - u'0');
  return negative ? 0u - value : value;
}

}  // namespace

std::array<uint16_t, 4> ParseVersionText(std::u16string_view text) {
  std::array<uint16_t, 4> version{};
  size_t position = 0;
  for (size_t part = 0; part < version.size(); ++part) {
    const std::u16string_view separators = part == 0 ? kFirstSeparators : kLaterSeparators;
    const size_t start = text.find_first_not_of(separators, position);
    if (start == std::u16string_view::npos) break;
    // When no separator follows, the part runs to the end. position then passes the end, so the
    // next search finds nothing and the loop stops, leaving the remaining parts 0.
    const size_t end = std::min(text.find_first_of(separators, start), text.size());
    // The cast keeps the lowest 16 bits: 70000 gives 4464.
    version[part] = static_cast<uint16_t>(LeadingInteger(text.substr(start, end - start)));
    // The separator that ended the part is used up, as a tokenizer does.
    position = end + 1;
  }
  return version;
}

std::string VersionString(const uint16_t (&version)[4]) {
  std::string text;
  for (size_t i = 0; i < 4; ++i) text += (i == 0 ? "" : ".") + std::to_string(version[i]);
  return text;
}

std::string VersionOrderWarning(const uint16_t (&old_version)[4], const uint16_t (&new_version)[4]) {
  // True only when NEW sorts strictly before OLD; equal versions compare false and give no
  // warning.
  if (!std::lexicographical_compare(std::begin(new_version), std::end(new_version), std::begin(old_version),
                                    std::end(old_version)))
    return {};
  return "NEW's version " + VersionString(new_version) + " is lower than OLD's " + VersionString(old_version) +
         "; the package would take customers back to an older version: check that the folders (and versions) "
         "are not swapped";
}

}  // namespace bw::builder
