// A whole file mapped read-only into memory. The bytes stay valid while the
// object lives; the file must not be truncated meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/platform/status.h"

namespace bw::platform {

class MappedFile {
 public:
  static Result<MappedFile> Open(std::u16string_view path);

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

 private:
  MappedFile(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  void Release();

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace bw::platform
