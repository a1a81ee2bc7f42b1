// The thorough delta engine: smaller records than the block matcher, for
// publishers who ship over slow links and can spend build time for it.
//
// Every OLD offset is indexed (hash chains over 8-byte keys), and so is every
// NEW position as the parse passes it, so copies may also take their bytes
// from NEW output already written, at any distance the decoder can serve.
// Matches found at a position are also extended backwards. The parse is a
// shortest-path search over byte costs: a literal costs its byte plus the run's
// two length bytes and command bit when it starts a run, a copy about seven
// bytes whatever its length, so a short match only wins where it saves bytes.
//
// Each record takes the Normal or the Sable form, whichever is smaller. The
// result depends only on the two inputs, never on threads or timing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "encoder/delta_constants.h"
#include "encoder/delta_engine.h"

namespace bw::encoder {

struct ThoroughSettings {
  // Threads one large file's parse may use; 0: every core. The commands do
  // not depend on it.
  unsigned threads = 0;
  // NEW is parsed in stretches of this many bytes (a multiple of 64 KiB),
  // each of which starts its literal runs afresh; tests make it small.
  size_t segment = size_t{1} << 20;
};

// Both spans shorter than 4 GiB, and together below 4 GiB - 64 bytes (one
// 32-bit position space indexes both); larger pairs take the Sable block
// matcher instead.
std::unique_ptr<DeltaStreams> ComputeThoroughDelta(std::span<const uint8_t> old_data,
                                                   std::span<const uint8_t> new_data,
                                                   DeltaStatistics* statistics = nullptr,
                                                   const ThoroughSettings& settings = {});

// Whether a self-copy of `length` bytes `distance` bytes behind the current
// end of NEW reads only bytes the decoder has written: either the source ends
// before the copy starts, or it lies far enough back that each piece the
// decoder moves at a time is already written when it is read.
constexpr bool SelfCopyReadable(uint64_t distance, uint64_t length) {
  return distance >= kSelfCopyDistance || (distance > 0 && length <= distance);
}

}  // namespace bw::encoder
