// An initialisation file ("[Section]" lines and "key=value" lines) held in
// memory, read and changed the way the Windows private-profile functions read
// and change one, on every OS:
//   - sections and keys are found by case-insensitive comparison, the first
//     match winning;
//   - a value is read trimmed of blanks, without one pair of enclosing quotes,
//     and cut to 260 UTF-16 units; a number is its leading decimal integer
//     (optional sign, digits up to the first other character), so a value
//     that does not start with one reads as 0;
//   - writing a key replaces its line in place, or adds it at the end of its
//     section, or adds the section at the end of the file when its first key
//     is written; every other line (comments, blank lines, keys and sections
//     nobody asked for) stays as it was.
// Lines before the first section belong to the section named "".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bw::builder {

// The longest value a read returns, in UTF-16 units.
inline constexpr size_t kProfileValueLimit = 260;

class ProfileDocument {
 public:
  ProfileDocument() = default;

  // Splits the text at line ends (CRLF or LF); the first line end decides
  // which of the two the document writes (CRLF when there is none).
  static ProfileDocument FromText(std::u16string_view text);
  // Decodes a file's bytes: UTF-16LE after a byte-order mark, UTF-8 after
  // one, UTF-8 without one when the bytes are valid UTF-8, and otherwise
  // Windows-1252, the code page the Windows functions use for a file they
  // create themselves.
  static ProfileDocument FromBytes(std::span<const uint8_t> bytes);

  // The value as read (see above), or nullopt when the section or key is missing.
  std::optional<std::u16string> Find(std::u16string_view section, std::u16string_view key) const;
  std::u16string ReadText(std::u16string_view section, std::u16string_view key,
                          std::u16string_view fallback = {}) const;
  // The leading integer of the value; `fallback` only when the key is
  // missing. Beyond 32 bits the number wraps, as on Windows.
  int32_t ReadNumber(std::u16string_view section, std::u16string_view key, int32_t fallback = 0) const;

  // Writes the value as given; a line break in it would end the line, so
  // each becomes a space.
  void WriteText(std::u16string_view section, std::u16string_view key, std::u16string_view value);
  // Writes the number in decimal ("%d").
  void WriteNumber(std::u16string_view section, std::u16string_view key, int32_t value);

  // The whole text, every line ended by the document's line end.
  std::u16string ToText() const;
  // ToText as UTF-8 without a byte-order mark, the form every file is written in.
  std::string ToUtf8() const;

  const std::vector<std::u16string>& lines() const { return lines_; }

 private:
  // The index of the section's first line after its header, or nullopt
  // when it is missing. The section "" starts at line 0 and is never missing.
  std::optional<size_t> FindSection(std::u16string_view section) const;
  // The index just past the section's last line.
  size_t SectionEnd(size_t first_line) const;
  std::optional<size_t> FindKeyLine(std::u16string_view section, std::u16string_view key) const;

  std::vector<std::u16string> lines_;
  std::u16string line_end_ = u"\r\n";
};

}  // namespace bw::builder
