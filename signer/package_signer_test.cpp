/*
 * Exercises the signer end to end: each test builds a small package with the format writers, signs
 * it in a per-test temporary folder with the key pair made in SetUp, and reads it back the way the
 * decoder does to get a signature verdict. MakePackage sets the layout (signing-ready padding,
 * metadata size, header cipher mode, bytes in front of the package), and DecoderCheck rereads
 * "update.pkg" from disk, so a test must write the file before each check. The tests cover both
 * digest kinds, re-signing, changes in front of the signed range, refusals that must leave the
 * file byte-for-byte unchanged, and key files.
 */
#include "signer/package_signer.h"

#include <gtest/gtest.h>

#include <random>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/narration/narration.h"
#include "core/platform/native_path.h"
#include "decoder/signature/package_signature.h"
#include "package/block_stream.h"
#include "package/byte_source.h"
#include "package/format_constants.h"
#include "package/front_binding.h"
#include "package/lanternhollow_header.h"
#include "package/lists_section.h"
#include "package/options_block.h"
#include "package/package_front.h"
#include "package/test_support.h"

namespace bw::signing {
namespace {

namespace fs = std::filesystem;
using signature::kDigestMd5;
using signature::kDigestSha256;

// Swallows the narration the decoder check writes; it is installed only for the length of
// DecoderCheck through ScopedNarrationSink.
class QuietSink : public NarrationSink {
 public:
  void Write(std::string_view) override {}
};

// A file that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file; any write failure shows up only when a later ReadAll or check sees
// different bytes.
void WriteAll(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// The signer and the validator take paths as UTF-16, converted from the platform's native form.
std::u16string SystemPath(const fs::path& path) { return platform::FromNativePath(path.native()); }

// The defaults give a signing-ready package with no metadata, the built-in header cipher and
// nothing in front, the layout most cases use.
struct Layout {
  bool signing_ready = true;   // options stream padded so the header ends at 6993 + M
  size_t metadata_size = 0;    // stored raw
  uint8_t header_mode = package::kCipherModeBuiltIn;
  size_t prefix = 0;           // bytes of other data in front of the package
};

// A small but complete package made with the format writers: one QTB1 block.
std::vector<uint8_t> MakePackage(const Layout& layout, const package::KeyFileKey* key_file) {
  // The prefix bytes are filler; every offset the signer and the decoder use counts from its end,
  // which is the package_start passed to them.
  std::vector<uint8_t> out(layout.prefix, 0xA5);
  package::WritePreInitialHeader(package::PreInitialHeader{}, out);
  OptionsRecord options{};
  options.format_word[0] = 1;
  std::vector<uint8_t> metadata(layout.metadata_size);
  // A repeating 0..12 pattern, so the metadata is not uniform and flipping its last byte is a real
  // change.
  for (size_t i = 0; i < metadata.size(); ++i) metadata[i] = static_cast<uint8_t>(i % 13);
  // Padding the options stream to kMaxSignableOptionsCodedSize puts the header's end exactly at
  // kSignedRangeBase + M; passing 0 leaves it short, the layout the signer refuses with
  // kSignNotSigningReady.
  EXPECT_EQ(package::WriteOptionsBlock(package::kDefaultBlockBufferSize, options, metadata, out,
                                       layout.signing_ready ? package::kMaxSignableOptionsCodedSize : 0),
            0u);
  package::LanternhollowRecord record;
  // The record's position counts from the package start, not from the file start, hence the prefix
  // is subtracted; header_at on the next line is the absolute offset used to overwrite the
  // placeholder.
  record.header_position = out.size() - layout.prefix;
  const size_t header_at = out.size();
  package::WriteLanternhollowPlaceholder(record, out);

  package::ListsSection lists;
  lists.old_files = {0x00, 0xAB};
  lists.new_files = {0x01, 0xAB, 1, 2, 3, 4, 5, 6, 7, 8};
  lists.empty_folders = {0x00, 0xDB};
  lists.zero_size_files = {0xA0, 0xDB};
  EXPECT_EQ(package::WriteListsSection(lists, out), 0u);
  // One block of 3000 bytes for entry index 0.
  const std::vector<uint8_t> data(3000, 'n');
  const uint32_t index = 0;
  EXPECT_EQ(package::WriteQtb1Block(data, std::span(&index, 1), out), package::BlockStatus::kOk);
  package::WriteTrailer(1, out);

  // The real header is encoded only after everything behind it is written, then copied over the
  // placeholder bytes in place so the lists and block keep their offsets.
  std::vector<uint8_t> header;
  EXPECT_EQ(package::WriteLanternhollowHeader(record, layout.header_mode, key_file, header), 0u);
  std::memcpy(out.data() + header_at, header.data(), header.size());
  return out;
}

// Each test gets its own folder (test name plus a random number), a fresh key pair with the
// public-key file in keys/, and that key loaded into public_key_, which MakePackage uses for
// key-file mode and DecoderCheck for reading the front.
class Signer : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("signer_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(std::random_device{}()));
    // Clears anything a previous run left under the same name before the key files are created.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "keys");
    // The public-key file gets the name the loader on the next line looks up in the keys folder.
    ASSERT_EQ(GenerateKeyPair(Path("private.pem"), Path("keys/Brambleworth_public_key.bin")).code, kSignOk);
    ASSERT_TRUE(signature::LoadPublicKeyFileKeyBytes(KeyFolder(), signature::kPublicKeyFileName,
                                                     public_key_.data()));
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::u16string Path(const char* name) const { return SystemPath(dir_ / name); }
  std::u16string KeyFolder() const { return Path("keys"); }

  // Reads the header the way the decoder does and runs its check.
  uint32_t DecoderCheck(size_t prefix, bool require_binding = true) {
    const std::vector<uint8_t> bytes = ReadAll(dir_ / "update.pkg");
    package::SpanSource in(std::span<const uint8_t>(bytes).subspan(prefix));
    package::PackageFront front;
    if (!package::ReadPackageFront(in, &public_key_, front).ok()) return 9999;
    const auto raw = package::SerializeLanternhollowRecord(front.header);
    QuietSink sink;
    ScopedNarrationSink scoped(sink);
    return signature::ValidatePackageSignature(Path("update.pkg"), prefix, front.options.record.metadata_size,
                                               raw.data(), KeyFolder(), require_binding);
  }

  fs::path dir_;
  package::KeyFileKey public_key_{};
};

TEST_F(Signer, SignedPackagesVerifyWithBothDigestsAndEveryLayoutDetail) {
  struct Case {
    uint8_t digest;
    Layout layout;
  };
  // Five cases: both digests on the default layout, 700 bytes of metadata, the key-file header
  // mode, and 12345 bytes in front of the package.
  const Case cases[] = {
      {kDigestSha256, Layout{}},
      {kDigestMd5, Layout{}},
      {kDigestSha256, Layout{true, 700, package::kCipherModeBuiltIn, 0}},
      {kDigestMd5, Layout{true, 0, package::kCipherModeKeyFile, 0}},
      {kDigestSha256, Layout{true, 64, package::kCipherModeBuiltIn, 12345}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "digest " << int(c.digest) << " M " << c.layout.metadata_size
                                      << " mode " << int(c.layout.header_mode) << " P " << c.layout.prefix);
    const std::vector<uint8_t> unsigned_bytes = MakePackage(c.layout, &public_key_);
    WriteAll(dir_ / "update.pkg", unsigned_bytes);
    const SignResult result = SignPackageFile(Path("update.pkg"), c.layout.prefix, Path("private.pem"), c.digest);
    ASSERT_EQ(result.code, kSignOk) << result.message;
    EXPECT_EQ(DecoderCheck(c.layout.prefix), signature::kValid);

    // Signing rewrote the header and appended the front binding, nothing else.
    std::vector<uint8_t> signed_bytes = ReadAll(dir_ / "update.pkg");
    // Signing must grow the file by exactly one front binding.
    ASSERT_EQ(signed_bytes.size(), unsigned_bytes.size() + package::kFrontBindingSize);
    // With P 12345 and M 64 the header ends at 12345 + 6993 + 64 = 19402; everything before the
    // header and everything from its end to the old end of file must be unchanged.
    const size_t header_end = c.layout.prefix + signature::kSignedRangeBase + c.layout.metadata_size;
    const size_t header_start = header_end - package::kLanternhollowHeaderSize;
    EXPECT_EQ(std::memcmp(signed_bytes.data(), unsigned_bytes.data(), header_start), 0);
    EXPECT_EQ(std::memcmp(signed_bytes.data() + header_end, unsigned_bytes.data() + header_end,
                          unsigned_bytes.size() - header_end),
              0);
    package::SpanSource tail(std::span<const uint8_t>(signed_bytes).subspan(c.layout.prefix));
    // The binding is searched from the package start, so the prefix is not part of it.
    const package::FoundFrontBinding binding = package::FindFrontBinding(tail);
    EXPECT_EQ(binding.status, package::FrontBindingStatus::kPresent);
    // The binding covers the whole front: from the package start up to where the signed range
    // begins.
    EXPECT_EQ(binding.binding.front_length, header_end - c.layout.prefix);

    // The lists' first byte is covered.
    signed_bytes[header_end] ^= 0x10;
    WriteAll(dir_ / "update.pkg", signed_bytes);
    EXPECT_EQ(DecoderCheck(c.layout.prefix), signature::kDoesNotVerify);
  }
}

TEST_F(Signer, ResigningReplacesSignatureAndBindingAndBringsOldSignaturesUpToDate) {
  WriteAll(dir_ / "update.pkg", MakePackage(Layout{}, nullptr));
  const size_t unsigned_size = ReadAll(dir_ / "update.pkg").size();
  // Reads the current file size each time it is called.
  const auto size = [&] { return ReadAll(dir_ / "update.pkg").size(); };

  // As signers before the binding left packages: accepted unless required.
  ASSERT_EQ(SignPackageFileWithoutFrontBindingForTesting(Path("update.pkg"), 0, Path("private.pem"), kDigestMd5)
                .code,
            kSignOk);
  // The old-style signature adds no binding, so the size stays that of the unsigned package; it
  // verifies only while the binding is not required.
  EXPECT_EQ(size(), unsigned_size);
  EXPECT_EQ(DecoderCheck(0, false), signature::kValid);
  EXPECT_EQ(DecoderCheck(0, true), signature::kFrontBindingMissing);

  ASSERT_EQ(SignPackageFile(Path("update.pkg"), 0, Path("private.pem"), kDigestMd5).code, kSignOk);
  EXPECT_EQ(size(), unsigned_size + package::kFrontBindingSize);
  EXPECT_EQ(DecoderCheck(0), signature::kValid);

  // Another key and digest: the binding is replaced, not stacked.
  ASSERT_EQ(GenerateKeyPair(Path("second.pem"), Path("keys/Brambleworth_public_key.bin")).code, kSignOk);
  ASSERT_TRUE(signature::LoadPublicKeyFileKeyBytes(KeyFolder(), signature::kPublicKeyFileName,
                                                   public_key_.data()));
  EXPECT_EQ(DecoderCheck(0), signature::kDoesNotVerify);
  ASSERT_EQ(SignPackageFile(Path("update.pkg"), 0, Path("second.pem"), kDigestSha256).code, kSignOk);
  // Same size as after the first SignPackageFile: the old binding was replaced, not kept beside a
  // new one.
  EXPECT_EQ(size(), unsigned_size + package::kFrontBindingSize);
  EXPECT_EQ(DecoderCheck(0), signature::kValid);
}

// What an attacker can do to the front of a signed package without touching
// the signed range: every change must be caught by the binding.
TEST_F(Signer, ChangesInFrontOfTheSignedRangeAreCaught) {
  // 300 bytes in front and 40 of metadata put the header's start at 300 + 6993 + 40 minus the
  // header size.
  const Layout layout{true, 40, package::kCipherModeBuiltIn, 300};
  const size_t header_at = layout.prefix + signature::kSignedRangeBase + layout.metadata_size -
                           package::kLanternhollowHeaderSize;
  // The header deciphered, changed and enciphered again, as anyone holding
  // the built-in keys can.
  const auto rewrite_header = [&](std::vector<uint8_t>& bytes, uint8_t mode,
                                  const std::function<void(package::LanternhollowRecord&)>& change) {
    package::SpanSource in(std::span<const uint8_t>(bytes).subspan(header_at));
    package::LanternhollowRecord record;
    ASSERT_EQ(package::ReadLanternhollowHeader(in, nullptr, record), 0u);
    change(record);
    std::vector<uint8_t> header;
    ASSERT_EQ(package::WriteLanternhollowHeader(record, mode, nullptr, header), 0u);
    std::copy(header.begin(), header.end(), bytes.begin() + static_cast<std::ptrdiff_t>(header_at));
  };
  using Bytes = std::vector<uint8_t>;
  struct Case {
    const char* what;
    std::function<void(Bytes&)> change;
    uint32_t expected;
  };
  // The first four changes touch only bytes in front of the signed range and must be reported as
  // kFrontChanged; header_at - 1 is the last metadata byte, since the metadata ends where the
  // header begins.
  const Case cases[] = {
      {"options re-coded: rollback and legacy deletion on, overrides off",
       [&](Bytes& bytes) {
         ASSERT_TRUE(package::testing_support::RecodeOptions(bytes, layout.prefix, [](OptionsRecord& o) {
           o.rollback = 1;
           o.delete_legacy_files = 1;
           o.overrides_allowed = 0;
         }));
       },
       signature::kFrontChanged},
      {"preamble version", [&](Bytes& bytes) { bytes[layout.prefix + 30] ^= 1; }, signature::kFrontChanged},
      {"raw metadata byte", [&](Bytes& bytes) { bytes[header_at - 1] ^= 1; }, signature::kFrontChanged},
      {"header record re-enciphered",
       [&](Bytes& bytes) {
         rewrite_header(bytes, package::kCipherModeBuiltIn,
                        [](package::LanternhollowRecord& r) { r.new_total_bytes += 1; });
       },
       signature::kFrontChanged},
      // The cipher is not what the decoder acts on, so changing it alone is harmless.
      {"header stored plain instead", [&](Bytes& bytes) { rewrite_header(bytes, package::kCipherModePlain, [](package::LanternhollowRecord&) {}); },
       signature::kValid},
  };
  WriteAll(dir_ / "update.pkg", MakePackage(layout, nullptr));
  ASSERT_EQ(SignPackageFile(Path("update.pkg"), layout.prefix, Path("private.pem"), kDigestSha256).code, kSignOk);
  const std::vector<uint8_t> signed_bytes = ReadAll(dir_ / "update.pkg");
  // Every case starts from the same signed bytes, so the changes never accumulate.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = signed_bytes;
    c.change(bytes);
    // Guards against a change that leaves the bytes as they were, which would make the verdict
    // meaningless.
    ASSERT_NE(bytes, signed_bytes);
    WriteAll(dir_ / "update.pkg", bytes);
    // The package carries a binding, so requiring it or not must give the same verdict.
    EXPECT_EQ(DecoderCheck(layout.prefix, true), c.expected);
    EXPECT_EQ(DecoderCheck(layout.prefix, false), c.expected);
  }
}

TEST_F(Signer, RefusesWhatItCannotSignAndLeavesTheFileAlone) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* key;
    uint8_t digest;
    uint32_t code;
  };
  // Cut at kSignedRangeBase, the package has no bytes at all in the range a signature would cover.
  std::vector<uint8_t> truncated = MakePackage(Layout{}, nullptr);
  truncated.resize(signature::kSignedRangeBase);
  const Case cases[] = {
      {"short options stream", MakePackage(Layout{false, 0, 1, 0}, nullptr), "private.pem", kDigestSha256,
       kSignNotSigningReady},
      {"no signed range", truncated, "private.pem", kDigestSha256, kSignNotSigningReady},
      {"not a package", std::vector<uint8_t>(9000, 'x'), "private.pem", kDigestSha256, kSignCannotReadPackage},
      {"unknown digest", MakePackage(Layout{}, nullptr), "private.pem", 18, kSignBadDigestKind},
      {"no such key", MakePackage(Layout{}, nullptr), "absent.pem", kDigestSha256, kSignBadKey},
      {"public key as private", MakePackage(Layout{}, nullptr), "keys/Brambleworth_public_key.bin",
       kDigestSha256, kSignBadKey},
  };
  // Every refusal must come with a message and leave the file exactly as it was written.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAll(dir_ / "update.pkg", c.bytes);
    const SignResult result = SignPackageFile(Path("update.pkg"), 0, Path(c.key), c.digest);
    EXPECT_EQ(result.code, c.code) << result.message;
    EXPECT_FALSE(result.message.empty());
    EXPECT_EQ(ReadAll(dir_ / "update.pkg"), c.bytes);
  }
  // A package path that does not exist is reported as unreadable.
  EXPECT_EQ(SignPackageFile(Path("absent.pkg"), 0, Path("private.pem"), kDigestSha256).code,
            kSignCannotReadPackage);
}

TEST_F(Signer, KeyGenerationNeverOverwritesAPrivateKey) {
#if !defined(_WIN32)
  // The private key is unencrypted, so nobody but its owner may read it.
  // (Windows has no such mode bits; the file takes its folder's access list.)
  EXPECT_EQ(fs::status(dir_ / "private.pem").permissions() & (fs::perms::group_all | fs::perms::others_all),
            fs::perms::none);
#endif
  // An existing private key is refused, and its bytes must be the same afterwards.
  const std::vector<uint8_t> before = ReadAll(dir_ / "private.pem");
  EXPECT_EQ(GenerateKeyPair(Path("private.pem"), Path("other.bin")).code, kSignCannotWriteKey);
  EXPECT_EQ(ReadAll(dir_ / "private.pem"), before);
  // A public-key file that cannot be written leaves no private key behind.
  EXPECT_EQ(GenerateKeyPair(Path("lone.pem"), Path("missing/key.bin")).code, kSignCannotWriteKey);
  EXPECT_FALSE(fs::exists(dir_ / "lone.pem"));

  ASSERT_EQ(ExportPublicKeyFile(Path("private.pem"), Path("exported.bin")).code, kSignOk);
  const std::vector<uint8_t> exported = ReadAll(dir_ / "exported.bin");
  // The exported file is "QSPK" followed by the same compressed point that SetUp loaded from the
  // generated public-key file.
  ASSERT_EQ(exported.size(), signature::kKeyFileMinSize);
  EXPECT_EQ(std::memcmp(exported.data(), "QSPK", 4), 0);
  EXPECT_EQ(std::memcmp(exported.data() + 4, public_key_.data(), public_key_.size()), 0);
}

}  // namespace
}  // namespace bw::signing
