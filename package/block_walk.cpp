#include "package/block_walk.h"

#include "package/byte_io.h"
#include "package/delta_record_format.h"
#include "package/format_constants.h"

namespace bw::package {

// Steps through the blocks from the current position without unpacking them. It reads just enough
// of each block to find where it ends, hands the block to the visitor, then seeks to that end.
// `stop` captures `block` by reference, so a verdict reports the position and tag of the block
// being read when the walk ended.
BlockWalk WalkBlocks(ByteSource& in, const BlockVisitor& visit) {
  for (;;) {
    WalkedBlock block;
    block.position = in.Position();
    const auto stop = [&](WalkEnd end) { return BlockWalk{end, block.position, block.tag}; };
    if (!ReadBlockTag(in, block.tag)) return stop(WalkEnd::kNoTrailer);
    if (block.tag == kTagQtbe) {
      // The trailer is visited like any other block, and a successful visit ends the walk with
      // kTrailer.
      if (ReadTrailerCount(in, block.trailer_count) != 0) return stop(WalkEnd::kCutShort);
      block.end = in.Position();
      if (!visit(block, in)) return stop(WalkEnd::kStopped);
      return stop(WalkEnd::kTrailer);
    }
    if (block.tag == kTagQtb1) {
      if (ReadQtb1Header(in, block.qtb1) != BlockStatus::kOk || block.qtb1.stored_length > in.Remaining()) {
        return stop(WalkEnd::kCutShort);
      }
      // The end is only computed; the stored bytes are skipped by the Seek below unless the
      // visitor reads them.
      block.end = in.Position() + block.qtb1.stored_length;
    } else if (block.tag == kTagQtb3) {
      uint8_t words[8];
      if (!in.ReadExact(words, sizeof words)) return stop(WalkEnd::kCutShort);
      // The second word of a QTB3 block is its end, relative to P. It must lie past the block's
      // fixed fields and no further than the data reaches.
      block.end = LoadU32(words + 4);
      if (block.end <= block.position + kQtb3StreamsOffset || block.end - in.Position() > in.Remaining()) {
        return stop(WalkEnd::kBadEnd);
      }
    } else if (block.tag == kTagQtb0) {
      if (ReadQtb0Header(in, block.qtb0) != BlockStatus::kOk) return stop(WalkEnd::kCutShort);
      block.end = in.Position();
    } else {
      return stop(WalkEnd::kUnknownTag);
    }
    if (!visit(block, in)) return stop(WalkEnd::kStopped);
    // Seeking back to the recorded end makes the walk independent of how far the visitor read.
    if (!in.Seek(block.end)) return stop(block.tag == kTagQtb3 ? WalkEnd::kBadEnd : WalkEnd::kCutShort);
  }
}

}  // namespace bw::package
