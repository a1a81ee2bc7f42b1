// Write-then-read of every package section, alone and as one package read
// both from memory and from a file in which the package starts at P > 0.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

#include "core/checksum/adler32.h"
#include "core/checksum/crc32c.h"
#include "core/platform/memory_file.h"
#include "core/platform/test_folder.h"
#include "package/block_stream.h"
#include "package/block_walk.h"
#include "package/byte_io.h"
#include "package/delta_record_format.h"
#include "package/entropy_coder.h"
#include "package/file_source.h"
#include "package/lanternhollow_header.h"
#include "package/lists_section.h"
#include "package/options_block.h"
#include "package/package_front.h"
#include "package/pre_initial_header.h"
#include "package/result_codes.h"

namespace bw::package {
namespace {

OptionsRecord SampleOptions() {
  OptionsRecord r{};
  r.create_event_log = 1;
  const std::u16string title = u"Main Window";
  std::copy(title.begin(), title.end(), r.application_title);
  r.format_word[0] = 1;
  r.rollback = 1;
  r.create_empty_folders = 1;
  r.create_zero_sized_files = 1;
  return r;
}

// The values are chosen so a wrong field width or offset shows up on read-back. old_total_bytes is
// 5 << 32, which needs more than 32 bits. time_day_hour packs 13 into the high half and 9 into the
// low half. Every filler byte is 0x3C.
LanternhollowRecord SampleRecord(uint64_t header_position) {
  LanternhollowRecord r;
  r.block_buffer_size = kDefaultBlockBufferSize;
  r.header_position = header_position;
  r.old_total_bytes = 5ull << 32;
  r.action_counts = {1, 2, 3, 4, 5};
  r.action_bytes = {10, 20, 30, 40, 50};
  r.zero_size_count = 7;
  r.time_day_hour = 13u << 16 | 9;
  r.filler.fill(0x3C);
  return r;
}

// A complete package: every section once, one QTB1 block, no QTB3.
struct SamplePackage {
  // The whole package as written, starting at its own offset 0, which the tests call P.
  std::vector<uint8_t> bytes;
  // The raw metadata handed to the writer, kept so the reader's result can be compared against it.
  std::vector<uint8_t> metadata;
  ListsSection lists;
  std::vector<uint8_t> file_data;
  // Offset of the Lanternhollow header within bytes, which is the combined size of the pre-initial
  // header and the options block.
  uint64_t header_position = 0;
};

SamplePackage BuildPackage() {
  SamplePackage p;
  PreInitialHeader pre;
  pre.new_version = {2, 0, 0, 7};
  WritePreInitialHeader(pre, p.bytes);
  OptionsRecord options = SampleOptions();
  options.metadata_coded = 1;
  p.metadata.assign(3000, 'm');
  EXPECT_EQ(WriteOptionsBlock(kDefaultBlockBufferSize, options, p.metadata, p.bytes), kOk);
  // Taken before the placeholder is appended, so it is the placeholder's start. It is also stored
  // inside the header record itself.
  p.header_position = p.bytes.size();
  WriteLanternhollowPlaceholder(SampleRecord(p.header_position), p.bytes);
  p.lists.old_files = {0x00, 0xAB, 0, 0, 0, 0, 0, 0, 0, 0};
  p.lists.new_files.assign(400, 0x11);
  p.lists.empty_folders = {0x00, 0xDB};
  p.lists.zero_size_files = {0xA0, 0xDB};
  EXPECT_EQ(WriteListsSection(p.lists, p.bytes), kOk);
  // The bytes cycle through 0..250 and so repeat. The zlib-stored QTB1 block therefore carries
  // real coded data rather than a copy.
  for (int i = 0; i < 5000; ++i) p.file_data.push_back(static_cast<uint8_t>(i % 251));
  const uint32_t indexes[] = {0, 1, 300};
  EXPECT_EQ(WriteQtb1Block(p.file_data, indexes, p.bytes), BlockStatus::kOk);
  WriteTrailer(1, p.bytes);
  // The final header goes over the placeholder.
  std::vector<uint8_t> header;
  // The built-in cipher mode with a null key pointer. Every reader in these tests also passes
  // nullptr.
  EXPECT_EQ(WriteLanternhollowHeader(SampleRecord(p.header_position), kCipherModeBuiltIn, nullptr, header), kOk);
  // An in-place overwrite at header_position, leaving every other section's offset unchanged.
  std::copy(header.begin(), header.end(), p.bytes.begin() + static_cast<std::ptrdiff_t>(p.header_position));
  return p;
}

// Reads every section in sequence from wherever the source stands, so the caller must position it
// at the package start. Positions are compared with offsets taken inside p.bytes. A FileSource
// therefore has to report positions relative to its start offset, not to the file.
void ReadWholePackage(ByteSource& in, const SamplePackage& p) {
  PreInitialHeader pre;
  ASSERT_EQ(ReadPreInitialHeader(in, pre), kOk);
  EXPECT_TRUE(HasMagicText(pre));
  EXPECT_EQ(pre.new_version, (std::array<uint16_t, 4>{2, 0, 0, 7}));
  // SamplePackage never sets old_version, so this is the value the PreInitialHeader defaults write
  // out.
  EXPECT_EQ(pre.old_version, (std::array<uint16_t, 4>{1, 10, 100, 1000}));

  OptionsBlock options;
  ASSERT_EQ(ReadOptionsBlock(in, options), kOk);
  EXPECT_EQ(options.block_buffer_size, kDefaultBlockBufferSize);
  EXPECT_EQ(options.record.rollback, 1);
  EXPECT_EQ(std::u16string(options.record.application_title), u"Main Window");
  EXPECT_EQ(options.metadata, p.metadata);
  EXPECT_LT(options.record.metadata_stored_size, options.record.metadata_size);  // coded

  // The options reader must consume exactly the block and any padding, leaving the source at the
  // header.
  EXPECT_EQ(in.Position(), p.header_position);
  LanternhollowRecord record;
  ASSERT_EQ(ReadLanternhollowHeader(in, nullptr, record), kOk);
  EXPECT_EQ(record.header_position, p.header_position);
  EXPECT_EQ(record.old_total_bytes, 5ull << 32);
  EXPECT_EQ(record.action_counts, (std::array<uint16_t, 5>{1, 2, 3, 4, 5}));
  // The sum of action_counts, 1+2+3+4+5 = 15.
  EXPECT_EQ(TotalFileCount(record), 15u);
  EXPECT_EQ(record.filler[139], 0x3C);
  // format_constant is never set by SampleRecord, so its default must survive the cipher round
  // trip.
  EXPECT_EQ(record.format_constant, kFormatConstant);

  ListsSection lists;
  ASSERT_EQ(ReadListsSection(in, lists), kOk);
  EXPECT_EQ(lists.old_files, p.lists.old_files);
  EXPECT_EQ(lists.new_files, p.lists.new_files);
  EXPECT_EQ(lists.empty_folders, p.lists.empty_folders);
  EXPECT_EQ(lists.zero_size_files, p.lists.zero_size_files);

  uint32_t tag = 0;
  ASSERT_TRUE(ReadBlockTag(in, tag));
  ASSERT_EQ(tag, kTagQtb1);
  Qtb1Header qtb1;
  ASSERT_EQ(ReadQtb1Header(in, qtb1), BlockStatus::kOk);
  EXPECT_EQ(qtb1.file_indexes, (std::vector<uint32_t>{0, 1, 300}));
  EXPECT_EQ(qtb1.storage, kStorageZlib);
  std::vector<uint8_t> raw;
  // kDefaultBlockBufferSize is the largest raw size accepted; the 5000 data bytes fit under it.
  ASSERT_EQ(ReadQtb1Data(in, qtb1, kDefaultBlockBufferSize, raw), BlockStatus::kOk);
  EXPECT_EQ(raw, p.file_data);
  // The CRC kept in the QTB1 header is a CRC-32C over the unpacked bytes, not over the zlib
  // stream.
  EXPECT_EQ(qtb1.crc, Crc32c(raw));

  ASSERT_TRUE(ReadBlockTag(in, tag));
  ASSERT_EQ(tag, kTagQtbe);
  uint32_t count = 0;
  ASSERT_EQ(ReadTrailerCount(in, count), kOk);
  EXPECT_EQ(count, 1u);
  // The trailer must be the last thing in the package, with no bytes after it.
  EXPECT_EQ(in.Remaining(), 0u);
}

TEST(Package, ReadsBackFromMemory) {
  const SamplePackage p = BuildPackage();
  // SpanSource positions start at the first byte of the span, so P is 0 here.
  SpanSource in(p.bytes);
  ReadWholePackage(in, p);
}

TEST(Package, ReadsTheSameWhenItStartsAfterOtherData) {
  const SamplePackage p = BuildPackage();
  // 12345 filler bytes of 0xCC come before the package, so P = 12345. Any offset that is absolute
  // in the file instead of relative to P would land in the filler.
  std::vector<uint8_t> installer(12345 + p.bytes.size(), 0xCC);
  std::copy(p.bytes.begin(), p.bytes.end(), installer.begin() + 12345);
  platform::MemoryFile file(installer);
  FileSource in(&file, 12345);
  // Seek(0) goes to P, not to the start of the file.
  ASSERT_TRUE(in.Seek(0));
  ReadWholePackage(in, p);

  // The header is rewritten in place at P + its recorded position.
  LanternhollowRecord changed = SampleRecord(p.header_position);
  // Two fields changed so the re-read can tell the rewritten header from the original.
  changed.signed_flag = 1;
  changed.digest_kind = kDigestSha256;
  // The rewriter is given the file and P. It places the header at P plus the header_position held
  // in the record, here 12345 + p.header_position.
  ASSERT_EQ(RewriteLanternhollowHeader(file, 12345, changed, kCipherModeBuiltIn, nullptr), kOk);
  // The same FileSource that read the package before the rewrite must now return the rewritten
  // bytes.
  ASSERT_TRUE(in.Seek(p.header_position));
  LanternhollowRecord back;
  ASSERT_EQ(ReadLanternhollowHeader(in, nullptr, back), kOk);
  EXPECT_EQ(back.signed_flag, 1);
  EXPECT_EQ(back.digest_kind, kDigestSha256);
}

TEST(PackageFront, ReadsEveryPartOnceAndStandsAtTheLists) {
  const SamplePackage p = BuildPackage();
  SpanSource in(p.bytes);
  // Seek(100) moves the source away from the start first. ReadPackageFront must then go back to
  // offset 0 itself.
  ASSERT_TRUE(in.Seek(100));  // the reader starts at the package start wherever the source stands
  PackageFront front;
  // The pre-initial header, options and Lanternhollow header are read in one call, ending at the
  // first byte of the lists.
  ASSERT_TRUE(ReadPackageFront(in, nullptr, front).ok());
  EXPECT_EQ(front.preamble.new_version, (std::array<uint16_t, 4>{2, 0, 0, 7}));
  EXPECT_EQ(front.options.metadata, p.metadata);
  EXPECT_EQ(front.header_position, p.header_position);
  EXPECT_EQ(front.header_mode, kCipherModeBuiltIn);
  EXPECT_EQ(front.header.header_position, p.header_position);
  ListsSection lists;
  ASSERT_EQ(ReadListsSection(in, lists), kOk);
  EXPECT_EQ(lists.new_files, p.lists.new_files);

  PackageFront options_only;
  // The source currently stands past the lists. With kThroughOptions the front reader starts over
  // and stops after the options block, so the source ends at header_position.
  ASSERT_TRUE(ReadPackageFront(in, nullptr, options_only, FrontExtent::kThroughOptions).ok());
  EXPECT_EQ(in.Position(), p.header_position);
}

TEST(PackageFront, StopsAtThePartThatFails) {
  const SamplePackage p = BuildPackage();
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    FrontPart failed;
    bool options_read;
  };
  // Captured by reference in the header cases, since p.header_position differs from build to
  // build.
  const size_t header = p.header_position;
  // Each case damages one part and names the part that must be reported. options_read tells
  // whether the options block was accepted before the failure: true only when the damage lies at
  // or after the header.
  const Case cases[] = {
      {"short preamble", [](auto& b) { b.resize(40); }, FrontPart::kPreamble, false},
      {"foreign magic text", [](auto& b) { b[0] ^= 1; }, FrontPart::kMagic, false},
      {"options tag", [](auto& b) { b[kPreInitialHeaderSize] ^= 1; }, FrontPart::kOptions, false},
      {"header tag", [&](auto& b) { b[header] ^= 1; }, FrontPart::kHeader, true},
      {"cut inside the header", [&](auto& b) { b.resize(header + 3); }, FrontPart::kHeader, true},
  };
  for (const Case& c : cases) {
    // Each case works on a fresh copy, so damage from one case never carries into the next.
    std::vector<uint8_t> bytes = p.bytes;
    c.damage(bytes);
    SpanSource in(bytes);
    PackageFront front;
    const FrontRead read = ReadPackageFront(in, nullptr, front);
    EXPECT_EQ(read.failed, c.failed) << c.what;
    EXPECT_EQ(read.options_read(), c.options_read) << c.what;
  }
}

TEST(BlockWalk, VisitsEveryBlockAndNamesWhereADamagedStreamEnds) {
  const SamplePackage p = BuildPackage();
  size_t blocks_at = 0;
  {
    SpanSource in(p.bytes);
    PackageFront front;
    ListsSection lists;
    ASSERT_TRUE(ReadPackageFront(in, nullptr, front).ok());
    ASSERT_EQ(ReadListsSection(in, lists), kOk);
    blocks_at = in.Position();
  }
  // The trailer takes the last 8 bytes, a 4-byte tag and a 4-byte count. Cutting at trailer_at + 6
  // therefore keeps the tag and half of the count.
  const size_t trailer_at = p.bytes.size() - 8;
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    WalkEnd end;
    size_t position;
    std::vector<uint32_t> visited;
  };
  // position is where the walk stopped. visited lists the tags the callback saw. A cut inside the
  // QTB1 data stops at blocks_at with nothing visited, so the callback only ever sees whole
  // blocks. Setting byte 3 of the first tag to 'X' makes it an unknown tag.
  const Case cases[] = {
      {"intact", [](auto&) {}, WalkEnd::kTrailer, trailer_at, {kTagQtb1, kTagQtbe}},
      {"cut inside the data", [&](auto& b) { b.resize(trailer_at - 1); }, WalkEnd::kCutShort, blocks_at, {}},
      {"no trailer", [&](auto& b) { b.resize(trailer_at); }, WalkEnd::kNoTrailer, trailer_at, {kTagQtb1}},
      {"trailer without count", [&](auto& b) { b.resize(trailer_at + 6); }, WalkEnd::kCutShort, trailer_at,
       {kTagQtb1}},
      {"unknown tag", [&](auto& b) { b[blocks_at + 3] = 'X'; }, WalkEnd::kUnknownTag, blocks_at, {}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = p.bytes;
    c.damage(bytes);
    SpanSource in(bytes);
    // The walk starts wherever the source stands, so it is placed at the first block tag.
    ASSERT_TRUE(in.Seek(blocks_at));
    std::vector<uint32_t> visited;
    // Records each tag the walk hands over and checks the trailer count as it passes. The lambda
    // returns true every time.
    const BlockWalk walk = WalkBlocks(in, [&](const WalkedBlock& block, ByteSource&) {
      visited.push_back(block.tag);
      if (block.tag == kTagQtbe) {
        EXPECT_EQ(block.trailer_count, 1u);
      }
      return true;
    });
    EXPECT_EQ(walk.end, c.end) << c.what;
    EXPECT_EQ(walk.position, c.position) << c.what;
    EXPECT_EQ(visited, c.visited) << c.what;
  }
}

TEST(FileSource, AnOpenedPackageEndsWhereTheFileEndedWhenOpened) {
  const SamplePackage p = BuildPackage();
  platform::TestFolder folder;
  const std::u16string name = folder / u"update.pkg";
  // Seven 0xCC bytes come before the package, so P = 7 in the file.
  std::vector<uint8_t> file(7 + p.bytes.size(), 0xCC);
  std::copy(p.bytes.begin(), p.bytes.end(), file.begin() + 7);
  {
    auto out = platform::OpenFile(name, platform::OpenMode::kCreate);
    ASSERT_TRUE(out.ok());
    ASSERT_TRUE((*out)->WriteAll(file.data(), file.size()));
  }
  // A start offset past the end of the file is refused when the source is opened.
  EXPECT_FALSE(FileSource::Open(name, file.size() + 1).ok());
  auto opened = FileSource::Open(name, 7);
  ASSERT_TRUE(opened.ok());
  FileSource& in = **opened;
  // The readable length runs from P to the file's end as measured at open time.
  EXPECT_EQ(in.Remaining(), p.bytes.size());
  EXPECT_FALSE(in.Seek(p.bytes.size() + 1));
  ReadWholePackage(in, p);
}

// Small reads come from a read-ahead and seeks move only a mark, so every mix
// of seeks, small reads and reads past the read-ahead must see the file's bytes.
TEST(FileSource, SeeksAndReadsOfEverySizeSeeTheFilesBytes) {
  // The fixed seed 7 makes the random bytes and the sequence of steps the same on every run.
  platform::TestFolder folder;
  const std::u16string name = folder / u"bytes.bin";
  std::vector<uint8_t> file(300'000);
  std::mt19937 random(7);
  for (uint8_t& b : file) b = static_cast<uint8_t>(random());
  {
    auto out = platform::OpenFile(name, platform::OpenMode::kCreate);
    ASSERT_TRUE(out.ok());
    ASSERT_TRUE((*out)->WriteAll(file.data(), file.size()));
  }
  // A start offset of 777 makes every check depend on FileSource adding the offset correctly.
  constexpr uint64_t kStart = 777;
  auto opened = FileSource::Open(name, kStart);
  ASSERT_TRUE(opened.ok());
  FileSource& in = **opened;
  const uint64_t size = file.size() - kStart;
  uint64_t at = 0;
  std::vector<uint8_t> got;
  for (int step = 0; step < 2000; ++step) {
    if (random() % 3 == 0) {
      // Draws from 0..size inclusive, so the source is sometimes placed exactly at the end, where
      // every read must return 0.
      at = random() % (size + 1);
      ASSERT_TRUE(in.Seek(at));
    }
    // Mostly small, sometimes larger than the read-ahead, sometimes past the end.
    const size_t want = random() % 5 == 0 ? 60'000 + random() % 100'000 : random() % 40;
    got.assign(want, 0);
    const size_t read = in.Read(got.data(), want);
    // A short read is allowed only when fewer bytes than want remain after at.
    ASSERT_EQ(read, std::min<uint64_t>(want, size - at)) << "step " << step;
    ASSERT_TRUE(std::equal(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(read),
                           file.begin() + static_cast<std::ptrdiff_t>(kStart + at)))
        << "step " << step << " at " << at << " want " << want;
    // Position and Remaining must advance by exactly the number of bytes returned, whichever path
    // served the read.
    at += read;
    ASSERT_EQ(in.Position(), at);
    ASSERT_EQ(in.Remaining(), size - at);
  }
}

TEST(Package, ReadersWithoutAPackage) {
  // A FileSource with no file and offset 0. Each section reader must report kNoPackage rather than
  // a short or damaged section.
  FileSource none(nullptr, 0);
  PreInitialHeader pre;
  OptionsBlock options;
  LanternhollowRecord record;
  ListsSection lists;
  EXPECT_EQ(ReadPreInitialHeader(none, pre), kNoPackage);
  EXPECT_EQ(ReadOptionsBlock(none, options), kNoPackage);
  EXPECT_EQ(ReadLanternhollowHeader(none, nullptr, record), kNoPackage);
  EXPECT_EQ(ReadListsSection(none, lists), kNoPackage);
}

TEST(PreInitialHeader, ShortAndForeignHeaders) {
  std::vector<uint8_t> bytes;
  // A header built from default values. Its serialised size must equal kPreInitialHeaderSize.
  WritePreInitialHeader({}, bytes);
  ASSERT_EQ(bytes.size(), kPreInitialHeaderSize);
  PreInitialHeader h;
  // A 43-byte prefix is still too short; any length under kPreInitialHeaderSize should be refused.
  SpanSource short_in(std::span<const uint8_t>(bytes).first(43));
  EXPECT_EQ(ReadPreInitialHeader(short_in, h), kPreInitialShort);
  bytes[23] = 'x';  // the last of the three spaces
  SpanSource in(bytes);
  // The reader accepts a header whose text is altered. Only HasMagicText looks at the text, so
  // callers have to check both.
  ASSERT_EQ(ReadPreInitialHeader(in, h), kOk);
  EXPECT_FALSE(HasMagicText(h));
}

// Reads one options block from the start of bytes and returns the reader's code.
uint32_t ReadOptions(const std::vector<uint8_t>& bytes, OptionsBlock& block) {
  SpanSource in(bytes);
  return ReadOptionsBlock(in, block);
}

TEST(OptionsBlock, PaddingAfterTheStreamIsIgnored) {
  std::vector<uint8_t> bytes;
  // The last argument pads the coded record to kMaxSignableOptionsCodedSize bytes. Offset 17 then
  // holds the padded size, not the size of the stream.
  ASSERT_EQ(WriteOptionsBlock(kBuilderBlockBufferSize, SampleOptions(), {}, bytes,
                              kMaxSignableOptionsCodedSize), kOk);
  EXPECT_EQ(bytes.size(), kOptionsBlockFixedSize + kMaxSignableOptionsCodedSize);
  EXPECT_EQ(LoadU32(bytes.data() + 17), kMaxSignableOptionsCodedSize);
  OptionsBlock block;
  ASSERT_EQ(ReadOptions(bytes, block), kOk);
  EXPECT_EQ(block.coded_size, kMaxSignableOptionsCodedSize);
  EXPECT_EQ(block.block_buffer_size, kBuilderBlockBufferSize);
  const OptionsRecord expected = SampleOptions();
  // Comparing the raw bytes of the records shows that every byte of the OptionsRecord round-trips,
  // padding included.
  EXPECT_EQ(std::memcmp(&block.record, &expected, sizeof(OptionsRecord)), 0);
  EXPECT_TRUE(block.metadata.empty());
}

TEST(OptionsBlock, RawMetadataIsTakenAsIs) {
  // Looks like a stored stream, but M' == M says raw; its checksum is not tested.
  const std::vector<uint8_t> metadata = {kStreamStored, 1, 2, 3, 4, 5};
  std::vector<uint8_t> bytes;
  ASSERT_EQ(WriteOptionsBlock(kDefaultBlockBufferSize, SampleOptions(), metadata, bytes), kOk);
  OptionsBlock block;
  ASSERT_EQ(ReadOptions(bytes, block), kOk);
  EXPECT_EQ(block.metadata, metadata);
  EXPECT_EQ(block.record.metadata_stored_size, 6u);
  // Even raw metadata gets an Adler-32, seeded with kAdlerSeed and taken over the 6 raw bytes.
  EXPECT_EQ(block.record.metadata_adler, Adler32(kAdlerSeed, metadata.data(), metadata.size()));
}

TEST(OptionsBlock, RefusesDamagedBlocks) {
  OptionsRecord with_coded_metadata = SampleOptions();
  with_coded_metadata.metadata_coded = 1;
  std::vector<uint8_t> good;
  ASSERT_EQ(WriteOptionsBlock(kDefaultBlockBufferSize, with_coded_metadata, std::vector<uint8_t>(2000, 'q'), good), kOk);
  // The coded record size sits at offset 17 of the fixed part. The metadata begins right after the
  // coded record.
  const uint32_t coded_size = LoadU32(good.data() + 17);
  const size_t metadata_at = kOptionsBlockFixedSize + coded_size;
  ASSERT_LT(metadata_at, good.size());
  // The first metadata byte marks a Huffman stream, which confirms that the 2000 'q' bytes were
  // coded.
  ASSERT_EQ(good[metadata_at], kStreamHuffman);

  // Returns a copy of the good block with one u32 overwritten at the given offset.
  auto with = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> b = good;
    StoreU32(b.data() + at, value);
    return b;
  };
  // Returns the first n bytes of the good block.
  auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)); };
  std::vector<uint8_t> bad_record = good;
  // Flips one bit 40 bytes into the coded record stream.
  bad_record[kOptionsBlockFixedSize + 40] ^= 1;
  std::vector<uint8_t> bad_metadata = good;
  // Flips the top bit of the last metadata byte. The metadata is still the full length, so the
  // error shows as kMetadataBad rather than kMetadataShort.
  bad_metadata.back() ^= 0x80;
  std::vector<uint8_t> bad_method = good;
  // Replaces the first byte of the coded record with an invalid method. The reader reports this
  // with the checksum code, not a separate one.
  bad_method[kOptionsBlockFixedSize] = 17;

  // The offsets used: tag at 0, second tag at 4, unpacked size at 13, coded size at 17, record
  // checksum at 21. A coded size of 10544 passes the size check but runs past the data, so it
  // reads as short. 10545 is refused by its value alone.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    uint32_t code;
  } cases[] = {
      {"short fixed part", cut(24), kOptionsShortOrBadTag},
      {"QUIN", with(0, TagValue("QUIX")), kOptionsShortOrBadTag},
      {"TERB", with(4, 0), kOptionsShortOrBadTag},
      {"unpacked size", with(13, 6447), kOptionsBadSize},
      {"coded size 10545", with(17, 10545), kOptionsBadSize},
      {"coded size beyond the data", with(17, 10544), kOptionsShortOrBadTag},
      {"record checksum", with(21, 1234), kOptionsBadChecksum},
      {"record damaged", bad_record, kOptionsBadChecksum},
      {"record method 17", bad_method, kOptionsBadChecksum},
      {"metadata short", cut(good.size() - 1), kMetadataShort},
      {"metadata damaged", bad_metadata, kMetadataBad},
  };
  for (const auto& c : cases) {
    OptionsBlock block;
    EXPECT_EQ(ReadOptions(c.bytes, block), c.code) << c.what;
  }
}

TEST(OptionsBlock, CodedSizeLimitHoldsEvenForAValidStream) {
  // A valid record stream padded to 10545 bytes would unpack, but the size
  // alone refuses it.
  std::vector<uint8_t> bytes;
  // The writer applies the same 10544 limit to its padding argument as the reader applies to the
  // coded size.
  ASSERT_EQ(WriteOptionsBlock(1, SampleOptions(), {}, bytes, 10545), kOptionsBadSize);
  ASSERT_EQ(WriteOptionsBlock(1, SampleOptions(), {}, bytes, 10544), kOk);
  // Raises the stored size to 10545.
  StoreU32(bytes.data() + 17, 10545);
  bytes.push_back(0);
  OptionsBlock block;
  EXPECT_EQ(ReadOptions(bytes, block), kOptionsBadSize);
}

// Writes one lists section and expects success.
std::vector<uint8_t> Lists(const ListsSection& lists) {
  std::vector<uint8_t> out;
  EXPECT_EQ(WriteListsSection(lists, out), kOk);
  return out;
}

// Reads one lists section from the start of bytes and returns the reader's code.
uint32_t ReadLists(const std::vector<uint8_t>& bytes, ListsSection& lists) {
  SpanSource in(bytes);
  return ReadListsSection(in, lists);
}

TEST(ListsSection, RawListsSkipTheChecksum) {
  std::mt19937 rng(5);
  ListsSection lists;
  for (int i = 0; i < 300; ++i) lists.new_files.push_back(static_cast<uint8_t>(rng()));
  lists.old_files = {1, 2, 3};
  std::vector<uint8_t> bytes = Lists(lists);
  // 300 random bytes plus 3 old-file bytes do not shrink when coded, so the writer stores all 303
  // raw. The stored size at offset 24 equals the sum of all four lists.
  ASSERT_EQ(LoadU32(bytes.data() + 24), 303u);  // stored raw: random data does not shrink
  // A garbage checksum at offset 20 is accepted below, because the checksum is only tested on
  // coded lists.
  StoreU32(bytes.data() + 20, 0xDEADBEEF);
  ListsSection back;
  ASSERT_EQ(ReadLists(bytes, back), kOk);
  EXPECT_EQ(back.old_files, lists.old_files);
  EXPECT_EQ(back.new_files, lists.new_files);
  EXPECT_TRUE(back.empty_folders.empty());
}

TEST(ListsSection, RefusesDamagedSections) {
  ListsSection lists;
  lists.old_files.assign(500, 'o');
  lists.new_files.assign(700, 'n');
  lists.empty_folders = {0x00, 0xDB};
  lists.zero_size_files = {0xA0, 0xDB};
  const std::vector<uint8_t> good = Lists(lists);
  // The raw total is 500 + 700 + 2 + 2 = 1204 bytes. A smaller stored size means the lists were
  // coded, so the checksum and method cases below apply.
  ASSERT_LT(LoadU32(good.data() + 24), 1204u);  // coded
  ListsSection back;
  ASSERT_EQ(ReadLists(good, back), kOk);
  EXPECT_EQ(back.new_files, lists.new_files);
  EXPECT_EQ(back.zero_size_files, lists.zero_size_files);

  auto with = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> b = good;
    StoreU32(b.data() + at, value);
    return b;
  };
  auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)); };
  std::vector<uint8_t> bad_method = good;
  // Offset 28 is the first byte of the coded data, here set to an invalid method.
  bad_method[28] = 15;
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    uint32_t code;
  } cases[] = {
      {"magic", with(0, 0xA1B2C3D5), kListsBadMagic},
      {"size word short", cut(10), kListsSizeShort},
      {"checksum short", cut(22), kListsDataShort},
      {"data short", cut(good.size() - 1), kListsDataShort},
      {"stored size zero", with(24, 0), kListsStoredSizeZero},
      {"stored size negative", with(24, 0x80000000u), kListsStoredSizeZero},
      {"checksum", with(20, 77), kListsChecksum},
      {"method byte", bad_method, kListsUnpackFailed},
      {"sizes do not match the stream", with(4, 501), kListsUnpackFailed},
  };
  for (const auto& c : cases) {
    ListsSection out;
    EXPECT_EQ(ReadLists(c.bytes, out), c.code) << c.what;
    // Every failure leaves the output lists empty; nothing from a partly read section reaches the
    // caller.
    EXPECT_TRUE(out.new_files.empty()) << c.what;
  }
}

TEST(LanternhollowHeader, TagAndPlaceholderAreRefused) {
  const LanternhollowRecord record = SampleRecord(100);
  std::vector<uint8_t> placeholder;
  // The placeholder has the same length as the real header, so BuildPackage can overwrite it in
  // place.
  WriteLanternhollowPlaceholder(record, placeholder);
  ASSERT_EQ(placeholder.size(), kLanternhollowHeaderSize);
  std::vector<uint8_t> good;
  ASSERT_EQ(WriteLanternhollowHeader(record, kCipherModeBuiltIn, nullptr, good), kOk);
  ASSERT_EQ(good.size(), kLanternhollowHeaderSize);

  std::vector<uint8_t> placeholder_tagged = placeholder;
  StoreU32(placeholder_tagged.data(), kTagUpdt);
  std::vector<uint8_t> uleb = good;
  StoreU32(uleb.data(), kTagUleb);
  std::vector<uint8_t> reversed = good;
  StoreU32(reversed.data(), kTagUlebReversed);
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    uint32_t code;
  } cases[] = {
      {"placeholder", placeholder, kHeaderNotFolderPackage},
      {"placeholder with tag", placeholder_tagged, kPairBadChecksum},
      {"ULEB", uleb, kHeaderNotFolderPackage},
      {"ULEB reversed", reversed, kHeaderNotFolderPackage},
      {"short", std::vector<uint8_t>(good.begin(), good.end() - 1), kPairBadModeOrShort},
  };
  for (const auto& c : cases) {
    SpanSource in(c.bytes);
    LanternhollowRecord out;
    EXPECT_EQ(ReadLanternhollowHeader(in, nullptr, out), c.code) << c.what;
  }
  // Every field survives serialisation.
  const auto bytes = SerializeLanternhollowRecord(record);
  EXPECT_EQ(LoadU32(bytes.data()), kTagUpdt);
  EXPECT_EQ(LoadU16(bytes.data() + 4), 257);
  EXPECT_EQ(LoadU32(bytes.data() + 24), 416u);
  EXPECT_EQ(LoadU32(bytes.data() + 160), 145777u);
  EXPECT_EQ(SerializeLanternhollowRecord(ParseLanternhollowRecord(bytes)), bytes);
}

TEST(BlockStream, Qtb1RefusesWhatItCannotProduce) {
  const std::vector<uint8_t> data(10000, 'z');
  std::vector<uint8_t> block;
  uint32_t stored = 0;
  // 65790 is the largest NEW index the QTB1 writer accepts; 65791 is refused. stored receives the
  // size the block was written with.
  ASSERT_EQ(WriteQtb1Block(data, std::vector<uint32_t>{65790}, block, &stored), BlockStatus::kOk);
  std::vector<uint8_t> too_many_indexes;
  EXPECT_EQ(WriteQtb1Block(data, std::vector<uint32_t>{65791}, too_many_indexes), BlockStatus::kBadIndex);

  // Reads the tag and QTB1 header, treating any failure there as kShort, then unpacks with max_raw
  // as the upper limit on the raw size.
  auto read = [](const std::vector<uint8_t>& bytes, uint32_t max_raw, std::vector<uint8_t>& raw) {
    SpanSource in(bytes);
    uint32_t tag = 0;
    Qtb1Header h;
    if (!ReadBlockTag(in, tag) || ReadQtb1Header(in, h) != BlockStatus::kOk) return BlockStatus::kShort;
    return ReadQtb1Data(in, h, max_raw, raw);
  };
  std::vector<uint8_t> raw;
  ASSERT_EQ(read(block, 10000, raw), BlockStatus::kOk);
  EXPECT_EQ(raw, data);
  // A raw limit one byte below the 10000 data bytes is refused before the data is returned.
  EXPECT_EQ(read(block, 9999, raw), BlockStatus::kTooLarge);
  std::vector<uint8_t> damaged = block;
  damaged[damaged.size() - 3] ^= 0xFF;  // inside the Adler-32 of the zlib stream
  EXPECT_EQ(read(damaged, 10000, raw), BlockStatus::kCorrupt);
  std::vector<uint8_t> wrong_length = block;
  // The word at offset 4 is the raw length. At 10001 it no longer matches the stream, and the read
  // fails as corrupt even with a limit of 20000.
  StoreU32(wrong_length.data() + 4, 10001);
  EXPECT_EQ(read(wrong_length, 20000, raw), BlockStatus::kCorrupt);
  EXPECT_EQ(read(std::vector<uint8_t>(block.begin(), block.end() - 1), 10000, raw), BlockStatus::kShort);
  std::vector<uint8_t> bad_storage = block;
  // Byte 16 of the block is the storage kind; the value 2 is not accepted.
  bad_storage[4 + 8 + 1 + 3] = 2;
  EXPECT_EQ(read(bad_storage, 10000, raw), BlockStatus::kBadStorage);
}

TEST(BlockStream, Qtb0AndTrailer) {
  Qtb0Header h;
  h.total_length = 99;
  // Indexes chosen at 1, 254, 255 and the largest accepted value 65790 round-trip in order; one
  // old index sits beside them.
  h.new_indexes = {1, 254, 255, 65790};
  h.old_indexes = {7};
  std::vector<uint8_t> bytes;
  ASSERT_EQ(WriteQtb0Block(h, bytes), BlockStatus::kOk);
  WriteTrailer(3, bytes);
  SpanSource in(bytes);
  uint32_t tag = 0;
  ASSERT_TRUE(ReadBlockTag(in, tag));
  EXPECT_EQ(tag, kTagQtb0);
  Qtb0Header back;
  ASSERT_EQ(ReadQtb0Header(in, back), BlockStatus::kOk);
  EXPECT_EQ(back.total_length, 99u);
  EXPECT_EQ(back.new_indexes, h.new_indexes);
  EXPECT_EQ(back.old_indexes, h.old_indexes);
  ASSERT_TRUE(ReadBlockTag(in, tag));
  EXPECT_EQ(tag, kTagQtbe);
  uint32_t count = 0;
  // A source over every byte but the last, placed at the count. The 4-byte count is then one byte
  // short.
  SpanSource short_trailer(std::span<const uint8_t>(bytes).first(bytes.size() - 1));
  ASSERT_TRUE(short_trailer.Seek(in.Position()));
  EXPECT_EQ(ReadTrailerCount(short_trailer, count), kTrailerShort);
  ASSERT_EQ(ReadTrailerCount(in, count), kOk);
  EXPECT_EQ(count, 3u);
}

TEST(DeltaRecord, HeaderLayoutAndLengthCoding) {
  DeltaHeader h;
  h.sable = 1;
  h.old_size = 4096;
  h.old_adler = 0x11223344;
  h.new_adler = 0x55667788;
  // 1 << 33 needs more than 32 bits, so the round trip also checks that uleb_position keeps all
  // 64.
  h.uleb_position = 1ull << 33;
  h.delta_length = 777;
  const auto bytes = SerializeDeltaHeader(h);
  EXPECT_EQ(LoadU32(bytes.data()), kTagUleb);
  EXPECT_EQ(LoadU16(bytes.data() + 4), 256);
  // Bytes 8, 12, 16, 32, 36, 40, 64, 108 and 112 carry DeltaHeader defaults the test never sets.
  EXPECT_EQ(LoadU32(bytes.data() + 8), 2u);
  EXPECT_EQ(LoadU32(bytes.data() + 12), 57u);
  EXPECT_EQ(LoadU32(bytes.data() + 16), 113u);
  EXPECT_EQ(bytes[20], 1);
  EXPECT_EQ(LoadU32(bytes.data() + 32), 120u);
  EXPECT_EQ(LoadU32(bytes.data() + 36), 16u);
  EXPECT_EQ(LoadU64(bytes.data() + 40), ~0ull);
  EXPECT_EQ(LoadU32(bytes.data() + 48), 4096u);
  EXPECT_EQ(LoadU32(bytes.data() + 56), 0x11223344u);
  EXPECT_EQ(LoadU64(bytes.data() + 64), 1u);
  EXPECT_EQ(LoadU32(bytes.data() + 108), 0xFFFFFFFFu);
  EXPECT_EQ(LoadU32(bytes.data() + 112), 145777u);
  // Holds because Serialize always writes the ULEB tag, and Parse ignores offset 0 and bytes 6–7.
  EXPECT_EQ(SerializeDeltaHeader(ParseDeltaHeader(bytes)), bytes);

  std::vector<uint8_t> prefix;
  WriteQtb3Prefix(0x1234, 0xABCD, prefix);
  // The prefix is 12 bytes, ending where the ULEB tag begins.
  ASSERT_EQ(prefix.size(), kQtb3UlebOffset);
  EXPECT_EQ(LoadU32(prefix.data()), kTagQtb3);
  EXPECT_EQ(Qtb3NewIndex(LoadU32(prefix.data() + 4)), 0x1234);
  EXPECT_EQ(Qtb3OldIndex(LoadU32(prefix.data() + 4)), 0xABCD);

  const struct {
    uint64_t length;
    uint8_t high, low, remainder;
    bool has_long;
  } cases[] = {
      {1000, 0, 62, 8, false},
      {0xFFF0F, 0xFF, 0xF0, 15, false},
      {0xFFF10, 0xFF, 0xFF, 0, true},
      {16ull * 0xFFFFFFFF + 15, 0xFF, 0xFF, 15, true},
  };
  for (const auto& c : cases) {
    const CopyLengthCode code = EncodeCopyLength(c.length);
    EXPECT_EQ(code.high, c.high) << c.length;
    EXPECT_EQ(code.low, c.low) << c.length;
    EXPECT_EQ(code.remainder, c.remainder) << c.length;
    EXPECT_EQ(code.has_long, c.has_long) << c.length;
    EXPECT_EQ(DecodeCopyLength(code.high, code.low, code.long_value, code.remainder), c.length);
  }
  // The escape with long value 0 gives 16 * 0 + 9 = 9.
  EXPECT_EQ(DecodeCopyLength(0xFF, 0xFF, 0, 9), 9u);
  // 0xFFFE is no escape: 16 * 65534 + 15 = 1048559. The decoder accepts short codes above the
  // encoder's threshold.
  EXPECT_EQ(DecodeCopyLength(0xFF, 0xFE, 0, 15), 1048559u);
}

}  // namespace
}  // namespace bw::package
