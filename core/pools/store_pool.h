// A paged, growable in-memory store for one stream of fixed-size elements. The
// encoder fills several at once while it scans a file (command bits, copy
// offsets, length bytes) and writes each out at the end as a u32 byte length
// followed by the elements, little-endian, with no padding.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "core/platform/file.h"

namespace bw {

namespace encode_memory_buffering {

// T the element, N the page size in elements, M = 1 (the only form the
// encoder needs; stored bytes are never scrambled here). Pages are allocated
// one at a time as the stream grows, so a long stream never needs one large
// block and is never copied. A failed allocation sets the error mark and loses
// the element; the mark stays until the pool is destroyed.
//
// Instances: (uint8_t, 0xA0000, 1) for the length and extension bytes,
// (uint32_t, 0x10000, 1) for copy offsets, (uint64_t, 0x8000, 1) for bit words.
template <typename T, size_t N, int M = 1>
class _encoding_mem_alloc_and_store_pool_ {
  static_assert(std::is_trivially_copyable_v<T>, "elements are written as raw bytes");
  static_assert(std::endian::native == std::endian::little, "elements are stored little-endian");
  static_assert(N > 0);
  static_assert(M == 1, "the store pool never scrambles");

 public:
  _encoding_mem_alloc_and_store_pool_() { AddPage(); }
  _encoding_mem_alloc_and_store_pool_(const _encoding_mem_alloc_and_store_pool_&) = delete;
  _encoding_mem_alloc_and_store_pool_& operator=(const _encoding_mem_alloc_and_store_pool_&) = delete;

  void Append(T element) {
    if (pages_.empty() || last_count_ == N) {
      if (!AddPage()) return;
    }
    pages_.back()[last_count_++] = element;
  }

  // Writes the u32 byte length, every full page and the used part of the last
  // page, then releases all pages. Writes nothing when the pool holds no page
  // (after a failed first allocation, or a second Store). A short write, or a
  // stream longer than a u32 can announce, sets the error mark. Returns
  // !error().
  bool Store(platform::File& file) {
    if (pages_.empty()) return !error_;
    const uint64_t total = ByteLength();
    if (total > UINT32_MAX) {
      error_ = true;
    } else {
      const auto length = static_cast<uint32_t>(total);
      uint64_t written = 0;
      if (!file.WriteAll(&length, sizeof length)) error_ = true;
      for (size_t i = 0; i < pages_.size() && !error_; ++i) {
        const size_t bytes = (i + 1 < pages_.size() ? N : last_count_) * sizeof(T);
        const size_t n = file.Write(pages_[i].get(), bytes);
        written += n;
        if (n != bytes) error_ = true;
      }
      if (written != total) error_ = true;
    }
    pages_.clear();
    last_count_ = 0;
    return !error_;
  }

  // Elements held, and the byte length Store would announce.
  uint64_t size() const { return pages_.empty() ? 0 : (pages_.size() - 1) * uint64_t{N} + last_count_; }
  uint64_t ByteLength() const { return size() * sizeof(T); }
  size_t page_count() const { return pages_.size(); }
  bool error() const { return error_; }

 private:
  bool AddPage() {
    std::unique_ptr<T[]> page(new (std::nothrow) T[N]);
    if (!page) {
      error_ = true;
      return false;
    }
    pages_.push_back(std::move(page));
    last_count_ = 0;
    return true;
  }

  std::vector<std::unique_ptr<T[]>> pages_;
  size_t last_count_ = 0;  // elements in the last page
  bool error_ = false;
};

}  // namespace encode_memory_buffering
}  // namespace bw
