// Scan and classification results: the OLD and NEW file lists, the empty
// folders and the zero-length files. The encoder fills them from the folder
// scan; the list readers rebuild them from a package.
#pragma once

#include <cstdint>
#include <string>

namespace bw {

// How the package reproduces a NEW file.
enum class ActionType : int32_t {
  kNone = 0,         // zero-length file kept in the NEW list while zero-size processing is off
  kSame = 2,         // SAME: same relative path, same size and CRC-32C
  kCpy1 = 4,         // CPY1: content equal to some OLD file
  kCpy2 = 8,         // CPY2: content equal to another NEW file
  kUpd = 16,         // UPD: same relative path, different content; stored as a delta
  kNew = 64,         // NEW: no OLD file at the same path; stored compressed
  kOpenFailed = 254  // content could not be read; only between checksumming and the error check
};

// Short label used in narration and the builder: "NEW", "UPD", "SAME", "CPY1",
// "CPY2"; "" for anything else.
const char16_t* ActionLabel(ActionType action);

struct FileEntry {
  uint64_t size = 0;
  int32_t reserved = -1;
  uint32_t crc = 0;            // CRC-32C of the content; 0 until computed
  int32_t matched_index = 0;   // OLD position for SAME/UPD/CPY1, NEW position for CPY2
  std::u16string name;         // last path component
  std::u16string directory;    // containing folder without trailing separator;
                               // relative to the root in lists read from a package
  int32_t remove_mark = 0;     // only the low byte is tested
  ActionType action = ActionType::kNone;
  uint32_t attributes = 0;
  uint32_t write_time_low = 0;  // FILETIME ticks, low half
  uint32_t write_time_high = 0;
  // The encoder's XXH3-128 of the content, when its scan computed one. It
  // travels in the caller's lists so that a build from analysed lists need
  // not read every file again; packages never store it.
  bool content_hash_known = false;
  uint64_t content_hash_low = 0;
  uint64_t content_hash_high = 0;

  // directory + "\" + name, or just name when directory is empty.
  std::u16string FullPath() const;
};

struct FolderEntry {
  std::u16string relative_path;  // no trailing separator
  uint8_t flag = 1;
  uint8_t remove_mark = 0;
  uint32_t attributes = 0;
  uint32_t write_time_low = 0;
  uint32_t write_time_high = 0;
};

struct ZeroSizeFileEntry {
  uint64_t size = 0;
  std::u16string name;
  std::u16string directory;  // full path when scanned; relative when read from a package
  uint32_t kind = 32;
  uint8_t remove_mark = 0;
  uint32_t attributes = 0;
  uint32_t write_time_low = 0;
  uint32_t write_time_high = 0;
  std::u16string extra;  // always empty

  std::u16string FullPath() const;
};

}  // namespace bw
