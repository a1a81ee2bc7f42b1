// The token writer: splits literals and matches over the seven streams of a
// block, closes the block when a stream is full and writes it framed, coded
// where coding shrinks a stream, with its checksum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "archiver/console.h"
#include "archiver/format_constants.h"
#include "archiver/io_streams.h"
#include "archiver/length_code.h"

namespace bw::archiver {

class BlockWriter {
 public:
  // `method` is written as the type byte of coded streams.
  BlockWriter(OutputStream& out, int method, Console& console);

  void Literal(uint8_t byte) {
    PushFlag(1);
    stream(kLiteralsStream)[sizes_[kLiteralsStream]++] = byte;
    CloseIfFull();
  }

  // `distance` is D >= 1, `length` kMinMatch to kMaxMatch.
  void Match(uint32_t distance, uint32_t length) {
    PushFlag(0);
    const uint32_t d = distance - 1;
    const size_t at = sizes_[kDistance0Stream];
    stream(kDistance24Stream)[at] = static_cast<uint8_t>(d >> 24);
    stream(kDistance16Stream)[at] = static_cast<uint8_t>(d >> 16);
    stream(kDistance8Stream)[at] = static_cast<uint8_t>(d >> 8);
    stream(kDistance0Stream)[at] = static_cast<uint8_t>(d);
    for (int s = kDistance24Stream; s <= kDistance0Stream; ++s) ++sizes_[s];
    sizes_[kLengthsStream] += WriteLengthCode(length, stream(kLengthsStream) + sizes_[kLengthsStream]);
    CloseIfFull();
  }

  // Closes the last block if it holds any token. False if any write failed.
  bool Finish();
  bool ok() const { return ok_; }

 private:
  uint8_t* stream(int id) { return buffers_.get() + static_cast<size_t>(id) * kStreamBufferSize; }

  void PushFlag(uint32_t bit) {
    flag_acc_ = (flag_acc_ << 1) | bit;
    if (++flag_bits_ == 8) {
      stream(kFlagsStream)[sizes_[kFlagsStream]++] = static_cast<uint8_t>(flag_acc_);
      flag_acc_ = 0;
      flag_bits_ = 0;
    }
  }

  void CloseIfFull() {
    if (sizes_[kFlagsStream] > kBlockLimit || sizes_[kDistance0Stream] > kBlockLimit ||
        sizes_[kLengthsStream] > kBlockLimit || sizes_[kLiteralsStream] > kBlockLimit)
      CloseBlock();
  }

  void CloseBlock();
  void WriteStream(int id);
  void Put(const void* data, size_t size);
  void PutU32(uint32_t v);

  OutputStream& out_;
  uint8_t method_byte_;
  Console& console_;
  std::unique_ptr<uint8_t[]> buffers_;
  std::unique_ptr<uint8_t[]> coded_;
  size_t sizes_[kStreamCount] = {};
  uint32_t flag_acc_ = 0;
  int flag_bits_ = 0;
  bool ok_ = true;
};

}  // namespace bw::archiver
