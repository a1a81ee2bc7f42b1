// Byte streams the engine reads archives from and writes them to: open files
// for the program, memory for tests and the fuzzer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/platform/file.h"

namespace bw::archiver {

class InputStream {
 public:
  virtual ~InputStream() = default;
  // Reads up to `size` bytes; fewer only at the end of the data or on an error.
  virtual size_t Read(void* dst, size_t size) = 0;
  // Bytes not yet read, so a length field can be checked before it is trusted.
  virtual uint64_t Remaining() const = 0;
};

inline bool ReadExact(InputStream& in, void* dst, size_t size) { return in.Read(dst, size) == size; }

class OutputStream {
 public:
  virtual ~OutputStream() = default;
  virtual bool Write(const void* data, size_t size) = 0;
};

class MemoryInput final : public InputStream {
 public:
  MemoryInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t Read(void* dst, size_t size) override;
  uint64_t Remaining() const override { return size_ - pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

class MemoryOutput final : public OutputStream {
 public:
  bool Write(const void* data, size_t size) override;
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Owns an open file and closes it.
class FileInput final : public InputStream {
 public:
  FileInput(std::unique_ptr<bw::platform::File> file, uint64_t size) : file_(std::move(file)), size_(size) {}
  size_t Read(void* dst, size_t size) override;
  uint64_t Remaining() const override { return pos_ < size_ ? size_ - pos_ : 0; }

 private:
  std::unique_ptr<bw::platform::File> file_;
  uint64_t size_;
  uint64_t pos_ = 0;
};

class FileOutput final : public OutputStream {
 public:
  explicit FileOutput(std::unique_ptr<bw::platform::File> file) : file_(std::move(file)) {}
  ~FileOutput() override;
  FileOutput(const FileOutput&) = delete;
  FileOutput& operator=(const FileOutput&) = delete;
  bool Write(const void* data, size_t size) override;
  // Flushes and closes; false if anything written earlier was lost.
  bool Close();

 private:
  std::unique_ptr<bw::platform::File> file_;
  bool ok_ = true;
};

}  // namespace bw::archiver
