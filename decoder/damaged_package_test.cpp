// Packages made by hand from an encoder's: damaged or hostile ones, each
// refused with the result code of its kind (a refused package changes
// nothing), and
// one with a block kind the encoder never writes.
#include <gtest/gtest.h>

#include <cstring>

#include "decoder/decoder_constants.h"
#include "decoder/test_support/decoder_test_support.h"
#include "package/block_stream.h"
#include "package/block_walk.h"
#include "package/byte_io.h"
#include "package/byte_source.h"
#include "package/lanternhollow_header.h"
#include "package/lists_section.h"
#include "package/options_block.h"
#include "package/path_lists.h"
#include "package/package_front.h"

namespace bw::decoder::testing {
namespace {

// Bytes and Text map each char to one byte and back, so a package read with ReadFile can be
// parsed, patched and spliced as text and then written back byte for byte.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }
std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Where the sections of a package lie.
struct Layout {
  // Offsets of the lists section and of the first block, taken from the read position after each
  // step, so tests can cut the package at those points and splice in rewritten sections.
  size_t lists_start = 0;
  size_t blocks_start = 0;
  package::ListsSection lists;
  std::vector<size_t> qtb1;  // tag positions
  std::vector<size_t> qtb3;
  // Position of the trailer block; it stays zero if the walk never meets a trailer tag.
  size_t trailer = 0;
};

// Reads the front, then the lists, then walks every block, so each position vector holds its tags
// in file order and back() is the last block of that kind. Failures are only EXPECTs, so a package
// that does not parse still returns whatever part of the layout was filled in.
Layout Parse(const std::string& text) {
  const auto bytes = Bytes(text);
  package::SpanSource in(bytes);
  Layout layout;
  package::PackageFront front;
  EXPECT_TRUE(package::ReadPackageFront(in, nullptr, front).ok());
  layout.lists_start = in.Position();
  // Zero means the lists were read; the read position after them is where the blocks begin.
  EXPECT_EQ(package::ReadListsSection(in, layout.lists), 0u);
  layout.blocks_start = in.Position();
  package::WalkBlocks(in, [&layout](const package::WalkedBlock& block, package::ByteSource&) {
    if (block.tag == package::kTagQtb1) layout.qtb1.push_back(block.position);
    if (block.tag == package::kTagQtb3) layout.qtb3.push_back(block.position);
    if (block.tag == package::kTagQtbe) layout.trailer = block.position;
    // True keeps the walk going to the last block, so every tag is recorded.
    return true;
  });
  return layout;
}

// Overwrites four bytes in place in StoreU32's byte order; the string is never grown, so `at` plus
// four must lie within it.
void PatchU32(std::string& bytes, size_t at, uint32_t value) {
  uint8_t word[4];
  package::StoreU32(word, value);
  std::memcpy(bytes.data() + at, word, 4);
}

class DamagedPackageTest : public ::testing::Test {
 protected:
  // Every test starts from trees that exercise every action; tests that need other trees remove
  // these and write their own.
  void SetUp() override { MakeEveryActionTrees(old_, new_); }

  std::string Built(const std::function<void(OptionsRecord&)>& tune = {}) {
    // The block size given here is what the case "new-file block longer than the block size"
    // exceeds by one with 65537.
    EXPECT_EQ(BuildPackage(old_, new_, package_, tune, 65536), 0u);
    return ReadFile(package_);
  }
  uint32_t ApplyBytes(const std::string& bytes, const fs::path& target) {
    // The package file is overwritten on each call, so a later call replaces the bytes of an
    // earlier one.
    WriteFile(package_, bytes);
    return ApplyPackage(package_, old_, target);
  }

  ScratchDir scratch_;
  fs::path old_ = scratch_ / "old";
  fs::path new_ = scratch_ / "new";
  fs::path package_ = scratch_ / "update.bwp";
};

TEST_F(DamagedPackageTest, PathLeavingTheTargetIsRefusedBeforeAnythingIsWritten) {
  // Every NEW file is new, so no stored position depends on the lists' size
  // and the lists can be rewritten with a folder renamed to "..".
  fs::remove_all(new_);
  WriteFile(new_ / "ab/evil.txt", "escapes the target");
  WriteFile(new_ / "fine.txt", "harmless");
  std::string bytes = Built();
  Layout layout = Parse(bytes);
  std::string list = Text(layout.lists.new_files);
  // Names are stored two bytes per character with the high byte second, so "ab" is these four
  // bytes; replacing them with the same count of bytes for ".." turns ab/evil.txt into
  // ../evil.txt.
  const std::string folder("a\0b\0", 4);
  ASSERT_NE(list.find(folder), std::string::npos);
  list.replace(list.find(folder), 4, std::string(".\0.\0", 4));
  layout.lists.new_files = Bytes(list);
  std::vector<uint8_t> section;
  ASSERT_EQ(package::WriteListsSection(layout.lists, section), 0u);
  // Front as built, then the rewritten lists section, then the original blocks from where the old
  // lists ended; the lists may change length because the section is encoded again.
  bytes = bytes.substr(0, layout.lists_start) + Text(section) + bytes.substr(layout.blocks_start);

  // The target lies one level below `outside`, so a path with ".." would resolve to
  // outside/evil.txt, the file the last check looks for.
  const fs::path outside = scratch_ / "space";
  const fs::path target = outside / "target";
  fs::create_directories(outside);
  // The whole scratch folder except the package is compared, so a file or folder made anywhere in
  // it, the target included, shows as a difference.
  const Tree before = Snapshot(scratch_.path(), {"update.bwp"});
  EXPECT_EQ(ApplyBytes(bytes, target), kUnsafePath);
  ExpectSameTree(before, Snapshot(scratch_.path(), {"update.bwp"}));
  EXPECT_FALSE(fs::exists(outside / "evil.txt"));
}

TEST_F(DamagedPackageTest, UnsafeBackupFolderIsRefused) {
  // The encoder refuses to write such a text, so it is put in afterwards, into
  // the fixed-size options block of a signing-ready package.
  BuildChoices choices;
  choices.buffer_size = 65536;
  choices.signing_ready = true;
  const auto backups = [](OptionsRecord& o) {
    o.create_backups = 1;
    // Six bytes: the two characters of "bk" and a terminating zero.
    std::memcpy(o.backup_folder, u"bk", 6);
  };
  ASSERT_EQ(BuildPackage(old_, new_, package_, backups, choices), 0u);
  std::string bytes = ReadFile(package_);
  const auto all = Bytes(bytes);
  package::SpanSource in(all);
  package::PackageFront front;
  // Reading stops after the options, so the read position is where the bytes after the options
  // block resume in the spliced package.
  ASSERT_TRUE(package::ReadPackageFront(in, nullptr, front, package::FrontExtent::kThroughOptions).ok());
  const size_t start = package::kPreInitialHeaderSize;
  package::OptionsBlock& options = front.options;
  // Twelve bytes: five characters and a terminating zero, written into the same fixed field.
  std::memcpy(options.record.backup_folder, u"..\\bk", 12);
  std::vector<uint8_t> block;
  ASSERT_EQ(package::WriteOptionsBlock(options.block_buffer_size, options.record, options.metadata, block,
                                       package::kMaxSignableOptionsCodedSize),
            0u);
  // The new options block must end exactly where the header position read from the original says,
  // or the bytes after it would no longer line up.
  ASSERT_EQ(start + block.size(), front.header_position);
  WriteFile(package_, bytes.substr(0, start) + Text(block) + bytes.substr(in.Position()));
  const fs::path work = scratch_ / "work";
  CopyTree(old_, work);
  const Tree before = Snapshot(scratch_.path());
  // Applied in place: the copy of OLD is both the source and the target.
  EXPECT_EQ(ApplyPackage(package_, work, work), kUnsafePath);
  ExpectSameTree(before, Snapshot(scratch_.path()));
}

// Each case damages a good package in one place.
TEST_F(DamagedPackageTest, DamageGivesItsResultCode) {
  const std::string good = Built();
  const Layout layout = Parse(good);
  ASSERT_FALSE(layout.qtb1.empty());
  ASSERT_FALSE(layout.qtb3.empty());
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
    uint32_t result;
  };
  // Each damage is applied to a fresh copy of the good bytes; offsets are relative to the tag
  // positions from Parse, and the word eight bytes into a delta record is the one the "ends where
  // it starts" case sets to the record's own position.
  const Case cases[] = {
      {"block buffer size beyond any encoder", [](std::string& b) { PatchU32(b, 44 + 8, 0x40000000); },
       kBlockBufferTooLarge},
      {"block buffer size zero", [](std::string& b) { PatchU32(b, 44 + 8, 0); }, kZeroBlockBufferSize},
      {"new-file block longer than the block size",
       [&](std::string& b) { PatchU32(b, layout.qtb1[0] + 4, 65537); }, kPackageDamaged},
      {"new-file block data damaged",
       [&](std::string& b) { b[layout.qtb1[0] + 30] = static_cast<char>(b[layout.qtb1[0] + 30] ^ 0x55); },
       kPackageDamaged},
      {"delta names a file outside the lists",
       [&](std::string& b) { PatchU32(b, layout.qtb3[0] + 4, 0xFFFF0000); }, kBadBlockIndex},
      {"delta ends where it starts",
       [&](std::string& b) { PatchU32(b, layout.qtb3[0] + 8, static_cast<uint32_t>(layout.qtb3[0])); },
       kPackageDamaged},
      {"trailer count differs", [&](std::string& b) { PatchU32(b, layout.trailer + 4, 999); }, kPackageDamaged},
      {"package cut inside the blocks", [&](std::string& b) { b.resize(layout.qtb3[0] + 2); }, kPackageDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = good;
    c.damage(bytes);
    // A folder per case, named after it, so what one case leaves cannot hide what another does.
    const fs::path target = scratch_ / "targets" / c.name;
    EXPECT_EQ(ApplyBytes(bytes, target), c.result);
    // Nothing of a damaged package lands, not even the files before the damage.
    EXPECT_TRUE(!fs::exists(target) || fs::is_empty(target));
  }
}

// In place, a package damaged anywhere in its blocks changes nothing, whatever
// the options, and the error blames the package, not a file of the folder.
TEST_F(DamagedPackageTest, DamageFoundMidwayLeavesAnInPlaceFolderAsItWas) {
  const std::string good = Built();
  const Layout layout = Parse(good);
  ASSERT_GE(layout.qtb1.size(), 2u);
  ASSERT_FALSE(layout.qtb3.empty());
  // The last delta record: every file before it has been rebuilt by then.
  const size_t record = layout.qtb3.back();
  // The same end-position word the previous test patches; the midpoint between the record's start
  // and this end lies inside its streams.
  const size_t record_end = package::LoadU32(reinterpret_cast<const uint8_t*>(good.data()) + record + 8);
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
  };
  // Each damage XORs a single byte at the given offset, leaving all other bytes as built.
  auto flip = [](size_t at) {
    return [at](std::string& b) { b[at] = static_cast<char>(b[at] ^ 0x5A); };
  };
  const Case damages[] = {
      {"last new-file block's data", flip(layout.qtb1.back() + 40)},
      {"last delta record's streams", flip((record + record_end) / 2)},
      {"package cut before the trailer", [&](std::string& b) { b.resize(layout.trailer); }},
      {"last block truncated", [&](std::string& b) { b.resize(layout.trailer - 3); }},
  };
  struct Mode {
    const char* name;
    ApplyOptions options;
  };
  ApplyOptions with_backup;
  with_backup.backup = 1;
  ApplyOptions with_verify;
  with_verify.always_verify_crc = 1;
  const Mode modes[] = {{"plain", {}}, {"backup", with_backup}, {"verify", with_verify}};
  // Taken once from OLD; each target is a fresh copy of OLD, so after a failed apply it must still
  // match this.
  const Tree before = Snapshot(old_);
  for (const Case& c : damages) {
    for (const Mode& m : modes) {
      SCOPED_TRACE(std::string(c.name) + ", " + m.name);
      std::string bytes = good;
      c.damage(bytes);
      WriteFile(package_, bytes);
      const fs::path target = scratch_ / "targets" / (std::string(c.name) + " " + m.name);
      CopyTree(old_, target);
      std::string detail;
      ApplyOptions options = m.options;
      options.error_detail = &detail;
      EXPECT_NE(ApplyPackage(package_, target, target, options), kOk);
      ExpectSameTree(before, Snapshot(target));
      // The detail names the package by its file name alone, not its full path.
      EXPECT_NE(detail.find("the package 'update.bwp' is damaged at block "), std::string::npos) << detail;
      EXPECT_NE(detail.find("download it again"), std::string::npos) << detail;
    }
  }
}

// Where paths change kind, the OLD items are set aside before the update is
// built; a damaged package gives them their places back.
TEST_F(DamagedPackageTest, DamageGivesBackWhatAKindChangeSetAside) {
  fs::remove_all(old_);
  fs::remove_all(new_);
  MakeKindChangeTrees(old_, new_);
  const std::string good = Built([](OptionsRecord& o) { o.delete_legacy_files = 1; });
  const Layout layout = Parse(good);
  ASSERT_FALSE(layout.qtb1.empty());
  std::string bytes = good;
  // Corrupts one byte of the last new-file block, the same damage as the first case of the midway
  // test, so the failure comes after earlier blocks were handled.
  bytes[layout.qtb1.back() + 40] = static_cast<char>(bytes[layout.qtb1.back() + 40] ^ 0x5A);
  WriteFile(package_, bytes);
  const fs::path target = scratch_ / "target";
  CopyTree(old_, target);
  ApplyOptions options;
  std::string detail;
  options.error_detail = &detail;
  EXPECT_EQ(ApplyPackage(package_, target, target, options), kPackageDamaged);
  ExpectSameTree(Snapshot(old_), Snapshot(target));
  EXPECT_NE(detail.find("is damaged at block "), std::string::npos) << detail;
  // And the intact package still applies over it.
  WriteFile(package_, good);
  EXPECT_EQ(ApplyPackage(package_, target, target, options), kOk);
  ExpectSameTree(Snapshot(new_), Snapshot(target));
}

TEST_F(DamagedPackageTest, CopyBlockGathersOldFilesIntoNewOnes) {
  // The encoder stores "joined.bin" in a new-file block; the same bytes can
  // come from the two OLD files it is made of.
  fs::remove_all(old_);
  fs::remove_all(new_);
  const std::string a = RandomBytes(40000, 21);
  const std::string b = RandomBytes(20000, 22);
  WriteFile(old_ / "a.bin", a);
  WriteFile(old_ / "b.bin", b);
  WriteFile(new_ / "a.bin", a);
  WriteFile(new_ / "b.bin", b);
  WriteFile(new_ / "joined.bin", a + b);
  const std::string bytes = Built();
  const Layout layout = Parse(bytes);
  // One new-file block is expected; the crafted package drops it, so joined.bin can come only from
  // the copy block.
  ASSERT_EQ(layout.qtb1.size(), 1u);
  package::DecodedFileList old_list, new_list;
  ASSERT_EQ(package::DecodeFileList(layout.lists.old_files, old_list), 0u);
  ASSERT_EQ(package::DecodeFileList(layout.lists.new_files, new_list), 0u);
  // A name not in the list gives UINT32_MAX, an index outside the lists.
  auto index_of = [](const package::DecodedFileList& list, const std::u16string& name) {
    for (uint32_t i = 0; i < list.files.size(); ++i)
      if (list.files[i].name == name) return i;
    return UINT32_MAX;
  };
  package::Qtb0Header copy;
  // 40000 + 20000 = 60000 bytes, the OLD files' sizes taken in the order a.bin, b.bin.
  copy.total_length = static_cast<uint32_t>(a.size() + b.size());
  copy.new_indexes = {index_of(new_list, u"joined.bin")};
  copy.old_indexes = {index_of(old_list, u"a.bin"), index_of(old_list, u"b.bin")};
  std::vector<uint8_t> block;
  ASSERT_EQ(package::WriteQtb0Block(copy, block), package::BlockStatus::kOk);
  std::vector<uint8_t> trailer;
  package::WriteTrailer(1, trailer);
  // Front and lists as built, then the single copy block and a trailer that counts one block, in
  // place of every original block.
  const std::string crafted = bytes.substr(0, layout.blocks_start) + Text(block) + Text(trailer);

  const fs::path target = scratch_ / "target";
  EXPECT_EQ(ApplyBytes(crafted, target), kOk);
  EXPECT_EQ(ReadFile(target / "joined.bin"), a + b);
  // An OLD file of another size than listed fails the block.
  WriteFile(old_ / "b.bin", b + "longer");
  EXPECT_NE(ApplyBytes(crafted, scratch_ / "target2"), kOk);
  // A failed block leaves no joined.bin in the new target.
  EXPECT_FALSE(fs::exists(scratch_ / "target2/joined.bin"));
}

}  // namespace
}  // namespace bw::decoder::testing
