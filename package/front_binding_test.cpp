/*
 * Checks the front binding's byte layout, which package endings count as a record, and which front
 * bytes the hash covers. A synthetic tail of filler, trailer and record stands in for a package
 * end. A fixture with patterned bytes and a patterned record flips one bit at a time to see
 * whether the hash moves.
 */
#include "package/front_binding.h"

#include <gtest/gtest.h>

#include <vector>

#include "package/block_stream.h"
#include "package/byte_io.h"

namespace bw::package {
namespace {

FrontBinding SampleBinding() {
  FrontBinding binding;
  binding.front_length = 0x0102030405060708ull;
  // Each position gets a distinct byte, so a swapped or shifted field shows up in the comparison.
  for (size_t i = 0; i < binding.front_hash.size(); ++i) binding.front_hash[i] = static_cast<uint8_t>(0xC0 + i);
  return binding;
}

// Some block bytes, the trailer, then the record.
std::vector<uint8_t> PackageTail(const FrontBinding& binding) {
  // 100 filler bytes, then the 8-byte trailer with count 3 at offset 100, then the 48-byte record
  // at 108: 156 bytes in all.
  std::vector<uint8_t> bytes(100, 0x5A);
  WriteTrailer(3, bytes);
  const auto record = SerializeFrontBinding(binding);
  bytes.insert(bytes.end(), record.begin(), record.end());
  return bytes;
}

TEST(FrontBinding, FoundAtTheEndRightAfterTheTrailer) {
  const std::vector<uint8_t> bytes = PackageTail(SampleBinding());
  ASSERT_EQ(bytes.size(), 100 + kTrailerSize + kFrontBindingSize);
  // Tag at 108, version at 112 and length at 116 show the record follows the trailer with no gap.
  EXPECT_EQ(LoadU32(bytes.data() + 108), TagValue("QFBR"));
  EXPECT_EQ(LoadU32(bytes.data() + 112), 1u);
  EXPECT_EQ(LoadU64(bytes.data() + 116), SampleBinding().front_length);
  SpanSource in(bytes);
  const FoundFrontBinding found = FindFrontBinding(in);
  ASSERT_EQ(found.status, FrontBindingStatus::kPresent);
  EXPECT_EQ(found.position, 108u);
  EXPECT_EQ(found.binding.front_length, SampleBinding().front_length);
  EXPECT_EQ(found.binding.front_hash, SampleBinding().front_hash);
}

TEST(FrontBinding, AnythingElseAtTheEndIsNoRecord) {
  const std::vector<uint8_t> good = PackageTail(SampleBinding());
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    FrontBindingStatus status;
  };
  std::vector<uint8_t> plain(100, 0x5A);
  WriteTrailer(3, plain);
  // One extra byte shifts the last-56-bytes window by one, so neither tag lines up.
  std::vector<uint8_t> one_more = good;
  one_more.push_back(0);
  std::vector<uint8_t> no_trailer = good;
  // Offset 100 holds the trailer tag; replacing it leaves the record with no trailer in front.
  StoreU32(no_trailer.data() + 100, TagValue("QTB1"));
  std::vector<uint8_t> other_tag = good;
  StoreU32(other_tag.data() + 108, TagValue("QFBS"));
  std::vector<uint8_t> newer = good;
  // Offset 112 is the version word; any value but 1 yields kUnsupported rather than kAbsent.
  StoreU32(newer.data() + 112, 2);
  // Fifty-five bytes is one short of trailer plus record, so the size check refuses it before
  // anything is read; the empty case fails the same check.
  const Case cases[] = {
      {"a package ending at its trailer", plain, FrontBindingStatus::kAbsent},
      {"a byte after the record", one_more, FrontBindingStatus::kAbsent},
      {"no trailer in front of it", no_trailer, FrontBindingStatus::kAbsent},
      {"another tag", other_tag, FrontBindingStatus::kAbsent},
      {"too short to hold trailer and record", std::vector<uint8_t>(good.end() - 55, good.end()),
       FrontBindingStatus::kAbsent},
      {"empty", {}, FrontBindingStatus::kAbsent},
      {"a newer version", newer, FrontBindingStatus::kUnsupported},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SpanSource in(c.bytes);
    EXPECT_EQ(FindFrontBinding(in).status, c.status);
  }
}

class FrontHashing : public ::testing::Test {
 protected:
  static constexpr uint64_t kHeaderAt = 300;
  // An 815-byte front: 300 bytes before the header, 465 of header and 50 after. The 200 bytes past
  // it stand for the signed range.
  static constexpr uint64_t kFrontLength = kHeaderAt + kLanternhollowHeaderSize + 50;

  void SetUp() override {
    bytes_.resize(kFrontLength + 200);
    // The wrapping patterns give neighbouring bytes different values, so a flipped bit anywhere
    // changes the hashed input.
    for (size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = static_cast<uint8_t>(i * 31 + 7);
    for (size_t i = 0; i < record_.size(); ++i) record_[i] = static_cast<uint8_t>(i * 13 + 1);
  }

  FrontHash Hash(uint64_t header_at = kHeaderAt, uint64_t front_length = kFrontLength) {
    SpanSource in(bytes_);
    FrontHash out{};
    // Each call hashes a fresh source over the current bytes, so edits made between calls are
    // seen.
    EXPECT_TRUE(ComputeFrontHash(in, header_at, front_length, record_, out));
    return out;
  }

  std::vector<uint8_t> bytes_;
  std::array<uint8_t, kLanternhollowRecordSize> record_{};
};

TEST_F(FrontHashing, CoversTheFrontAndThePlainRecordButNotCipherOrSignature) {
  const auto base = Hash();
  struct Change {
    const char* what;
    bool in_bytes;  // else in the plaintext record
    size_t offset;
    bool changes_hash;
  };
  // Header bytes 300 to 764 are replaced by the record, so flipping byte 400 leaves the hash
  // alone. Byte 765, the first after the header, and byte 814 change it. Byte 815 already lies in
  // the signed range.
  const Change changes[] = {
      {"preamble", true, 0, true},
      {"options, last byte before the header", true, kHeaderAt - 1, true},
      {"enciphered header bytes", true, kHeaderAt + 100, false},
      {"between the header and the signed range", true, kHeaderAt + kLanternhollowHeaderSize, true},
      {"last front byte", true, kFrontLength - 1, true},
      {"first signed byte", true, kFrontLength, false},
      {"signed flag", false, 14, true},
      {"digest kind", false, 15, true},
      {"first signature byte", false, kRecordSignatureOffset, false},
      {"last signature byte", false, kRecordSignatureOffset + kRecordSignatureSize - 1, false},
      {"byte after the signature", false, kRecordSignatureOffset + kRecordSignatureSize, true},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    uint8_t& target = c.in_bytes ? bytes_[c.offset] : record_[c.offset];
    // Each bit is flipped back after its check, so one case never affects the next.
    target ^= 0x40;
    EXPECT_EQ(Hash() != base, c.changes_hash);
    target ^= 0x40;
  }
}

TEST_F(FrontHashing, RefusesAHeaderOutsideTheFrontOrAFrontPastTheEnd) {
  SpanSource in(bytes_);
  FrontHash out{};
  // A header at 350 ends at byte 814, the last front byte; at 351 it would overrun the front.
  EXPECT_TRUE(ComputeFrontHash(in, kFrontLength - kLanternhollowHeaderSize, kFrontLength, record_, out));
  EXPECT_FALSE(ComputeFrontHash(in, kFrontLength - kLanternhollowHeaderSize + 1, kFrontLength, record_, out));
  EXPECT_FALSE(ComputeFrontHash(in, kFrontLength + 1, kFrontLength, record_, out));
  // A front one byte longer than the 1015 bytes of data fails on the read, while exactly 1015
  // succeeds.
  EXPECT_FALSE(ComputeFrontHash(in, kHeaderAt, bytes_.size() + 1, record_, out));
  EXPECT_TRUE(ComputeFrontHash(in, kHeaderAt, bytes_.size(), record_, out));
}

}  // namespace
}  // namespace bw::package
