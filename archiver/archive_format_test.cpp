/*
 * Tests the exact header BuildHeader writes and which single-byte changes HeaderIsValid still
 * accepts. Also round-trips a 1200-entry list through EncodeFileList and ReadFileList, and checks
 * the ways ParseFileList and ReadFileList refuse damaged lists.
 */
#include "archiver/archive_format.h"

#include <gtest/gtest.h>

#include "archiver/format_constants.h"

namespace bw::archiver {
namespace {

TEST(ArchiveHeader, WrittenFormAndWhatReadersAccept) {
  uint8_t header[kHeaderSize];
  BuildHeader(header);
  // Pins all eight header bytes, so any change to the header constants shows up here.
  EXPECT_EQ(std::vector<uint8_t>(header, header + 8),
            (std::vector<uint8_t>{0x55, 0x4C, 0x45, 0x42, 0x00, 0x01, 0x01, 0xFA}));
  // Each case changes one byte of a fresh header. Byte 6 is accepted at 0 and 9 but refused at 10,
  // and byte 4 may hold anything.
  const struct {
    int at;
    uint8_t value;
    bool valid;
  } cases[] = {
      {6, 0, true},   {6, 9, true},  {6, 10, false}, {5, 2, false},
      {7, 0xFB, false}, {0, 'V', false}, {4, 7, true},  // byte 4 is not checked
  };
  for (const auto& c : cases) {
    uint8_t h[kHeaderSize];
    BuildHeader(h);
    h[c.at] = c.value;
    EXPECT_EQ(HeaderIsValid(h, kHeaderSize), c.valid) << c.at << " = " << int{c.value};
  }
  // A header one byte shorter than kHeaderSize is refused even though its bytes are valid.
  EXPECT_FALSE(HeaderIsValid(header, kHeaderSize - 1));
}

TEST(FileListBlock, RoundTripsALongList) {
  FileList list;
  // A count of 1200 needs more than one byte, so the count's byte order is exercised.
  for (int i = 0; i < 1200; ++i) {
    list.entries.push_back({"folder\\file" + std::to_string(i) + ".txt", static_cast<uint32_t>(i * 7 + 1)});
    list.total_size += static_cast<uint32_t>(i * 7 + 1);
  }
  const std::vector<uint8_t> block = EncodeFileList(list);
  size_t expected = kListFixedSize;
  for (const auto& e : list.entries) expected += kListEntryOverhead + e.path.size();
  EXPECT_EQ(block.size(), expected);

  // The length prefix is built by hand low byte first, with the top byte zero since the block is
  // far below 16 MiB.
  std::vector<uint8_t> framed = {static_cast<uint8_t>(block.size()), static_cast<uint8_t>(block.size() >> 8),
                                 static_cast<uint8_t>(block.size() >> 16), 0};
  framed.insert(framed.end(), block.begin(), block.end());
  MemoryInput in(framed.data(), framed.size());
  FileList back;
  ASSERT_EQ(ReadFileList(in, &back), ListStatus::kOk);
  ASSERT_EQ(back.entries.size(), list.entries.size());
  EXPECT_EQ(back.entries[1199].path, "folder\\file1199.txt");
  EXPECT_EQ(back.entries[1199].size, 1199u * 7 + 1);
  EXPECT_EQ(back.total_size, list.total_size);
}

TEST(FileListBlock, DamagedListsAreRefused) {
  FileList list;
  list.entries = {{"a.txt", 3}, {"b\\c.bin", 5}};
  list.total_size = 8;
  // "a.txt" fills bytes 8 to 17: its length byte, five path bytes and four size bytes. That makes
  // byte 18 the second entry's length byte.
  const std::vector<uint8_t> good = EncodeFileList(list);
  FileList out;
  ASSERT_EQ(ParseFileList(good.data(), good.size(), &out), ListStatus::kOk);

  auto with = [&](size_t at, uint8_t value) {
    auto b = good;
    b[at] = value;
    return b;
  };
  // Byte 8 is the first path length, bytes 0 to 3 the count and 4 to 7 the total. Setting the
  // count's top byte trips the bound on the count, and a count of 3 runs out of bytes. A 200-byte
  // path at byte 18 runs past the end, and a total of 9 no longer matches 3 + 5.
  const struct {
    const char* name;
    std::vector<uint8_t> block;
  } cases[] = {
      {"empty path", with(8, 0)},
      {"count beyond the block", with(3, 0x40)},
      {"one entry more", with(0, 3)},
      {"path past the end", with(8 + 5 + 5, 200)},
      {"total differs", with(4, 9)},
      {"trailing bytes", [&] { auto b = good; b.push_back(0); return b; }()},
      {"too short", std::vector<uint8_t>(good.begin(), good.begin() + 7)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParseFileList(c.block.data(), c.block.size(), &out), ListStatus::kBadList) << c.name;

  // A length beyond the rest of the archive is a short read, found before allocating.
  const std::vector<uint8_t> claim = {0xFF, 0xFF, 0xFF, 0xF0, 1, 2, 3};
  // The claimed length is far beyond the three bytes behind it, so ReadFileList stops before
  // allocating the block.
  MemoryInput in(claim.data(), claim.size());
  EXPECT_EQ(ReadFileList(in, &out), ListStatus::kShortRead);
}

}  // namespace
}  // namespace bw::archiver
