// The dictionary of the parse: a 128 MiB window over the solid stream with a
// head table (newest position per hash) and a chain table (previous position
// with the same hash), both holding 0 for none.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "archiver/format_constants.h"

namespace bw::archiver {

class MatchFinder {
 public:
  enum class CreateError { kNone, kTables, kWindow };

  // Allocates about 700 MiB, zeroed; nullptr with the part that failed.
  static std::unique_ptr<MatchFinder> Create(CreateError* error);

  uint8_t* window() { return window_.get(); }
  const uint8_t* window() const { return window_.get(); }
  uint32_t end() const { return end_; }

  // Marks how many bytes of the window hold data and puts the guard word
  // behind them; hashes of the last three positions read into it.
  void SetEnd(uint32_t end);

  void Insert(uint32_t p) {
    const uint32_t h = Hash(Load32(window_.get() + p));
    chain_[p & kChainMask] = head_[h];
    head_[h] = p;
  }

  void InsertRange(uint32_t from, uint32_t to) {
    for (uint32_t p = from; p < to; ++p) Insert(p);
  }

  // Longest earlier occurrence of the bytes at p among the 15 newest
  // candidates with the same hash, reported only when longer than
  // `minimum`; the newest wins a tie. Matches stop at the end of the data
  // and at the longest length a length code holds.
  uint32_t Find(uint32_t p, uint32_t minimum, uint32_t* distance) const {
    const uint32_t room = end_ - p;
    const uint32_t limit = room < kMaxMatch ? room : kMaxMatch;
    if (limit <= minimum) return 0;
    const uint8_t* win = window_.get();
    const uint8_t* cur = win + p;
    const uint32_t word = Load32(cur);
    uint32_t best = minimum;
    uint32_t best_distance = 0;
    uint32_t c = head_[Hash(word)];
    for (int examined = 0; examined < kMaxCandidates && c != 0; ++examined) {
      const uint8_t* cand = win + c;
      // A candidate that differs at the best length so far cannot beat it.
      if (cand[best] == cur[best] && Load32(cand) == word) {
        const uint32_t length = CommonLength(cand, cur, limit);
        if (length > best) {
          best = length;
          best_distance = p - c;
          if (best == limit) break;
        }
      }
      c = chain_[c & kChainMask];
    }
    if (best_distance == 0) return 0;
    *distance = best_distance;
    return best;
  }

  // Moves the upper half of the window to the start and rebases every
  // stored position; positions that fall out of the window become none.
  void Slide();

  static uint32_t Hash(uint32_t x) {
    return ((((x >> 6) ^ x) >> 5) ^ (x * kHashMultiplier)) & kHashMask;
  }

 private:
  struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
  };

  MatchFinder() = default;

  // Little-endian whatever the machine; compilers turn this into one load.
  static uint32_t Load32(const uint8_t* p) {
    return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
  }

  static uint32_t CommonLength(const uint8_t* a, const uint8_t* b, uint32_t limit) {
    uint32_t n = 0;
    while (n + 8 <= limit) {
      uint64_t x;
      uint64_t y;
      std::memcpy(&x, a + n, 8);
      std::memcpy(&y, b + n, 8);
      if (const uint64_t diff = x ^ y; diff != 0) {
        const int bit = std::endian::native == std::endian::little ? std::countr_zero(diff)
                                                                   : std::countl_zero(diff);
        return n + static_cast<uint32_t>(bit >> 3);
      }
      n += 8;
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
  }

  std::unique_ptr<uint8_t[], FreeDeleter> window_;
  std::unique_ptr<uint32_t[], FreeDeleter> head_;
  std::unique_ptr<uint32_t[], FreeDeleter> chain_;
  uint32_t end_ = 0;
};

}  // namespace bw::archiver
