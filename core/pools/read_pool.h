// Reads one stream written as a u32 byte length and its elements, a page at a
// time. Several pools can be constructed one after another over consecutive
// streams of one file and then read in any interleaving: each remembers where
// its next page starts and seeks there itself, so the decoder consumes all the
// streams of a delta record at once through a single file handle.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "core/platform/file.h"
#include "core/pools/pool_constants.h"

namespace bw {
namespace decode_memory_buffering {

// T the element, N the page size in elements, M = 1 for a plain stream or 2
// for the literal stream, whose bytes are combined with kLiteralScrambleByte
// as they are read. Trailing bytes of the stream that do not fill an element
// are ignored. Once the stream is used up, Next() returns all-one elements
// (0xFF bytes, 0xFFFFFFFF offsets) and sets the end mark. The length comes
// from a file nobody vouches for: a stream that would run past the end of the
// file sets the error mark at once, before anything is allocated or read, and
// reads as already used up.
//
// Instances: (uint8_t, 0x100000, 2) for literals, (uint8_t, 0xA0000, 1),
// (uint32_t, 0x10000, 1) and (uint64_t, 0x8000, 1).
//
// FileT is platform::File or anything with the same Read, ReadExactly, Seek,
// Position and Size members; a reader that knows where a record ends can
// report that end as the size, so no stream runs past its own record.
template <typename T, size_t N, int M = 1, typename FileT = platform::File>
class decoding_mem_alloc_and_read_pool_w_file_handle {
  static_assert(std::is_trivially_copyable_v<T> && std::is_unsigned_v<T>);
  static_assert(std::endian::native == std::endian::little, "elements are stored little-endian");
  static_assert(M == 1 || M == 2);
  static_assert(M == 1 || sizeof(T) == 1, "only byte streams are scrambled");
  static_assert(N > 0);

 public:
  static constexpr T kAllOnes = static_cast<T>(~T{0});

  // Reads the stream's length at the file's position and its first page, and
  // leaves the file positioned at the end of the stream, where the next
  // stream's length is. `file` must outlive the pool.
  explicit decoding_mem_alloc_and_read_pool_w_file_handle(FileT& file) : file_(file) {
    if (!file_.ReadExactly(&length_, sizeof length_)) {
      error_ = true;
      ended_ = true;
      return;
    }
    const uint64_t start = file_.Position();
    end_position_ = start + length_;
    uint64_t file_size = 0;
    if (!file_.Size(&file_size) || file_size < end_position_) {
      error_ = true;
      ended_ = true;
      return;
    }
    capacity_ = std::min<size_t>(N, length_ / sizeof(T));
    page_.reset(new (std::nothrow) T[capacity_ == 0 ? 1 : capacity_]);
    if (!page_) {
      error_ = true;
      ended_ = true;
      return;
    }
    next_position_ = start;
    Fill(capacity_);
    if (consumed_ < length_) file_.Seek(end_position_);
  }
  decoding_mem_alloc_and_read_pool_w_file_handle(const decoding_mem_alloc_and_read_pool_w_file_handle&) = delete;
  decoding_mem_alloc_and_read_pool_w_file_handle& operator=(const decoding_mem_alloc_and_read_pool_w_file_handle&) =
      delete;

  T Next() {
    if (index_ == count_ && !Refill()) return kAllOnes;
    return page_[index_++];
  }

  // Copies up to `n` elements to `out`; fewer only when the stream ends.
  size_t Take(T* out, size_t n) {
    size_t done = 0;
    while (done < n) {
      if (index_ == count_ && !Refill()) break;
      const size_t k = std::min(n - done, count_ - index_);
      std::copy_n(page_.get() + index_, k, out + done);
      index_ += k;
      done += k;
    }
    return done;
  }

  // The element `ahead` places after the next one, when it is in the page
  // already; reading ahead this way never moves the stream.
  bool Peek(size_t ahead, T& out) const {
    if (ahead >= count_ - index_) return false;
    out = page_[index_ + ahead];
    return true;
  }

  uint32_t length() const { return length_; }
  bool error() const { return error_; }
  bool ended() const { return ended_; }

 private:
  // Reads up to `elements` elements at the remembered position into the page.
  void Fill(size_t elements) {
    const size_t asked = elements * sizeof(T);
    const size_t got = asked == 0 ? 0 : file_.Read(page_.get(), asked);
    if (got < asked) error_ = true;
    count_ = got / sizeof(T);
    index_ = 0;
    if constexpr (M == 2) {
      // Eight bytes a step, through locals: a loop of byte stores over the
      // members reloads the count every byte and is not vectorised.
      uint8_t* const page = page_.get();
      const size_t count = count_;
      constexpr uint64_t kEight = uint64_t{kLiteralScrambleByte} * 0x0101010101010101ull;
      size_t i = 0;
      for (; i + 8 <= count; i += 8) {
        uint64_t word;
        std::memcpy(&word, page + i, 8);
        word ^= kEight;
        std::memcpy(page + i, &word, 8);
      }
      for (; i < count; ++i) page[i] ^= kLiteralScrambleByte;
    }
    consumed_ += got;
    next_position_ += got;
  }

  bool Refill() {
    if (ended_) return false;
    const size_t elements = std::min<uint64_t>(capacity_, (length_ - consumed_) / sizeof(T));
    if (elements == 0 || !file_.Seek(next_position_)) {
      if (elements != 0) error_ = true;
      ended_ = true;
      return false;
    }
    Fill(elements);
    file_.Seek(end_position_);
    if (count_ == 0) {
      ended_ = true;
      return false;
    }
    return true;
  }

  FileT& file_;
  uint32_t length_ = 0;
  uint64_t consumed_ = 0;       // bytes of the stream read so far
  uint64_t next_position_ = 0;  // file position of the next unread byte of the stream
  uint64_t end_position_ = 0;   // file position just past the stream
  std::unique_ptr<T[]> page_;
  size_t capacity_ = 0;  // page size in elements
  size_t count_ = 0;     // elements in the page
  size_t index_ = 0;     // next element of the page
  bool ended_ = false;
  bool error_ = false;
};

}  // namespace decode_memory_buffering
}  // namespace bw
