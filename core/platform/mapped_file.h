// A whole file mapped read-only into memory. The bytes stay valid while the
// object lives, unless another process cuts the file short: the pages past
// its new end then have nothing behind them, and touching one raises a fault
// that would end the process. Read through CopyOut or Guarded wherever that
// can happen; they report it as a failed read instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "core/platform/status.h"

namespace bw::platform {

class MappedFile {
 public:
  // What a read of a page the file no longer has does. kFault: the fault
  // ends the process unless the read runs under CopyOut or Guarded. kZeros:
  // the page reads as zeros and CutShort() says so afterwards; for readers
  // that cannot be left midway (hashing, compressing, work spread over
  // threads), which check CutShort() once they are done.
  enum class WhenCutShort { kFault, kZeros };

  // A file of at most `load_up_to` bytes has all its pages mapped in at
  // once: one call instead of a fault every few pages, worth it for a file
  // that is about to be read end to end. Larger files fault their pages in
  // as they are touched.
  static Result<MappedFile> Open(std::u16string_view path, uint64_t load_up_to = 0,
                                 WhenCutShort when_cut_short = WhenCutShort::kFault);

  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  // An empty file maps to no bytes: data() is null and size() 0.
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  std::span<const uint8_t> bytes() const { return {data_, size_}; }

  // Lets the system take back the pages read so far: the bytes stay valid
  // and are read again from the file's cache when next touched. Keeps a
  // reader of a large file within a small resident size.
  void DropResident() const;

  // Copies `size` bytes from `offset` (which must lie inside the mapping)
  // to `to`; false when the file was cut short under them.
  bool CopyOut(uint64_t offset, void* to, size_t size) const;

  // Opened with WhenCutShort::kZeros: whether a read found a page the file
  // no longer has (and read zeros there). Whatever was computed from the
  // bytes since the mapping was opened is then not to be trusted.
  bool CutShort() const;

  // Runs `read(context)`, which reads this mapping; false when the file was
  // cut short under a page it touched, and `read` is then left midway by a
  // jump. So `read` must own nothing that needs destroying, take no lock and
  // leave nothing half-changed that the caller will use after a failure.
  bool GuardedRead(void (*read)(void* context), void* context) const;
  template <typename F>
  bool Guarded(F&& read) const {
    return GuardedRead([](void* f) { (*static_cast<std::remove_reference_t<F>*>(f))(); }, &read);
  }

 private:
  MappedFile(const uint8_t* data, size_t size, int zero_slot = -1)
      : data_(data), size_(size), zero_slot_(zero_slot) {}
  void Release();

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  int zero_slot_ = -1;  // where a kZeros mapping is registered for the fault handler
};

}  // namespace bw::platform
