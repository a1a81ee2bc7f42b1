// The middle of a decode: walks the block stream and brings every file the
// package carries into place.
#pragma once

#include <cstdint>
#include <string>

#include "decoder/decode_context.h"
#include "package/byte_source.h"

namespace bw::decoder {

struct BlockLoopState {
  uint32_t last_block_result = 0;  // of the most recent block; 0 when it succeeded
  uint32_t blocks_counted = 0;
  uint32_t end_tag = 0;            // the tag that ended the stream
  bool ended_at_trailer = false;   // that tag was "QTBE"
  // Nonzero when the loop stopped early (bad index, the package ended, a block
  // larger than B, no memory): the finishing steps are then skipped.
  uint32_t stop_result = 0;
  uint32_t crc_failures = 0;
  // The first fault the package itself is to blame for (not the folder, not
  // the disk): the number of its block, counted from 1, and what was wrong.
  // 0 when there was none.
  uint32_t damaged_block = 0;
  std::u16string damage;
};

// Runs the loop with `package` positioned after the lists section. The files
// it completes are left in `context.commits`, not yet under their names.
BlockLoopState RunBlockLoop(DecodeContext& context, package::ByteSource& package);

}  // namespace bw::decoder
