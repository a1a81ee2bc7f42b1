// Walks the block stream after the lists section without unpacking it: every
// tool that surveys a package (counts, layouts, checks) steps through the
// blocks the same way, and stops with the same verdict on a damaged stream.
// The decoder reads the blocks with its own loop, as it unpacks them.
#pragma once

#include <cstdint>
#include <functional>

#include "package/block_stream.h"
#include "package/byte_source.h"

namespace bw::package {

// One block as the walker found it; positions are relative to P.
struct WalkedBlock {
  uint32_t tag = 0;        // kTagQtb0, kTagQtb1, kTagQtb3 or kTagQtbe
  uint64_t position = 0;   // of the tag
  uint64_t end = 0;        // right after the block
  Qtb1Header qtb1;         // kTagQtb1
  Qtb0Header qtb0;         // kTagQtb0
  uint32_t trailer_count = 0;  // kTagQtbe
};

enum class WalkEnd : uint8_t {
  kTrailer,     // reached "QTBE" and its count
  kNoTrailer,   // the data ends where a tag should be
  kCutShort,    // the data ends inside a block (or inside the trailer's count)
  kBadEnd,      // a delta record names an end outside the package
  kUnknownTag,  // a tag that is no block
  kStopped,     // the visitor asked to stop
};

struct BlockWalk {
  WalkEnd end = WalkEnd::kTrailer;
  uint64_t position = 0;  // of the block where the walk ended
  uint32_t tag = 0;       // the tag read there, if any
};

// Called for every block, the trailer included, with `in` right after the
// fields the walker read (QTB1: at the stored bytes; QTB3: after the end word,
// at the "ULEB" tag; QTB0: after its index lists). The visitor may read on;
// the walk goes on from the block's end. Returning false stops the walk.
using BlockVisitor = std::function<bool(const WalkedBlock& block, ByteSource& in)>;

// Walks from the current position of `in` to the trailer.
BlockWalk WalkBlocks(ByteSource& in, const BlockVisitor& visit);

}  // namespace bw::package
