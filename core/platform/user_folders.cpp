/*
 * Finds the documents folder in the text of an XDG user-dirs file. XdgDocumentsDirFrom splits the
 * text into lines and has DocumentsValue parse each one. The last line that gives a valid value
 * wins, and nullopt means no line did.
 */
#include "core/platform/user_folders.h"

namespace bw::platform {
namespace {

constexpr std::string_view kDocumentsKey = "XDG_DOCUMENTS_DIR";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The value of one "XDG_DOCUMENTS_DIR=..." line, or nullopt when the line sets
// something else or its value is not one the convention allows.
std::optional<std::string> DocumentsValue(std::string_view line, std::string_view home) {
  size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  // Lines that start with another key or a comment sign fail here. A longer key such as
  // "XDG_DOCUMENTS_DIRX" passes this check but fails at the '=' check.
  if (line.substr(i, kDocumentsKey.size()) != kDocumentsKey) return std::nullopt;
  i += kDocumentsKey.size();
  while (i < line.size() && IsBlank(line[i])) ++i;
  if (i >= line.size() || line[i] != '=') return std::nullopt;
  ++i;
  while (i < line.size() && IsBlank(line[i])) ++i;
  if (i >= line.size() || line[i] != '"') return std::nullopt;
  ++i;
  std::string raw;
  bool closed = false;
  for (; i < line.size(); ++i) {
    // A backslash takes the next character literally, so \" puts a quote into the value instead of
    // closing it.
    if (line[i] == '\\' && i + 1 < line.size()) {
      raw += line[++i];
    } else if (line[i] == '"') {
      closed = true;
      break;
    } else {
      raw += line[i];
    }
  }
  if (!closed) return std::nullopt;
  constexpr std::string_view kHome = "$HOME";
  // Example: "$HOME/Docs" with home "/home/u" gives "/home/u/Docs". "$HOMEX" is not expanded and,
  // having no leading slash, is refused.
  if (raw.starts_with(kHome) && (raw.size() == kHome.size() || raw[kHome.size()] == '/')) {
    if (home.empty()) return std::nullopt;
    return std::string(home) + raw.substr(kHome.size());
  }
  if (raw.starts_with('/')) return raw;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> XdgDocumentsDirFrom(std::string_view user_dirs, std::string_view home) {
  std::optional<std::string> found;
  while (!user_dirs.empty()) {
    const size_t end = user_dirs.find('\n');
    const std::string_view line = user_dirs.substr(0, end);
    // The last line may lack a newline. In that case the whole remainder is consumed and the loop
    // ends.
    user_dirs.remove_prefix(end == std::string_view::npos ? user_dirs.size() : end + 1);
    if (std::optional<std::string> value = DocumentsValue(line, home)) found = std::move(value);
  }
  return found;
}

}  // namespace bw::platform
