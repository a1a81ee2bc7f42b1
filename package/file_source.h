// Section readers over a package file that starts at byte P of `file` (0 for a
// package of its own, the stub's length inside an installer). Positions given
// and reported are relative to P.
#pragma once

#include <cstdint>

#include "core/platform/file.h"
#include "package/byte_source.h"
#include "package/header_cipher.h"
#include "package/lanternhollow_header.h"

namespace bw::package {

class FileSource final : public ByteSource {
 public:
  // `file` may be null (no open package: readers then return their "no
  // package" code). The file's current position is used as is; call Seek(0)
  // to start at P.
  FileSource(platform::File* file, uint64_t package_start) : file_(file), start_(package_start) {}

  bool IsOpen() const override { return file_ != nullptr; }
  size_t Read(void* dst, size_t size) override;
  uint64_t Remaining() const override;
  uint64_t Position() const override;
  bool Seek(uint64_t position) override;

 private:
  platform::File* file_;
  uint64_t start_;
};

// Writes the final LanternhollowHeader over its placeholder at
// P + record.header_position, leaving the file position alone → 0; the pair
// writer's 1; 3 when the write is short.
uint32_t RewriteLanternhollowHeader(platform::File& file, uint64_t package_start,
                                    const LanternhollowRecord& record, uint8_t mode,
                                    const KeyFileKey* key_file);

}  // namespace bw::package
