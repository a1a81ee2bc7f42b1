// The table of 16-byte blocks the delta engine looks matches up in.
//
// Every block starting at a multiple of 16 inside a 4 MiB chunk (and ending
// more than zero bytes before the chunk's end) is keyed by its CRC-32C; the top
// bits of the key choose a bucket. A bucket keeps its blocks in file order, up
// to a limit, and does not store a block whose key and leading bytes equal the
// bucket's last stored block (runs of identical blocks are stored once).
//
// Instead of 2^21 growable buckets the index is built by sorting the blocks by
// bucket (stable, so file order is kept inside a bucket): the same entries in
// the same order, but memory and set-up time follow the file's size, which
// matters when thousands of small files are deltified.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace bw::encoder {

// Reads the first bytes of a block as the bucket stores them.
template <typename Prefix>
inline Prefix LoadPrefix(const uint8_t* p) {
  Prefix v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// CRC-32C of the 16 bytes at `p`.
uint32_t BlockKey(const uint8_t* p);

// The key at position `pos` of `data`; bytes past the end count as zeros.
uint32_t BlockKeyAt(std::span<const uint8_t> data, size_t pos);

template <typename Prefix>
class BlockIndex {
 public:
  struct Bucket {
    const Prefix* prefixes = nullptr;
    const uint32_t* offsets = nullptr;
    size_t count = 0;
  };

  // Indexes `data` with 2^`bucket_bits` buckets holding at most `limit` blocks each.
  BlockIndex(std::span<const uint8_t> data, unsigned bucket_bits, uint32_t limit);

  // The blocks of the bucket `key` falls in, in stored order.
  Bucket Lookup(uint32_t key) const;

  // False when no stored block starts with `prefix`: a lookup there can find
  // no candidate, so the scan skips the key and the lookup (a bitset over a
  // hash of the prefixes, small enough to stay in cache).
  bool MayHold(Prefix prefix) const {
    const uint32_t h = static_cast<uint32_t>((uint64_t{prefix} * 0x9E3779B97F4A7C15ull) >> filter_shift_);
    return (filter_[h >> 6] >> (h & 63) & 1) != 0;
  }

  size_t size() const { return offsets_.size(); }
  uint64_t repeats() const { return repeats_; }

 private:
  unsigned bucket_bits_;
  unsigned directory_bits_ = 0;
  std::vector<uint32_t> directory_;  // first entry of each directory cell, plus an end mark
  std::vector<uint32_t> buckets_;    // bucket of each entry, kept when cells span several buckets
  std::vector<Prefix> prefixes_;
  std::vector<uint32_t> offsets_;
  uint64_t repeats_ = 0;
  unsigned filter_shift_ = 63;
  std::vector<uint64_t> filter_;
};

extern template class BlockIndex<uint64_t>;
extern template class BlockIndex<uint32_t>;

using OldBlockIndex = BlockIndex<uint64_t>;  // 8 leading bytes, 2^21 buckets
using NewBlockIndex = BlockIndex<uint32_t>;  // 4 leading bytes, 2^20 buckets

}  // namespace bw::encoder
