#include "package/header_cipher.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/checksum/adler32.h"
#include "package/blowfish.h"
#include "package/byte_io.h"
#include "package/cipher_keys.h"
#include "package/result_codes.h"

namespace bw::package {
namespace {

// The key schedule stops after 72 key bytes, the standard Blowfish limit
// this format relies on.
template <bool kEncipher>
void Run(const Blowfish& cipher, std::span<uint8_t> data) {
  for (size_t i = 0; i + 8 <= data.size(); i += 8) {
    // The format loads both halves little-endian, unlike the published
    // big-endian convention.
    uint32_t left = LoadU32(data.data() + i);
    uint32_t right = LoadU32(data.data() + i + 4);
    if constexpr (kEncipher)
      cipher.Encipher(left, right);
    else
      cipher.Decipher(left, right);
    StoreU32(data.data() + i, left);
    StoreU32(data.data() + i + 4, right);
  }
}

// A schedule made for one call is wiped when it goes (Blowfish's destructor).
template <bool kEncipher>
void Run(std::span<const uint8_t> key, std::span<uint8_t> data) {
  const Blowfish cipher(key);
  Run<kEncipher>(cipher, data);
}

std::span<const uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The key schedules of one pair: descriptor and record.
struct PairKeys {
  const Blowfish* descriptor = nullptr;
  const Blowfish* record = nullptr;
};

// The key-file buffer: the 49 key bytes, then zeros (only 72 bytes matter).
std::array<uint8_t, kKeyFileBufferSize> KeyFileBuffer(const KeyFileKey* key_file) {
  std::array<uint8_t, kKeyFileBufferSize> buffer{};
  if (key_file != nullptr) std::copy(key_file->begin(), key_file->end(), buffer.begin());
  return buffer;
}

// The built-in keys never change, and setting up a schedule costs as much as
// enciphering a few kilobytes: every header of a package would pay it again.
// So their schedules are made once per process (a thread-safe static).
struct BuiltInSchedules {
  Blowfish a{AsBytes(kBuiltInKeyA)};
  Blowfish b{AsBytes(kBuiltInKeyB)};
  Blowfish c{AsBytes(kBuiltInKeyC)};
  Blowfish d{AsBytes(kBuiltInKeyD)};
};

const BuiltInSchedules& BuiltIn() {
  static const BuiltInSchedules schedules;
  return schedules;
}

// A key file's key is set up per call, into `own`, which wipes it when it goes.
PairKeys KeysFor(HeaderKind kind, uint8_t mode, const KeyFileKey* key_file, std::optional<Blowfish>& own) {
  if (mode == kCipherModeKeyFile) {
    const auto buffer = KeyFileBuffer(key_file);
    own.emplace(buffer);
    return {&*own, &*own};
  }
  const BuiltInSchedules& built_in = BuiltIn();
  if (kind == HeaderKind::kDelta) return {&built_in.a, &built_in.b};
  return {&built_in.c, &built_in.d};
}

// Enciphers or deciphers one unit on a copy padded to a multiple of 8 bytes.
template <bool kEncipher>
std::vector<uint8_t> Transform(const Blowfish* schedule, std::span<const uint8_t> unit) {
  std::vector<uint8_t> padded(unit.begin(), unit.end());
  padded.resize((unit.size() + 7) / 8 * 8, 0);
  Run<kEncipher>(*schedule, padded);
  padded.resize(unit.size());
  return padded;
}

uint32_t PairChecksum(std::span<const uint8_t> descriptor, std::span<const uint8_t> record) {
  const uint32_t a = Adler32(kAdlerSeed, descriptor.data(), descriptor.size());
  return Adler32(a, record.data(), record.size());
}

}  // namespace

size_t RecordSize(HeaderKind kind) {
  return kind == HeaderKind::kDelta ? 120 : kLanternhollowRecordSize;
}

void BlowfishEncipher(std::span<const uint8_t> key, std::span<uint8_t> data) { Run<true>(key, data); }
void BlowfishDecipher(std::span<const uint8_t> key, std::span<uint8_t> data) { Run<false>(key, data); }

std::array<uint8_t, kDescriptorSize> MakeDescriptor(HeaderKind kind, uint8_t mode,
                                                    std::span<const uint8_t> record) {
  std::array<uint8_t, kDescriptorSize> d{};
  StoreU16(d.data(), kDescriptorVersion);
  d[3] = mode;
  const size_t signed_at = kind == HeaderKind::kDelta ? 22 : 14;
  if (record.size() > signed_at + 1) {
    const uint8_t digest = record[signed_at + 1];
    d[4] = (record[signed_at] != 0 && (digest == kDigestMd5 || digest == kDigestSha256)) ? 1 : 0;
    d[5] = digest;
  }
  StoreU64(d.data() + 8, record.size());
  StoreU64(d.data() + 16, record.size());
  return d;
}

uint32_t WriteHeaderPair(HeaderKind kind, uint8_t mode, std::span<const uint8_t> record,
                         const KeyFileKey* key_file, std::vector<uint8_t>& out) {
  if (record.size() != RecordSize(kind) || mode > kCipherModeKeyFile) return kPairCipherFailed;
  const auto descriptor = MakeDescriptor(kind, mode, record);
  const uint32_t checksum = PairChecksum(descriptor, record);
  std::vector<uint8_t> stored_descriptor(descriptor.begin(), descriptor.end());
  std::vector<uint8_t> stored_record(record.begin(), record.end());
  if (mode != kCipherModePlain) {
    std::optional<Blowfish> own;
    const PairKeys keys = KeysFor(kind, mode, key_file, own);
    stored_descriptor = Transform<true>(keys.descriptor, descriptor);
    stored_record = Transform<true>(keys.record, record);
    // A cipher that does not give back the plaintext would write a header
    // nobody can read; refuse it here instead.
    if (stored_descriptor.size() != descriptor.size() || stored_record.size() != record.size() ||
        !std::ranges::equal(Transform<false>(keys.descriptor, stored_descriptor), descriptor) ||
        !std::ranges::equal(Transform<false>(keys.record, stored_record), record))
      return kPairCipherFailed;
  }
  out.reserve(out.size() + kPairPrefixSize + kDescriptorSize + record.size());
  AppendU8(out, mode);
  AppendU32(out, checksum);
  AppendBytes(out, stored_descriptor);
  AppendBytes(out, stored_record);
  return 0;
}

void WriteHeaderPairPlaceholder(HeaderKind kind, std::span<const uint8_t> record,
                                std::vector<uint8_t>& out) {
  const auto descriptor = MakeDescriptor(kind, kCipherModePlain, record);
  AppendU8(out, kCipherModePlain);
  AppendU32(out, kUnfilledPairChecksum);
  AppendBytes(out, descriptor);
  AppendBytes(out, record);
}

uint32_t ParseHeaderPair(std::span<const uint8_t> bytes, HeaderKind kind,
                         const KeyFileKey* key_file, HeaderPair& out) {
  const size_t n = RecordSize(kind);
  ByteReader in(bytes);
  uint8_t mode = 0;
  uint32_t checksum = 0;
  if (!in.ReadU8(mode) || mode > kCipherModeKeyFile) return kPairBadModeOrShort;
  if (!in.ReadU32(checksum)) return kPairBadModeOrShort;
  if (checksum == kUnfilledPairChecksum) return kPairBadChecksum;
  std::span<const uint8_t> stored_descriptor;
  std::span<const uint8_t> stored_record;
  if (!in.ReadBytes(kDescriptorSize, stored_descriptor) || !in.ReadBytes(n, stored_record))
    return kPairBadModeOrShort;

  std::vector<uint8_t> descriptor(stored_descriptor.begin(), stored_descriptor.end());
  std::vector<uint8_t> record(stored_record.begin(), stored_record.end());
  if (mode != kCipherModePlain) {
    std::optional<Blowfish> own;
    const PairKeys keys = KeysFor(kind, mode, key_file, own);
    descriptor = Transform<false>(keys.descriptor, stored_descriptor);
    record = Transform<false>(keys.record, stored_record);
  }
  if (PairChecksum(descriptor, record) != checksum) return kPairBadChecksum;
  out.mode = mode;
  std::copy(descriptor.begin(), descriptor.end(), out.descriptor.begin());
  out.record = std::move(record);
  return 0;
}

uint32_t ReadHeaderPair(ByteSource& in, HeaderKind kind, const KeyFileKey* key_file,
                        HeaderPair& out) {
  if (!in.IsOpen()) return kNoPackage;
  std::array<uint8_t, kPairPrefixSize + kDescriptorSize + kLanternhollowRecordSize> bytes;
  const size_t wanted = kPairPrefixSize + kDescriptorSize + RecordSize(kind);
  const size_t got = in.Read(bytes.data(), wanted);
  return ParseHeaderPair(std::span<const uint8_t>(bytes.data(), got), kind, key_file, out);
}

}  // namespace bw::package
