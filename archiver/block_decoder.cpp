/*
 * Decodes blocks in two steps. ReadBlock loads the flag-bit count byte and the seven streams
 * (empty, stored or coded) into fixed buffers and compares their checksum. ReplayTokens then walks
 * the flag bits, taking literals from one stream and matches from the four distance streams and
 * the lengths stream, and writes them into a power-of-two ring. The ring goes to the sink each
 * time it fills, and Run hands over the rest at the end. ring_pos_ carries across blocks within a
 * run, and a checksum mismatch only marks the report while decoding goes on.
 */
#include "archiver/block_decoder.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "archiver/block_checksum.h"
#include "archiver/length_code.h"
#include "archiver/stream_coder.h"

namespace bw::archiver {
namespace {

// Little-endian, like the writer's PutU32; a short read returns false.
bool ReadU32(InputStream& in, uint32_t* v) {
  uint8_t b[4];
  if (!ReadExact(in, b, 4)) return false;
  *v = b[0] | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
  return true;
}

// Integer percent of part in whole, 0 when whole is 0.
int Percent(uint64_t part, uint64_t whole) {
  return whole == 0 ? 0 : static_cast<int>(part * 100 / whole);
}

}  // namespace

// The ring size is a power of two, so CopyMatch can wrap positions with a mask.
BlockDecoder::BlockDecoder(int ring_bits)
    : ring_size_(size_t{1} << ring_bits),
      ring_(std::make_unique_for_overwrite<uint8_t[]>(ring_size_)),
      streams_(std::make_unique_for_overwrite<uint8_t[]>(kStreamBufferSize * kStreamCount)),
      coded_(std::make_unique_for_overwrite<uint8_t[]>(kCodingBufferSize)) {}

DecodeReport BlockDecoder::Run(InputStream& in, uint64_t limit, DataSink& sink, Console& console) {
  DecodeReport report;
  // Each run writes from the ring's start. Old ring content is not cleared, but ReplayTokens
  // refuses matches that reach behind what this run produced.
  ring_pos_ = 0;
  while (report.produced < limit) {
    const auto start = std::chrono::steady_clock::now();
    bool checksum_ok = true;
    const ReadResult read = ReadBlock(in, console, &checksum_ok);
    // A block that cannot be read in full ends the loop normally. report.end keeps what the last
    // replayed block left, or the initial kEndOfArchive.
    if (read == ReadResult::kEnd) break;
    if (read == ReadResult::kBadSize) {
      console.Error("\n Bad stream size in block, archive damaged!");
      report.end = DecodeEnd::kBadStreamSize;
      break;
    }
    if (read == ReadResult::kCorrupt) {
      console.Error("\n Buffer Decompression Error!");
      report.end = DecodeEnd::kCorruptBlock;
      break;
    }
    if (!checksum_ok) {
      console.Error("\n BAD Block CRC Detected!");
      report.checksum_mismatch = true;
    }
    if (!ReplayTokens(limit, sink, &report)) {
      // A stopped sink returns at once, skipping the final flush of the ring.
      if (report.end == DecodeEnd::kSinkStopped) return report;
      console.Error("\n Buffer Decompression Error!");
      // Other replay failures leave report.end as the kCorruptBlock that ReplayTokens set on
      // entry.
      break;
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    console.Print("[%dms]", static_cast<int>(ms.count()));
  }
  // Reaching the limit is recorded only when nothing else ended the run.
  if (report.end == DecodeEnd::kEndOfArchive && report.produced >= limit) report.end = DecodeEnd::kLimitReached;
  // Hands over the bytes written since the ring last wrapped, even after an error. A refusal turns
  // the end into kSinkStopped.
  if (!sink.Consume(ring_.get(), ring_pos_)) report.end = DecodeEnd::kSinkStopped;
  return report;
}

BlockDecoder::ReadResult BlockDecoder::ReadBlock(InputStream& in, Console& console, bool* checksum_ok) {
  // The first byte is the number of valid bits in the last flag byte. No byte at all means the
  // archive ended.
  if (!ReadExact(in, &flag_bits_, 1)) return ReadResult::kEnd;
  BlockChecksum checksum;
  for (int id = 0; id < kStreamCount; ++id) {
    ReadResult result = ReadResult::kOk;
    if (!ReadStream(in, id, console, &result)) return result;
    // The checksum covers the decoded bytes of each stream, not the coded ones.
    checksum.AddStream(stream(id), sizes_[id]);
    if (id == kDistance0Stream) console.Print("\n Melting block... ");
  }
  uint32_t stored = 0;
  // A missing checksum is taken as the end of the archive.
  if (!ReadU32(in, &stored)) return ReadResult::kEnd;
  *checksum_ok = stored == checksum.value();
  return ReadResult::kOk;
}

bool BlockDecoder::ReadStream(InputStream& in, int id, Console& console, ReadResult* result) {
  *result = ReadResult::kEnd;
  sizes_[id] = 0;
  uint8_t type = 0;
  if (!ReadExact(in, &type, 1)) return false;
  console.Trace("\n Reading 1 --> BLOCK Type = %d", type);
  if (type == kStreamEmpty) {
    console.Trace("\n Reading --> Empty BLOCK [iInDataSize = %d]", type);
    return true;
  }
  uint32_t raw_size = 0;
  if (!ReadU32(in, &raw_size)) return false;
  if (type == kStreamStored) {
    if (raw_size > kStreamBufferSize) {
      *result = ReadResult::kBadSize;
      return false;
    }
    if (!ReadExact(in, stream(id), raw_size)) return false;
    sizes_[id] = raw_size;
    return true;
  }
  console.Trace("\n Reading 4 --> uiInDataSize = %d", static_cast<int>(raw_size));
  uint32_t coded_size = 0;
  if (!ReadU32(in, &coded_size)) return false;
  console.Trace("\n Reading 4 --> uiCompressedSize = %d", static_cast<int>(coded_size));
  // Both sizes are bounded before reading or decoding, so neither buffer can overrun. Any type
  // byte other than empty or stored is treated as coded.
  if (raw_size > kStreamBufferSize || coded_size > kCodingBufferSize) {
    *result = ReadResult::kBadSize;
    return false;
  }
  if (!ReadExact(in, coded_.get(), coded_size)) return false;
  console.Trace("\n %6d/%6d - %d%%", static_cast<int>(raw_size), static_cast<int>(coded_size),
                Percent(coded_size, raw_size));
  if (!DecodeStream(coded_.get(), coded_size, stream(id), raw_size)) {
    *result = ReadResult::kCorrupt;
    return false;
  }
  sizes_[id] = raw_size;
  return true;
}

bool BlockDecoder::PutLiteral(uint8_t byte, DataSink& sink, DecodeReport* report) {
  // When the ring fills, the whole ring goes to the sink before it is overwritten.
  ring_[ring_pos_++] = byte;
  ++report->produced;
  if (ring_pos_ == ring_size_) {
    ring_pos_ = 0;
    if (!sink.Consume(ring_.get(), ring_size_)) {
      report->end = DecodeEnd::kSinkStopped;
      return false;
    }
  }
  return true;
}

bool BlockDecoder::CopyMatch(uint32_t distance, uint64_t length, DataSink& sink, DecodeReport* report) {
  const size_t mask = ring_size_ - 1;
  uint8_t* ring = ring_.get();
  // Example: with "abc" just written, distance 3 and length 7 give "abcabca", since each byte is
  // copied after its source was written.
  while (length > 0) {
    // ring_pos_ - distance wraps as an unsigned value and the mask brings it back into the ring,
    // which relies on the power-of-two size.
    const size_t src = (ring_pos_ - distance) & mask;
    // Example: ring 16, ring_pos_ 14, distance 4, length 10 give src 10 and chunk min(10, 2, 6) =
    // 2. After the wrap and flush, ring_pos_ is 0, src is 12 and the next chunk is min(8, 16, 4) =
    // 4.
    const size_t chunk = std::min<uint64_t>({length, ring_size_ - ring_pos_, ring_size_ - src});
    uint8_t* to = ring + ring_pos_;
    const uint8_t* from = ring + src;
    if (distance >= chunk) {
      // No overlap, or the source lies ahead (wrapped): a forward move.
      std::memmove(to, from, chunk);
    } else if (distance == 1) {
      // With distance 1 every byte equals the one just before the chunk.
      std::memset(to, *from, chunk);
    } else {
      // Overlapping copy, byte by byte, so the pattern repeats.
      for (size_t i = 0; i < chunk; ++i) to[i] = from[i];
    }
    ring_pos_ += chunk;
    length -= chunk;
    report->produced += chunk;
    if (ring_pos_ == ring_size_) {
      ring_pos_ = 0;
      if (!sink.Consume(ring, ring_size_)) {
        report->end = DecodeEnd::kSinkStopped;
        return false;
      }
    }
  }
  return true;
}

bool BlockDecoder::ReplayTokens(uint64_t limit, DataSink& sink, DecodeReport* report) {
  report->end = DecodeEnd::kCorruptBlock;  // until the block has replayed cleanly
  const size_t flag_bytes = sizes_[kFlagsStream];
  // The writer never records more than 7 bits, so a larger count fails the block.
  if (flag_bits_ > 7) return false;
  const size_t entries = sizes_[kDistance0Stream];
  // Every match adds one byte to each distance stream, so all four sizes must agree.
  for (int id = kDistance24Stream; id < kDistance0Stream; ++id)
    if (sizes_[id] != entries) return false;

  // Example: 3 flag bytes with flag_bits_ 5 give 2 * 8 + 5 = 21 tokens. flag_bits_ 0 means the
  // last byte was full.
  const uint64_t tokens = flag_bytes == 0 ? 0 : (flag_bytes - 1) * 8 + (flag_bits_ == 0 ? 8 : flag_bits_);
  const uint8_t* flags = stream(kFlagsStream);
  const uint8_t* literals = stream(kLiteralsStream);
  const uint8_t* lengths = stream(kLengthsStream);
  size_t literal_at = 0;
  size_t entry_at = 0;
  size_t length_at = 0;
  for (uint64_t t = 0; t < tokens; ++t) {
    if (report->produced >= limit) break;
    // Flags are read high bit first, and a set bit marks a literal.
    const bool literal = (flags[t >> 3] >> (7 - (t & 7))) & 1;
    if (literal) {
      if (literal_at >= sizes_[kLiteralsStream]) return false;
      if (!PutLiteral(literals[literal_at++], sink, report)) return false;
      continue;
    }
    if (entry_at >= entries) return false;
    // The four distance streams hold the bytes of D - 1 from high to low.
    const uint32_t d = (uint32_t{stream(kDistance24Stream)[entry_at]} << 24) |
                       (uint32_t{stream(kDistance16Stream)[entry_at]} << 16) |
                       (uint32_t{stream(kDistance8Stream)[entry_at]} << 8) | stream(kDistance0Stream)[entry_at];
    ++entry_at;
    uint32_t length = 0;
    // ReadLengthCode returns the number of bytes it used, 0 when no valid code is left.
    const size_t used = ReadLengthCode(lengths + length_at, sizes_[kLengthsStream] - length_at, &length);
    if (used == 0) return false;
    length_at += used;
    const uint64_t distance = uint64_t{d} + 1;
    // A match may not reach behind the first byte this run produced. Nor may it reach a whole ring
    // back, where the bytes are already overwritten.
    if (distance > report->produced || distance >= ring_size_) return false;
    // Matches are clipped to what the limit still allows.
    const uint64_t wanted = std::min<uint64_t>(length, limit - report->produced);
    if (!CopyMatch(static_cast<uint32_t>(distance), wanted, sink, report)) return false;
  }
  // Leftover stream bytes are allowed only when the limit cut the block short. Otherwise every
  // stream must be used up exactly.
  if (report->produced < limit &&
      (literal_at != sizes_[kLiteralsStream] || entry_at != entries || length_at != sizes_[kLengthsStream]))
    return false;
  report->end = DecodeEnd::kEndOfArchive;
  return true;
}

}  // namespace bw::archiver
