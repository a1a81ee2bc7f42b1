/*
 * Platform-neutral file system helpers. They turn stored attribute words into POSIX modes, name
 * entry kinds for error messages, find the first symbolic link along a relative path below a root,
 * and rename while replacing the target.
 */
#include "core/platform/fs.h"

#include "core/text/path.h"
#include "core/text/utf16.h"

namespace bw::platform {

// The upper 16 bits hold the mode. For example, 0x81A40000 gives 0x81A4, a regular file. A word
// with no type there, or with any other type such as a link, yields nullopt.
std::optional<uint32_t> PosixModeOf(uint32_t attributes) {
  const uint32_t mode = attributes >> 16;
  const uint32_t type = mode & 0xF000u;
  if (type != 0x8000u && type != 0x4000u) return std::nullopt;  // regular file, folder
  return mode;
}

const char* KindName(EntryKind kind) {
  switch (kind) {
    case EntryKind::kFile: return "file";
    case EntryKind::kDirectory: return "folder";
    case EntryKind::kSymlink: return "symbolic link";
    case EntryKind::kFifo: return "FIFO";
    case EntryKind::kSocket: return "socket";
    case EntryKind::kCharacterDevice:
    case EntryKind::kBlockDevice: return "device";
    case EntryKind::kOther: break;
  }
  // kOther, and any value outside the enum, is named "special file".
  return "special file";
}

Result<std::optional<std::u16string>> FindLinkOnPath(std::u16string_view root, std::u16string_view relative) {
  // The prefix grows one component at a time. root_size marks where the root ends, so no separator
  // is placed between the root and the first component.
  std::u16string prefix = AsFolderRoot(root);
  const size_t root_size = prefix.size();
  if (!relative.empty() && IsPathSeparator(relative.front()))
    return Status::Error(ErrorKind::kInvalidArgument, 0,
                         "find links below '" + Utf16ToUtf8(prefix) + "': '" + Utf16ToUtf8(relative) + "' is not relative");
  // Doubled separators give empty components, which are skipped. "." and ".." are refused because
  // they could climb out of the root.
  size_t start = 0;
  while (start < relative.size()) {
    size_t end = start;
    while (end < relative.size() && !IsPathSeparator(relative[end])) ++end;
    const std::u16string_view component = relative.substr(start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    if (component == u"." || component == u"..")
      return Status::Error(ErrorKind::kInvalidArgument, 0,
                           "find links below '" + Utf16ToUtf8(prefix.substr(0, root_size)) + "': '" +
                               Utf16ToUtf8(relative) + "' leaves its folder");
    if (prefix.size() > root_size) prefix += kPathSeparator;
    prefix += component;
    Result<FileInfo> info = GetFileInfo(prefix);
    if (!info) {
      const ErrorKind kind = info.status().kind();
      // If a component is missing, or something on the way is not a folder, no link can lie
      // further on, so the result is empty rather than an error.
      if (kind == ErrorKind::kNotFound || kind == ErrorKind::kNotADirectory) return std::optional<std::u16string>();
      return info.status();
    }
    // The search stops at the first link and returns the path up to and including it.
    if (info->kind == EntryKind::kSymlink) return std::optional<std::u16string>(std::move(prefix));
  }
  return std::optional<std::u16string>();
}

// Passing true makes MoveFile replace an existing target.
Status RenameReplace(std::u16string_view from, std::u16string_view to) { return MoveFile(from, to, true); }

}  // namespace bw::platform
