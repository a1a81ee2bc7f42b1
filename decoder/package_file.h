// The package as the decoder reads it: an open file in which the package
// starts at byte P (0 for a package file of its own, more when it is embedded
// in an installer). Every position is relative to P.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/platform/file.h"
#include "package/byte_source.h"

namespace bw::decoder {

class PackageFile final : public package::ByteSource {
 public:
  // Opens `path` read-only and positions at P; fails like the file open, or
  // when P lies beyond the end of the file.
  static platform::Result<std::unique_ptr<PackageFile>> Open(std::u16string_view path,
                                                             uint64_t package_start);

  bool IsOpen() const override { return file_ != nullptr; }
  size_t Read(void* dst, size_t size) override;
  uint64_t Remaining() const override;
  uint64_t Position() const override { return position_; }
  bool Seek(uint64_t position) override;

  uint64_t package_start() const { return start_; }

 private:
  PackageFile(std::unique_ptr<platform::File> file, uint64_t start, uint64_t end)
      : file_(std::move(file)), start_(start), end_(end) {}

  std::unique_ptr<platform::File> file_;
  uint64_t start_ = 0;
  uint64_t end_ = 0;       // file size
  uint64_t position_ = 0;  // relative to start_
};

}  // namespace bw::decoder
