/*
 * Converts P-384 public points between their coordinate form and the compressed form, using its
 * own fixed-size field arithmetic. Decompression recovers y from x by evaluating x^3 - 3x + b and
 * taking its square root by exponentiation. All products there run in Montgomery form, entered by
 * Into and left by OutOf. Numbers are twelve-limb arrays, and every modular helper expects its
 * inputs already below p.
 */
#include "decoder/signature/p384_point.h"

#include <array>
#include <cstring>

namespace bw::signature {
namespace {

using platform::kP384FieldSize;

// A 384-bit number as twelve 32-bit limbs, least significant first. The
// square root takes about 770 products, and every package check with a key
// file runs one, so products are Montgomery products (no division).
constexpr size_t kLimbs = 12;
using Number = std::array<uint32_t, kLimbs>;

// Reads exactly 96 lowercase hex digits, most significant first: the last digit lands in bits 0 to
// 3 of limb 0, the first in bits 28 to 31 of limb 11. Uppercase digits are not handled.
constexpr Number FromHex(const char (&hex)[97]) {
  Number n{};
  for (size_t i = 0; i < 96; ++i) {
    const char c = hex[i];
    const uint32_t digit = c <= '9' ? static_cast<uint32_t>(c - '0') : static_cast<uint32_t>(c - 'a' + 10);
    const size_t nibble = 95 - i;
    n[nibble / 8] |= digit << (4 * (nibble % 8));
  }
  return n;
}

constexpr Number kPrime = FromHex(
    "fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffeffffffff0000000000000000ffffffff");
constexpr Number kB = FromHex(
    "b3312fa7e23ee7e4988e056be3f82d19181d9c6efe8141120314088f5013875ac656398d8a2ed19d2a85c8edd3ec2aef");
// (p + 1) / 4
constexpr Number kRootExponent = FromHex(
    "3fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffbfffffffc00000000000000040000000");

// Big-endian bytes: bytes[0] goes to the top byte of limb 11, and bytes[47] to the low byte of
// limb 0.
Number FromBytes(const uint8_t bytes[kP384FieldSize]) {
  Number n{};
  for (size_t i = 0; i < kP384FieldSize; ++i) {
    const size_t byte = kP384FieldSize - 1 - i;
    n[byte / 4] |= static_cast<uint32_t>(bytes[i]) << (8 * (byte % 4));
  }
  return n;
}

void ToBytes(const Number& n, uint8_t out[kP384FieldSize]) {
  for (size_t i = 0; i < kP384FieldSize; ++i) {
    const size_t byte = kP384FieldSize - 1 - i;
    out[i] = static_cast<uint8_t>(n[byte / 4] >> (8 * (byte % 4)));
  }
}

bool Less(const Number& a, const Number& b) {
  // Compares from the most significant limb down; equal numbers are not less.
  for (size_t i = kLimbs; i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i];
  }
  return false;
}

bool IsZero(const Number& a) {
  for (uint32_t limb : a)
    if (limb != 0) return false;
  return true;
}

// a - b, with the borrow out.
uint32_t Subtract(Number& a, const Number& b) {
  uint64_t borrow = 0;
  for (size_t i = 0; i < kLimbs; ++i) {
    // The 64-bit difference wraps when negative, and since it is never below -2^32, bit 32 is then
    // set; that bit is the next borrow.
    const uint64_t difference = static_cast<uint64_t>(a[i]) - b[i] - borrow;
    a[i] = static_cast<uint32_t>(difference);
    borrow = (difference >> 32) & 1;
  }
  return static_cast<uint32_t>(borrow);
}

// Both below p.
Number AddMod(const Number& a, const Number& b) {
  Number sum{};
  uint64_t carry = 0;
  for (size_t i = 0; i < kLimbs; ++i) {
    const uint64_t total = static_cast<uint64_t>(a[i]) + b[i] + carry;
    sum[i] = static_cast<uint32_t>(total);
    carry = total >> 32;
  }
  // The sum of two numbers below p is below 2p, so one subtraction suffices. A carry out means the
  // sum passed 2^384, and the subtraction's wrap cancels it.
  if (carry != 0 || !Less(sum, kPrime)) Subtract(sum, kPrime);
  return sum;
}

Number SubMod(const Number& a, const Number& b) {
  Number difference = a;
  // On a borrow the difference has wrapped by 2^384; adding p and dropping the final carry gives a
  // - b + p.
  if (Subtract(difference, b) != 0) {
    uint64_t carry = 0;
    for (size_t i = 0; i < kLimbs; ++i) {
      const uint64_t total = static_cast<uint64_t>(difference[i]) + kPrime[i] + carry;
      difference[i] = static_cast<uint32_t>(total);
      carry = total >> 32;
    }
  }
  return difference;
}

bool Bit(const Number& n, size_t bit) { return ((n[bit / 32] >> (bit % 32)) & 1) != 0; }

// -p^-1 mod 2^32, by Newton's iteration on the lowest limb.
constexpr uint32_t MontgomeryFactor() {
  uint32_t inverse = 1;
  // p is odd, so 1 is its inverse modulo 2. Each step doubles the correct low bits, giving 2, 4,
  // 8, 16 and then 32 after five steps.
  for (int i = 0; i < 5; ++i) inverse *= 2 - kPrime[0] * inverse;
  return 0u - inverse;
}
constexpr uint32_t kFactor = MontgomeryFactor();

// a * b / 2^384 mod p, both below p.
Number MontgomeryProduct(const Number& a, const Number& b) {
  std::array<uint32_t, kLimbs + 2> t{};
  for (size_t i = 0; i < kLimbs; ++i) {
    uint64_t carry = 0;
    for (size_t j = 0; j < kLimbs; ++j) {
      const uint64_t sum = static_cast<uint64_t>(t[j]) + static_cast<uint64_t>(a[j]) * b[i] + carry;
      t[j] = static_cast<uint32_t>(sum);
      carry = sum >> 32;
    }
    uint64_t sum = static_cast<uint64_t>(t[kLimbs]) + carry;
    t[kLimbs] = static_cast<uint32_t>(sum);
    t[kLimbs + 1] = static_cast<uint32_t>(sum >> 32);

    // m makes t[0] + m * p[0] divisible by 2^32, so the low limb vanishes and the loop below
    // shifts t down by one limb while adding m * p.
    const uint32_t m = t[0] * kFactor;
    carry = (static_cast<uint64_t>(t[0]) + static_cast<uint64_t>(m) * kPrime[0]) >> 32;
    for (size_t j = 1; j < kLimbs; ++j) {
      sum = static_cast<uint64_t>(t[j]) + static_cast<uint64_t>(m) * kPrime[j] + carry;
      t[j - 1] = static_cast<uint32_t>(sum);
      carry = sum >> 32;
    }
    sum = static_cast<uint64_t>(t[kLimbs]) + carry;
    t[kLimbs - 1] = static_cast<uint32_t>(sum);
    t[kLimbs] = t[kLimbs + 1] + static_cast<uint32_t>(sum >> 32);
  }
  Number result{};
  std::memcpy(result.data(), t.data(), sizeof result);
  // t < 2p, so one subtraction brings it below p.
  if (t[kLimbs] != 0 || !Less(result, kPrime)) Subtract(result, kPrime);
  return result;
}

// 2^(384 * times) mod p, by doubling: 2^384 is the Montgomery one, its
// square the factor that carries a number into Montgomery form.
Number PowerOfRadix(int times) {
  Number n{};
  n[0] = 1;
  // A call with times 2 takes 768 modular doublings; each Montgomery object builds both powers on
  // construction, 1152 doublings in all.
  for (int i = 0; i < 384 * times; ++i) n = AddMod(n, n);
  return n;
}

struct Montgomery {
  Number one = PowerOfRadix(1);
  Number radix_squared = PowerOfRadix(2);

  Number Into(const Number& a) const { return MontgomeryProduct(a, radix_squared); }
  Number OutOf(const Number& a) const {
    Number plain_one{};
    plain_one[0] = 1;
    return MontgomeryProduct(a, plain_one);
  }
  // Square-and-multiply over all 384 exponent bits from the top. Base and result are in Montgomery
  // form, and leading zero bits only square one, which stays one.
  Number Power(const Number& base, const Number& exponent) const {
    Number result = one;
    for (size_t bit = 32 * kLimbs; bit-- > 0;) {
      result = MontgomeryProduct(result, result);
      if (Bit(exponent, bit)) result = MontgomeryProduct(result, base);
    }
    return result;
  }
};

}  // namespace

bool DecompressP384Point(const uint8_t compressed[kCompressedPointSize], platform::P384PublicKey& out) {
  const uint8_t prefix = compressed[0];
  // The prefix byte carries the parity of y: 0x02 for even, 0x03 for odd. x must also be below p.
  if (prefix != 0x02 && prefix != 0x03) return false;
  const Number x = FromBytes(compressed + 1);
  if (!Less(x, kPrime)) return false;
  const Montgomery field;
  const Number mx = field.Into(x);
  const Number x_cubed = MontgomeryProduct(MontgomeryProduct(mx, mx), mx);
  const Number three_x = AddMod(AddMod(mx, mx), mx);
  // The curve's right side, x^3 - 3x + b, kept in Montgomery form; b enters it through Into.
  const Number right = AddMod(SubMod(x_cubed, three_x), field.Into(kB));
  const Number root = field.Power(right, kRootExponent);
  // Half the values of x have no point: their right side is no square.
  if (MontgomeryProduct(root, root) != right) return false;
  Number y = field.OutOf(root);
  // Parity is read from plain y. Because p is odd, p - y has the other parity; a zero y has no odd
  // partner and fails for prefix 0x03.
  if (static_cast<uint8_t>(y[0] & 1) != (prefix & 1)) {
    if (IsZero(y)) return false;
    Number negated = kPrime;
    Subtract(negated, y);
    y = negated;
  }
  std::memcpy(out.x, compressed + 1, kP384FieldSize);
  ToBytes(y, out.y);
  return true;
}

void CompressP384Point(const platform::P384PublicKey& point, uint8_t out[kCompressedPointSize]) {
  // The low bit of the last big-endian y byte is y's parity, added onto 0x02.
  out[0] = static_cast<uint8_t>(0x02 | (point.y[kP384FieldSize - 1] & 1));
  std::memcpy(out + 1, point.x, kP384FieldSize);
}

}  // namespace bw::signature
