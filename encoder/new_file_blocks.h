// Writes the data of the files classified NEW as QTB1 blocks: the files'
// bytes laid end to end in NEW-list order, cut into blocks of the buffer size,
// each deflated. Blocks are read and compressed on several threads and
// written in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "brambleworth_encoder.h"
#include "core/platform/file.h"
#include "encoder/progress.h"
#include "package/file_lists.h"

namespace bw::encoder {

// One file's share of a block.
struct BlockPiece {
  size_t file_index = 0;  // position in the NEW list
  uint64_t offset = 0;    // inside the file
  uint64_t length = 0;
};

// How the NEW files' bytes fall into blocks of `block_size` bytes: every
// block but the last is full, and a file continues at the start of the next
// block. Each block lists the files with bytes in it, in order.
std::vector<std::vector<BlockPiece>> PlanBlocks(const FileList& new_files, uint32_t block_size);

struct BlockPhaseInput {
  const FileList& new_files;
  uint32_t block_size = 0;
  bool verbose = false;
  unsigned threads = 1;
  const Reporter& reporter;
};

struct BlockPhaseTotals {
  uint32_t blocks = 0;
  uint64_t raw_bytes = 0;
  uint64_t stored_bytes = 0;
};

// Appends the blocks at the file's current position. Returns 0; kFileChanged
// (with `error` naming the file) when a NEW file cannot be read or no longer
// has its listed size (its position is already in a block, so carrying on
// would put the following files' bytes into the wrong files); 1 on a short
// write; or the callback's nonzero answer to a written block.
uint32_t WriteNewFileBlocks(platform::File& out, const BlockPhaseInput& input, BlockPhaseTotals& totals,
                            std::u16string& error);

}  // namespace bw::encoder
