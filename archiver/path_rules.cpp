/*
 * Splits, checks and reshapes stored paths. Input may use either separator, and output is joined
 * with kStoredSeparator. The safety check is handed to the system's containment rule on the UTF-16
 * form, while the listing helpers only cut strings.
 */
#include "archiver/path_rules.h"

#include "archiver/format_constants.h"
#include "core/text/path.h"
#include "core/text/utf16.h"

namespace bw::archiver {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Any single character followed by ':' counts as a drive prefix here.
bool HasDrivePrefix(std::string_view path) { return path.size() >= 2 && path[1] == ':'; }

}  // namespace

// Every separator ends a component, so a leading, trailing or doubled separator yields an empty
// one, and "" gives one empty component.
std::vector<std::string> SplitStoredPath(std::string_view path) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : path) {
    if (IsSeparator(c)) {
      parts.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  parts.push_back(std::move(current));
  return parts;
}

bool StoredPathIsSafe(std::string_view path) {
  // Separators, dots, ':' and NUL are ASCII, so a name that is not valid
  // UTF-8 (its bytes become U+FFFD) is judged by the same components.
  return IsContainedRelativePath(Utf8ToUtf16(path));
}

std::string StoredPathOfFile(std::string_view path) {
  // The drive is dropped only when a separator follows it, so "C:x" stays as written.
  if (path.size() >= 3 && path[1] == ':' && IsSeparator(path[2])) path.remove_prefix(3);
  std::string out;
  for (const std::string& part : SplitStoredPath(path)) {
    if (part.empty() || part == ".") continue;
    if (!out.empty()) out.push_back(kStoredSeparator);
    out += part;
  }
  return out;
}

std::string SortExtension(std::string_view file_name) {
  // Uses the last dot, so ".hidden" gives "hidden" and "a.b.TXT" gives "txt".
  const size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string ext(file_name.substr(dot + 1));
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

std::string_view LastComponent(std::string_view path) {
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string_view FolderPart(std::string_view path) {
  const size_t cut = path.find_last_of("\\/");
  if (cut == std::string_view::npos) return {};
  std::string_view folder = path.substr(0, cut);
  // For "C:\x\c.txt" the cut leaves "C:\x" and three bytes go, giving "x". For "C:\c.txt" the cut
  // leaves "C:" and both bytes go.
  if (HasDrivePrefix(folder)) folder.remove_prefix(folder.size() >= 3 && IsSeparator(folder[2]) ? 3 : 2);
  return folder;
}

}  // namespace bw::archiver
