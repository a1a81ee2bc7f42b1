// The folder versions of a project ("1.10.100") as the four 16-bit numbers a
// package carries.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace bw::builder {

// Splits the text into parts and takes the first four as numbers; missing
// parts are 0. The first part ends at ',', '.', '-', '/' or '\'; later parts
// end at ' ', ',', '.' or '-'. Runs of separators count as one, and
// separators before a part are skipped. A part's number is its leading
// decimal integer (blanks and a sign may precede it; no digits give 0), cut
// to its lowest 16 bits: "1.10.100" gives 1, 10, 100, 0.
std::array<uint16_t, 4> ParseVersionText(std::u16string_view text);

// "1.10.100.1000".
std::string VersionString(const uint16_t (&version)[4]);

// A one-line warning when NEW's version is below OLD's, part by part as
// numbers (1.10 is above 1.9): such a package takes the customer backwards,
// which is almost always two folders named the wrong way round. Empty when
// NEW's version is OLD's or above.
std::string VersionOrderWarning(const uint16_t (&old_version)[4], const uint16_t (&new_version)[4]);

}  // namespace bw::builder
