// Decodes arbitrary bytes as an entropy-coded stream (expecting the length
// its header claims, within reason), and checks that coding the same bytes
// and decoding them again gives them back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/checksum/adler32.h"
#include "package/byte_io.h"
#include "package/entropy_coder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace bw::package;
  const std::span<const uint8_t> bytes(data, size);
  size_t expected = 0;
  if (size >= 5) expected = std::min<size_t>(LoadU32(data + 1), size_t{1} << 22);
  EntropyDecode(bytes, bw::kAdlerSeed, expected);

  const EncodedStream coded = EntropyEncode(bytes, bw::kAdlerSeed);
  if (size == 0) return 0;
  const DecodedStream back = EntropyDecode(coded.bytes, bw::kAdlerSeed, size);
  if (back.status != EntropyStatus::kOk || back.bytes.size() != size ||
      !std::equal(back.bytes.begin(), back.bytes.end(), data) || back.adler != coded.adler ||
      back.consumed != coded.bytes.size())
    std::abort();
  return 0;
}
