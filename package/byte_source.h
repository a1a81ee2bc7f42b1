// Where section readers take their bytes from: a package file positioned
// somewhere inside it (see package/file_source.h) or a byte span (tests,
// fuzzers, packages already in memory). Positions are relative to the
// package start P, so a package embedded at any offset reads the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace bw::package {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // False when there is no open package behind this source.
  virtual bool IsOpen() const { return true; }
  // Reads up to `size` bytes at the current position and advances; fewer only
  // at the end of the data or on a read error.
  virtual size_t Read(void* dst, size_t size) = 0;
  // Bytes from the current position to the end of the data; readers check
  // every stored length against it before they allocate.
  virtual uint64_t Remaining() const = 0;
  // Current position relative to the package start.
  virtual uint64_t Position() const = 0;
  // Moves to `position` relative to the package start; false when impossible.
  virtual bool Seek(uint64_t position) = 0;

  // Reads exactly `size` bytes or reports false (the position is then
  // unspecified).
  bool ReadExact(void* dst, size_t size) { return Read(dst, size) == size; }
};

// A package held in memory; `bytes` starts at the package start.
class SpanSource final : public ByteSource {
 public:
  explicit SpanSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  size_t Read(void* dst, size_t size) override;
  uint64_t Remaining() const override { return bytes_.size() - pos_; }
  uint64_t Position() const override { return pos_; }
  bool Seek(uint64_t position) override;

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

}  // namespace bw::package
