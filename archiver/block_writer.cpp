/*
 * Writes each closed block as the count of bits in the last flag byte, the seven streams in id
 * order (each empty, stored or coded), then the checksum over their raw bytes. Output errors are
 * sticky: after the first failed write every later Put is skipped, and Finish returns false.
 */
#include "archiver/block_writer.h"

#include "archiver/block_checksum.h"
#include "archiver/stream_coder.h"

namespace bw::archiver {

// Only the low byte of method is kept, as the coded streams' type byte.
BlockWriter::BlockWriter(OutputStream& out, int method, Console& console)
    : out_(out),
      method_byte_(static_cast<uint8_t>(method)),
      console_(console),
      buffers_(std::make_unique_for_overwrite<uint8_t[]>(kStreamBufferSize * kStreamCount)),
      coded_(std::make_unique_for_overwrite<uint8_t[]>(kCodingBufferSize)) {}

bool BlockWriter::Finish() {
  // A block is written only when the lengths or literals stream has bytes, so a writer with no
  // tokens writes nothing.
  if (sizes_[kLengthsStream] != 0 || sizes_[kLiteralsStream] != 0) CloseBlock();
  return ok_;
}

void BlockWriter::Put(const void* data, size_t size) {
  if (ok_ && !out_.Write(data, size)) ok_ = false;
}

// Low byte first, as the decoder's ReadU32 reads it.
void BlockWriter::PutU32(uint32_t v) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                            static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
  Put(bytes, 4);
}

void BlockWriter::CloseBlock() {
  const auto bits = static_cast<uint8_t>(flag_bits_);
  // The count is written before the partial flag byte is appended, so it counts the valid bits of
  // that last byte.
  Put(&bits, 1);
  // Shifts the pending bits to the top of the byte to match the decoder's high-bit-first read.
  // Pending bits 1, 0, 1 become 0b10100000.
  if (flag_bits_ != 0)
    stream(kFlagsStream)[sizes_[kFlagsStream]++] = static_cast<uint8_t>(flag_acc_ << (8 - flag_bits_));

  BlockChecksum checksum;
  for (int id = 0; id < kStreamCount; ++id) {
    WriteStream(id);
    // Sums the raw stream bytes whatever form WriteStream chose, just as the decoder sums the
    // decoded bytes.
    checksum.AddStream(stream(id), sizes_[id]);
  }
  PutU32(checksum.value());

  // Clearing the sizes and the flag accumulator starts the next block empty.
  for (size_t& size : sizes_) size = 0;
  flag_acc_ = 0;
  flag_bits_ = 0;
}

void BlockWriter::WriteStream(int id) {
  const uint8_t* data = stream(id);
  const size_t size = sizes_[id];
  const auto size32 = static_cast<uint32_t>(size);
  if (size == 0) {
    console_.Trace("\n Writing --> Empty BLOCK, sending out %d", 0);
    Put(&kStreamEmpty, 1);
    return;
  }
  // A large literals stream with few length bytes, and so few matches, is stored without trying
  // the coder.
  const bool incompressible_literals = id == kLiteralsStream && size >= kStoreLiteralsAt &&
                                       sizes_[kLengthsStream] <= kFewLengthBytes;
  if (!incompressible_literals) {
    const size_t coded = EncodeStream(data, size, coded_.get(), kCodingBufferSize);
    console_.Trace("\n %6d/%6d - %d%%", static_cast<int>(size), static_cast<int>(coded),
                   static_cast<int>(coded * 100 / size));
    // The coded form is kept only when strictly smaller; otherwise the stream falls through to
    // stored.
    if (coded < size) {
      console_.Trace("\n Writing 1 --> BLOCK Type = %d", method_byte_);
      Put(&method_byte_, 1);
      console_.Trace("\n Writing 4 --> iInDataSize = %d", static_cast<int>(size));
      PutU32(size32);
      console_.Trace("\n Writing 4 --> uiCompressedSize = %d", static_cast<int>(coded));
      PutU32(static_cast<uint32_t>(coded));
      Put(coded_.get(), coded);
      return;
    }
  }
  Put(&kStreamStored, 1);
  PutU32(size32);
  Put(data, size);
}

}  // namespace bw::archiver
