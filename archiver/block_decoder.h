// Reads blocks back: the seven streams, their checksum, then the tokens,
// replayed into an output ring whose position carries across blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "archiver/console.h"
#include "archiver/format_constants.h"
#include "archiver/io_streams.h"

namespace bw::archiver {

class DataSink {
 public:
  virtual ~DataSink() = default;
  // Receives the decoded data in order, a full ring at a time and the rest
  // at the end. False stops the decoding.
  virtual bool Consume(const uint8_t* data, size_t size) = 0;
};

enum class DecodeEnd {
  kEndOfArchive,   // the next block could not be read
  kLimitReached,   // all the data the caller asked for was produced
  kCorruptBlock,   // a stream or token did not decode ("Buffer Decompression Error!")
  kBadStreamSize,  // a stream claimed more than its buffer holds
  kSinkStopped,
};

struct DecodeReport {
  uint64_t produced = 0;
  bool checksum_mismatch = false;
  DecodeEnd end = DecodeEnd::kEndOfArchive;
};

class BlockDecoder {
 public:
  // The ring holds 2^ring_bits bytes; the archive format needs kRingBits,
  // tests of the reader may use less (matches must then reach back less).
  explicit BlockDecoder(int ring_bits = kRingBits);

  // Decodes blocks from `in` until one cannot be read or `limit` bytes are
  // out. Prints the block progress and the error messages on `console`.
  DecodeReport Run(InputStream& in, uint64_t limit, DataSink& sink, Console& console);

 private:
  enum class ReadResult { kOk, kEnd, kCorrupt, kBadSize };

  ReadResult ReadBlock(InputStream& in, Console& console, bool* checksum_ok);
  bool ReadStream(InputStream& in, int id, Console& console, ReadResult* result);
  bool ReplayTokens(uint64_t limit, DataSink& sink, DecodeReport* report);
  bool PutLiteral(uint8_t byte, DataSink& sink, DecodeReport* report);
  bool CopyMatch(uint32_t distance, uint64_t length, DataSink& sink, DecodeReport* report);

  uint8_t* stream(int id) { return streams_.get() + static_cast<size_t>(id) * kStreamBufferSize; }

  size_t ring_size_;
  std::unique_ptr<uint8_t[]> ring_;
  std::unique_ptr<uint8_t[]> streams_;
  std::unique_ptr<uint8_t[]> coded_;
  size_t sizes_[kStreamCount] = {};
  uint8_t flag_bits_ = 0;
  size_t ring_pos_ = 0;
};

}  // namespace bw::archiver
