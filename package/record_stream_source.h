// The streams of one delta record, read through the package by the paged
// read pools. The record's end stands in for the file size, so a stream that
// claims to run past its own record fails at once instead of reading the
// blocks that follow it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "package/byte_source.h"

namespace bw::package {

class RecordStreamSource {
 public:
  RecordStreamSource(ByteSource& in, uint64_t record_end) : in_(in), end_(record_end) {}
  size_t Read(void* data, size_t size) { return in_.Read(data, size); }
  bool ReadExactly(void* data, size_t size) { return in_.ReadExact(data, size); }
  bool Seek(uint64_t position) { return in_.Seek(position); }
  uint64_t Position() const { return in_.Position(); }
  bool Size(uint64_t* size) const {
    *size = end_;
    return true;
  }

 private:
  ByteSource& in_;
  uint64_t end_;
};

}  // namespace bw::package
