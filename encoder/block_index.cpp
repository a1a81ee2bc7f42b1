/*
 * Keys each 16-byte block by its CRC-32C and builds the sorted, bucketed block table that the
 * delta scan queries. The constructor takes one key per stored block position, sorts (bucket,
 * ordinal) words so that each bucket stays in file order, and drops repeats and blocks over the
 * limit. It then builds a directory over groups of buckets and a prefix bitset. Lookup narrows a
 * key to its directory cell, then binary-searches the kept per-entry buckets when a cell spans
 * several.
 */
#include "encoder/block_index.h"

#include <algorithm>
#include <bit>

#if defined(__x86_64__)
#include <nmmintrin.h>
#endif

#include "core/checksum/crc32c.h"
#include "encoder/delta_constants.h"

namespace bw::encoder {

namespace {

#if defined(__x86_64__)
// Keys are taken at almost every NEW position: two instructions instead of a
// general checksum call.
__attribute__((target("sse4.2"))) uint32_t BlockKeyHardware(const uint8_t* p) {
  uint64_t words[2];
  // memcpy reads the two words whatever the alignment of `p`.
  std::memcpy(words, p, sizeof words);
  // Start at all ones and invert at the end. The machine picks this path or the software one at
  // run time, so both must give equal keys.
  uint64_t c = 0xFFFFFFFFu;
  c = _mm_crc32_u64(c, words[0]);
  c = _mm_crc32_u64(c, words[1]);
  return ~static_cast<uint32_t>(c);
}
// Set once, at static initialisation.
const bool kHardwareKeys = Crc32cHardwareAvailable();
#endif

}  // namespace

uint32_t BlockKey(const uint8_t* p) {
#if defined(__x86_64__)
  if (kHardwareKeys) return BlockKeyHardware(p);
#endif
  return Crc32c(0, p, kBlockSize);
}

uint32_t BlockKeyAt(std::span<const uint8_t> data, size_t pos) {
  if (pos + kBlockSize <= data.size()) return BlockKey(data.data() + pos);
  uint8_t padded[kBlockSize] = {};
  // Copies the bytes that exist into the zeroed buffer. A `pos` at or past the end keys an
  // all-zero block.
  if (pos < data.size()) std::memcpy(padded, data.data() + pos, data.size() - pos);
  return BlockKey(padded);
}

namespace {

// Sorts (bucket << 32 | ordinal) words. Ordinals grow with file position, so the
// order inside a bucket is file order.
void SortByBucket(std::vector<uint64_t>& items, unsigned bucket_bits) {
  // Ordinals are unique, so a plain sort of the whole words gives the same order as the stable
  // bucket passes: by bucket, then by file position.
  if (items.size() < 4096) {
    std::sort(items.begin(), items.end());
    return;
  }
  // Two stable counting passes over the bucket bits, low half first.
  std::vector<uint64_t> scratch(items.size());
  const unsigned low_bits = bucket_bits / 2;
  // With 21 bucket bits, the first pass sorts the low 10 bucket bits (at bit 32) and the second
  // sorts the high 11 bits (at bit 42). Because the passes are stable, the low order survives the
  // high pass.
  const unsigned passes[2][2] = {{32, low_bits}, {32 + low_bits, bucket_bits - low_bits}};
  for (const auto& pass : passes) {
    const unsigned shift = pass[0];
    const uint64_t mask = (uint64_t{1} << pass[1]) - 1;
    // Counts sit one slot to the right so that the running sum turns each slot into the first
    // output position of its digit.
    std::vector<size_t> counts((size_t{1} << pass[1]) + 1, 0);
    for (uint64_t v : items) ++counts[((v >> shift) & mask) + 1];
    for (size_t i = 1; i < counts.size(); ++i) counts[i] += counts[i - 1];
    for (uint64_t v : items) scratch[counts[(v >> shift) & mask]++] = v;
    // After each pass the result moves into `items`, and `scratch` is reused as the next target.
    items.swap(scratch);
  }
}

}  // namespace

template <typename Prefix>
BlockIndex<Prefix>::BlockIndex(std::span<const uint8_t> data, unsigned bucket_bits, uint32_t limit)
    : bucket_bits_(bucket_bits) {
  const unsigned key_shift = 32 - bucket_bits;
  // One slot per possible ordinal. The +1 keeps the vector non-empty for empty data.
  std::vector<uint32_t> keys(data.size() / kBlockSize + 1);
  std::vector<uint64_t> order;
  order.reserve(data.size() / kBlockSize);
  for (size_t chunk = 0; chunk < data.size(); chunk += kChunkSize) {
    const size_t length = std::min(kChunkSize, data.size() - chunk);
    // Blocks start strictly below length - 16: the chunk's last block is never stored.
    for (size_t off = 0; off + kBlockSize < length; off += kBlockSize) {
      const size_t pos = chunk + off;
      const uint32_t key = BlockKey(data.data() + pos);
      const uint64_t ordinal = pos / kBlockSize;
      keys[ordinal] = key;
      order.push_back(uint64_t{key >> key_shift} << 32 | ordinal);
    }
  }
  SortByBucket(order, bucket_bits);

  prefixes_.reserve(order.size());
  offsets_.reserve(order.size());
  std::vector<uint32_t> entry_buckets;
  entry_buckets.reserve(order.size());
  // No bucket equals all ones while bucket_bits is below 32, so the first item always opens a
  // bucket.
  uint32_t current = 0xFFFFFFFFu;
  uint32_t count = 0;
  uint32_t last_key = 0;
  Prefix last_prefix = 0;
  for (uint64_t item : order) {
    const auto bucket = static_cast<uint32_t>(item >> 32);
    const auto ordinal = static_cast<uint32_t>(item);
    const uint32_t key = keys[ordinal];
    const size_t pos = size_t{ordinal} * kBlockSize;
    const Prefix prefix = LoadPrefix<Prefix>(data.data() + pos);
    if (bucket != current) {
      current = bucket;
      count = 0;
    } else if (key == last_key && prefix == last_prefix) {
      ++repeats_;
      continue;
    }
    // Once a bucket holds `limit` entries, later blocks are dropped, so the earliest positions are
    // kept. A limit of 0 stores nothing.
    if (count >= limit) continue;
    ++count;
    last_key = key;
    last_prefix = prefix;
    prefixes_.push_back(prefix);
    offsets_.push_back(static_cast<uint32_t>(pos));
    entry_buckets.push_back(bucket);
  }

  // A directory of about one cell per entry, never finer than the buckets.
  const size_t wanted = std::bit_ceil(std::max<size_t>(offsets_.size(), 256));
  // 1000 entries give bit_ceil 1024, so a 10-bit directory. Fewer than 256 entries still get 256
  // cells, and the directory never has more bits than the buckets.
  directory_bits_ = std::min<unsigned>(bucket_bits, static_cast<unsigned>(std::countr_zero(wanted)));
  const unsigned cell_shift = bucket_bits - directory_bits_;
  directory_.assign((size_t{1} << directory_bits_) + 1, 0);
  // Entries are already in bucket order, so these prefix sums give each cell a contiguous range.
  for (uint32_t b : entry_buckets) ++directory_[(b >> cell_shift) + 1];
  for (size_t i = 1; i < directory_.size(); ++i) directory_[i] += directory_[i - 1];
  // When cells and buckets coincide, a cell's range is the bucket itself and the per-entry buckets
  // are not needed.
  if (cell_shift != 0) buckets_ = std::move(entry_buckets);

  // Between 8 and 16 bits per stored block.
  const unsigned filter_bits = std::clamp<unsigned>(static_cast<unsigned>(std::bit_width(prefixes_.size())) + 3, 9, 24);
  filter_shift_ = 64 - filter_bits;
  filter_.assign(size_t{1} << (filter_bits - 6), 0);
  for (const Prefix prefix : prefixes_) {
    // A multiplicative hash whose top bits pick the bit. MayHold must use the same formula and
    // shift.
    const uint32_t h = static_cast<uint32_t>((uint64_t{prefix} * 0x9E3779B97F4A7C15ull) >> filter_shift_);
    filter_[h >> 6] |= uint64_t{1} << (h & 63);
  }
}

template <typename Prefix>
typename BlockIndex<Prefix>::Bucket BlockIndex<Prefix>::Lookup(uint32_t key) const {
  const uint32_t bucket = key >> (32 - bucket_bits_);
  const unsigned cell_shift = bucket_bits_ - directory_bits_;
  // A cell's range holds every bucket sharing the cell's top bits, so it may need narrowing below.
  size_t begin = directory_[bucket >> cell_shift];
  size_t end = directory_[(bucket >> cell_shift) + 1];
  if (cell_shift != 0 && begin != end) {
    const auto first = buckets_.begin();
    begin = static_cast<size_t>(std::lower_bound(first + static_cast<ptrdiff_t>(begin),
                                                 first + static_cast<ptrdiff_t>(end), bucket) -
                                first);
    end = static_cast<size_t>(std::upper_bound(first + static_cast<ptrdiff_t>(begin),
                                               first + static_cast<ptrdiff_t>(end), bucket) -
                              first);
  }
  // An empty bucket yields count 0, with pointers at a valid position.
  return Bucket{prefixes_.data() + begin, offsets_.data() + begin, end - begin};
}

// These explicit instantiations match the extern declarations, so users compile no template
// bodies.
template class BlockIndex<uint64_t>;
template class BlockIndex<uint32_t>;

}  // namespace bw::encoder
