// A File whose bytes live in a vector: the in-memory file system of one file,
// for tests and for assembling bytes before they go to disk.
#pragma once

#include <vector>

#include "core/platform/file.h"

namespace bw::platform {

class MemoryFile final : public File {
 public:
  MemoryFile() = default;
  explicit MemoryFile(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  size_t Read(void* data, size_t size) override;
  size_t Write(const void* data, size_t size) override;
  bool Seek(uint64_t position) override;
  uint64_t Position() const override { return position_; }
  bool Size(uint64_t* size) const override;
  bool Truncate(uint64_t size) override;
  size_t ReadAt(uint64_t offset, void* data, size_t size) override;
  size_t WriteAt(uint64_t offset, const void* data, size_t size) override;
  bool Flush() override { return true; }
  bool Sync() override { return true; }
  bool Close() override { return true; }
  const Status& status() const override { return status_; }

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t>& bytes() { return bytes_; }

  // Tests: every write stops once the file would grow past `limit` bytes, as a
  // full disk does.
  void set_write_limit(uint64_t limit) { write_limit_ = limit; }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t position_ = 0;
  uint64_t write_limit_ = UINT64_MAX;
  Status status_;
};

}  // namespace bw::platform
