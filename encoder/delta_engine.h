// The block-matching deduplicator: expresses a NEW file as literal runs and
// copies from the OLD file (and, with the second "xSable" method, from earlier
// parts of the NEW file itself).
//
// The engine works on two byte spans and produces the record's streams in
// memory, so deltas of several files can be computed at once while the
// package writer emits the records in list order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <memory>
#include <vector>

#include "core/pools/store_pool.h"

namespace bw::encoder {

// Paged stores for the record's streams: pages are added as a stream grows,
// so a long stream is never copied to grow.
using BytePool = encode_memory_buffering::_encoding_mem_alloc_and_store_pool_<uint8_t, 0xA0000, 1>;
using OffsetPool = encode_memory_buffering::_encoding_mem_alloc_and_store_pool_<uint32_t, 0x10000, 1>;
using WordPool = encode_memory_buffering::_encoding_mem_alloc_and_store_pool_<uint64_t, 0x8000, 1>;

// Collects one bit per element, first element in the most significant bit of
// each 64-bit word.
class BitStream {
 public:
  void Append(bool bit) {
    word_ = word_ << 1 | (bit ? 1u : 0u);
    if (++bits_ == 64) {
      words_.Append(word_);
      word_ = 0;
      bits_ = 0;
    }
  }
  // Appends the partial word, shifted to the top. Idempotent.
  void Finish() {
    if (bits_ != 0) {
      words_.Append(word_ << (64 - bits_));
      word_ = 0;
      bits_ = 0;
    }
  }
  WordPool& words() { return words_; }
  const WordPool& words() const { return words_; }

 private:
  WordPool words_;
  uint64_t word_ = 0;
  unsigned bits_ = 0;
};

// The command streams of one delta, in the order they are stored.
struct DeltaStreams {
  bool self_copies = false;  // second method: the copy-source stream is present
  BytePool literals;         // already scrambled
  BitStream commands;        // 1 = copy, 0 = literal
  BitStream sources;         // per copy: 1 = from the NEW output, 0 = from OLD
  OffsetPool offsets;        // per copy
  BytePool high;             // per command
  BytePool low;              // per command
  BytePool extension;        // per copy: optional 4-byte long length, then the remainder
  uint32_t command_count = 0;
  uint64_t literal_total = 0;

  // Byte length of everything written after the literals (the other streams with their length words).
  uint64_t TrailingStreamsSize() const;
  // A pool that could not grow lost elements: the delta is unusable.
  bool failed() const;
};

// kThorough: see thorough_delta.h; each of its records is Normal or Sable.
enum class DeltaMethod { kNormal, kSable, kThorough };

struct DeltaStatistics {
  uint64_t old_blocks = 0;
  uint64_t old_repeats = 0;
  uint64_t new_blocks = 0;
  uint64_t copies = 0;
  uint64_t self_copies = 0;
};

// Computes the commands that rebuild `new_data` from `old_data`. Both spans
// must be shorter than 4 GiB (offsets are 32-bit).
std::unique_ptr<DeltaStreams> ComputeDelta(std::span<const uint8_t> old_data, std::span<const uint8_t> new_data,
                                           DeltaMethod method, DeltaStatistics* statistics = nullptr);

}  // namespace bw::encoder
