// Copying a file into its NEW place: used for files the package carries as
// list entries only (unchanged, or equal to another file) and by the
// rollback swap.
#pragma once

#include <cstdint>
#include <string_view>

#include "decoder/decode_context.h"

namespace bw::decoder {

struct CopyTarget {
  uint64_t size = 0;
  uint32_t crc = 0;
  uint32_t attributes = 0;
  uint64_t write_time = 0;
};

inline CopyTarget CopyTargetOf(const FileEntry& entry) {
  return {entry.size, entry.crc, entry.attributes, WriteTime(entry)};
}

// Copies `source` over `destination` → 0 or kCopySourceMissing,
// kCopyFileSystemError, kCopySizeMismatch, kCopyCrcMismatch,
// kCopyZeroSizeFailed. The bytes are written beside the destination (under a
// name recorded in `journal`, when given) and land only when they have the
// entry's size and CRC-32C, whatever `verify` says, so a failed copy never
// leaves a wrong file under the NEW name. With a `batch` the rename waits for
// the batch. When the source is missing or the copy fails, a destination that
// already has the entry's size (and, with `verify`, its CRC-32C) is accepted.
uint32_t CopyFileChecked(std::u16string_view source, std::u16string_view destination,
                         const CopyTarget& target, bool verify, Journal* journal,
                         disk::CommitBatch* batch);

}  // namespace bw::decoder
