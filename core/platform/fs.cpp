#include "core/platform/fs.h"

namespace bw::platform {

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
    case EntryKind::kOther: break;
  }
  return "special file";
}

Status RenameReplace(std::u16string_view from, std::u16string_view to) { return MoveFile(from, to, true); }

}  // namespace bw::platform
