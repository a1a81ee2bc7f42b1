/*
 * Holds an INI-style text as a vector of lines plus the line end to write back. Lookups use no
 * index: each one re-parses lines with Parse. FromBytes picks a decoding and hands the text to
 * FromText, which splits it into lines. Every lookup goes FindSection, then SectionEnd, then
 * FindKeyLine. Reads pass the key line's value through Unquote and then CutToLimit or
 * LeadingInteger, while writes replace or insert single lines, so every untouched line keeps its
 * exact text.
 */
#include "builder/project/profile_document.h"

#include "core/text/format.h"
#include "core/text/utf16.h"

namespace bw::builder {
namespace {

// Only space, tab and carriage return count as blanks, so other Unicode spaces stay part of names
// and values.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r'; }

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Only ASCII A-Z are folded, so "Options" matches "options" but two cases of an accented letter
// never match.
char16_t FoldCase(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c; }

bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

struct ParsedLine {
  enum class Kind : uint8_t { kOther, kSection, kKey } kind = Kind::kOther;
  std::u16string_view name;   // section or key, trimmed
  std::u16string_view value;  // raw text after '=', for a key
};

// A section header is "[name]" after optional blanks; a key line has a
// non-empty name before its first '='. A line starting with ';' is a comment.
ParsedLine Parse(std::u16string_view line) {
  const std::u16string_view text = Trim(line);
  // Blank lines and lines whose first non-blank unit is ';' are kOther, which every lookup skips.
  if (text.empty() || text.front() == u';') return {};
  // The '[' test comes before any search for '=', so "[a]=1" is a header and not a key.
  if (text.front() == u'[') {
    const size_t close = text.find(u']');
    // Without a ']' the line is kOther, and text after the first ']' is ignored, so "[a] x" names
    // section "a".
    if (close == std::u16string_view::npos) return {};
    // The inner text is trimmed, so "[ options ]" yields the name "options".
    return {ParsedLine::Kind::kSection, Trim(text.substr(1, close - 1)), {}};
  }
  const size_t equals = text.find(u'=');
  if (equals == std::u16string_view::npos) return {};
  const std::u16string_view key = Trim(text.substr(0, equals));
  // A line such as "=1" has an empty key, so it is kOther and can never be found.
  if (key.empty()) return {};
  // The value is kept raw, with its blanks and quotes, and Unquote decides what a read returns.
  return {ParsedLine::Kind::kKey, key, text.substr(equals + 1)};
}

// The value as a read returns it before the length limit.
std::u16string_view Unquote(std::u16string_view raw) {
  std::u16string_view value = Trim(raw);
  // Only a matching pair is removed, so "\"open" keeps its quote, and a lone quote stays because
  // the size must be at least 2.
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return value;
}

std::u16string CutToLimit(std::u16string_view value) {
  if (value.size() <= kProfileValueLimit) return std::u16string(value);
  size_t size = kProfileValueLimit;
  // Never leave half of a surrogate pair at the end.
  if (value[size - 1] >= 0xD800 && value[size - 1] <= 0xDBFF) --size;
  return std::u16string(value.substr(0, size));
}

int32_t LeadingInteger(std::u16string_view text) {
  size_t i = 0;
  bool negative = false;
  // No leading blanks are skipped here, because callers pass text already trimmed by Unquote.
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  uint32_t value = 0;
  // The arithmetic is on uint32_t, so overflow wraps modulo 2^32, and "4294967297" gives 1.
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) value = value * 10u + (text[i] - u'0');
  // Negation is modular too: "-12" gives 4294967284, which the cast turns back into -12.
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

// 0x80-0x9F of Windows-1252; the rest of the code page is Latin-1. The five
// unassigned bytes keep their C1 values, as Windows maps them.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::u16string DecodeCp1252(std::span<const uint8_t> bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  // Bytes 0x80-0x9F are looked up in the table, and every other byte becomes the code point of the
  // same value.
  for (uint8_t b : bytes) text += b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : static_cast<char16_t>(b);
  return text;
}

std::u16string DecodeUtf16Le(std::span<const uint8_t> bytes) {
  // The string holds size / 2 units, so an odd trailing byte is dropped, and each unit takes its
  // low byte first.
  std::u16string text(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return text;
}

std::u16string SingleLine(std::u16string_view text) {
  std::u16string line(text);
  for (char16_t& c : line)
    if (c == u'\r' || c == u'\n') c = u' ';
  return line;
}

}  // namespace

ProfileDocument ProfileDocument::FromText(std::u16string_view text) {
  ProfileDocument document;
  // Only the first line break is examined, and when there is no '\n' at all the CRLF default
  // stays.
  const size_t first_break = text.find(u'\n');
  if (first_break != std::u16string_view::npos)
    document.line_end_ = first_break > 0 && text[first_break - 1] == u'\r' ? u"\r\n" : u"\n";
  // A final '\n' ends the loop rather than adding an empty line, so "a\nb\n" gives two lines and
  // ToText restores the same text.
  while (!text.empty()) {
    const size_t end = text.find(u'\n');
    std::u16string_view line = text.substr(0, end);
    // One '\r' is stripped from each line, so mixed CRLF and LF input splits the same way.
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    document.lines_.emplace_back(line);
    text.remove_prefix(end == std::u16string_view::npos ? text.size() : end + 1);
  }
  return document;
}

ProfileDocument ProfileDocument::FromBytes(std::span<const uint8_t> bytes) {
  // The UTF-16LE mark is tested first, and each mark is removed before decoding so it never
  // appears as text.
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return FromText(DecodeUtf16Le(bytes.subspan(2)));
  const auto* chars = reinterpret_cast<const char*>(bytes.data());
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
    return FromText(Utf8ToUtf16({chars + 3, bytes.size() - 3}));
  // Without a mark, the text counts as UTF-8 only when DecodeUtf8 yields a value, and otherwise
  // every byte is decoded with the code page.
  if (std::optional<std::u16string> utf8 = DecodeUtf8({chars, bytes.size()})) return FromText(*utf8);
  return FromText(DecodeCp1252(bytes));
}

std::optional<size_t> ProfileDocument::FindSection(std::u16string_view section) const {
  if (section.empty()) return 0;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const ParsedLine parsed = Parse(lines_[i]);
    // The first matching header wins, and the returned index is the line after it.
    if (parsed.kind == ParsedLine::Kind::kSection && EqualsIgnoringCase(parsed.name, section)) return i + 1;
  }
  return std::nullopt;
}

size_t ProfileDocument::SectionEnd(size_t first_line) const {
  // The scan stops at the next header of any name, and a section that runs to the end gives
  // lines_.size().
  size_t i = first_line;
  while (i < lines_.size() && Parse(lines_[i]).kind != ParsedLine::Kind::kSection) ++i;
  return i;
}

std::optional<size_t> ProfileDocument::FindKeyLine(std::u16string_view section, std::u16string_view key) const {
  const std::optional<size_t> body = FindSection(section);
  if (!body) return std::nullopt;
  const size_t end = SectionEnd(*body);
  // Only the lines between the header and the next header are searched, so a key under a later
  // header of the same name is never seen.
  for (size_t i = *body; i < end; ++i) {
    const ParsedLine parsed = Parse(lines_[i]);
    if (parsed.kind == ParsedLine::Kind::kKey && EqualsIgnoringCase(parsed.name, key)) return i;
  }
  return std::nullopt;
}

std::optional<std::u16string> ProfileDocument::Find(std::u16string_view section, std::u16string_view key) const {
  const std::optional<size_t> line = FindKeyLine(section, key);
  if (!line) return std::nullopt;
  // A key written as "k=" yields an empty string, not nullopt.
  return CutToLimit(Unquote(Parse(lines_[*line]).value));
}

std::u16string ProfileDocument::ReadText(std::u16string_view section, std::u16string_view key,
                                         std::u16string_view fallback) const {
  std::optional<std::u16string> value = Find(section, key);
  return value ? std::move(*value) : std::u16string(fallback);
}

int32_t ProfileDocument::ReadNumber(std::u16string_view section, std::u16string_view key, int32_t fallback) const {
  const std::optional<size_t> line = FindKeyLine(section, key);
  if (!line) return fallback;
  // The full unquoted value is read rather than the cut one, and a key that exists but holds no
  // number gives 0 rather than fallback.
  return LeadingInteger(Unquote(Parse(lines_[*line]).value));
}

void ProfileDocument::WriteText(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
  if (const std::optional<size_t> line = FindKeyLine(section, key)) {
    // The file's own spelling of the key stays.
    const std::u16string name(Parse(lines_[*line]).name);
    // The name is copied before the assignment because the view points into the line being
    // overwritten. The new line drops any blanks the old one had around '='.
    lines_[*line] = name + u'=' + SingleLine(value);
    return;
  }
  std::u16string line = SingleLine(key) + u'=' + SingleLine(value);
  const std::optional<size_t> body = FindSection(section);
  // A missing section gets its header and key appended after every other line. The unnamed section
  // is never missing, so its keys always go down the insert path.
  if (!body) {
    lines_.push_back(u'[' + SingleLine(section) + u']');
    lines_.push_back(std::move(line));
    return;
  }
  // After the section's last line that is not blank, so blank lines that
  // separate it from the next section stay between them.
  size_t at = SectionEnd(*body);
  while (at > *body && Trim(lines_[at - 1]).empty()) --at;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

void ProfileDocument::WriteNumber(std::u16string_view section, std::u16string_view key, int32_t value) {
  // The number goes through WriteText, so it is stored as ordinary text and read back by
  // LeadingInteger.
  WriteText(section, key, Format(u"%d", value));
}

std::u16string ProfileDocument::ToText() const {
  std::u16string text;
  for (const std::u16string& line : lines_) {
    text += line;
    // Every line gets a line end, the last one included, so "[A]\nk=v" comes back as "[A]\nk=v\n".
    text += line_end_;
  }
  return text;
}

// No byte-order mark is added, whatever encoding the document was read from.
std::string ProfileDocument::ToUtf8() const { return Utf16ToUtf8(ToText()); }

}  // namespace bw::builder
