// Copying a file into its NEW place: used for files the package carries as
// list entries only (unchanged, or equal to another file) and by the
// rollback swap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/platform/file.h"
#include "core/platform/status.h"
#include "decoder/decode_context.h"
#include "decoder/disk.h"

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

// CopyFileChecked cut in three, so that the byte work of many copies can be
// shared between threads while everything else stays on the thread that owns
// the journal and the batch, in file order: Begin (zero size, missing
// source, parent folder, the journaled work file), MoveBytes (open the
// source, read, CRC-32C, write into the work file; any thread), Finish (the
// size and CRC-32C checks, the commit, the fallback to a destination already
// right). Narration is kept in `narration` for the caller to print when the
// copy is finished, so that it reads as if the copies ran one by one.
//
// One difference from CopyFileChecked: the work file is made before the
// source is opened, so a source that exists but cannot be opened costs a
// work file made and deleted again. Step numbers differ with it, which is
// why the decode stays on CopyFileChecked while a fault hook is set.
class StagedCopy {
 public:
  StagedCopy() = default;
  StagedCopy(const StagedCopy&) = delete;
  StagedCopy& operator=(const StagedCopy&) = delete;

  // The caller's: the list entry the copy is for, and what it has to say in
  // order (Begin and Finish add theirs after what is there).
  size_t index = 0;
  std::u16string narration;
  // Also the caller's, both optional: the source was seen a moment ago as a
  // regular file, so Begin need not look again (a source gone since fails
  // when it is opened instead); folders known to exist, so a file's parent
  // is looked at once per folder, not once per file, and added once made.
  bool source_seen = false;
  std::unordered_set<std::u16string>* known_folders = nullptr;

  void Begin(std::u16string_view source, std::u16string_view destination, const CopyTarget& target,
             bool verify, Journal* journal);
  // False when Begin was never called: a place holder for narration only.
  bool begun() const { return stage_ != Stage::kIdle; }
  // True from Begin until MoveBytes when there are bytes to move.
  bool has_bytes() const { return stage_ == Stage::kBytes; }
  const std::u16string& destination() const { return destination_; }
  // Prints nothing and touches neither journal nor batch: a failure is kept
  // for Finish. `buffer` is scratch space of any size above zero.
  void MoveBytes(std::span<uint8_t> buffer);
  // What CopyFileChecked returns. The copy must be begun, its bytes moved.
  uint32_t Finish(disk::CommitBatch* batch);

 private:
  friend uint32_t CopyFileChecked(std::u16string_view, std::u16string_view, const CopyTarget&, bool,
                                  Journal*, disk::CommitBatch*);
  enum class Stage : uint8_t { kIdle, kBytes, kMoved, kDone };

  template <typename... Args>
  void Say(std::u16string_view format, const Args&... args);
  bool OpenSource();
  uint32_t Land(disk::CommitBatch* batch);

  Stage stage_ = Stage::kIdle;
  // CopyFileChecked prints as it goes and opens the source first.
  bool at_once_ = false;
  std::u16string source_;
  std::u16string destination_;
  CopyTarget target_;
  bool verify_ = false;
  std::unique_ptr<platform::File> in_;
  disk::PartialFile out_;
  platform::Status create_failure_;  // kept until the source was tried
  platform::Status failure_;         // of opening, reading or writing
  uint32_t crc_ = 0;
  uint32_t result_ = 0;
};

}  // namespace bw::decoder
