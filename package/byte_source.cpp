#include "package/byte_source.h"

#include <algorithm>
#include <cstring>

namespace bw::package {

// Copies whatever is available, up to `size`, so a short count marks the end of the span;
// ReadExact turns that into false.
size_t SpanSource::Read(void* dst, size_t size) {
  const size_t n = std::min(size, bytes_.size() - pos_);
  if (n != 0) std::memcpy(dst, bytes_.data() + pos_, n);
  pos_ += n;
  return n;
}

bool SpanSource::Seek(uint64_t position) {
  // Seeking to exactly the end is allowed; Remaining() is then 0.
  if (position > bytes_.size()) return false;
  pos_ = static_cast<size_t>(position);
  return true;
}

}  // namespace bw::package
