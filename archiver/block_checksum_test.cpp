/*
 * Pins the first table entries and the check values over one stream, two streams, and streams
 * mixed with empty ones.
 */
#include "archiver/block_checksum.h"

#include <gtest/gtest.h>

#include <string_view>

namespace bw::archiver {
namespace {

// Feeds each string, in order, as one stream to a fresh checksum.
uint32_t OverStreams(std::initializer_list<std::string_view> streams) {
  BlockChecksum c;
  for (std::string_view s : streams) c.AddStream(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  return c.value();
}

TEST(BlockChecksum, SignExtendedTableEntries) {
  const auto& t = BlockChecksumTable();
  EXPECT_EQ(t[0], 0x00000000u);
  EXPECT_EQ(t[1], 0x09073096u);
  EXPECT_EQ(t[2], 0x120E612Cu);
  EXPECT_EQ(t[3], 0x1B0951BAu);
  EXPECT_EQ(t[4], 0xFF6DC419u);
}

TEST(BlockChecksum, CheckValuesAndEmptyStreams) {
  EXPECT_EQ(OverStreams({"123456789"}), 0xE6DEA8FEu);
  EXPECT_EQ(OverStreams({"abc"}), 0xEBB055C2u);
  EXPECT_EQ(OverStreams({"abc", "abc"}), 0x0FDA7D77u);
  // Empty streams leave the value alone, wherever they stand.
  EXPECT_EQ(OverStreams({"", "abc", "", "", "abc", ""}), 0x0FDA7D77u);
  // With no streams the value stays at its all-ones start.
  EXPECT_EQ(OverStreams({}), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace bw::archiver
