// Section readers over a package file that starts at byte P of the file (0 for
// a package of its own, the stub's length inside an installer). Positions
// given and reported are relative to P.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/platform/file.h"
#include "package/byte_source.h"
#include "package/header_cipher.h"
#include "package/lanternhollow_header.h"

namespace bw::package {

class FileSource final : public ByteSource {
 public:
  // Reads `file`, which the caller keeps open and may write to (a signer
  // does): the end is the file's size at each call. `file` may be null (no
  // open package: readers then return their "no package" code). The file's
  // current position is used as is; call Seek(0) to start at P.
  FileSource(platform::File* file, uint64_t package_start) : file_(file), start_(package_start) {}

  // Opens `path` read-only and positions at P. The size is taken once, so no
  // read or seek goes past the end the file had when it was opened. Fails like
  // the file open, or when P lies beyond the end of the file.
  static platform::Result<std::unique_ptr<FileSource>> Open(std::u16string_view path, uint64_t package_start);

  bool IsOpen() const override { return file_ != nullptr; }
  size_t Read(void* dst, size_t size) override;
  uint64_t Remaining() const override;
  uint64_t Position() const override;
  bool Seek(uint64_t position) override;

  uint64_t package_start() const { return start_; }

 private:
  FileSource(std::unique_ptr<platform::File> file, uint64_t package_start, uint64_t end)
      : owned_(std::move(file)), file_(owned_.get()), start_(package_start), end_(end) {}

  std::unique_ptr<platform::File> owned_;
  platform::File* file_;
  uint64_t start_;
  std::optional<uint64_t> end_;  // the file size, when Open took it
  uint64_t position_ = 0;        // relative to P; kept only when end_ is known

  // With the size known (a package opened read-only), reads are positioned
  // and go through this read-ahead: a delta record's streams are read as a
  // length word, a page and a seek each, about seven small reads per file.
  std::vector<uint8_t> ahead_;
  uint64_t ahead_at_ = 0;  // relative position of ahead_[0]
  size_t ahead_size_ = 0;  // bytes of ahead_ in use
};

// Writes the final LanternhollowHeader over its placeholder at
// P + record.header_position, leaving the file position alone → 0; the pair
// writer's 1; 3 when the write is short.
uint32_t RewriteLanternhollowHeader(platform::File& file, uint64_t package_start,
                                    const LanternhollowRecord& record, uint8_t mode,
                                    const KeyFileKey* key_file);

}  // namespace bw::package
