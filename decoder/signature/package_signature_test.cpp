#include "decoder/signature/package_signature.h"

#include <gtest/gtest.h>

#include <random>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/narration/narration.h"
#include "core/platform/native_path.h"
#include "decoder/signature/p384.h"

namespace bw::signature {
namespace {

namespace fs = std::filesystem;

class CapturingSink : public NarrationSink {
 public:
  void Write(std::string_view utf8) override { text.append(utf8); }
  std::string text;
};

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

std::u16string SystemPath(const fs::path& path) { return platform::FromNativePath(path.native()); }

// A file that stands in for a package: `prefix` bytes of other data, then the
// package whose signed range starts 6993 + M bytes in, and a record signed
// over that range with a fresh key written to the key folder.
class SignatureCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("sig_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(std::random_device{}()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "keys");
    key_ = GenerateP384Key();
    ASSERT_TRUE(CompressedPublicKey(key_, public_key_));
    WriteKeyFile(public_key_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  void WriteKeyFile(const uint8_t* key, const char* tag = "QSPK", size_t size = kKeyFileMinSize) {
    std::vector<uint8_t> bytes(kKeyFileMinSize + 7, 0xEE);
    std::memcpy(bytes.data(), tag, 4);
    std::memcpy(bytes.data() + 4, key, kPublicKeySize);
    bytes.resize(size);
    WriteBytes(dir_ / "keys" / "Brambleworth_public_key.bin", bytes);
  }

  // Builds and signs the package file; returns the signed record.
  std::vector<uint8_t> MakeSigned(uint8_t kind, uint64_t prefix, uint32_t metadata) {
    prefix_ = prefix;
    metadata_ = metadata;
    bytes_.assign(prefix + kSignedRangeBase + metadata + 5000, 0);
    for (size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = static_cast<uint8_t>(i * 7 + i / 251);
    WriteBytes(PackagePath(), bytes_);

    std::vector<uint8_t> record(416, 0);
    record[kRecordSignedFlag] = 1;
    record[kRecordDigestKind] = kind;
    uint8_t value[kSignedValueSize];
    EXPECT_TRUE(ComputeSignedValue(Package(), SignedStart(), kind, value));
    EXPECT_TRUE(SignValue(key_, value, record.data() + kRecordSignature));
    return record;
  }

  uint64_t SignedStart() const { return prefix_ + kSignedRangeBase + metadata_; }
  fs::path PackagePath() const { return dir_ / "update.pkg"; }
  std::u16string Package() const { return SystemPath(PackagePath()); }
  std::u16string KeyFolder() const { return SystemPath(dir_ / "keys"); }

  void FlipByte(uint64_t offset) {
    bytes_[offset] ^= 0x01;
    WriteBytes(PackagePath(), bytes_);
  }

  uint32_t Validate(const std::vector<uint8_t>& record, bool require_binding = false) {
    CapturingSink sink;
    ScopedNarrationSink scoped(sink);
    const uint32_t code =
        ValidatePackageSignature(Package(), prefix_, metadata_, record.data(), KeyFolder(), require_binding);
    narration_ = sink.text;
    return code;
  }

  fs::path dir_;
  PrivateKey key_;
  uint8_t public_key_[kPublicKeySize] = {};
  std::vector<uint8_t> bytes_;
  uint64_t prefix_ = 0;
  uint32_t metadata_ = 0;
  std::string narration_;
};

TEST_F(SignatureCheck, BothDigestsVerifyAtAnyOffsetAndMetadataSize) {
  struct Case {
    uint8_t kind;
    uint64_t prefix;
    uint32_t metadata;
  };
  for (const Case& c : {Case{kDigestSha256, 0, 0}, Case{kDigestMd5, 0, 0}, Case{kDigestSha256, 4096, 333},
                        Case{kDigestMd5, 17, 20000}}) {
    SCOPED_TRACE(::testing::Message() << int(c.kind) << " at " << c.prefix << " M=" << c.metadata);
    const auto record = MakeSigned(c.kind, c.prefix, c.metadata);
    EXPECT_EQ(Validate(record), kValid);
    EXPECT_NE(narration_.find("validated signature!"), std::string::npos) << narration_;
    EXPECT_EQ(narration_.find("MD5 Hexdigest") != std::string::npos, c.kind == kDigestMd5);
  }
}

// These stand-ins carry no front binding (the signer tests cover packages that
// do), so the signature alone vouches only for the signed range.
TEST_F(SignatureCheck, WithoutABindingOnlyBytesFromTheSignedStartOnAreCovered) {
  const auto record = MakeSigned(kDigestSha256, 100, 50);
  EXPECT_EQ(Validate(record, true), kFrontBindingMissing);
  EXPECT_NE(narration_.find("no front binding"), std::string::npos) << narration_;
  FlipByte(SignedStart() - 1);
  EXPECT_EQ(Validate(record), kValid);
  FlipByte(SignedStart());
  EXPECT_EQ(Validate(record), kDoesNotVerify);
  EXPECT_NE(narration_.find("did not validate signature. Aborting!"), std::string::npos);
  FlipByte(SignedStart());
  FlipByte(bytes_.size() - 1);
  EXPECT_EQ(Validate(record), kDoesNotVerify);
}

TEST_F(SignatureCheck, KeyFileProblems) {
  const auto record = MakeSigned(kDigestMd5, 0, 0);
  uint8_t other_parity[kPublicKeySize];
  std::memcpy(other_parity, public_key_, kPublicKeySize);
  other_parity[0] ^= kPrefixEvenY ^ kPrefixOddY;
  WriteKeyFile(other_parity);
  EXPECT_EQ(Validate(record), kDoesNotVerify);

  WriteKeyFile(public_key_, "QSPX");
  EXPECT_EQ(Validate(record), kKeyFileBad);
  WriteKeyFile(public_key_, "QSPK", kKeyFileMinSize - 1);
  EXPECT_EQ(Validate(record), kKeyFileBad);
  fs::remove(dir_ / "keys" / "Brambleworth_public_key.bin");
  EXPECT_EQ(Validate(record), kKeyFileBad);
}

TEST_F(SignatureCheck, RecordsThatAskForNoCheckNeedNoKey) {
  auto record = MakeSigned(kDigestSha256, 0, 0);
  fs::remove(dir_ / "keys" / "Brambleworth_public_key.bin");
  FlipByte(SignedStart() + 10);
  record[kRecordDigestKind] = 18;
  EXPECT_EQ(Validate(record), kValid);
  record[kRecordDigestKind] = kDigestSha256;
  record[kRecordSignedFlag] = 0;
  EXPECT_EQ(Validate(record), kValid);
  EXPECT_TRUE(narration_.empty()) << narration_;
}

TEST_F(SignatureCheck, MissingPackageOrEmptySignedRangeIsRefused) {
  const auto record = MakeSigned(kDigestSha256, 0, 0);
  CapturingSink sink;
  ScopedNarrationSink scoped(sink);
  EXPECT_EQ(ValidatePackageSignature(u"", 0, 0, record.data(), KeyFolder(), false), kNoPackageFile);
  EXPECT_EQ(ValidatePackageSignature(SystemPath(dir_ / "absent.pkg"), 0, 0, record.data(), KeyFolder(), false),
            kNoPackageFile);
  // A range starting at the end leaves the all-zero value, which never passes,
  // even with a signature made over exactly that value.
  std::vector<uint8_t> zero_signed = record;
  const uint8_t zero[kSignedValueSize] = {};
  ASSERT_TRUE(SignValue(key_, zero, zero_signed.data() + kRecordSignature));
  EXPECT_EQ(ValidatePackageSignature(Package(), bytes_.size() - kSignedRangeBase, 0, zero_signed.data(),
                                     KeyFolder(), false),
            kDoesNotVerify);
}

TEST_F(SignatureCheck, KeyBytesLoadFromFolderOrCurrentDirectory) {
  uint8_t out[kPublicKeySize] = {};
  ASSERT_TRUE(LoadPublicKeyFileKeyBytes(KeyFolder(), kPublicKeyFileName, out));
  EXPECT_EQ(std::memcmp(out, public_key_, kPublicKeySize), 0);
  EXPECT_FALSE(LoadPublicKeyFileKeyBytes(KeyFolder(), kPerFileKeyFileName, out));

  const fs::path previous = fs::current_path();
  fs::current_path(dir_ / "keys");
  uint8_t here[kPublicKeySize] = {};
  EXPECT_TRUE(LoadPublicKeyFileKeyBytes(u"", kPublicKeyFileName, here));
  fs::current_path(previous);
  EXPECT_EQ(std::memcmp(here, public_key_, kPublicKeySize), 0);
}

}  // namespace
}  // namespace bw::signature
