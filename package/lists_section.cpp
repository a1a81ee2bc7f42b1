/*
 * Joins four path lists in a fixed order (old files, new files, empty folders, zero-size files),
 * checksums the joined bytes, and stores them coded only when that is shorter. The section header
 * carries the magic, the four sizes, the Adler-32 and the stored size. The reader splits the
 * joined bytes back by the four sizes, so writer and reader must keep the same order.
 */
#include "package/lists_section.h"

#include <limits>

#include "core/checksum/adler32.h"
#include "package/byte_io.h"
#include "package/entropy_coder.h"
#include "package/format_constants.h"
#include "package/result_codes.h"

namespace bw::package {

uint32_t WriteListsSection(const ListsSection& lists, std::vector<uint8_t>& out) {
  const std::vector<uint8_t>* parts[] = {&lists.old_files, &lists.new_files, &lists.empty_folders,
                                         &lists.zero_size_files};
  uint64_t sum = 0;
  for (const auto* p : parts) {
    // Each size must fit a 32-bit word. The sum must be nonzero and no more than INT32_MAX,
    // because the reader rejects stored sizes that are zero or negative as int32.
    if (p->size() > std::numeric_limits<uint32_t>::max()) return kListsStoredSizeZero;
    sum += p->size();
  }
  if (sum == 0 || sum > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
    return kListsStoredSizeZero;
  std::vector<uint8_t> joined;
  joined.reserve(static_cast<size_t>(sum));
  for (const auto* p : parts) AppendBytes(joined, *p);
  // The checksum covers the raw joined bytes, not the stored ones, so a raw section carries it
  // too.
  const uint32_t adler = Adler32(kAdlerSeed, joined.data(), joined.size());
  EncodedStream coded = EntropyEncode(joined, kAdlerSeed);
  // Stored raw unless coding makes it smaller: a stored size equal to the sum
  // is what tells the reader the lists are raw.
  const bool use_coded = !coded.bytes.empty() && coded.bytes.size() < joined.size();
  // With 100 joined bytes and a 100-byte coded stream, the raw bytes are stored and the stored
  // size equals the sum.
  const std::vector<uint8_t>& stored = use_coded ? coded.bytes : joined;

  AppendU32(out, kListsMagic);
  for (const auto* p : parts) AppendU32(out, static_cast<uint32_t>(p->size()));
  AppendU32(out, adler);
  AppendU32(out, static_cast<uint32_t>(stored.size()));
  AppendBytes(out, stored);
  return kOk;
}

uint32_t ReadListsSection(ByteSource& in, ListsSection& lists) {
  if (!in.IsOpen()) return kNoPackage;
  uint8_t word[4];
  if (!in.ReadExact(word, 4) || LoadU32(word) != kListsMagic) return kListsBadMagic;
  uint32_t sizes[4];
  for (uint32_t& size : sizes) {
    if (!in.ReadExact(word, 4)) return kListsSizeShort;
    size = LoadU32(word);
  }
  if (!in.ReadExact(word, 4)) return kListsDataShort;
  const uint32_t adler = LoadU32(word);
  if (!in.ReadExact(word, 4)) return kListsDataShort;
  const uint32_t stored_size = LoadU32(word);
  // A stored size of 0x80000000 or more is negative as int32 and is refused.
  if (stored_size == 0 || static_cast<int32_t>(stored_size) < 0) return kListsStoredSizeZero;
  // Checking against the remaining input before allocating keeps a false size from reserving
  // memory the input cannot fill.
  if (stored_size > in.Remaining()) return kListsDataShort;
  std::vector<uint8_t> stored(stored_size);
  if (!in.ReadExact(stored.data(), stored.size())) return kListsDataShort;

  // Summing in 64 bits keeps four 32-bit sizes from wrapping. A stored size equal to this sum is
  // always taken as raw.
  const uint64_t sum = uint64_t{sizes[0]} + sizes[1] + sizes[2] + sizes[3];
  std::vector<uint8_t> joined;
  if (stored_size == sum) {
    joined = std::move(stored);  // raw: no checksum test
  } else {
    // The first stored byte must be a valid method byte before decoding is attempted.
    if (!IsStreamType(stored[0]) || sum > std::numeric_limits<size_t>::max()) return kListsUnpackFailed;
    DecodedStream unpacked = EntropyDecode(stored, kAdlerSeed, static_cast<size_t>(sum));
    if (unpacked.status != EntropyStatus::kOk) return kListsUnpackFailed;
    if (unpacked.adler != adler) return kListsChecksum;
    joined = std::move(unpacked.bytes);
  }
  std::vector<uint8_t>* parts[] = {&lists.old_files, &lists.new_files, &lists.empty_folders,
                                   &lists.zero_size_files};
  size_t at = 0;
  // Relies on `joined` holding the sum of the sizes. The lists are assigned only here, so on any
  // earlier error they keep their old contents.
  for (size_t i = 0; i < 4; ++i) {
    parts[i]->assign(joined.begin() + static_cast<std::ptrdiff_t>(at),
                     joined.begin() + static_cast<std::ptrdiff_t>(at + sizes[i]));
    at += sizes[i];
  }
  return kOk;
}

}  // namespace bw::package
