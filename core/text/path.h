// UTF-16 path texts as the whole system uses them: backslash separators on
// every OS, a folder root ending in exactly one backslash, comparisons by exact
// code units. Only the platform layer turns these into native paths.
#pragma once

#include <string>
#include <string_view>

namespace bw {

inline constexpr char16_t kPathSeparator = u'\\';

// Both separators are accepted when a path is taken apart; only the backslash
// is ever written.
constexpr bool IsPathSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

struct SplitPathResult {
  std::u16string_view directory;  // without trailing separators; empty when none
  std::u16string_view name;       // the last component
};

// Splits at the last separator: the directory (its trailing separators
// removed) and the name after it. A path without a separator is all name.
// The views point into `path`.
SplitPathResult SplitPath(std::u16string_view path);

// directory + "\" + name, or just the name when the directory is empty. No
// second separator is added when the directory already ends in one.
std::u16string JoinPath(std::u16string_view directory, std::u16string_view name);

// The path with every trailing separator removed and exactly one backslash
// added: the form of a folder root. An empty text stays empty.
std::u16string AsFolderRoot(std::u16string_view path);

// The path with every trailing separator removed.
std::u16string_view WithoutTrailingSeparators(std::u16string_view path);

// `full` with `root` cut off when `full` starts with `root` and is longer;
// empty otherwise (including when `full` equals `root`). `root` normally ends
// in a backslash, so the result does not start with one.
std::u16string_view RelativePath(std::u16string_view full, std::u16string_view root);

// Every '/' replaced by '\'.
std::u16string WithBackslashes(std::u16string_view path);

// The path without its last component and the separator before it; empty
// when there is no separator.
std::u16string_view ParentPath(std::u16string_view path);

// "X:\" at the start: a drive letter, a colon and a backslash, as a Windows
// path in system form begins. Whether drives mean anything is the caller's
// rule (on POSIX the file-system root "\" plays the drive root's part).
bool HasDrivePrefix(std::u16string_view path);

// A path in system form that names its place without a current folder: a
// leading backslash or a drive prefix.
bool IsAbsoluteSystemPath(std::u16string_view path);

// An absolute path in system form with "." and empty components dropped and
// each ".." taking away the component before it (never the drive or the
// root): "C:\a\.\b\..\c" gives "C:\a\c", "\" stays "\".
std::u16string NormalizedAbsolutePath(std::u16string_view path);

// Whether a relative path read from a file nobody vouches for stays inside the
// folder it is appended to: the containment rule. Refused: an empty path; a
// leading separator (absolute, "\\server\share", "\\?\" device paths); a
// drive prefix, that is a letter and ':' before a separator ("C:\x") on every
// OS, and a letter and ':' at the start at all ("C:x", relative to a drive's
// current folder) on Windows, where it names a drive; an empty, "." or ".."
// component (so also a trailing separator); a NUL. Both '\' and '/' separate
// components. Any other name passes, so a store that keeps this OS's names
// ("a:b", "tab\there" on Linux) may check only this.
bool IsContainedRelativePath(std::u16string_view path);

// Whether every component of a relative path is a name every system this
// project runs on can create: the portable-name rule. Refused: a ':' anywhere
// (drive prefixes, alternate data streams); a NUL or other control character;
// a component that is a reserved Windows device name ("CON", "nul.txt",
// "COM1", ...) on every OS; and what this OS cannot name: on Windows the
// characters < > " | ? * and a component ending in '.' or ' '; elsewhere an
// unpaired surrogate (it has no UTF-8 form).
bool HasPortableNames(std::u16string_view path);

// Whether a relative path read from a package or any other file nobody
// vouches for may be appended to a folder root on every system: both rules
// above. A package made on one system is applied on another, so its paths
// must pass both.
bool IsSafeRelativePath(std::u16string_view path);

// The absolute system form of `path` (either separator): taken relative to
// `current_folder` unless it is absolute, then normalised as
// NormalizedAbsolutePath does. `current_folder` is an absolute system path.
std::u16string AbsoluteSystemPath(std::u16string_view path, std::u16string_view current_folder);

// A path, or a sentence naming paths, as people on this OS write them: the
// system form's backslashes become '/' on POSIX, where no file name can hold
// a backslash; unchanged on Windows.
std::string ForDisplay(std::string text);
std::u16string ForDisplay(std::u16string text);

// A system path as UTF-8 text for messages, in this OS's spelling; what has
// no UTF-8 form becomes U+FFFD.
std::string ShownPath(std::u16string_view system_path);

}  // namespace bw
