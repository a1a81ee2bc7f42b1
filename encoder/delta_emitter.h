// Appends commands to a record's streams in the order the decoder reads them.
#pragma once

#include <cstdint>

#include "encoder/delta_constants.h"
#include "encoder/delta_engine.h"
#include "core/pools/pool_constants.h"

namespace bw::encoder {

class Emitter {
 public:
  explicit Emitter(DeltaStreams& out) : out_(out) {}

  // A literal of n bytes is a 0 command bit with n split into high and low bytes. n is at most
  // kMaxLiteralRun, so n >> 8 fits a byte: for example, 65520 gives 0xFF and 0xF0.
  void Literal(const uint8_t* bytes, uint32_t n) {
    out_.commands.Append(false);
    out_.high.Append(static_cast<uint8_t>(n >> 8));
    out_.low.Append(static_cast<uint8_t>(n & 0xFF));
    for (uint32_t i = 0; i < n; ++i) out_.literals.Append(bytes[i] ^ kLiteralScrambleByte);
    out_.literal_total += n;
    ++out_.command_count;
  }

  void Copy(uint64_t length, uint32_t offset, bool from_new) {
    out_.offsets.Append(offset);
    if (out_.self_copies) out_.sources.Append(from_new);
    out_.commands.Append(true);
    // A short copy stores length / 16 in high and low, and the remainder in one extension byte:
    // 100 gives 0, 6 and 4. The largest short length gives 0xFF/0xF0, so 0xFF/0xFF is free to mark
    // the long form, whose 16-byte unit count follows as four big-endian extension bytes.
    if (length < kLongCopyLength) {
      out_.high.Append(static_cast<uint8_t>(length >> 12));
      out_.low.Append(static_cast<uint8_t>((length >> 4) & 0xFF));
    } else {
      out_.high.Append(0xFF);
      out_.low.Append(0xFF);
      const auto units = static_cast<uint32_t>(length >> 4);
      for (int shift = 24; shift >= 0; shift -= 8) out_.extension.Append(static_cast<uint8_t>(units >> shift));
    }
    out_.extension.Append(static_cast<uint8_t>(length & 0xF));
    ++out_.command_count;
  }

 private:
  DeltaStreams& out_;
};

}  // namespace bw::encoder
