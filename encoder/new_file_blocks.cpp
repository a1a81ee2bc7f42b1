/*
 * Packs the data of NEW-classified files into the package. PlanBlocks cuts their bytes, laid end
 * to end in list order, into fixed-size blocks of pieces. Prepare rereads and encodes each block
 * on a worker thread. WriteNewFileBlocks writes the results in block order through RunOrdered and
 * stops at the first failure or nonzero callback answer, with one slot per block filled by workers
 * and emptied by the writer.
 */
#include "encoder/new_file_blocks.h"

#include <optional>

#include "core/narration/narration.h"
#include "encoder/encoder_result_codes.h"
#include "encoder/ordered_parallel.h"
#include "package/block_stream.h"

namespace bw::encoder {

std::vector<std::vector<BlockPiece>> PlanBlocks(const FileList& new_files, uint32_t block_size) {
  std::vector<std::vector<BlockPiece>> blocks;
  // `room` carries over between files, so a file starts where the previous one ended. Example:
  // block_size 10 and NEW files of 4 and 13 bytes give blocks {file0 0..4, file1 0..6} and {file1
  // 6..13}.
  uint64_t room = 0;
  for (size_t i = 0; i < new_files.size(); ++i) {
    const FileEntry& f = new_files[i];
    // Other actions contribute no bytes and a zero-length NEW file gets no piece, yet file_index
    // still counts every list entry.
    if (f.action != ActionType::kNew) continue;
    for (uint64_t offset = 0; offset < f.size;) {
      if (room == 0) {
        blocks.emplace_back();
        room = block_size;
      }
      const uint64_t length = std::min(room, f.size - offset);
      blocks.back().push_back(BlockPiece{i, offset, length});
      offset += length;
      room -= length;
    }
  }
  return blocks;
}

namespace {

struct PreparedBlock {
  uint32_t status = kOk;
  size_t failed_index = 0;
  std::u16string failed_path;
  uint32_t raw_length = 0;
  uint32_t stored_length = 0;
  std::vector<uint8_t> bytes;  // the whole block, tag included
};

PreparedBlock Prepare(const FileList& files, const std::vector<BlockPiece>& pieces) {
  PreparedBlock out;
  uint64_t raw_length = 0;
  for (const BlockPiece& piece : pieces) raw_length += piece.length;
  std::vector<uint8_t> raw(raw_length);
  std::vector<uint32_t> indexes;
  size_t at = 0;
  for (const BlockPiece& piece : pieces) {
    const FileEntry& entry = files[piece.file_index];
    const std::u16string path = entry.FullPath();
    auto file = platform::OpenFile(path, platform::OpenMode::kRead);
    uint64_t size = 0;
    // A failed open, size mismatch, seek or short read ends the block as kFileChanged for that
    // piece's file.
    if (!file.ok() || !(*file)->Size(&size) || size != entry.size || !(*file)->Seek(piece.offset) ||
        !(*file)->ReadExactly(raw.data() + at, piece.length)) {
      out.status = kFileChanged;
      out.failed_index = piece.file_index;
      out.failed_path = path;
      return out;
    }
    at += piece.length;
    indexes.push_back(static_cast<uint32_t>(piece.file_index));
  }
  // The sum fits in 32 bits because a planned block never exceeds block_size.
  out.raw_length = static_cast<uint32_t>(raw_length);
  // An encoding failure names the block's first file.
  if (package::WriteQtb1Block(raw, indexes, out.bytes, &out.stored_length) != package::BlockStatus::kOk) {
    out.status = kTooManyItems;
    out.failed_path = files[pieces.front().file_index].FullPath();
  }
  return out;
}

}  // namespace

uint32_t WriteNewFileBlocks(platform::File& out, const BlockPhaseInput& input, BlockPhaseTotals& totals,
                            std::u16string& error) {
  const auto plan = PlanBlocks(input.new_files, input.block_size);
  if (plan.empty()) return kOk;
  input.reporter.Send(kProgressCompressionStart);
  uint64_t total = 0;
  for (const auto& block : plan)
    for (const BlockPiece& piece : block) total += piece.length;
  input.reporter.Send(kProgressPackTotal, {}, static_cast<int64_t>(total));
  std::vector<std::optional<PreparedBlock>> prepared(plan.size());
  uint32_t result = kOk;
  // The window lets at most max(2, 2·threads) prepared blocks wait ahead of the writer, which
  // bounds memory.
  RunOrdered(
      plan.size(), input.threads, std::max(2u, input.threads * 2),
      [&](size_t b) { prepared[b] = Prepare(input.new_files, plan[b]); },
      [&](size_t b) {
        PreparedBlock block = std::move(*prepared[b]);
        // Emptying the slot frees the block's bytes as soon as it is taken.
        prepared[b].reset();
        if (block.status == kFileChanged) {
          Print(u"\n Error opening NEW File index: %d name: %s", static_cast<int32_t>(block.failed_index),
                block.failed_path);
          result = kFileChanged;
          error = u"The NEW file '" + block.failed_path +
                  u"' could not be read while packing, or its size changed since the folders were scanned.";
          return false;
        }
        if (block.status != kOk) {
          result = block.status;
          error = u"Too many files for one block near '" + block.failed_path + u"'.";
          return false;
        }
        if (!out.WriteAll(block.bytes.data(), block.bytes.size())) {
          result = kBlockShortWrite;
          error = u"Could not write new-file data to the package.";
          return false;
        }
        ++totals.blocks;
        totals.raw_bytes += block.raw_length;
        totals.stored_bytes += block.stored_length;
        // Labelled Compressed only when encoding saved more than 100 bytes.
        if (input.verbose)
          Print(u"\n %s %lld to %ld", block.stored_length + 100 < block.raw_length ? u"Compressed" : u"Stored",
                static_cast<int64_t>(block.raw_length), static_cast<int64_t>(block.stored_length));
        // The value packs raw_length in the high 32 bits and stored_length in the low ones: raw
        // 4096 and stored 2048 send 0x0000100000000800.
        const int answer = input.reporter.Send(
            kProgressBlockWritten, {}, static_cast<int64_t>(uint64_t{block.raw_length} << 32 | block.stored_length));
        if (answer != 0) {
          result = static_cast<uint32_t>(answer);
          return false;
        }
        return true;
      });
  if (result != kOk) return result;
  // Here the stored total takes the high half and the low 32 bits of the raw total the low half;
  // not sent when a block failed.
  input.reporter.Send(kProgressCompressionEnd, {},
                      static_cast<int64_t>(totals.stored_bytes << 32 | (totals.raw_bytes & 0xFFFFFFFFu)));
  return kOk;
}

}  // namespace bw::encoder
