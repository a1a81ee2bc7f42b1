// Arbitrary signature values and public keys, as a hostile package and key file
// can carry them, must only ever fail to verify; arbitrary package tails must
// be read as a front binding (or not) without reading outside them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "decoder/signature/package_signature.h"
#include "package/byte_source.h"
#include "package/front_binding.h"

namespace {

void ReadFrontBinding(const uint8_t* data, size_t size) {
  using namespace bw::package;
  SpanSource in({data, size});
  const FoundFrontBinding found = FindFrontBinding(in);
  if (found.status != FrontBindingStatus::kPresent) return;
  // The record's own length, and a header position taken from it, over the
  // same bytes; a front longer than the input must fail, not over-read.
  uint8_t record[kLanternhollowRecordSize] = {};
  std::memcpy(record, data, size < sizeof record ? size : sizeof record);
  FrontHash hash{};
  (void)ComputeFrontHash(in, found.binding.front_hash[0], found.binding.front_length, record, hash);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace bw::signature;
  ReadFrontBinding(data, size);
  uint8_t value[kSignedValueSize] = {};
  uint8_t signature[kSignatureSize] = {};
  uint8_t key[kPublicKeySize] = {kPrefixEvenY};
  // Key first so short inputs still reach point decompression.
  const size_t key_bytes = size < kPublicKeySize ? size : kPublicKeySize;
  std::memcpy(key, data, key_bytes);
  // Mostly valid prefixes, so inputs reach point decompression and the
  // verification rather than stopping at the prefix check.
  if (key_bytes > 0 && (key[0] & 0x80) == 0) key[0] = static_cast<uint8_t>(kPrefixEvenY | (key[0] & 1));
  data += key_bytes;
  size -= key_bytes;
  const size_t signature_bytes = size < kSignatureSize ? size : kSignatureSize;
  std::memcpy(signature, data, signature_bytes);
  data += signature_bytes;
  size -= signature_bytes;
  std::memcpy(value, data, size < kSignedValueSize ? size : kSignedValueSize);
  (void)VerifySignedValue(value, signature, key);
  return 0;
}
