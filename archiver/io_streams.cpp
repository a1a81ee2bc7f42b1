/*
 * Implements the engine's byte streams. Memory streams copy to and from a buffer. File streams
 * loop over or forward to an owned platform file and keep a sticky error flag.
 */
#include "archiver/io_streams.h"

#include <algorithm>
#include <cstring>

namespace bw::archiver {

size_t MemoryInput::Read(void* dst, size_t size) {
  const size_t n = std::min(size, size_ - pos_);
  if (n != 0) std::memcpy(dst, data_ + pos_, n);
  pos_ += n;
  return n;
}

bool MemoryOutput::Write(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + size);
  return true;
}

size_t FileInput::Read(void* dst, size_t size) {
  size_t done = 0;
  auto* p = static_cast<uint8_t*>(dst);
  // The file may return fewer bytes than asked, so only a zero read ends the loop.
  while (done < size) {
    const size_t n = file_->Read(p + done, size - done);
    if (n == 0) break;
    done += n;
  }
  pos_ += done;
  return done;
}

FileOutput::~FileOutput() { Close(); }

bool FileOutput::Write(const void* data, size_t size) {
  // Once a write or close fails, ok_ stays false and every later call reports it.
  if (!ok_ || file_ == nullptr) return false;
  if (size != 0 && !file_->WriteAll(data, size)) ok_ = false;
  return ok_;
}

bool FileOutput::Close() {
  if (file_ == nullptr) return ok_;
  if (!file_->Close()) ok_ = false;
  file_.reset();
  return ok_;
}

}  // namespace bw::archiver
