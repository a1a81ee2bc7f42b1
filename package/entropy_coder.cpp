/*
 * Packs a byte buffer into a self-describing stream and unpacks it again. On writing,
 * HuffmanPayload counts byte frequencies, LengthCounts builds a length-limited Huffman tree over
 * the symbols sorted by count, and AssignLengths and AssignCodes turn the per-length counts into
 * canonical codes that are packed into 64-bit words. EntropyEncode keeps that payload only when
 * the coded stream is no longer than the input, and stores the bytes otherwise. On reading,
 * EntropyDecode checks the header and the caller's expected length, then hands the payload to the
 * stored copy, DecodeHuffman or DecodeRunLength. Writer and reader derive codes from the
 * per-length counts and the symbol order alone, so only those travel in the payload.
 */
#include "package/entropy_coder.h"

#include <algorithm>
#include <array>
#include <limits>

#include "core/checksum/adler32.h"
#include "package/byte_io.h"
#include "package/format_constants.h"

namespace bw::package {
namespace {

// One entry per possible 12-bit prefix, so DecodeHuffman resolves any code with a single lookup on
// the top bits of its window.
constexpr size_t kCodeTableSize = size_t{1} << kMaxCodeLength;
constexpr size_t kCountFieldsSize = 2 * (kMaxCodeLength + 1);  // 26
constexpr size_t kHuffmanFixedSize = 8 + 1 + kCountFieldsSize;  // before values and words
// Run-length streams come only from other writers and can expand enormously;
// no section of a package needs more than this.
constexpr size_t kMaxRunLengthOutput = size_t{256} << 20;

// One distinct byte value and how often it occurs; lists of these are kept in ascending count
// order.
struct Symbol {
  uint8_t value;
  uint64_t count;
};

// Code lengths per list entry (the list sorted by ascending count), longest
// first, limited to 12 bits.
std::array<int, kMaxCodeLength + 1> LengthCounts(const std::vector<Symbol>& symbols) {
  // Indexed by code length; counts[0] stays 0 here, and the counts for lengths 1 to 12 add up to
  // k, including after the cut below.
  std::array<int, kMaxCodeLength + 1> counts{};
  const size_t k = symbols.size();
  // A lone symbol has no tree to build but still gets a one-bit code, so the writer emits one bit
  // per input byte.
  if (k == 1) {
    counts[1] = 1;
    return counts;
  }
  // Two queues: the sorted leaves and the combined nodes in creation order.
  // Node i's children are recorded through parent links; index < k is a leaf.
  struct Node {
    uint64_t weight;
  };
  std::vector<Node> nodes;
  nodes.reserve(k);
  // Indexed by element id: leaves are 0 to k-1 and combined nodes start at k; 2k slots cover the k
  // - 1 combined nodes.
  std::vector<size_t> parent(2 * k, 0);
  // An absent element must never be chosen, whatever the real weights are.
  constexpr uint64_t kAbsent = std::numeric_limits<uint64_t>::max() / 4;
  size_t leaf = 0;
  size_t node = 0;
  auto leaf_weight = [&](size_t i) { return i < k ? symbols[i].count : kAbsent; };
  auto node_weight = [&](size_t i) { return i < nodes.size() ? nodes[i].weight : kAbsent; };
  // Runs while more than one element is left across both queues; the survivor is the root.
  // Example: counts 1, 1, 2 first merge the two leaves into a node of 2, then the leaf of 2 with
  // that node into the root of 4.
  while ((k - leaf) + (nodes.size() - node) > 1) {
    const uint64_t two_leaves = leaf_weight(leaf) + leaf_weight(leaf + 1);
    const uint64_t leaf_node = leaf_weight(leaf) + node_weight(node);
    const uint64_t two_nodes = node_weight(node) + node_weight(node + 1);
    const size_t id = k + nodes.size();
    size_t a = 0;
    size_t b = 0;
    // On equal sums, two leaves win over a leaf and a node, which win over two nodes.
    if (two_leaves <= leaf_node && two_leaves <= two_nodes) {
      a = leaf++;
      b = leaf++;
    } else if (leaf_node <= two_nodes) {
      a = leaf++;
      b = k + node++;
    } else {
      a = k + node++;
      b = k + node++;
    }
    parent[a] = id;
    parent[b] = id;
    const uint64_t wa = a < k ? symbols[a].count : nodes[a - k].weight;
    const uint64_t wb = b < k ? symbols[b].count : nodes[b - k].weight;
    nodes.push_back({wa + wb});
  }
  // Parents are created after their children, so walking down from the root
  // (the last node) gives every depth in one pass.
  std::vector<int> depth(k + nodes.size(), 0);
  // The root keeps depth 0; in the example the count-2 leaf gets depth 1 and the two count-1
  // leaves depth 2.
  for (size_t i = k + nodes.size() - 1; i-- > 0;) depth[i] = depth[parent[i]] + 1;

  int cut = 0;
  for (size_t i = 0; i < k; ++i) {
    // Leaves deeper than 12 are clamped to length 12, which leaves more 12-bit codes than a prefix
    // code can hold until the loop below adjusts the counts.
    if (depth[i] > static_cast<int>(kMaxCodeLength)) {
      ++cut;
      ++counts[kMaxCodeLength];
    } else {
      ++counts[static_cast<size_t>(depth[i])];
    }
  }
  if (cut >= 1) {
    // Each step lowers the Kraft sum by 2^-12, which is enough to turn the
    // cut depths back into a prefix code.
    for (int step = 0; step < std::max(cut - 1, 1); ++step) {
      // Takes one code from the longest length below 12 that has any, turns it into two codes one
      // bit longer, and removes one 12-bit code, so the total stays k.
      size_t len = kMaxCodeLength - 1;
      while (len > 0 && counts[len] == 0) --len;
      if (len == 0) break;
      --counts[len];
      counts[len + 1] += 2;
      --counts[kMaxCodeLength];
    }
  }
  return counts;
}

// Lengths of the list entries as the counts give them: the first count[12]
// entries get 12, the next count[11] get 11, and so on. Entries past the sum
// of the counts get 0 (no code).
std::vector<unsigned> AssignLengths(size_t k, const std::array<int, kMaxCodeLength + 1>& counts) {
  // Example: counts[2] = 2 and counts[1] = 1 with k = 3 give lengths 2, 2, 1, so the rarest
  // entries get the longest codes.
  std::vector<unsigned> lengths(k, 0);
  size_t i = 0;
  for (unsigned len = kMaxCodeLength; len >= 1 && i < k; --len) {
    for (int c = 0; c < counts[len] && i < k; ++c) lengths[i++] = len;
  }
  return lengths;
}

// Canonical codes, walking from the last list entry. Returns false when a code
// does not fit its length (the table ends there; codes[] past it stay unset).
bool AssignCodes(const std::vector<unsigned>& lengths,
                 const std::array<int, kMaxCodeLength + 1>& counts, std::vector<uint32_t>& codes,
                 size_t& assigned_from) {
  // next[len] is the first canonical code of that length. With counts[1] = 1 and counts[2] = 2,
  // next[1] = 0 and next[2] = 2.
  std::array<uint64_t, kMaxCodeLength + 1> next{};
  for (size_t len = 1; len <= kMaxCodeLength; ++len)
    next[len] = (next[len - 1] + static_cast<uint64_t>(counts[len - 1])) * 2;
  codes.assign(lengths.size(), 0);
  assigned_from = lengths.size();
  // Walking backwards gives the smallest codes to the most frequent entries: lengths 2, 2, 1 get
  // codes 11, 10 and 0.
  for (size_t i = lengths.size(); i-- > 0;) {
    const unsigned len = lengths[i];
    if (len == 0) {
      assigned_from = i;
      continue;
    }
    const uint64_t code = next[len]++;
    if (code >= (uint64_t{1} << len)) return false;
    codes[i] = static_cast<uint32_t>(code);
    assigned_from = i;
  }
  return true;
}

void AppendStreamHeader(std::vector<uint8_t>& out, uint8_t type, uint32_t n, uint32_t m,
                        uint32_t adler) {
  AppendU8(out, type);
  AppendU32(out, n);
  AppendU32(out, m);
  AppendU32(out, adler);
}

// Type 19 payload, or nothing when the estimate says coding does not pay.
std::vector<uint8_t> HuffmanPayload(std::span<const uint8_t> input) {
  std::array<uint64_t, 256> freq{};
  for (uint8_t b : input) ++freq[b];
  std::vector<Symbol> symbols;
  for (size_t v = 0; v < 256; ++v)
    if (freq[v] != 0) symbols.push_back({static_cast<uint8_t>(v), freq[v]});
  // Symbols were collected in ascending byte order, so the stable sort keeps equal counts in that
  // order and the layout is deterministic.
  std::stable_sort(symbols.begin(), symbols.end(),
                   [](const Symbol& a, const Symbol& b) { return a.count < b.count; });
  const size_t k = symbols.size();
  const auto counts = LengthCounts(symbols);
  const std::vector<unsigned> lengths = AssignLengths(k, counts);

  uint64_t total_bits = 0;
  for (size_t i = 0; i < k; ++i) total_bits += lengths[i] * symbols[i].count;
  // Estimated payload bytes. Comparing whole hundreds means any input under 100 bytes is stored;
  // 1000 copies of one byte estimate 1 + 125 + 40 = 166, and 1 < 10 lets coding proceed.
  const uint64_t estimate = k + total_bits / 8 + 40;
  if (estimate / 100 >= input.size() / 100) return {};

  std::vector<uint32_t> codes;
  size_t assigned_from = 0;
  // A failed code assignment falls back to the stored form.
  if (!AssignCodes(lengths, counts, codes, assigned_from)) return {};
  std::array<uint32_t, 256> code_of{};
  std::array<unsigned, 256> length_of{};
  for (size_t i = 0; i < k; ++i) {
    code_of[symbols[i].value] = codes[i];
    length_of[symbols[i].value] = lengths[i];
  }

  std::vector<uint8_t> payload;
  payload.reserve(kHuffmanFixedSize + k + total_bits / 8 + 16);
  // Layout: n, payload length minus 8, k - 1, the k values in list order, 13 big-endian counts,
  // then the code words.
  AppendU32(payload, static_cast<uint32_t>(input.size()));
  AppendU32(payload, 0);  // payload length - 8, filled in below
  AppendU8(payload, static_cast<uint8_t>(k - 1));
  for (const Symbol& s : symbols) AppendU8(payload, s.value);
  for (size_t len = 0; len <= kMaxCodeLength; ++len)
    AppendU16BigEndian(payload, static_cast<uint16_t>(counts[len]));

  // Codes enter acc most significant bit first; each completed 64-bit word is appended and a new
  // one begun.
  uint64_t acc = 0;
  unsigned bits = 0;
  for (uint8_t b : input) {
    const unsigned len = length_of[b];
    const uint64_t code = code_of[b];
    if (bits + len <= 64) {
      acc = (acc << len) | code;
      bits += len;
    } else {
      // The code straddles a word boundary: its top first bits finish this word and its remaining
      // low bits start the next.
      const unsigned first = 64 - bits;
      acc = (acc << first) | (code >> (len - first));
      AppendU64(payload, acc);
      bits = len - first;
      acc = code & ((uint64_t{1} << bits) - 1);
    }
    if (bits == 64) {
      AppendU64(payload, acc);
      acc = 0;
      bits = 0;
    }
  }
  // The last partial word is left-aligned with zero padding; 1000 one-bit codes fill 15 words and
  // 40 bits of a 16th.
  if (bits > 0) AppendU64(payload, acc << (64 - bits));
  StoreU32(payload.data() + 4, static_cast<uint32_t>(payload.size() - 8));
  return payload;
}

// ---- reading ------------------------------------------------------------------

bool DecodeHuffman(std::span<const uint8_t> payload, size_t n, std::vector<uint8_t>& out) {
  ByteReader in(payload);
  uint8_t k_minus_one = 0;
  std::span<const uint8_t> values;
  if (!in.Skip(8) || !in.ReadU8(k_minus_one) || !in.ReadBytes(size_t{k_minus_one} + 1, values))
    return false;
  std::array<int, kMaxCodeLength + 1> counts{};
  for (size_t len = 0; len <= kMaxCodeLength; ++len) {
    uint16_t c = 0;
    if (!in.ReadU16BigEndian(c)) return false;
    counts[len] = c;
  }
  // Everything after the counts is code words; a trailing partial word is ignored.
  const std::span<const uint8_t> words = in.Rest();
  const size_t word_count = words.size() / 8;
  const uint64_t total_bits = static_cast<uint64_t>(word_count) * 64;
  // Every code is at least one bit long.
  if (n > total_bits) return false;

  // Lengths and codes are rebuilt exactly as the writer made them, from the counts and the number
  // of values.
  const std::vector<unsigned> lengths = AssignLengths(values.size(), counts);
  std::vector<uint32_t> codes;
  size_t assigned_from = 0;
  // When assignment stops early, assigned_from marks the first entry that got a code, and only
  // entries from there fill the table.
  AssignCodes(lengths, counts, codes, assigned_from);

  // table entry: symbol in the low byte, length above it; 0 = no code.
  std::vector<uint16_t> table(kCodeTableSize, 0);
  for (size_t i = assigned_from; i < values.size(); ++i) {
    const unsigned len = lengths[i];
    if (len == 0) continue;
    // Each code fills every slot whose top bits equal it: length-1 code 0 takes slots 0 to 2047,
    // length-2 code 10 takes 2048 to 3071.
    const size_t first = static_cast<size_t>(codes[i]) << (kMaxCodeLength - len);
    const size_t last = first + (size_t{1} << (kMaxCodeLength - len));
    for (size_t e = first; e < last; ++e) {
      if (table[e] != 0) return false;  // overlapping codes: not a prefix code
      // The length in the high byte keeps a real entry nonzero even for byte value 0.
      table[e] = static_cast<uint16_t>(len << 8 | values[i]);
    }
  }

  // Reads past the last word give zeros; the total_bits test below rejects any code that would end
  // in those bits.
  auto word = [&](size_t i) -> uint64_t { return i < word_count ? LoadU64(words.data() + 8 * i) : 0; };
  out.resize(n);
  uint64_t bitpos = 0;
  for (size_t produced = 0; produced < n; ++produced) {
    const size_t wi = static_cast<size_t>(bitpos / 64);
    const unsigned off = static_cast<unsigned>(bitpos % 64);
    // A 64-bit window starting at bitpos, built from up to two words; its top 12 bits index the
    // table.
    uint64_t window = word(wi) << off;
    if (off != 0) window |= word(wi + 1) >> (64 - off);
    const uint16_t entry = table[static_cast<size_t>(window >> (64 - kMaxCodeLength))];
    const unsigned len = entry >> 8;
    if (len == 0 || bitpos + len > total_bits) return false;
    out[produced] = static_cast<uint8_t>(entry & 0xFF);
    bitpos += len;
  }
  return true;
}

uint64_t LoadUnit(const uint8_t* p, size_t unit) {
  switch (unit) {
    case 1: return p[0];
    case 4: return LoadU32(p);
    default: return LoadU64(p);
  }
}

bool DecodeRunLength(std::span<const uint8_t> payload, size_t unit, size_t n,
                     std::vector<uint8_t>& out) {
  out.clear();
  out.reserve(std::min(n, payload.size() * 2));
  const size_t m = payload.size();
  size_t pos = 0;
  // Group header: two bytes (repeat, literal count) for 8-bit units, otherwise one unit holding
  // the repeat in its low half and the literal count in its high half.
  const size_t header = unit == 1 ? 2 : unit;
  if (!(unit == 1 && m < 3)) {
    // Each group copies its literal units, then appends repeat more copies of the last unit
    // written. Example: 3, 2, 'a', 'b' gives 'a', 'b', 'b', 'b', 'b'.
    while (m - pos >= header) {
      uint64_t repeat = 0;
      uint64_t literals = 0;
      if (unit == 1) {
        repeat = payload[pos];
        literals = payload[pos + 1];
      } else {
        const uint64_t word = LoadUnit(payload.data() + pos, unit);
        const unsigned half = unit == 4 ? 16 : 32;
        repeat = word & ((uint64_t{1} << half) - 1);
        literals = word >> half;
      }
      const uint64_t literal_bytes = literals * unit;
      if (literal_bytes > m - pos - header) break;  // not a whole group
      pos += header;
      // Output is checked against n before each copy, so no group can grow it past the expected
      // length.
      if (literal_bytes > n - out.size()) return false;
      out.insert(out.end(), payload.begin() + static_cast<std::ptrdiff_t>(pos),
                 payload.begin() + static_cast<std::ptrdiff_t>(pos + literal_bytes));
      pos += static_cast<size_t>(literal_bytes);
      if (repeat == 0) continue;
      if (out.size() < unit) return false;
      // Dividing the room by unit, instead of multiplying repeat by it, keeps the test free of
      // overflow.
      if (repeat > (n - out.size()) / unit) return false;
      const size_t start = out.size() - unit;
      for (uint64_t r = 0; r < repeat; ++r)
        for (size_t b = 0; b < unit; ++b) out.push_back(out[start + b]);
    }
  }
  // Bytes after the last whole group are copied unchanged, also bounded by n.
  if (m - pos > n - out.size()) return false;
  out.insert(out.end(), payload.begin() + static_cast<std::ptrdiff_t>(pos), payload.end());
  return true;
}

}  // namespace

bool IsStreamType(uint8_t first_byte) {
  return first_byte >= kStreamTypeFirst && first_byte <= kStreamTypeLast;
}

EncodedStream EntropyEncode(std::span<const uint8_t> input, uint32_t adler_start) {
  EncodedStream result;
  // An empty input becomes a lone 0 byte with no header, which EntropyDecode reports as a bad
  // type.
  if (input.empty()) {
    result.bytes.push_back(0);
    return result;
  }
  if (input.size() > std::numeric_limits<uint32_t>::max()) return result;
  const auto n = static_cast<uint32_t>(input.size());
  if (adler_start != 0) result.adler = Adler32(adler_start, input.data(), input.size());

  std::vector<uint8_t> payload = HuffmanPayload(input);
  // Huffman is kept only when header plus payload is no longer than the raw input; otherwise m
  // equals n.
  if (!payload.empty() && input.size() >= payload.size() + kStreamHeaderSize) {
    result.bytes.reserve(kStreamHeaderSize + payload.size());
    AppendStreamHeader(result.bytes, kStreamHuffman, n, static_cast<uint32_t>(payload.size()),
                       result.adler);
    AppendBytes(result.bytes, payload);
  } else {
    result.bytes.reserve(kStreamHeaderSize + input.size());
    AppendStreamHeader(result.bytes, kStreamStored, n, n, result.adler);
    AppendBytes(result.bytes, input);
  }
  return result;
}

DecodedStream EntropyDecode(std::span<const uint8_t> stream, uint32_t adler_start,
                            size_t expected_size) {
  DecodedStream result;
  ByteReader in(stream);
  uint8_t type = 0;
  uint32_t n = 0;
  uint32_t m = 0;
  uint32_t stored_adler = 0;
  if (!in.ReadU8(type)) {
    result.status = EntropyStatus::kTruncated;
    return result;
  }
  if (type != kStreamStored && type != kStreamHuffman && type != kStreamRle8 &&
      type != kStreamRle32 && type != kStreamRle64) {
    result.status = EntropyStatus::kBadType;
    return result;
  }
  std::span<const uint8_t> payload;
  if (!in.ReadU32(n) || !in.ReadU32(m) || !in.ReadU32(stored_adler) || !in.ReadBytes(m, payload)) {
    result.status = EntropyStatus::kTruncated;
    return result;
  }
  // Checked before any decoding, so a header's n cannot size the output beyond what the caller
  // asked for.
  if (n != expected_size) {
    result.status = EntropyStatus::kSizeMismatch;
    return result;
  }

  bool ok = false;
  switch (type) {
    case kStreamStored:
      // A stored payload may be longer than n; only its first n bytes are taken.
      ok = n <= m;
      if (ok) result.bytes.assign(payload.begin(), payload.begin() + n);
      break;
    case kStreamHuffman:
      ok = DecodeHuffman(payload, n, result.bytes);
      break;
    default:
      ok = n <= kMaxRunLengthOutput &&
           DecodeRunLength(payload, type == kStreamRle8 ? 1 : type == kStreamRle32 ? 4 : 8, n,
                           result.bytes);
      break;
  }
  if (!ok) {
    // Every failure returns empty bytes, so callers never see a partial result.
    result.bytes.clear();
    result.status = EntropyStatus::kCorrupt;
    return result;
  }
  // A decoder can succeed yet produce fewer than n bytes, as when a run-length payload ends early.
  if (result.bytes.size() != n) {
    result.bytes.clear();
    result.status = EntropyStatus::kSizeMismatch;
    return result;
  }
  if (adler_start != 0) result.adler = Adler32(adler_start, result.bytes.data(), result.bytes.size());
  result.consumed = kStreamHeaderSize + m;
  result.status = EntropyStatus::kOk;
  return result;
}

}  // namespace bw::package
