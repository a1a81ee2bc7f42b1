/*
 * Serializes a DeltaStreams into a byte vector in record order: the command count, then each
 * stream as a u32 byte length followed by its raw elements, with the copy-source stream included
 * only when self copies are on.
 */
#include "encoder/delta_body.h"

#include <cstring>

#include "package/byte_io.h"

namespace bw::encoder {

namespace {

template <typename T>
void AppendStream(const std::vector<T>& elements, std::vector<uint8_t>& out) {
  // The length word keeps only the low 32 bits of this count, so each stream must stay under 4
  // GiB.
  const size_t bytes = elements.size() * sizeof(T);
  package::AppendU32(out, static_cast<uint32_t>(bytes));
  const size_t at = out.size();
  out.resize(at + bytes);
  // Elements are stored little-endian, the host order of every supported target.
  if (bytes != 0) std::memcpy(out.data() + at, elements.data(), bytes);
}

}  // namespace

void AppendDeltaBody(const DeltaStreams& streams, std::vector<uint8_t>& out) {
  out.reserve(out.size() + 8 + streams.literals.size() + streams.TrailingStreamsSize());
  package::AppendU32(out, streams.command_count);
  AppendStream(streams.literals, out);
  AppendStream(streams.commands.words(), out);
  if (streams.self_copies) AppendStream(streams.sources.words(), out);
  AppendStream(streams.offsets, out);
  AppendStream(streams.high, out);
  AppendStream(streams.low, out);
  AppendStream(streams.extension, out);
}

}  // namespace bw::encoder
