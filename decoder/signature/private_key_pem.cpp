#include "decoder/signature/private_key_pem.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace bw::signature {
namespace {

using platform::kP384FieldSize;

constexpr std::string_view kBegin = "-----BEGIN PRIVATE KEY-----";
constexpr std::string_view kEnd = "-----END PRIVATE KEY-----";
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// DER tags and the object identifiers of an EC key on P-384.
constexpr uint8_t kSequence = 0x30;
constexpr uint8_t kInteger = 0x02;
constexpr uint8_t kOctetString = 0x04;
constexpr uint8_t kBitString = 0x03;
constexpr uint8_t kObjectId = 0x06;
constexpr uint8_t kExplicit0 = 0xa0;
constexpr uint8_t kExplicit1 = 0xa1;
constexpr uint8_t kEcPublicKeyOid[] = {0x2a, 0x86, 0x48, 0xce, 0x3d, 0x02, 0x01};
constexpr uint8_t kP384Oid[] = {0x2b, 0x81, 0x04, 0x00, 0x22};

using Bytes = std::span<const uint8_t>;

// Reads one element with tag `tag` off the front of `in`; its contents go
// to `content`.
bool Take(Bytes& in, uint8_t tag, Bytes& content) {
  if (in.size() < 2 || in[0] != tag) return false;
  size_t length = in[1];
  size_t header = 2;
  if (length == 0x81 || length == 0x82) {
    const size_t count = length - 0x80;
    if (in.size() < 2 + count) return false;
    length = 0;
    for (size_t i = 0; i < count; ++i) length = (length << 8) | in[2 + i];
    header += count;
  } else if (length > 0x7f) {
    return false;  // longer forms never occur in a key this small
  }
  if (in.size() - header < length) return false;
  content = in.subspan(header, length);
  in = in.subspan(header + length);
  return true;
}

bool Equals(Bytes bytes, std::span<const uint8_t> expected) {
  return bytes.size() == expected.size() && std::memcmp(bytes.data(), expected.data(), bytes.size()) == 0;
}

bool IsSmallInteger(Bytes bytes, uint8_t value) { return bytes.size() == 1 && bytes[0] == value; }

void Append(std::vector<uint8_t>& out, uint8_t tag, std::span<const uint8_t> content) {
  out.push_back(tag);
  if (content.size() >= 0x100) {
    out.push_back(0x82);
    out.push_back(static_cast<uint8_t>(content.size() >> 8));
  } else if (content.size() >= 0x80) {
    out.push_back(0x81);
  }
  out.push_back(static_cast<uint8_t>(content.size()));
  out.insert(out.end(), content.begin(), content.end());
}

std::vector<uint8_t> Base64Decode(std::string_view text, bool& ok) {
  std::vector<uint8_t> out;
  uint32_t bits = 0;
  int count = 0;
  size_t padding = 0;
  ok = true;
  for (char c : text) {
    if (c == '\r' || c == '\n' || c == ' ' || c == '\t') continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    const char* at = std::strchr(kBase64, c);
    if (c == 0 || at == nullptr || padding > 0) {
      ok = false;
      return {};
    }
    bits = (bits << 6) | static_cast<uint32_t>(at - kBase64);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<uint8_t>(bits >> count));
    }
  }
  ok = padding <= 2;
  return out;
}

std::string Base64Lines(std::span<const uint8_t> bytes) {
  std::string out;
  size_t column = 0;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t left = bytes.size() - i;
    const uint32_t group = (static_cast<uint32_t>(bytes[i]) << 16) |
                           (left > 1 ? static_cast<uint32_t>(bytes[i + 1]) << 8 : 0) |
                           (left > 2 ? bytes[i + 2] : 0);
    for (size_t k = 0; k < 4; ++k) {
      out.push_back(k <= left ? kBase64[(group >> (18 - 6 * k)) & 0x3f] : '=');
    }
    column += 4;
    if (column == 64) {
      out.push_back('\n');
      column = 0;
    }
  }
  if (column != 0) out.push_back('\n');
  return out;
}

}  // namespace

std::string EncodePrivateKeyPem(const platform::P384PrivateKey& key) {
  // ECPrivateKey: version 1, d, the public point as [1]; the curve is named
  // once, in the algorithm identifier around it.
  std::vector<uint8_t> point(2 + 2 * kP384FieldSize);
  point[0] = 0x00;  // no unused bits
  point[1] = 0x04;  // uncompressed
  std::memcpy(point.data() + 2, key.public_key.x, kP384FieldSize);
  std::memcpy(point.data() + 2 + kP384FieldSize, key.public_key.y, kP384FieldSize);
  std::vector<uint8_t> bit_string;
  Append(bit_string, kBitString, point);
  std::vector<uint8_t> ec_key;
  const uint8_t one = 1;
  Append(ec_key, kInteger, {&one, 1});
  Append(ec_key, kOctetString, {key.d, kP384FieldSize});
  Append(ec_key, kExplicit1, bit_string);
  std::vector<uint8_t> ec_key_sequence;
  Append(ec_key_sequence, kSequence, ec_key);

  std::vector<uint8_t> algorithm;
  Append(algorithm, kObjectId, kEcPublicKeyOid);
  Append(algorithm, kObjectId, kP384Oid);
  std::vector<uint8_t> info;
  const uint8_t zero = 0;
  Append(info, kInteger, {&zero, 1});
  Append(info, kSequence, algorithm);
  Append(info, kOctetString, ec_key_sequence);
  std::vector<uint8_t> der;
  Append(der, kSequence, info);

  std::string pem = std::string(kBegin) + "\n" + Base64Lines(der) + std::string(kEnd) + "\n";
  std::memset(ec_key.data(), 0, ec_key.size());
  std::memset(ec_key_sequence.data(), 0, ec_key_sequence.size());
  std::memset(info.data(), 0, info.size());
  std::memset(der.data(), 0, der.size());
  return pem;
}

bool DecodePrivateKeyPem(std::string_view pem, platform::P384PrivateKey& out) {
  const size_t begin = pem.find(kBegin);
  if (begin == std::string_view::npos) return false;
  const size_t body = begin + kBegin.size();
  const size_t end = pem.find(kEnd, body);
  if (end == std::string_view::npos) return false;
  bool ok = false;
  std::vector<uint8_t> der = Base64Decode(pem.substr(body, end - body), ok);
  if (!ok) return false;

  Bytes in(der), info, version, algorithm, oid, curve, wrapped, ec_key, ec_version, d, point_holder, point;
  ok = Take(in, kSequence, info) && in.empty() && Take(info, kInteger, version) && IsSmallInteger(version, 0) &&
       Take(info, kSequence, algorithm) && Take(algorithm, kObjectId, oid) && Equals(oid, kEcPublicKeyOid) &&
       Take(algorithm, kObjectId, curve) && Equals(curve, kP384Oid) && algorithm.empty() &&
       Take(info, kOctetString, wrapped) && Take(wrapped, kSequence, ec_key) &&
       Take(ec_key, kInteger, ec_version) && IsSmallInteger(ec_version, 1) && Take(ec_key, kOctetString, d) &&
       d.size() == kP384FieldSize;
  if (ok && !ec_key.empty() && ec_key[0] == kExplicit0) {
    Bytes parameters, named;
    ok = Take(ec_key, kExplicit0, parameters) && Take(parameters, kObjectId, named) && Equals(named, kP384Oid);
  }
  ok = ok && Take(ec_key, kExplicit1, point_holder) && Take(point_holder, kBitString, point) &&
       point.size() == 2 + 2 * kP384FieldSize && point[0] == 0x00 && point[1] == 0x04;
  if (ok) {
    std::memcpy(out.d, d.data(), kP384FieldSize);
    std::memcpy(out.public_key.x, point.data() + 2, kP384FieldSize);
    std::memcpy(out.public_key.y, point.data() + 2 + kP384FieldSize, kP384FieldSize);
  }
  std::memset(der.data(), 0, der.size());
  return ok;
}

}  // namespace bw::signature
