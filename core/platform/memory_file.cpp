/*
 * A File kept entirely in a byte vector, with one shared position for Read and Write. ReadAt and
 * WriteAt borrow that position and put it back afterwards. Write obeys an optional size limit and
 * records a kNoSpace status when it cuts a write short.
 */
#include "core/platform/memory_file.h"

#include <algorithm>
#include <cstring>

namespace bw::platform {

size_t MemoryFile::Read(void* data, size_t size) {
  if (position_ >= bytes_.size()) return 0;
  // Copies whichever is smaller, the request or the rest: 10 bytes at position 7 with 5 asked
  // gives 3.
  const size_t n = std::min<uint64_t>(size, bytes_.size() - position_);
  std::memcpy(data, bytes_.data() + position_, n);
  position_ += n;
  return n;
}

size_t MemoryFile::Write(const void* data, size_t size) {
  size_t n = size;
  if (position_ >= write_limit_) {
    n = 0;
  } else if (size > write_limit_ - position_) {
    n = static_cast<size_t>(write_limit_ - position_);
  }
  // The status is never cleared again, so a later full write leaves the error in place.
  if (n < size) status_ = Status::Error(ErrorKind::kNoSpace, 0, "write: memory file limit reached");
  if (n == 0) return 0;
  // Growing past the end zero-fills any gap that a Seek beyond the size left behind.
  if (position_ + n > bytes_.size()) bytes_.resize(position_ + n);
  std::memcpy(bytes_.data() + position_, data, n);
  position_ += n;
  return n;
}

size_t MemoryFile::ReadAt(uint64_t offset, void* data, size_t size) {
  const uint64_t saved = position_;
  position_ = offset;
  const size_t n = Read(data, size);
  position_ = saved;
  return n;
}

size_t MemoryFile::WriteAt(uint64_t offset, const void* data, size_t size) {
  const uint64_t saved = position_;
  position_ = offset;
  const size_t n = Write(data, size);
  position_ = saved;
  return n;
}

// Any position is accepted; past the end, reads return 0 and writes pad with zeros.
bool MemoryFile::Seek(uint64_t position) {
  position_ = position;
  return true;
}

bool MemoryFile::Size(uint64_t* size) const {
  *size = bytes_.size();
  return true;
}

bool MemoryFile::Truncate(uint64_t size) {
  bytes_.resize(size);
  return true;
}

}  // namespace bw::platform
