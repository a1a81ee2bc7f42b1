// The bytes of a delta record after its enciphered header: the command count,
// the literal stream and the other streams, each behind its u32 length.
#pragma once

#include <cstdint>
#include <vector>

#include "core/platform/file.h"
#include "core/platform/memory_file.h"
#include "core/pools/pool_constants.h"
#include "encoder/delta_engine.h"
#include "package/delta_record_format.h"

namespace bw::encoder {

static_assert(kLiteralScrambleByte == package::kDeltaLiteralScramble, "one scramble byte for pools and records");

// Total bytes WriteDeltaBody produces.
inline uint64_t DeltaBodySize(const DeltaStreams& streams) {
  return 4 + 4 + streams.literals.ByteLength() + streams.TrailingStreamsSize();
}

// Writes the u32 command count, then the literals, command bits, (second
// method) copy-source bits, copy offsets, high, low and extension bytes, each
// as a u32 byte count and the bytes. The pools are emptied as they go out.
// Returns whether everything was written.
inline bool WriteDeltaBody(DeltaStreams& streams, platform::File& out) {
  const uint32_t count = streams.command_count;
  bool ok = out.WriteAll(&count, sizeof count) && streams.literals.Store(out) && streams.commands.words().Store(out);
  if (ok && streams.self_copies) ok = streams.sources.words().Store(out);
  return ok && streams.offsets.Store(out) && streams.high.Store(out) && streams.low.Store(out) &&
         streams.extension.Store(out);
}

// The body as bytes (tests and tools).
inline std::vector<uint8_t> DeltaBodyBytes(DeltaStreams& streams) {
  platform::MemoryFile file;
  WriteDeltaBody(streams, file);
  return file.bytes();
}

}  // namespace bw::encoder
