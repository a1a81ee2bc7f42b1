// The bytes of a delta record after its enciphered header: the command count,
// the literal stream and the other streams, each behind its u32 length.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "encoder/delta_engine.h"

namespace bw::encoder {

static_assert(std::endian::native == std::endian::little,
              "streams are written in host order, which must be the package's little-endian order");

// Total bytes EmitDeltaBody produces.
inline uint64_t DeltaBodySize(const DeltaStreams& streams) {
  return 4 + 4 + streams.literals.size() + streams.TrailingStreamsSize();
}

// Hands the body to `sink(const void* data, size_t size)` piece by piece: u32
// command count, u32 literal total, the literals, then command bits,
// (second method) copy-source bits, copy offsets, high, low and extension
// bytes, each as a u32 byte count and the bytes. Stops at the first piece
// the sink refuses (returns false); returns whether all went out.
template <typename Sink>
bool EmitDeltaBody(const DeltaStreams& streams, Sink&& sink) {
  auto word = [&](uint64_t v) {
    const auto w = static_cast<uint32_t>(v);
    return sink(&w, sizeof w);
  };
  auto stream = [&](const auto& elements) {
    const size_t bytes = elements.size() * sizeof(elements[0]);
    return word(bytes) && (bytes == 0 || sink(elements.data(), bytes));
  };
  return word(streams.command_count) && stream(streams.literals) && stream(streams.commands.words()) &&
         (!streams.self_copies || stream(streams.sources.words())) && stream(streams.offsets) &&
         stream(streams.high) && stream(streams.low) && stream(streams.extension);
}

inline void AppendDeltaBody(const DeltaStreams& streams, std::vector<uint8_t>& out) {
  out.reserve(out.size() + DeltaBodySize(streams));
  EmitDeltaBody(streams, [&](const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + size);
    return true;
  });
}

}  // namespace bw::encoder
