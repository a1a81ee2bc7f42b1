// The block stream after the lists section: QTB1 blocks of new-file data,
// QTB3 delta records (package/delta_record_format.h), QTB0 copy blocks, and the
// "QTBE" trailer with the block count. Readers are called after the 4-byte tag
// has been read and dispatched.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "package/byte_source.h"

namespace bw::package {

// Reads the next 4-byte tag; false when fewer than 4 bytes remain.
bool ReadBlockTag(ByteSource& in, uint32_t& tag);

// ---- QTB1 -------------------------------------------------------------------
//   "QTB1" | u32 raw length L | u32 CRC-32C of the L raw bytes | SmallNumber n
//   | n SmallNumber NEW-list positions | u8 storage (0 raw, 1 zlib)
//   | u32 stored length | stored bytes
struct Qtb1Header {
  uint32_t raw_length = 0;
  uint32_t crc = 0;
  std::vector<uint32_t> file_indexes;
  uint8_t storage = 0;
  uint32_t stored_length = 0;
};

enum class BlockStatus {
  kOk,
  kShort,        // the package ends inside the block
  kBadIndex,     // an index count or index above what SmallNumber can hold (writer only)
  kBadStorage,   // storage byte other than 0 or 1
  kTooLarge,     // raw length above the caller's limit, or not producible from the stored bytes
  kCorrupt,      // the zlib stream does not inflate to exactly L bytes
};

// Appends a complete QTB1 block (tag included) for `raw`, deflated at level 6
// with the zlib format; `crc` is the CRC-32C of `raw` (computed when nullptr).
// Returns kOk or kBadIndex when more than 65790 indexes or an index above
// 65790 are given. `stored_length` receives the data size written.
BlockStatus WriteQtb1Block(std::span<const uint8_t> raw, std::span<const uint32_t> file_indexes,
                           std::vector<uint8_t>& out, uint32_t* stored_length = nullptr);

// Reads the QTB1 fields after the tag, up to and including the stored length.
BlockStatus ReadQtb1Header(ByteSource& in, Qtb1Header& header);

// Reads the stored bytes and produces exactly L raw bytes. L above
// `max_raw_length` (the block buffer size B from the options) is refused
// before allocating, and so is a stored length beyond what remains. The CRC
// is not tested here (the decoder decides when to verify).
BlockStatus ReadQtb1Data(ByteSource& in, const Qtb1Header& header, uint32_t max_raw_length,
                         std::vector<uint8_t>& raw);

// ---- QTB0 (accepted by the decoder, never written) ---------------------------
//   "QTB0" | u32 total length | u32 | u32 | SmallNumber count + NEW indexes
//   | SmallNumber count + OLD indexes
struct Qtb0Header {
  uint32_t total_length = 0;
  uint32_t reserved[2] = {0, 0};
  std::vector<uint32_t> new_indexes;
  std::vector<uint32_t> old_indexes;
};

BlockStatus ReadQtb0Header(ByteSource& in, Qtb0Header& header);
// For tests and tools; returns kBadIndex when an index does not fit.
BlockStatus WriteQtb0Block(const Qtb0Header& header, std::vector<uint8_t>& out);

// ---- Trailer ------------------------------------------------------------------
// Appends "QTBE" and the number of QTB0/QTB1/QTB3 blocks.
void WriteTrailer(uint32_t block_count, std::vector<uint8_t>& out);
// Reads the count after the "QTBE" tag → 0 or 4119 (short read).
uint32_t ReadTrailerCount(ByteSource& in, uint32_t& block_count);

}  // namespace bw::package
