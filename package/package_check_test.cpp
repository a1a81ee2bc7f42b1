// A real package written by the encoder, then damaged in one place at a time:
// each damage is found by the check that can see it, in the block where it is.
#include "package/package_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "brambleworth_encoder.h"
#include "core/text/path.h"
#include "core/text/utf16.h"
#include "encoder/build_run.h"
#include "package/block_walk.h"
#include "package/byte_io.h"
#include "package/delta_record_format.h"
#include "package/format_constants.h"
#include "package/test_support.h"

namespace bw::package {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Random(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

void Put(const fs::path& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::u16string Wide(const fs::path& p) { return WithBackslashes(Utf8ToUtf16(p.string())); }

// Where the blocks of a package lie.
struct Layout {
  uint64_t blocks_start = 0;
  std::vector<WalkedBlock> blocks;  // the trailer last
};

struct Result {
  std::optional<IntegrityFault> lists;
  std::optional<IntegrityFault> structure;
  std::optional<IntegrityFault> full;
  IntegrityTally tally;
};

// Reads the front and checks the lists and blocks at both depths.
Result Check(const std::vector<uint8_t>& bytes) {
  Result r;
  SpanSource in(bytes);
  PackageFront front;
  EXPECT_TRUE(ReadPackageFront(in, nullptr, front).ok());
  r.lists = CheckListsSection(in);
  const uint64_t blocks = in.Position();
  r.structure = CheckPackageIntegrity(in, front, CheckDepth::kStructure);
  in.Seek(blocks);
  r.full = CheckPackageIntegrity(in, front, CheckDepth::kFull, &r.tally);
  return r;
}

// An OLD and a NEW folder with a changed file (one QTB3 record) and a new
// file spanning three blocks of 64 KiB, built into one package.
class PackageCheckTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    base_ = new fs::path(fs::temp_directory_path() /
                         ("bw_package_check_" + std::to_string(std::random_device{}())));
    const fs::path old_dir = *base_ / "old";
    const fs::path new_dir = *base_ / "new";
    std::vector<uint8_t> changed = Random(100000, 1);
    Put(old_dir / "changed.bin", changed);
    changed.insert(changed.begin() + 40000, 500, 0x5A);
    changed[90000] ^= 0xFF;
    Put(new_dir / "changed.bin", changed);
    Put(new_dir / "fresh.bin", Random(150000, 2));
    Put(new_dir / "small.txt", {'h', 'i'});
    package_ = new std::vector<uint8_t>(Build(BW_METHOD_NORMAL));
  }
  // The package of the two folders with `method`.
  static std::vector<uint8_t> Build(uint8_t method) {
    BuildParameters p{};
    const fs::path package = *base_ / ("update" + std::to_string(method) + ".bwp");
    ToUnits(Wide(package), p.output_path);
    ToUnits(Wide(*base_ / "old"), p.old_folder);
    ToUnits(Wide(*base_ / "new"), p.new_folder);
    p.buffer_size = 65536;
    p.package_format = 1;
    p.delta_method = method;
    p.options.create_empty_folders = 1;
    p.options.create_zero_sized_files = 1;
    testing_support::QuietNarration quiet;
    ScopedNarrationSink scoped(quiet);
    EXPECT_EQ(encoder::ComputeDeltaFromFolders(&p), 0u);
    std::ifstream in(package, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void TearDownTestSuite() {
    fs::remove_all(*base_);
    delete base_;
    delete package_;
  }

  static Layout Parse(const std::vector<uint8_t>& bytes) {
    Layout layout;
    SpanSource in(bytes);
    PackageFront front;
    EXPECT_TRUE(ReadPackageFront(in, nullptr, front).ok());
    EXPECT_FALSE(CheckListsSection(in));
    layout.blocks_start = in.Position();
    WalkBlocks(in, [&layout](const WalkedBlock& block, ByteSource&) {
      layout.blocks.push_back(block);
      return true;
    });
    return layout;
  }

  testing_support::QuietNarration quiet_;
  ScopedNarrationSink sink_{quiet_};
  static fs::path* base_;
  static std::vector<uint8_t>* package_;
};

fs::path* PackageCheckTest::base_ = nullptr;
std::vector<uint8_t>* PackageCheckTest::package_ = nullptr;

TEST_F(PackageCheckTest, AnIntactPackagePassesBothDepths) {
  const Result r = Check(*package_);
  EXPECT_FALSE(r.lists) << Utf16ToUtf8(r.lists->what);
  EXPECT_FALSE(r.structure) << Utf16ToUtf8(r.structure->what);
  EXPECT_FALSE(r.full) << Utf16ToUtf8(r.full->what);
  EXPECT_EQ(r.tally.data_blocks, 3u);
  EXPECT_EQ(r.tally.delta_records, 1u);
  EXPECT_EQ(r.tally.blocks, 4u);
  EXPECT_EQ(r.tally.data_bytes, 150002u);
  EXPECT_FALSE(r.tally.front_binding);
}

// Sable and thorough records carry the copy-source bits and copy from the
// file being built; the check must follow them as the decoder does.
TEST_F(PackageCheckTest, EveryDeltaMethodWritesPackagesThatPass) {
  // A changed file that repeats itself far apart, so copies from NEW pay.
  const std::vector<uint8_t> part = Random(70000, 3);
  std::vector<uint8_t> old_file = Random(30000, 4);
  std::vector<uint8_t> new_file = part;
  new_file.insert(new_file.end(), old_file.begin(), old_file.end());
  new_file.insert(new_file.end(), part.begin(), part.end());
  Put(*base_ / "old" / "repeats.bin", old_file);
  Put(*base_ / "new" / "repeats.bin", new_file);
  for (const int method : {BW_METHOD_NORMAL, BW_METHOD_SABLE, BW_METHOD_THOROUGH}) {
    SCOPED_TRACE(method);
    const std::vector<uint8_t> bytes = Build(static_cast<uint8_t>(method));
    const Result r = Check(bytes);
    EXPECT_FALSE(r.structure) << Utf16ToUtf8(r.structure->what);
    EXPECT_FALSE(r.full) << Utf16ToUtf8(r.full->what);
    EXPECT_EQ(r.tally.delta_records, 2u);
  }
  fs::remove(*base_ / "old" / "repeats.bin");
  fs::remove(*base_ / "new" / "repeats.bin");
}

// Each case damages the good package in one place; kStructure sees what lies
// in the lengths and the trailer, kFull also what lies in the data.
TEST_F(PackageCheckTest, DamageIsFoundInItsBlock) {
  const Layout layout = Parse(*package_);
  ASSERT_EQ(layout.blocks.size(), 5u);
  const WalkedBlock& second_data = layout.blocks[1];
  const WalkedBlock& delta = layout.blocks[3];
  const WalkedBlock& last_data = layout.blocks[2];
  const WalkedBlock& trailer = layout.blocks[4];
  ASSERT_EQ(second_data.tag, kTagQtb1);
  ASSERT_EQ(delta.tag, kTagQtb3);
  ASSERT_EQ(trailer.tag, kTagQtbe);
  const size_t streams = delta.position + kQtb3StreamsOffset;

  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    uint32_t block;          // where both depths, or kFull alone, find it
    bool structure_finds;    // kStructure finds it too
    const char* cause_part;  // part of the cause
    bool after_end = false;
  };
  const auto flip = [](size_t at) { return [at](std::vector<uint8_t>& b) { b[at] ^= 0x10; }; };
  const Case cases[] = {
      {"byte in a data block's data", flip(second_data.end - 100), 2, false, "does not inflate to its length"},
      {"data block's checksum word", flip(second_data.position + 8), 2, false, "does not match its checksum"},
      {"byte in a delta record's header", flip(delta.position + kQtb3PairOffset + 60), 4, false,
       "header does not match its checksum"},
      {"a delta record's literal stream one byte longer",
       [streams](std::vector<uint8_t>& b) { StoreU32(b.data() + streams, LoadU32(b.data() + streams) + 1); }, 4,
       false, "delta record"},
      {"package cut inside the delta record", [&](std::vector<uint8_t>& b) { b.resize(delta.position + 300); }, 4,
       true, "delta record's end lies outside the package"},
      {"last data block truncated",
       [&](std::vector<uint8_t>& b) { b.resize(last_data.position + 20); }, 3, true, "ends inside this block"},
      {"data block's length zeroed", [&](std::vector<uint8_t>& b) { StoreU32(b.data() + last_data.position + 4, 0); },
       3, true, "carries no bytes"},
      {"package cut before the end marker", [&](std::vector<uint8_t>& b) { b.resize(trailer.position); }, 5, true,
       "ends before its end marker"},
      {"package cut inside the end marker", [&](std::vector<uint8_t>& b) { b.resize(trailer.position + 6); }, 5, true,
       "ends inside its end marker"},
      {"wrong trailer count",
       [&](std::vector<uint8_t>& b) { StoreU32(b.data() + trailer.position + 4, 5); }, 5, true,
       "the trailer counts 5 blocks but the package has 4"},
      {"bytes after the end marker", [](std::vector<uint8_t>& b) { b.insert(b.end(), 3, 0); }, 5, true,
       "3 bytes follow the end marker", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = *package_;
    c.damage(bytes);
    const Result r = Check(bytes);
    EXPECT_FALSE(r.lists);
    ASSERT_TRUE(r.full);
    EXPECT_EQ(r.full->block, c.block);
    EXPECT_NE(Utf16ToUtf8(r.full->what).find(c.cause_part), std::string::npos) << Utf16ToUtf8(r.full->what);
    // Where the extra bytes start, or the block's tag.
    EXPECT_EQ(r.full->position, c.after_end ? trailer.end : layout.blocks[c.block - 1].position);
    if (c.structure_finds) {
      ASSERT_TRUE(r.structure);
      EXPECT_EQ(r.structure->block, c.block);
      EXPECT_EQ(r.structure->what, r.full->what);
    } else {
      EXPECT_FALSE(r.structure) << Utf16ToUtf8(r.structure->what);
    }
  }
}

TEST_F(PackageCheckTest, DamagedListsAreFoundBeforeTheBlocks) {
  SpanSource in(*package_);
  PackageFront front;
  ASSERT_TRUE(ReadPackageFront(in, nullptr, front).ok());
  const uint64_t lists = in.Position();
  struct Case {
    size_t at;  // from the section's start
    uint32_t value;
    const char* cause;
  };
  const Case cases[] = {
      {0, 0xA1B2C3D5, "lacks its marker"},
      {24, 0x7FFFFFFF, "ends inside the lists section"},
      {24, 0, "stored size of 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    std::vector<uint8_t> bytes = *package_;
    StoreU32(bytes.data() + lists + c.at, c.value);
    SpanSource damaged(bytes);
    ASSERT_TRUE(damaged.Seek(lists));
    const std::optional<IntegrityFault> fault = CheckListsSection(damaged);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->block, 0u);
    EXPECT_EQ(fault->position, lists);
    EXPECT_NE(Utf16ToUtf8(fault->what).find(c.cause), std::string::npos) << Utf16ToUtf8(fault->what);
  }
}

// A signer's front binding is the one thing that may follow the end marker.
TEST_F(PackageCheckTest, AFrontBindingAfterTheEndMarkerIsAccepted) {
  std::vector<uint8_t> bytes = *package_;
  const uint8_t binding[48] = {'Q', 'F', 'B', 'R', 1};
  bytes.insert(bytes.end(), std::begin(binding), std::end(binding));
  const Result r = Check(bytes);
  EXPECT_FALSE(r.full) << Utf16ToUtf8(r.full->what);
  EXPECT_TRUE(r.tally.front_binding);
}

}  // namespace
}  // namespace bw::package
