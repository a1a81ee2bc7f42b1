/*
 * Checks both digest kinds against fixed vectors, fed whole and in 7-byte pieces, and checks that
 * a Digest refuses work after Finish.
 */
#include "core/platform/digest.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace bw::platform {
namespace {

std::string Hex(const std::vector<uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    // High nibble first, so byte 0xab prints as "ab".
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

std::string DigestOf(DigestKind kind, std::string_view text, size_t piece) {
  Digest digest(kind);
  // The last piece is what remains: 10 bytes in pieces of 7 are fed as 7 then 3, and empty text is
  // never fed at all.
  for (size_t at = 0; at < text.size(); at += piece) digest.Update(text.data() + at, std::min(piece, text.size() - at));
  return Hex(digest.Finish());
}

// Published vectors, fed whole and in uneven pieces.
TEST(Digest, KnownVectorsInAnyPieces) {
  const std::string million(1000000, 'a');
  struct Case {
    DigestKind kind;
    std::string_view text;
    const char* hex;
  } cases[] = {
      {DigestKind::kMd5, "", "d41d8cd98f00b204e9800998ecf8427e"},
      {DigestKind::kMd5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {DigestKind::kSha256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {DigestKind::kSha256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {DigestKind::kSha256, million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    // 1 << 20 is 1048576, more than the million-byte text, so that piece size feeds each text in a
    // single call.
    for (size_t piece : {size_t{1} << 20, size_t{7}}) {
      if (piece == 7 && c.text.size() > 1000) continue;  // a million one-byte calls say nothing more
      EXPECT_EQ(DigestOf(c.kind, c.text, piece), c.hex) << c.text.substr(0, 8) << " in pieces of " << piece;
    }
  }
}

TEST(Digest, SpentAfterFinish) {
  Digest digest(DigestKind::kSha256);
  // The first Finish succeeds even with no Update and gives a full-size digest, that of empty
  // input.
  EXPECT_EQ(digest.Finish().size(), DigestSize(DigestKind::kSha256));
  EXPECT_FALSE(digest.ok());
  EXPECT_TRUE(digest.Finish().empty());
}

}  // namespace
}  // namespace bw::platform
