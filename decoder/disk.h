// Every change the decoder makes to a disk goes through here. Files are never
// rewritten where they stand: new content is written beside the final name,
// made durable and renamed over it, so an update that is interrupted at any
// moment (power loss, a killed process) leaves each file either as it was or
// as it should become, and running the decode again finishes the job.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/platform/file.h"
#include "core/platform/status.h"

namespace bw::decoder::disk {

// ---- Interruption points --------------------------------------------------------
// A hook called with a running step number before and after every change to
// disk. The interruption test installs one that kills the process at step N.
using FaultHook = std::function<void(uint64_t step)>;
void SetFaultHook(FaultHook hook);
// Steps counted since the hook was last set.
uint64_t StepsTaken();
// Marks one step.
void Step();

// ---- Plain changes ------------------------------------------------------------------
platform::Status CreateDirectories(std::u16string_view path);
// Renames `from` over `to` in one atomic step (same folder in every use).
platform::Status MoveReplace(std::u16string_view from, std::u16string_view to);
// Deletes a file, clearing a read-only attribute first.
platform::Status DeleteFile(std::u16string_view path);
platform::Status RemoveDirectory(std::u16string_view path);
platform::Status RemoveTree(std::u16string_view path);
// Applies the attribute word and the last-write time of a list entry.
platform::Status SetAttributesAndTime(std::u16string_view path, uint32_t attributes,
                                      uint64_t write_time);
// Applies attributes and time only where they differ from what `path` has,
// so that a file already right is left untouched.
platform::Status EnsureAttributesAndTime(std::u16string_view path, uint32_t attributes,
                                         uint64_t write_time);
// Creates (or truncates) an empty file.
platform::Status CreateEmptyFile(std::u16string_view path);

// ---- Writing a file beside its final name ---------------------------------------------
// Bytes go to `final_path` + kPartialSuffix; Commit makes them durable and
// renames them over `final_path`. Dropped without Commit, the partial file is
// deleted and the final name keeps whatever it held.
class PartialFile {
 public:
  PartialFile() = default;
  ~PartialFile();
  PartialFile(PartialFile&&) noexcept;
  PartialFile& operator=(PartialFile&&) noexcept;
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;

  // Creates the partial file (a leftover of an interrupted run is replaced).
  static platform::Result<PartialFile> Create(std::u16string_view final_path);

  bool is_open() const { return file_ != nullptr; }
  const std::u16string& final_path() const { return final_path_; }
  const std::u16string& partial_path() const { return partial_path_; }
  uint64_t size() const { return size_; }

  // Appends all bytes or reports the error (a full disk).
  platform::Status Write(std::span<const uint8_t> bytes);
  // Reads back `size` bytes already written at `offset`.
  bool ReadBack(uint64_t offset, void* data, size_t size);
  // Sets attributes and time, syncs, closes and renames over the final path.
  platform::Status Commit(uint32_t attributes, uint64_t write_time);
  // Closes and deletes the partial file.
  void Abandon();

 private:
  std::unique_ptr<platform::File> file_;
  std::u16string final_path_;
  std::u16string partial_path_;
  uint64_t size_ = 0;
};

// ---- Reading ---------------------------------------------------------------------------------
// The CRC-32C of a whole file, read in 16 KiB pieces; false when it cannot be read.
bool FileCrc32c(std::u16string_view path, uint32_t* crc);

// True when `path` is a regular file of `size` bytes and, when `check_crc`,
// content with CRC-32C `crc`.
bool FileMatches(std::u16string_view path, uint64_t size, uint32_t crc, bool check_crc);

}  // namespace bw::decoder::disk
