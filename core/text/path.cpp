/*
 * Works on UTF-16 path texts in system form, taking them apart at either separator but writing
 * only the backslash. Relative paths from outside sources are split into components by
 * AllComponents and checked against a containment rule and a portable-name rule, which
 * IsSafeRelativePath combines; device names are refused on every OS, while drive, character and
 * surrogate rules follow the build's platform. AbsoluteSystemPath turns slashes into backslashes
 * before joining and normalising.
 */
#include "core/text/path.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/text/utf16.h"

namespace bw {
namespace {

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - (u'a' - u'A')) : c; }

// Only `text` is folded, so `upper` must already be in capitals.
bool EqualsUpper(std::u16string_view text, std::u16string_view upper) {
  if (text.size() != upper.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (Upper(text[i]) != upper[i]) return false;
  return true;
}

// Windows takes these names as devices whatever follows the first dot.
bool IsReservedDeviceName(std::u16string_view component) {
  // Without a dot, find gives npos and the whole component is the stem; nul.txt gives nul.
  const std::u16string_view stem = component.substr(0, component.find(u'.'));
  // Trailing spaces are ignored by Windows too ("CON .txt").
  std::u16string_view trimmed = stem;
  while (!trimmed.empty() && trimmed.back() == u' ') trimmed.remove_suffix(1);
  static constexpr std::array<std::u16string_view, 6> kNames = {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"};
  for (auto name : kNames)
    if (EqualsUpper(trimmed, name)) return true;
  // COM or LPT plus one unit, a digit 1 to 9 or one of three listed others, so COM0 and COM10 are
  // not reserved.
  if (trimmed.size() == 4 && (EqualsUpper(trimmed.substr(0, 3), u"COM") || EqualsUpper(trimmed.substr(0, 3), u"LPT")))
    return (trimmed[3] >= u'1' && trimmed[3] <= u'9') || trimmed[3] == 0xB9 || trimmed[3] == 0xB2 || trimmed[3] == 0xB3;
  return false;
}

// The empty component counts, so a doubled or trailing separator is refused.
bool IsDotComponent(std::u16string_view c) { return c.empty() || c == u"." || c == u".."; }

bool IsPortableComponent(std::u16string_view c) {
  for (size_t i = 0; i < c.size(); ++i) {
    const char16_t u = c[i];
    if (u < 0x20 || u == 0x7F || u == u':') return false;
#if defined(_WIN32)
    if (u == u'<' || u == u'>' || u == u'"' || u == u'|' || u == u'?' || u == u'*') return false;
#else
    // Only a high surrogate followed by a low one has a UTF-8 form.
    if (u >= 0xD800 && u <= 0xDBFF) {
      // A valid pair is stepped over whole, so its low half is not taken as unpaired.
      if (i + 1 >= c.size() || c[i + 1] < 0xDC00 || c[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return false;
    }
#endif
  }
#if defined(_WIN32)
  if (!c.empty() && (c.back() == u'.' || c.back() == u' ')) return false;
#endif
  return !IsReservedDeviceName(c);
}

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// "C:\x" names a drive on every OS a path may travel to; "C:x" only where
// drives exist, and elsewhere it is an ordinary name.
bool StartsWithDrive(std::u16string_view path) {
  if (path.size() < 2 || path[1] != u':' || !IsAsciiLetter(path[0])) return false;
#if defined(_WIN32)
  return true;
#else
  // On POSIX a letter and ':' count only when a separator follows, so C:x is an ordinary name
  // there.
  return path.size() > 2 && IsPathSeparator(path[2]);
#endif
}

// Calls `check` on every component (both separators count) until it fails.
template <typename Check>
bool AllComponents(std::u16string_view path, Check check) {
  size_t start = 0;
  // The index runs one past the end so the last component is checked too; an empty path gives one
  // empty component, and a leading separator an empty first one.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || IsPathSeparator(path[i])) {
      if (!check(path.substr(start, i - start))) return false;
      start = i + 1;
    }
  }
  return true;
}

}  // namespace

bool HasDrivePrefix(std::u16string_view path) {
  // Tests the second and third units only, and only the backslash, so the path must already be in
  // system form.
  return path.size() >= 3 && path[1] == u':' && path[2] == kPathSeparator;
}

bool IsAbsoluteSystemPath(std::u16string_view path) {
  return (!path.empty() && path[0] == kPathSeparator) || HasDrivePrefix(path);
}

std::u16string NormalizedAbsolutePath(std::u16string_view path) {
  std::u16string prefix;
  size_t start = 0;
  // A ':' in second place makes the first two units a prefix that no .. removes.
  if (path.size() >= 2 && path[1] == u':') {
    prefix = path.substr(0, 2);
    start = 2;
  }
  std::vector<std::u16string_view> parts;
  for (size_t i = start; i <= path.size();) {
    // Splits at the backslash only; npos is clamped to the size, and i = end + 1 then ends the
    // loop.
    const size_t end = std::min(path.find(kPathSeparator, i), path.size());
    const std::u16string_view part = path.substr(i, end - i);
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(part);
    }
    i = end + 1;
  }
  std::u16string out = prefix;
  for (const std::u16string_view part : parts) {
    out += kPathSeparator;
    out += part;
  }
  return out.empty() || out == prefix ? prefix + u"\\" : out;
}

bool IsContainedRelativePath(std::u16string_view path) {
  if (path.empty() || IsPathSeparator(path.front()) || StartsWithDrive(path)) return false;
  if (path.find(u'\0') != std::u16string_view::npos) return false;
  return AllComponents(path, [](std::u16string_view c) { return !IsDotComponent(c); });
}

bool HasPortableNames(std::u16string_view path) { return AllComponents(path, IsPortableComponent); }

bool IsSafeRelativePath(std::u16string_view path) { return IsContainedRelativePath(path) && HasPortableNames(path); }

std::u16string AbsoluteSystemPath(std::u16string_view path, std::u16string_view current_folder) {
  const std::u16string system = WithBackslashes(path);
  // Slashes become backslashes first because both callees look at the backslash only: b/../c in
  // C:\a gives C:\a\c.
  return NormalizedAbsolutePath(IsAbsoluteSystemPath(system) ? system : JoinPath(current_folder, system));
}

std::string ForDisplay(std::string text) {
#if !defined(_WIN32)
  std::replace(text.begin(), text.end(), '\\', '/');
#endif
  return text;
}

std::u16string ForDisplay(std::u16string text) {
#if !defined(_WIN32)
  std::replace(text.begin(), text.end(), u'\\', u'/');
#endif
  return text;
}

std::string ShownPath(std::u16string_view system_path) { return ForDisplay(Utf16ToUtf8(system_path)); }

std::u16string_view WithoutTrailingSeparators(std::u16string_view path) {
  while (!path.empty() && IsPathSeparator(path.back())) path.remove_suffix(1);
  return path;
}

SplitPathResult SplitPath(std::u16string_view path) {
  // Scans back to just past the last separator: a\b\\c gives directory a\b and name c, and \x
  // gives an empty directory and name x.
  size_t at = path.size();
  while (at > 0 && !IsPathSeparator(path[at - 1])) --at;
  if (at == 0) return {{}, path};
  return {WithoutTrailingSeparators(path.substr(0, at)), path.substr(at)};
}

std::u16string JoinPath(std::u16string_view directory, std::u16string_view name) {
  std::u16string out(directory);
  if (!out.empty() && !IsPathSeparator(out.back())) out.push_back(kPathSeparator);
  out.append(name);
  return out;
}

std::u16string AsFolderRoot(std::u16string_view path) {
  if (path.empty()) return {};
  // a// becomes a\, and a lone separator becomes \.
  std::u16string out(WithoutTrailingSeparators(path));
  out.push_back(kPathSeparator);
  return out;
}

std::u16string_view RelativePath(std::u16string_view full, std::u16string_view root) {
  // A plain prefix test by code units: with root C:\a\, C:\a\b gives b and C:\A\b gives empty.
  if (full.size() <= root.size() || full.substr(0, root.size()) != root) return {};
  return full.substr(root.size());
}

std::u16string WithBackslashes(std::u16string_view path) {
  std::u16string out(path);
  for (auto& c : out)
    if (c == u'/') c = kPathSeparator;
  return out;
}

std::u16string_view ParentPath(std::u16string_view path) {
  size_t at = path.size();
  while (at > 0 && !IsPathSeparator(path[at - 1])) --at;
  if (at == 0) return {};
  return path.substr(0, at - 1);
}

}  // namespace bw
