/*
 * Derives a project's name and folder from its path, handles the project extension, and creates
 * chains of folders. The string helpers find the last path component through SplitPath, and every
 * separator test goes through IsPathSeparator, so both separators count. Only IsFolder and
 * CreateFolderPath touch the file system.
 */
#include "builder/project/project_paths.h"

#include "core/platform/fs.h"
#include "core/text/path.h"
#include "core/text/utf16.h"

namespace bw::builder {
namespace {

// "", "\" or "C:": a prefix that names a root, not a folder to create.
bool IsRootPrefix(std::u16string_view prefix) {
  if (prefix.empty()) return true;
  // Any two-character prefix ending in a colon, such as "C:", is a drive and is skipped.
  if (prefix.size() == 2 && prefix[1] == u':') return true;
  // A run of separators only, such as "\" or "//", is a root.
  for (char16_t c : prefix)
    if (!IsPathSeparator(c)) return false;
  return true;
}

// A link to a folder counts: a documents folder is often one.
bool IsFolder(std::u16string_view path) {
  const platform::Result<platform::FileInfo> info = platform::GetFileInfo(path, /*follow_links=*/true);
  return info.ok() && info->kind == platform::EntryKind::kDirectory;
}

// Where the extension of the last path component starts, or npos.
size_t ExtensionStart(std::u16string_view path) {
  const size_t name_start = path.size() - SplitPath(path).name.size();
  const size_t dot = path.rfind(u'.');
  // A dot at or before the name's first character is ignored. For "C:\a.b\file" the dot at 3 lies
  // in the folder, so there is no extension. For ".cfg" the name is not emptied.
  if (dot == std::u16string_view::npos || dot <= name_start) return std::u16string_view::npos;
  return dot;
}

}  // namespace

std::u16string ProjectNameOf(std::u16string_view path) {
  std::u16string_view name = SplitPath(path).name;
  const size_t dot = ExtensionStart(name);
  return std::u16string(dot == std::u16string_view::npos ? name : name.substr(0, dot));
}

std::u16string ProjectFolderOf(std::u16string_view path) {
  const size_t name_size = SplitPath(path).name.size();
  // A bare file name has no folder part, so the result is empty rather than a lone separator.
  if (name_size == path.size()) return {};
  std::u16string folder(path.substr(0, path.size() - name_size));
  if (!IsPathSeparator(folder.back())) folder += kPathSeparator;
  return folder;
}

std::u16string_view WithoutProjectExtension(std::u16string_view name) {
  // The lowered suffix is compared with kProjectExtension as it stands, so this matches any letter
  // case only while that constant is all lowercase.
  if (name.size() >= kProjectExtension.size() &&
      ToLowerAscii(name.substr(name.size() - kProjectExtension.size())) == kProjectExtension)
    name.remove_suffix(kProjectExtension.size());
  return name;
}

std::u16string WithProjectExtension(std::u16string_view path) {
  const size_t dot = ExtensionStart(path);
  return std::u16string(dot == std::u16string_view::npos ? path : path.substr(0, dot)) +
         std::u16string(kProjectExtension);
}

bool CreateFolderPath(std::u16string_view path) {
  if (path.empty()) return false;
  if (IsFolder(path)) return true;
  // Stops at each separator and at the end. For "C:\a\b" the prefixes are "C:", which is skipped
  // as a root, then "C:\a" and "C:\a\b". Failed creations are ignored, and only the final IsFolder
  // check decides the result.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && !IsPathSeparator(path[i])) continue;
    const std::u16string_view prefix = path.substr(0, i);
    // A doubled separator gives a prefix ending in a separator, which is skipped.
    if (IsRootPrefix(prefix) || IsPathSeparator(prefix.back())) continue;
    if (!IsFolder(prefix)) (void)platform::CreateDirectory(prefix);
  }
  return IsFolder(path);
}

}  // namespace bw::builder
