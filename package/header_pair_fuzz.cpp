// Reads arbitrary bytes as both kinds of enciphered header pair (the first 49
// bytes doubling as a key-file key) and as a tagged LanternhollowHeader.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "package/byte_source.h"
#include "package/header_cipher.h"
#include "package/lanternhollow_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace bw::package;
  const std::span<const uint8_t> bytes(data, size);
  KeyFileKey key{};
  std::copy_n(data, std::min(size, key.size()), key.begin());
  HeaderPair pair;
  ParseHeaderPair(bytes, HeaderKind::kDelta, &key, pair);
  ParseHeaderPair(bytes, HeaderKind::kLanternhollow, nullptr, pair);
  SpanSource in(bytes);
  LanternhollowRecord record;
  ReadLanternhollowHeader(in, &key, record);
  return 0;
}
