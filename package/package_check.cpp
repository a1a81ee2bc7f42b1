#include "package/package_check.h"

#include <array>
#include <vector>

#include "core/checksum/crc32c.h"
#include "core/pools/read_pool.h"
#include "core/text/format.h"
#include "package/block_stream.h"
#include "package/block_walk.h"
#include "package/byte_io.h"
#include "package/delta_record_format.h"
#include "package/format_constants.h"
#include "package/front_binding.h"
#include "package/header_cipher.h"
#include "package/lists_section.h"
#include "package/path_lists.h"
#include "package/record_stream_source.h"
#include "package/result_codes.h"

namespace bw::package {
namespace {

// The most a deflate stream of `raw` bytes can take: stored blocks cost five
// bytes per block, and no writer makes blocks small enough to need more than
// this margin. A stored length above it is damage, refused before the stored
// bytes are read into memory, so that the buffer stays near the block size.
uint64_t MaxStoredLength(uint32_t raw) { return uint64_t{raw} + raw / 64 + 256; }

// Pages of 16 KiB at most: the check reads each stream once, in order.
template <typename T>
using Stream = decode_memory_buffering::decoding_mem_alloc_and_read_pool_w_file_handle<T, 16384 / sizeof(T), 1,
                                                                                        RecordStreamSource>;

// Bits taken most significant first from a stream of u64 words.
class Bits {
 public:
  explicit Bits(Stream<uint64_t>& words) : words_(words) {}
  bool Next() {
    if (left_ == 0) {
      word_ = words_.Next();
      left_ = 64;
    }
    --left_;
    return (word_ >> left_) & 1u;
  }

 private:
  Stream<uint64_t>& words_;
  uint64_t word_ = 0;
  int left_ = 0;
};

// Far more than any file a delta rebuilds; keeps the running total from
// wrapping on a record of billions of long copies.
constexpr uint64_t kMaxBuilt = uint64_t{1} << 48;

// Checks one QTB3 record from its "ULEB" tag (`in` stands there) to
// `record_end`. Returns the cause of the first fault found.
std::optional<std::u16string> CheckDeltaRecord(ByteSource& in, uint64_t record_end, bool& keyed) {
  uint8_t tag[4];
  if (!in.ReadExact(tag, sizeof tag) || LoadU32(tag) != kTagUleb) return u"the delta record lacks its ULEB tag";
  std::array<uint8_t, kDeltaPairSize> pair{};
  if (!in.ReadExact(pair.data(), pair.size())) return u"the package ends inside this delta record";
  if (pair[0] == kCipherModeKeyFile) {
    // Keyed with a key file the package does not carry: its header cannot be
    // read here, and without it neither can its streams.
    keyed = true;
    return std::nullopt;
  }
  HeaderPair parsed;
  if (ParseHeaderPair(pair, HeaderKind::kDelta, nullptr, parsed) != 0 || parsed.record.size() != kDeltaHeaderSize)
    return u"the delta record's header does not match its checksum";
  const DeltaHeader header =
      ParseDeltaHeader(std::span<const uint8_t, kDeltaHeaderSize>(parsed.record.data(), kDeltaHeaderSize));
  uint8_t count_bytes[4];
  if (!in.ReadExact(count_bytes, sizeof count_bytes)) return u"the package ends inside this delta record";
  const uint32_t commands = LoadU32(count_bytes);
  if (commands < 1) return u"the delta record has no commands";

  const bool sable = header.sable != 0;
  RecordStreamSource source(in, record_end);
  // Literal bytes cannot be checked without the OLD file; only the stream's
  // length matters, so its pool takes a single byte.
  decode_memory_buffering::decoding_mem_alloc_and_read_pool_w_file_handle<uint8_t, 1, 1, RecordStreamSource> literals(
      source);
  Stream<uint64_t> command_words(source);
  std::optional<Stream<uint64_t>> source_words;
  if (sable) source_words.emplace(source);
  Stream<uint32_t> offsets(source);
  Stream<uint8_t> high_bytes(source);
  Stream<uint8_t> low_bytes(source);
  Stream<uint8_t> extension(source);
  const auto any = [&](auto&& has) {
    return has(literals) || has(command_words) || (source_words && has(*source_words)) || has(offsets) ||
           has(high_bytes) || has(low_bytes) || has(extension);
  };
  if (any([](auto& s) { return s.error(); })) return u"a stream of the delta record runs past the record's end";

  Bits command_bits(command_words);
  std::optional<Bits> source_bits;
  if (source_words) source_bits.emplace(*source_words);
  uint64_t literal_bytes = 0;
  uint64_t built = 0;
  for (uint32_t n = 0; n < commands; ++n) {
    const bool copy = command_bits.Next();
    const uint8_t high = high_bytes.Next();
    const uint8_t low = low_bytes.Next();
    uint64_t length = static_cast<uint64_t>(high) << 8 | low;
    uint64_t offset = 0;
    bool from_new = false;
    if (copy) {
      uint32_t long_value = 0;
      if (length == kLongCopyEscape) {
        for (int i = 0; i < 4; ++i) long_value = long_value << 8 | extension.Next();
      }
      length = DecodeCopyLength(high, low, long_value, extension.Next());
      from_new = source_bits && source_bits->Next();
      offset = offsets.Next();
    }
    // Each command takes at least one byte of two streams, so a record runs
    // out of elements after at most its own length in commands.
    if (any([](auto& s) { return s.ended(); })) {
      return Format(u"the streams of the delta record end at its command %u of %u", n + 1, commands);
    }
    if (!copy) {
      literal_bytes += length;
    } else if (from_new) {
      // Copied in pieces, each from bytes that exist when it is read: the
      // first piece is the largest, so it decides.
      if (offset > built || std::min<uint64_t>(length, kCopyPieceSize) > built - offset)
        return Format(u"command %u of the delta record copies bytes not yet built", n + 1);
    } else if (offset > header.old_size || length > header.old_size - offset) {
      return Format(u"command %u of the delta record copies from beyond the end of the OLD file (%u bytes)", n + 1,
                    header.old_size);
    }
    built += length;
    if (built > kMaxBuilt) return u"the delta record builds more bytes than any file holds";
  }
  if (any([](auto& s) { return s.error(); })) return u"a stream of the delta record cannot be read";
  if (literal_bytes != literals.length()) {
    return Format(u"the literal stream of the delta record holds %u bytes but its commands take %llu",
                  literals.length(), literal_bytes);
  }
  // The header holds the size's low 32 bits.
  if (static_cast<uint32_t>(built) != header.new_size) {
    return Format(u"the delta record builds %llu bytes but its header gives %u", built, header.new_size);
  }
  return std::nullopt;
}

}  // namespace

std::optional<IntegrityFault> CheckListsSection(ByteSource& in) {
  const uint64_t start = in.Position();
  const auto fault = [start](std::u16string what) { return IntegrityFault{0, start, std::move(what)}; };
  ListsSection lists;
  switch (const uint32_t code = ReadListsSection(in, lists)) {
    case kOk: break;
    case kListsBadMagic: return fault(u"the lists section lacks its marker");
    case kListsSizeShort:
    case kListsDataShort: return fault(u"the package ends inside the lists section");
    case kListsStoredSizeZero: return fault(u"the lists section gives a stored size of 0");
    case kListsChecksum: return fault(u"the lists do not match their checksum");
    default: return fault(Format(u"the lists section cannot be unpacked (code %u)", code));
  }
  DecodedFileList files;
  if (DecodeFileList(lists.old_files, files) != kOk) return fault(u"the list of OLD files is damaged");
  if (DecodeFileList(lists.new_files, files) != kOk) return fault(u"the list of NEW files is damaged");
  std::vector<FolderEntry> folders;
  if (DecodeEmptyFolderList(lists.empty_folders, folders) != kOk)
    return fault(u"the list of empty folders is damaged");
  std::vector<ZeroSizeFileEntry> zero_size;
  if (DecodeZeroSizeFileList(lists.zero_size_files, zero_size) != kOk)
    return fault(u"the list of zero-size files is damaged");
  return std::nullopt;
}

namespace {

// What the full depth adds for one block: its data inflated and checked, or
// its delta record walked. Reached only through a pointer, so a program that
// checks the structure alone (the installer) does not carry it.
using DeepCheck = std::optional<std::u16string> (*)(const WalkedBlock& block, ByteSource& at, uint32_t block_size,
                                                    std::vector<uint8_t>& raw, IntegrityTally& t);

std::optional<std::u16string> CheckBlockContent(const WalkedBlock& block, ByteSource& at, uint32_t block_size,
                                                std::vector<uint8_t>& raw, IntegrityTally& t) {
  if (block.tag == kTagQtb1) {
    if (ReadQtb1Data(at, block.qtb1, block_size, raw) != BlockStatus::kOk)
      return u"the block's data does not inflate to its length";
    if (Crc32c(raw) != block.qtb1.crc) return u"the block's data does not match its checksum";
    return std::nullopt;
  }
  if (block.tag == kTagQtb3) {
    bool keyed = false;
    if (std::optional<std::u16string> why = CheckDeltaRecord(at, block.end, keyed)) return why;
    if (keyed) ++t.keyed_records;
  }
  return std::nullopt;
}

std::optional<IntegrityFault> CheckBlocks(ByteSource& in, const PackageFront& front, DeepCheck deep,
                                          IntegrityTally* tally) {
  IntegrityTally local;
  IntegrityTally& t = tally != nullptr ? *tally : local;
  t = IntegrityTally{};
  const uint32_t block_size = front.options.block_buffer_size;

  std::optional<IntegrityFault> fault;
  uint32_t counted = 0;  // blocks as the decoder counts them against the trailer
  uint32_t trailer_count = 0;
  uint64_t trailer_end = 0;
  std::vector<uint8_t> raw;
  const auto visit = [&](const WalkedBlock& block, ByteSource& at) {
    if (block.tag == kTagQtbe) {
      trailer_count = block.trailer_count;
      trailer_end = block.end;
      return true;
    }
    ++t.blocks;
    const auto stop = [&](std::u16string what) {
      fault = IntegrityFault{t.blocks, block.position, std::move(what)};
      return false;
    };
    if (block.tag == kTagQtb1) {
      const Qtb1Header& h = block.qtb1;
      ++t.data_blocks;
      t.data_bytes += h.raw_length;
      ++counted;
      // The encoder never writes one, and readers differ on where such a
      // block ends: the decoder takes the length word alone.
      if (h.raw_length == 0) return stop(u"the data block carries no bytes");
      if (h.storage != kStorageRaw && h.storage != kStorageZlib)
        return stop(Format(u"the data block's storage byte is %u, neither raw nor zlib", h.storage));
      if (h.raw_length > block_size) {
        return stop(Format(u"the data block holds %u bytes, more than the package's block size of %u",
                           h.raw_length, block_size));
      }
      const bool fits = h.storage == kStorageRaw ? h.stored_length == h.raw_length
                                                 : h.stored_length <= MaxStoredLength(h.raw_length);
      if (!fits) {
        return stop(Format(u"the data block stores %u bytes, which cannot hold its %u bytes of data", h.stored_length,
                           h.raw_length));
      }
      if (deep == nullptr) return true;
      if (std::optional<std::u16string> why = deep(block, at, block_size, raw, t)) return stop(std::move(*why));
      return true;
    }
    if (block.tag == kTagQtb3) {
      ++t.delta_records;
      ++counted;
      if (deep == nullptr) return true;
      if (std::optional<std::u16string> why = deep(block, at, block_size, raw, t)) return stop(std::move(*why));
      return true;
    }
    ++t.copy_blocks;
    if (block.qtb0.total_length >= 1) ++counted;
    return true;
  };
  const BlockWalk walk = WalkBlocks(in, visit);
  if (fault) return fault;

  const uint32_t next = t.blocks + 1;
  const auto at_walk_end = [&](std::u16string what) { return IntegrityFault{next, walk.position, std::move(what)}; };
  switch (walk.end) {
    case WalkEnd::kTrailer: break;
    case WalkEnd::kStopped: return at_walk_end(u"the check was stopped");
    case WalkEnd::kNoTrailer:
      return at_walk_end(walk.position == 0 ? u"the package ends before its blocks"
                                            : u"the package ends before its end marker");
    case WalkEnd::kCutShort:
      return at_walk_end(walk.tag == kTagQtbe ? u"the package ends inside its end marker"
                                              : u"the package ends inside this block");
    case WalkEnd::kBadEnd: return at_walk_end(u"the delta record's end lies outside the package");
    case WalkEnd::kUnknownTag: return at_walk_end(Format(u"unknown block tag 0x%08X", walk.tag));
  }
  if (trailer_count != counted) {
    return at_walk_end(Format(u"the trailer counts %u blocks but the package has %u", trailer_count, counted));
  }
  // After the trailer only a signer's front binding may follow.
  if (!in.Seek(trailer_end)) return at_walk_end(u"the package ends inside its end marker");
  const uint64_t after = in.Remaining();
  if (after == 0) return std::nullopt;
  uint8_t tag[4];
  if (after == kFrontBindingSize && in.ReadExact(tag, sizeof tag) && LoadU32(tag) == kFrontBindingTag) {
    t.front_binding = true;
    return std::nullopt;
  }
  return IntegrityFault{next, trailer_end, Format(u"%llu bytes follow the end marker", after)};
}

}  // namespace

std::optional<IntegrityFault> CheckPackageStructure(ByteSource& in, const PackageFront& front, IntegrityTally* tally) {
  return CheckBlocks(in, front, nullptr, tally);
}

std::optional<IntegrityFault> CheckPackageIntegrity(ByteSource& in, const PackageFront& front, CheckDepth depth,
                                                    IntegrityTally* tally) {
  return CheckBlocks(in, front, depth == CheckDepth::kFull ? &CheckBlockContent : nullptr, tally);
}

}  // namespace bw::package
