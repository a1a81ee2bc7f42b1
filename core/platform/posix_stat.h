// POSIX backend only: a stat record in the platform's own terms, shared by the
// file-system calls and the tree walker.
#pragma once

#include <sys/stat.h>

#include <string_view>

#include "core/platform/clock.h"
#include "core/platform/fs.h"

namespace bw::platform {

// Maps a stat record to FileInfo; `name` feeds only the dot-file hidden rule.
inline FileInfo InfoFromStat(const struct stat& st, std::u16string_view name) {
  FileInfo info;
  uint32_t bits = 0;
  if (S_ISDIR(st.st_mode)) {
    info.kind = EntryKind::kDirectory;
    bits = kAttributeDirectory;
  } else if (S_ISREG(st.st_mode)) {
    info.kind = EntryKind::kFile;
    // Only regular files get a size; every other kind keeps the FileInfo default.
    info.size = static_cast<uint64_t>(st.st_size);
    bits = kAttributeArchive;
  } else if (S_ISLNK(st.st_mode)) {
    info.kind = EntryKind::kSymlink;
    bits = kAttributeReparsePoint;
  } else {
    // At most one of these tests matches; any other kind keeps the default kind.
    if (S_ISFIFO(st.st_mode)) info.kind = EntryKind::kFifo;
    if (S_ISSOCK(st.st_mode)) info.kind = EntryKind::kSocket;
    if (S_ISCHR(st.st_mode)) info.kind = EntryKind::kCharacterDevice;
    if (S_ISBLK(st.st_mode)) info.kind = EntryKind::kBlockDevice;
    bits = kAttributeSystem;
  }
  // Read-only means the owner write bit is clear, whatever the group and other bits say.
  if ((st.st_mode & S_IWUSR) == 0) bits |= kAttributeReadOnly;
  // Names that start with '.' are hidden, except "." and "..".
  if (!name.empty() && name[0] == u'.' && name != u"." && name != u"..") bits |= kAttributeHidden;
  // The high 16 bits carry the raw mode: a regular file with mode 0100644 (0x81A4) gets 0x81A40000
  // | kAttributeArchive.
  info.attributes = bits | (static_cast<uint32_t>(st.st_mode & 0xFFFF) << 16);
  info.write_time = FileTimeFromUnix(st.st_mtim.tv_sec, static_cast<uint32_t>(st.st_mtim.tv_nsec));
  return info;
}

}  // namespace bw::platform
