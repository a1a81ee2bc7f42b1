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
#include <vector>

namespace bw::encoder {

// Collects one bit per element, first element in the most significant bit of
// each 64-bit word.
class BitStream {
 public:
  void Append(bool bit) {
    word_ = word_ << 1 | (bit ? 1u : 0u);
    if (++bits_ == 64) {
      words_.push_back(word_);
      word_ = 0;
      bits_ = 0;
    }
  }
  // Appends the partial word, shifted to the top. Idempotent.
  void Finish() {
    if (bits_ != 0) {
      words_.push_back(word_ << (64 - bits_));
      word_ = 0;
      bits_ = 0;
    }
  }
  const std::vector<uint64_t>& words() const { return words_; }

 private:
  std::vector<uint64_t> words_;
  uint64_t word_ = 0;
  unsigned bits_ = 0;
};

// The command streams of one delta, in the order they are stored.
struct DeltaStreams {
  bool self_copies = false;        // second method: the copy-source stream is present
  std::vector<uint8_t> literals;   // already scrambled
  BitStream commands;              // 1 = copy, 0 = literal
  BitStream sources;               // per copy: 1 = from the NEW output, 0 = from OLD
  std::vector<uint32_t> offsets;   // per copy
  std::vector<uint8_t> high;       // per command
  std::vector<uint8_t> low;        // per command
  std::vector<uint8_t> extension;  // per copy: optional 4-byte long length, then the remainder
  uint32_t command_count = 0;
  uint64_t literal_total = 0;

  // Byte length of everything written after the literals (the other streams with their length words).
  uint64_t TrailingStreamsSize() const;
};

enum class DeltaMethod { kNormal, kSable };

struct DeltaStatistics {
  uint64_t old_blocks = 0;
  uint64_t old_repeats = 0;
  uint64_t new_blocks = 0;
  uint64_t copies = 0;
  uint64_t self_copies = 0;
};

// Computes the commands that rebuild `new_data` from `old_data`. Both spans
// must be shorter than 4 GiB (offsets are 32-bit).
DeltaStreams ComputeDelta(std::span<const uint8_t> old_data, std::span<const uint8_t> new_data,
                          DeltaMethod method, DeltaStatistics* statistics = nullptr);

}  // namespace bw::encoder
