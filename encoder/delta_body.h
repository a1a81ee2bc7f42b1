// The bytes of a delta record after its enciphered header: the command count,
// the literal stream and the other streams, each behind its u32 length.
#pragma once

#include <cstdint>
#include <vector>

#include "encoder/delta_engine.h"

namespace bw::encoder {

// Appends: u32 command count, u32 literal total, the literals, then command
// bits, (second method) copy-source bits, copy offsets, high, low and
// extension bytes, each as a u32 byte count and the bytes.
void AppendDeltaBody(const DeltaStreams& streams, std::vector<uint8_t>& out);

}  // namespace bw::encoder
