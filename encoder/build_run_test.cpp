/*
 * Tests the encoder entry points end to end: each fixture test plants an OLD and a NEW tree under
 * its own temporary folder, runs ComputeDelta2 (alone or after ParseFolders on the same caller
 * lists), then reads the package back and rebuilds the NEW files from the OLD root to compare them
 * byte for byte with the NEW tree. Most checks then inspect what the rebuilt package reports: each
 * file's action, the header counts, the block and trailer records, the progress messages a
 * callback saw, and the result codes and narration of failing runs. A few plain tests call helpers
 * directly (PlanBlocks, DecodeExclusionBuffer) or load the built library to check its export table
 * and version slots.
 */
#include "encoder/build_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>

#include "core/narration/narration.h"
#include "core/platform/shared_library.h"
#include "core/platform/test_exported_names.h"
#include "core/platform/test_special_files.h"
#include "core/text/path.h"
#include "core/text/utf16.h"
#include "encoder/exports/export_names.h"
#include "encoder/delta_records.h"
#include "encoder/list_filters.h"
#include "encoder/new_file_blocks.h"
#include "encoder/testing/package_rebuild.h"

namespace bw::encoder {
namespace {

namespace fs = std::filesystem;

// Drops every narration line so passing tests stay silent; the fixture installs it through sink_,
// and a test can stack its own sink over it for a while.
class QuietNarration : public NarrationSink {
 public:
  void Write(std::string_view) override {}
};

// Deterministic bytes: the same (n, seed) always gives the same vector, so writing Random(2000,
// 71) into both trees makes identical OLD and NEW files. Only the low 8 bits of each 32-bit draw
// are kept.
std::vector<uint8_t> Random(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// Makes the parent folders first, then writes the whole vector, replacing any earlier file of that
// path; an empty vector gives a zero-length file.
void Put(const fs::path& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// UTF-16 with backslashes, the form the BuildParameters path fields take and the form the rebuilt
// package uses for its relative paths.
std::u16string Wide(const fs::path& p) { return WithBackslashes(Utf8ToUtf16(p.string())); }

// The system's form of a folder: backslashes, one trailing backslash.
std::u16string Root(const fs::path& p) { return AsFolderRoot(Wide(p)); }

// The seven containers a caller owns across Parse_Folders and ComputeDelta2.
struct CallerLists {
  FileList new_files, old_files;
  FolderList folders;
  ZeroSizeFileList zero_size;
  ExclusionSet exclusions;
  OldPathIndex old_paths;
  OldCrcIndex old_crcs;

  // The pointers lead into this object, so it must outlive every entry-point call given them;
  // passing the same result to ParseFolders and then ComputeDelta2 lets the second call work from
  // the first call's lists.
  CallerContainers containers() {
    return {&new_files, &old_files, &folders, &zero_size, &exclusions, &old_paths, &old_crcs};
  }
};

// Each test gets fresh old and new folders under base_, and every package it writes lands in
// base_, so TearDown removes all of it.
class BuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Putting the gtest random seed and the test name in the folder name keeps tests and repeated
    // runs from sharing a tree; remove_all clears what an aborted earlier run left before the
    // folders are made.
    base_ = fs::temp_directory_path() /
            ("bw_encoder_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    old_ = base_ / "old";
    new_ = base_ / "new";
    fs::create_directories(old_);
    fs::create_directories(new_);
  }
  void TearDown() override { fs::remove_all(base_); }

  // One file for every way the package reproduces a NEW file.
  void MakeTree() {
    const auto shared = Random(3000, 1);
    const auto upd_old = Random(200000, 2);
    auto upd_new = upd_old;
    // Inserts 300 bytes of 0x41 at offset 5000, so the NEW upd.bin has 200300 bytes and differs
    // from OLD in one place, which gives it an UPD action.
    upd_new.insert(upd_new.begin() + 5000, 300, 0x41);
    const auto moved = Random(7000, 3);
    const auto duplicate = Random(5000, 4);
    Put(old_ / "same.txt", shared);
    Put(new_ / "same.txt", shared);
    Put(old_ / "upd.bin", upd_old);
    Put(new_ / "upd.bin", upd_new);
    Put(old_ / "was_here.dat", moved);
    Put(new_ / "sub" / "moved.dat", moved);                 // CPY1
    Put(new_ / "fresh.bin", Random(300000, 5));              // NEW
    Put(new_ / "a_dup.bin", duplicate);                      // NEW (first of two)
    Put(new_ / "sub" / "b_dup.bin", duplicate);              // CPY2
    Put(old_ / "Case.txt", Random(900, 6));
    Put(new_ / "case.txt", Random(950, 7));                  // letter case only: NEW
    Put(old_ / "Keep.txt", shared);                          // same content as same.txt
    Put(new_ / "keep.txt", Random(10, 8));                   // NEW, 10 bytes
    Put(new_ / "zero.txt", {});                              // zero-size list
    Put(new_ / "sub" / "zero2.txt", {});
    fs::create_directories(new_ / "emptydir");
    fs::create_directories(new_ / "outer" / "leaf");        // only the leaf is listed
    fs::create_directories(new_ / "sub" / "inner");
  }

  // A complete record for a build of the fixture's trees into `package`: 1 MiB buffer (0x100000),
  // package format 1, versions {1, 2, 3, 4} on both sides (i + 1 for i = 0..3), two workers, and
  // the listed options on. Tests change single fields after this call.
  BuildParameters Parameters(const fs::path& package) const {
    BuildParameters p{};
    ToUnits(Wide(package), p.output_path);
    ToUnits(Wide(old_), p.old_folder);
    ToUnits(Wide(new_), p.new_folder);
    p.buffer_size = 0x100000;
    p.package_format = 1;
    // These are the versions the first test later finds in read.pre.new_version.
    for (int i = 0; i < 4; ++i) p.target_version[i] = p.source_version[i] = static_cast<uint16_t>(i + 1);
    p.options.always_verify_crc = 1;
    p.options.overrides_allowed = 1;
    p.options.create_empty_folders = 1;
    p.options.create_zero_sized_files = 1;
    p.worker_threads = 2;
    return p;
  }

  // A fresh CallerLists each time means ComputeDelta2 receives empty containers and has to scan
  // both folders itself; the lists are destroyed when it returns.
  uint32_t Build(BuildParameters& p) {
    CallerLists lists;
    return ComputeDelta2(&p, lists.containers());
  }

  // Rebuilds the NEW files from the package bytes against the OLD root in its folder form, so
  // read.files can be compared with NewTree().
  testing::ReadPackage Read(const fs::path& package) {
    return testing::ReadAndRebuild(testing::ReadWholeFile(Wide(package)), Root(old_));
  }

  // Every file of the NEW tree, by relative path with backslashes.
  std::map<std::u16string, std::vector<uint8_t>> NewTree() const {
    std::map<std::u16string, std::vector<uint8_t>> files;
    for (const auto& e : fs::recursive_directory_iterator(new_)) {
      // is_regular_file follows links, so without the is_symlink test a link to a file would show
      // up as a second file; rebuilt packages hold no links.
      if (!e.is_regular_file() || e.is_symlink()) continue;
      std::ifstream in(e.path(), std::ios::binary);
      files[Wide(fs::relative(e.path(), new_))] = {std::istreambuf_iterator<char>(in), {}};
    }
    return files;
  }

  // Linear search of the NEW list by relative path. A missing path records a failure and returns
  // kOpenFailed, so the caller's comparison with the expected action fails too.
  static ActionType ActionOf(const testing::ReadPackage& p, std::u16string_view relative) {
    for (const auto& f : p.new_list.files)
      if (testing::RelativeOf(f) == relative) return f.action;
    ADD_FAILURE() << "not in the NEW list: " << Utf16ToUtf8(relative);
    return ActionType::kOpenFailed;
  }

  // quiet_ is declared before sink_, so the sink scope is built after the object it installs and
  // torn down before it.
  QuietNarration quiet_;
  ScopedNarrationSink sink_{quiet_};
  fs::path base_, old_, new_;
};

TEST_F(BuildTest, EveryActionRebuildsTheNewFolder) {
  MakeTree();
  // Skipped, with a warning. Where a user may not make links (Windows without
  // the privilege, Wine) the tree is the same without it.
  std::error_code no_link;
  // The error_code overload keeps a refused link from throwing; the expectations below hold
  // whether or not link.bin exists.
  fs::create_symlink(new_ / "fresh.bin", new_ / "link.bin", no_link);
  // The same tree is built with each method into the same out.pkg, which each pass overwrites.
  for (uint8_t method : {uint8_t{BW_METHOD_NORMAL}, uint8_t{BW_METHOD_SABLE}, uint8_t{BW_METHOD_THOROUGH}}) {
    SCOPED_TRACE(static_cast<int>(method));
    const fs::path package = base_ / "out.pkg";
    BuildParameters p = Parameters(package);
    p.delta_method = method;
    ASSERT_EQ(Build(p), 0u);
    const auto read = Read(package);
    EXPECT_EQ(read.files, NewTree());

    const std::pair<const char16_t*, ActionType> expected[] = {
        {u"same.txt", ActionType::kSame},      {u"upd.bin", ActionType::kUpd},
        {u"sub\\moved.dat", ActionType::kCpy1}, {u"fresh.bin", ActionType::kNew},
        {u"a_dup.bin", ActionType::kNew},       {u"sub\\b_dup.bin", ActionType::kCpy2},
        {u"case.txt", ActionType::kNew},        {u"keep.txt", ActionType::kNew}};
    for (const auto& [path, action] : expected) EXPECT_EQ(ActionOf(read, path), action) << Utf16ToUtf8(path);
    EXPECT_EQ(read.new_list.files.size(), 8u);  // no link, no zero-length file

    std::vector<std::u16string> folders;
    for (const auto& f : read.empty_folders) folders.push_back(f.relative_path);
    std::sort(folders.begin(), folders.end());
    // Sorted because the order of the empty-folder records is not asserted. outer is not listed,
    // since it holds leaf.
    EXPECT_EQ(folders, (std::vector<std::u16string>{u"emptydir", u"outer\\leaf", u"sub\\inner"}));
    EXPECT_EQ(read.zero_size_files.size(), 2u);

    const auto& h = read.header;
    // The header field equals the method for NORMAL and SABLE, and is 1 for THOROUGH.
    EXPECT_EQ(h.sable, method == BW_METHOD_THOROUGH ? 1 : method);
    EXPECT_EQ(h.header_position, read.header_position);
    // NEW 4 (fresh.bin, a_dup.bin, case.txt, keep.txt), SAME 1, UPD 1, CPY1 1, CPY2 1; these add
    // up to the 8 of file_count_sum below.
    EXPECT_EQ(h.action_counts, (std::array<uint16_t, 5>{4, 1, 1, 1, 1}));  // NEW SAME UPD CPY1 CPY2
    EXPECT_EQ(h.file_count_sum, 8u);
    EXPECT_EQ(h.zero_size_count, 2u);
    EXPECT_EQ(h.empty_folder_count, 3u);
    // Here the single qtb3 record matches the single UPD file, as in the thorough test, where the
    // qtb3 count follows the number of UPD files.
    EXPECT_EQ(read.trailer_count, read.qtb1.size() + read.qtb3_count);
    EXPECT_EQ(read.qtb3_count, 1u);
    EXPECT_EQ(read.pre.new_version, (std::array<uint16_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(read.options.record.always_verify_crc, 1);
  }
}

TEST_F(BuildTest, ZeroSizeFilesAndEmptyFoldersCanBeLeftOut) {
  MakeTree();
  const fs::path package = base_ / "out.pkg";
  BuildParameters p = Parameters(package);
  p.options.create_empty_folders = 0;
  p.options.create_zero_sized_files = 0;
  ASSERT_EQ(Build(p), 0u);
  const auto read = Read(package);
  EXPECT_TRUE(read.empty_folders.empty());
  EXPECT_TRUE(read.zero_size_files.empty());
  // The zero-length files stay in the NEW list without an action.
  EXPECT_EQ(ActionOf(read, u"zero.txt"), ActionType::kNone);
  // The zero-length files stay in the list as kNone, yet the sum stays 8, the same total as the
  // counted actions of the first test.
  EXPECT_EQ(read.header.file_count_sum, 8u);
}

TEST_F(BuildTest, OneThreadAndManyThreadsWriteTheSamePackage) {
  MakeTree();
  for (int i = 0; i < 6; ++i) {
    // Six pairs such as i = 2: a 152000-byte OLD file and a NEW copy with bit 0 of byte 100
    // flipped and 5000 bytes of value 2 appended (157000 bytes), so every pair is a small UPD.
    auto upd = Random(150000 + static_cast<size_t>(i) * 1000, 20 + static_cast<uint32_t>(i));
    Put(old_ / "many" / ("f" + std::to_string(i)), upd);
    upd[100] ^= 1;
    upd.insert(upd.end(), 5000, static_cast<uint8_t>(i));
    Put(new_ / "many" / ("f" + std::to_string(i)), upd);
  }
  // Thorough mode also decides before the lists which files travel whole.
  Put(old_ / "many" / "text", Random(4000, 40));
  Put(new_ / "many" / "text", std::vector<uint8_t>(30000, 'x'));
  for (uint8_t method : {uint8_t{BW_METHOD_SABLE}, uint8_t{BW_METHOD_THOROUGH}}) {
  SCOPED_TRACE(static_cast<int>(method));
  std::vector<uint8_t> packages[2];
  testing::ReadPackage reads[2];
  for (int run = 0; run < 2; ++run) {
    const fs::path package = base_ / ("out" + std::to_string(run) + ".pkg");
    BuildParameters p = Parameters(package);
    // Run 0 uses one worker and a one-thread scan; run 1 uses four workers and a two-thread scan,
    // so any order the threads finish in must still give the same bytes.
    p.worker_threads = run == 0 ? 1 : 4;
    p.scan_on_two_threads = run == 0 ? 0 : 1;
    p.buffer_size = 100000;  // several blocks
    p.delta_method = method;
    ASSERT_EQ(Build(p), 0u);
    packages[run] = testing::ReadWholeFile(Wide(package));
    reads[run] = Read(package);
    EXPECT_EQ(reads[run].files, NewTree());
  }
  // Sizes are compared first, since fill_n below writes inside both vectors at the same offset.
  ASSERT_EQ(packages[0].size(), packages[1].size());
  // Only the enciphered header, with its time stamp and filler, may differ.
  const size_t header = reads[0].header_position;
  // Blanks the 465 bytes starting at header_position in both copies; the header is compared on its
  // own below, once its time fields, filler and signature are cleared.
  for (auto& bytes : packages) std::fill_n(bytes.begin() + static_cast<ptrdiff_t>(header), 465, 0);
  EXPECT_TRUE(packages[0] == packages[1]);
  auto a = reads[0].header, b = reads[1].header;
  for (auto* r : {&a, &b}) {
    r->time_minute_second = r->time_day_hour = r->date_month_year = 0;
    r->filler = {};
    r->signature = {};
  }
  // Serializing both cleared headers compares every other field at once.
  EXPECT_EQ(package::SerializeLanternhollowRecord(a), package::SerializeLanternhollowRecord(b));
  }
}

// A changed file whose delta would outweigh its deflated bytes travels as a
// NEW file in thorough mode, unless the package backs files up without
// rolling back: such a file would overwrite the customer's copy unsaved.
TEST_F(BuildTest, ThoroughSendsAChangedFileWholeOnlyWhereNoBackupIsLost) {
  Put(old_ / "notes.txt", Random(20000, 50));
  auto text = Random(60000, 52);  // four letters: deflate halves it, no delta can
  // Each byte becomes one of four letters chosen by its value mod 4; OLD notes.txt is unrelated
  // random bytes of another size, so no delta helps.
  for (auto& b : text) b = static_cast<uint8_t>("ACGT"[b % 4]);
  Put(new_ / "notes.txt", text);
  auto upd = Random(100000, 51);
  Put(old_ / "lib.bin", upd);
  // One flipped bit in 100000 bytes makes lib.bin an UPD in every case, a fixed point for the
  // counts below.
  upd[500] ^= 1;
  Put(new_ / "lib.bin", upd);
  const struct {
    uint8_t backups, rollback;
    ActionType notes;
  } cases[] = {{0, 0, ActionType::kNew}, {1, 1, ActionType::kNew}, {1, 0, ActionType::kUpd}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.backups) + std::to_string(c.rollback));
    const fs::path package = base_ / "out.pkg";
    BuildParameters p = Parameters(package);
    p.delta_method = BW_METHOD_THOROUGH;
    p.options.create_backups = c.backups;
    p.options.rollback = c.rollback;
    ASSERT_EQ(Build(p), 0u);
    const auto read = Read(package);
    EXPECT_EQ(read.files, NewTree());
    EXPECT_EQ(ActionOf(read, u"notes.txt"), c.notes);
    EXPECT_EQ(ActionOf(read, u"lib.bin"), ActionType::kUpd);
    const bool whole = c.notes == ActionType::kNew;
    // With notes.txt whole only lib.bin is an UPD (one qtb3 record); otherwise both are.
    EXPECT_EQ(read.qtb3_count, whole ? 1u : 2u);
    EXPECT_EQ(read.header.action_counts[package::LanternhollowRecord::kCountNew], whole ? 1u : 0u);
    EXPECT_EQ(read.header.action_counts[package::LanternhollowRecord::kCountUpd], whole ? 1u : 2u);
  }
}

// The long steps tell their size first, so that a host can show a share
// done: the bytes the blocks carry, the records that follow, and for the
// thorough method the deltas it computes before the lists are written.
TEST_F(BuildTest, TheLongStepsTellTheirSizeFirst) {
  MakeTree();
  for (const uint8_t method : {uint8_t{BW_METHOD_NORMAL}, uint8_t{BW_METHOD_THOROUGH}}) {
    SCOPED_TRACE(int{method});
    std::vector<std::pair<uint32_t, int64_t>> said;
    BuildParameters p = Parameters(base_ / "out.pkg");
    p.delta_method = method;
    p.progress_enabled = 1;
    // The unary + turns the captureless lambda into a plain function pointer that fits
    // callback_address; it returns 0 so the run continues (ACallbackAnswerStopsTheRun shows a
    // nonzero answer ends it).
    p.callback_address = reinterpret_cast<uint64_t>(+[](const ProgressMessage* m, uint64_t user) {
      reinterpret_cast<decltype(said)*>(user)->emplace_back(m->code, m->value);
      return 0;
    });
    // The callback gets this value back as `user` and casts it to the vector, which must outlive
    // the build.
    p.user_data = reinterpret_cast<uint64_t>(&said);
    ASSERT_EQ(Build(p), 0u);

    const auto count = [&](uint32_t code) {
      return std::count_if(said.begin(), said.end(), [&](const auto& m) { return m.first == code; });
    };
    // The message right after the first one with code `first`; a zero pair when that code is
    // missing or was the last message.
    const auto after = [&](uint32_t first) -> std::pair<uint32_t, int64_t> {
      const auto at = std::find_if(said.begin(), said.end(), [&](const auto& m) { return m.first == first; });
      return at == said.end() || at + 1 == said.end() ? std::pair<uint32_t, int64_t>{} : *(at + 1);
    };
    int64_t packed = 0;
    // Each BLOCK_WRITTEN value carries the block's byte count in its high 32 bits; the low half is
    // dropped by the shift.
    for (const auto& [code, value] : said)
      if (code == BW_PROGRESS_BLOCK_WRITTEN) packed += static_cast<int64_t>(static_cast<uint64_t>(value) >> 32);
    // The NEW-action files of MakeTree hold 305960 bytes (300000 + 5000 + 950 + 10).
    EXPECT_GT(packed, 300000);
    // PACK_TOTAL must come directly after COMPRESSION_START and announce the sum the block
    // messages later add up to.
    EXPECT_EQ(after(BW_PROGRESS_COMPRESSION_START), std::make_pair(uint32_t{BW_PROGRESS_PACK_TOTAL}, packed));
    EXPECT_EQ(after(BW_PROGRESS_DELTA_PHASE_START),
              std::make_pair(uint32_t{BW_PROGRESS_DELTA_TOTAL}, int64_t{count(BW_PROGRESS_DELTA_FILE)}));
    // upd.bin is the only UPD file in MakeTree, so exactly one per-file delta message is expected.
    EXPECT_EQ(count(BW_PROGRESS_DELTA_FILE), 1);

    const bool thorough = method == BW_METHOD_THOROUGH;
    EXPECT_EQ(count(BW_PROGRESS_DELTAS_AHEAD), thorough ? 1 : 0);
    EXPECT_EQ(count(BW_PROGRESS_DELTA_AHEAD_DONE), thorough ? 1 : 0);
    if (thorough) {
      const auto ahead = std::find_if(said.begin(), said.end(),
                                      [](const auto& m) { return m.first == BW_PROGRESS_DELTAS_AHEAD; });
      EXPECT_EQ(ahead->second, 1);
      const auto lists = std::find_if(said.begin(), said.end(),
                                      [](const auto& m) { return m.first == BW_PROGRESS_LISTS_CODED; });
      // Comparing iterators checks message order: the thorough method's ahead-of-time delta is
      // reported before the lists are coded.
      EXPECT_LT(ahead, lists) << "computed before the lists are written";
    }
  }
}

TEST_F(BuildTest, NewFilesSpanBlocksInListOrder) {
  // OLD holds only the one-byte x, so both NEW files are NEW actions.
  Put(old_ / "x", {1});
  Put(new_ / "a.bin", Random(0x180000, 30));
  Put(new_ / "b.bin", Random(10, 31));
  const fs::path package = base_ / "out.pkg";
  BuildParameters p = Parameters(package);
  ASSERT_EQ(Build(p), 0u);
  const auto read = Read(package);
  // With a 0x100000 buffer the 0x180000-byte a.bin fills block 0 and spills 0x80000 bytes into
  // block 1, where b.bin's 10 bytes follow; b.bin's list index 1 appears only in block 1.
  ASSERT_EQ(read.qtb1.size(), 2u);
  EXPECT_EQ(read.qtb1[0].indexes, (std::vector<uint32_t>{0}));
  EXPECT_EQ(read.qtb1[0].raw_length, 0x100000u);
  EXPECT_EQ(read.qtb1[1].indexes, (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(read.qtb1[1].raw_length, 0x80000u + 10);
  EXPECT_EQ(read.trailer_count, 2u);
  EXPECT_EQ(read.files, NewTree());
}

TEST_F(BuildTest, BlocksNeverListAFileWithoutBytesInThem) {
  FileList files(2);
  for (auto& f : files) f.action = ActionType::kNew;
  files[0].size = 200;  // ends exactly at the block boundary
  files[1].size = 50;
  // Block size 100: file 0's 200 bytes fill blocks 0 and 1 exactly, so block 1 lists file 0 alone,
  // and file 1's 50 bytes go by themselves into block 2.
  const auto plan = PlanBlocks(files, 100);
  ASSERT_EQ(plan.size(), 3u);
  EXPECT_EQ(plan[1].size(), 1u);
  EXPECT_EQ(plan[2].size(), 1u);
  EXPECT_EQ(plan[2][0].file_index, 1u);
}

TEST_F(BuildTest, SignatureReadyLayoutEndsTheHeaderWhereSignedBytesBegin) {
  MakeTree();
  const auto metadata = Random(5000, 40);
  Put(base_ / "meta.bin", metadata);
  const fs::path package = base_ / "out.pkg";
  BuildParameters p = Parameters(package);
  p.package_layout = BW_LAYOUT_SIGNING_READY;
  // The metadata file is named through the options record and must also be stored coded; the
  // read-back metadata must equal the 5000 bytes written.
  p.options.metadata_present = 1;
  p.options.metadata_coded = 1;
  ToUnits(Wide(base_ / "meta.bin"), p.options.metadata_file_name);
  ASSERT_EQ(Build(p), 0u);
  const auto read = Read(package);
  EXPECT_EQ(read.options.coded_size, 6459u);
  EXPECT_EQ(read.options.metadata, metadata);
  EXPECT_EQ(read.options.record.metadata_stored_size, metadata.size());
  // With 5000 metadata bytes the header must end at byte 11993 of the package.
  EXPECT_EQ(read.header_position + 465, 6993u + metadata.size());
  EXPECT_EQ(read.files, NewTree());
}

#if defined(_WIN32)
const std::u16string kFileSystemRoot = u"C:\\";
// Lower-cases ASCII A to Z only, matching how the build reports roots on Windows; other systems
// keep the root as given.
std::u16string SystemForm(std::u16string root) {
  for (char16_t& c : root)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return root;
}
#else
const std::u16string kFileSystemRoot = u"\\";
std::u16string SystemForm(std::u16string root) { return root; }
#endif

TEST_F(BuildTest, FolderChecksComeFirst) {
  MakeTree();
  const fs::path package = base_ / "out.pkg";
  struct Case {
    const char* name;
    std::u16string old_root, new_root, output;
    uint32_t expected;
  };
  const std::u16string o = Wide(old_), n = Wide(new_), out = Wide(package);
  // The "same missing folder" row gives the same result as "same folder", and "nested" (a NEW
  // folder inside OLD that does not exist) gives the same result as "missing": sameness is judged
  // before existence, and existence before nesting.
  const Case cases[] = {
      {"empty output", o, n, u"", 4104},
      {"same folder", o, o + u"\\", out, 4098},
      {"same missing folder", o + u"\\nope", o + u"\\nope\\", out, 4098},
      {"missing", o + u"\\nope", n, out, 4097},
      {"file system root", kFileSystemRoot, n, out, 4099},
      {"nested", o, o + u"\\inner", out, 4097},
      {"nested existing", n, n + u"\\sub", out, 4101},
  };
  for (const Case& c : cases) {
    BuildParameters p = Parameters(package);
    ToUnits(c.old_root, p.old_folder);
    ToUnits(c.new_root, p.new_folder);
    ToUnits(c.output, p.output_path);
    EXPECT_EQ(Build(p), c.expected) << c.name;
  }
  // The caller's record gets the roots back in their system form: lower-cased
  // where the file system ignores letter case.
  BuildParameters p = Parameters(package);
  ASSERT_EQ(Build(p), 0u);
  EXPECT_EQ(FromUnits(p.old_folder), SystemForm(Root(old_)));
  EXPECT_EQ(FromUnits(p.new_folder), SystemForm(Root(new_)));
}

// Answers 7 to the first message with code 256 and 0 to all others.
int StopWhenFileFound(const ProgressMessage* m, uint64_t) { return m->code == 256 ? 7 : 0; }

TEST_F(BuildTest, ACallbackAnswerStopsTheRun) {
  MakeTree();
  BuildParameters p = Parameters(base_ / "out.pkg");
  p.progress_enabled = 1;
  p.callback_address = reinterpret_cast<uint64_t>(&StopWhenFileFound);
  // The run ends and returns the callback's nonzero answer as its result.
  EXPECT_EQ(Build(p), 7u);
}

TEST_F(BuildTest, ParseThenBuildFromPreparedListsHonoursMarks) {
  MakeTree();
  const fs::path package = base_ / "out.pkg";
  BuildParameters p = Parameters(package);
  CallerLists lists;
  FileList& n = lists.new_files;
  const CallerContainers c = lists.containers();
  // The analysis fills the caller's lists: 8 NEW files, the 2 zero-length files in their own list,
  // and the 3 empty folders.
  ASSERT_EQ(ParseFolders(&p, c), 0u);
  EXPECT_EQ(n.size(), 8u);
  EXPECT_EQ(lists.zero_size.size(), 2u);
  EXPECT_EQ(lists.folders.size(), 3u);
  // The scan's strong hashes travel in the lists, so the build reads no file twice.
  for (const auto* list : {&n, &lists.old_files})
    for (const auto& entry : *list) EXPECT_TRUE(entry.content_hash_known) << Utf16ToUtf8(entry.name);
  for (auto& entry : n)
    if (entry.name == u"fresh.bin") entry.remove_mark = 0x101;  // only the low byte counts
  p.exclude_marked_items = 1;
  // Reusing `c` makes ComputeDelta2 build from the marked lists instead of scanning again.
  ASSERT_EQ(ComputeDelta2(&p, c), 0u);
  const auto read = Read(package);
  EXPECT_EQ(read.new_list.files.size(), 7u);
  auto expected = NewTree();
  expected.erase(u"fresh.bin");
  EXPECT_EQ(read.files, expected);
  // The mark removes fresh.bin only from the package, not from the caller's vector.
  EXPECT_EQ(n.size(), 8u);  // the caller's lists are left as they were
}

// Rewrites the last four bytes of `data` so that its CRC-32C becomes `target`
// (the CRC is affine in the message bits, so 32 flips span every value).
void ForceCrc(std::vector<uint8_t>& data, uint32_t target) {
  // The last four bytes are zeroed first so the starting CRC and the 32 single-bit changes are
  // measured from a fixed message.
  const size_t at = data.size() - 4;
  std::fill(data.begin() + static_cast<ptrdiff_t>(at), data.end(), 0);
  const uint32_t base = Crc32c(0, data.data(), data.size());
  uint32_t basis[32] = {};
  uint32_t masks[32] = {};
  // Gaussian elimination over GF(2): each flip's CRC change is reduced by highest set bit;
  // basis[high] keeps a reduced change whose top bit is `high`, and masks[high] records which bit
  // flips produce it. A change that reduces to zero adds nothing.
  for (uint32_t bit = 0; bit < 32; ++bit) {
    auto flipped = data;
    flipped[at + bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
    uint32_t v = Crc32c(0, flipped.data(), flipped.size()) ^ base;
    uint32_t m = 1u << bit;
    for (int high = 31; high >= 0 && v != 0; --high) {
      if (((v >> high) & 1) == 0) continue;
      if (basis[high] == 0) {
        basis[high] = v;
        masks[high] = m;
        break;
      }
      v ^= basis[high];
      m ^= masks[high];
    }
  }
  // Reducing target ^ base against the basis collects in `flips` the bits whose combined change
  // equals it; since the CRC is affine, XOR-ing those changes into base reaches the target.
  uint32_t want = target ^ base;
  uint32_t flips = 0;
  for (int high = 31; high >= 0; --high) {
    if (((want >> high) & 1) == 0) continue;
    // An incomplete span makes some targets unreachable; ASSERT returns only from this helper, and
    // the failure is recorded.
    ASSERT_NE(basis[high], 0u);
    want ^= basis[high];
    flips ^= masks[high];
  }
  for (uint32_t bit = 0; bit < 32; ++bit)
    if ((flips >> bit) & 1) data[at + bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
  ASSERT_EQ(Crc32c(0, data.data(), data.size()), target);
}

TEST_F(BuildTest, EqualSizeAndChecksumIsNotTakenForEqualContent) {
  const auto original = Random(4000, 60);
  auto impostor = Random(4000, 61);
  ForceCrc(impostor, Crc32c(0, original.data(), original.size()));
  Put(old_ / "a_original.bin", original);
  Put(old_ / "z_impostor.bin", impostor);  // the last OLD file with that checksum
  Put(new_ / "a_original.bin", impostor);  // same path, size and checksum: not SAME
  Put(new_ / "copy.bin", original);        // the checksum points at z_impostor.bin: not CPY1
  const fs::path package = base_ / "out.pkg";
  BuildParameters p = Parameters(package);
  ASSERT_EQ(Build(p), 0u);
  const auto read = Read(package);
  EXPECT_EQ(read.files, NewTree());
  // The NEW a_original.bin holds the impostor's bytes, which do equal OLD z_impostor.bin, so it is
  // copied from there rather than kept as SAME.
  EXPECT_EQ(ActionOf(read, u"a_original.bin"), ActionType::kCpy1);  // really equal to z_impostor.bin
  EXPECT_EQ(ActionOf(read, u"copy.bin"), ActionType::kNew);
}

TEST(ExclusionBuffer, CountsOnlyWhenTheStoredCountMatches) {
  // Layout: a two-byte little-endian count (2, 0), then for each item one length byte in UTF-16
  // units followed by the units, low byte first.
  std::vector<uint8_t> buffer = {2, 0};
  for (std::u16string item : {u"a.txt", u"sub\\b"}) {
    buffer.push_back(static_cast<uint8_t>(item.size()));
    for (char16_t c : item) {
      buffer.push_back(static_cast<uint8_t>(c));
      buffer.push_back(static_cast<uint8_t>(c >> 8));
    }
  }
  EXPECT_EQ(DecodeExclusionBuffer(buffer, 2), (std::vector<std::u16string>{u"a.txt", u"sub\\b"}));
  EXPECT_TRUE(DecodeExclusionBuffer(buffer, 3).empty());  // wrong count: nothing excluded
  const std::vector<uint8_t> cut(buffer.begin(), buffer.end() - 1);
  // Dropping the final byte leaves the second item incomplete, so only the first item survives.
  EXPECT_EQ(DecodeExclusionBuffer(cut, 2), (std::vector<std::u16string>{u"a.txt"}));
}

TEST_F(BuildTest, ExclusionBufferRemovesNewFiles) {
  MakeTree();
  const std::u16string item = u"sub\\moved.dat";
  // A count of 1, then the item; its characters are ASCII, so every high byte is 0.
  std::vector<uint8_t> buffer = {1, 0, static_cast<uint8_t>(item.size())};
  for (char16_t ch : item) {
    buffer.push_back(static_cast<uint8_t>(ch));
    buffer.push_back(0);
  }
  const fs::path package = base_ / "out.pkg";
  BuildParameters p = Parameters(package);
  p.exclusion_count = 1;
  p.exclusion_length = static_cast<uint32_t>(buffer.size());
  // The address is handed over as an integer; `buffer` must stay alive until Build returns.
  p.exclusion_address = reinterpret_cast<uint64_t>(buffer.data());
  ASSERT_EQ(Build(p), 0u);
  const auto read = Read(package);
  EXPECT_EQ(read.files.count(item), 0u);
  EXPECT_EQ(read.new_list.files.size(), 7u);
}

TEST_F(BuildTest, ANewFileThatChangesWhilePackingEndsTheBuild) {
  // A file that cannot be read is reported at the scan; one that changes size
  // between scan and packing must not leave shifted bytes in the package.
  Put(old_ / "x", {1});
  Put(new_ / "grows.bin", Random(1000, 50));
  BuildParameters p = Parameters(base_ / "out.pkg");
  CallerLists lists;
  const CallerContainers c = lists.containers();
  // The analysis records grows.bin at 1000 bytes; rewriting it with 1001 bytes before
  // ComputeDelta2 reuses those stale lists.
  ASSERT_EQ(ParseFolders(&p, c), 0u);
  Put(new_ / "grows.bin", Random(1001, 50));
  EXPECT_EQ(ComputeDelta2(&p, c), static_cast<uint32_t>(BW_ENCODER_FILE_CHANGED));
}

TEST_F(BuildTest, AFileCutShortWhileItsDeltaIsComputedFailsTheBuildNotTheProcess) {
  // Another process truncates the OLD or the NEW file after it was mapped
  // and its size checked: reading the lost pages must neither end the
  // process nor let a delta made of missing bytes into the package.
#ifdef _WIN32
  GTEST_SKIP() << "Windows refuses to shorten a file while it is mapped";
#endif
  class Recording : public NarrationSink {
   public:
    void Write(std::string_view text) override { said.append(text); }
    std::string said;
  };
  struct HookReset {
    // Runs on every exit, assertion returns included, so no later test inherits the truncating
    // hook.
    ~HookReset() { SetDeltaMappedHook({}); }
  } reset_hook;
  for (const char* side : {"old", "new"}) {
    for (uint8_t method : {uint8_t{BW_METHOD_NORMAL}, uint8_t{BW_METHOD_THOROUGH}}) {
      SCOPED_TRACE(::testing::Message() << side << " file, method " << int{method});
      const auto before = Random(400000, 60);
      auto after = before;
      // Bits flipped near both ends of 400000 bytes make the delta need the tail, which the cut to
      // 8192 bytes removes.
      after[1000] ^= 1;
      after[390000] ^= 1;
      Put(old_ / "cut.bin", before);
      Put(new_ / "cut.bin", after);
      const fs::path victim = (std::string_view(side) == "old" ? old_ : new_) / "cut.bin";
      bool cut = false;
      // Called with the path of each file the delta maps; only cut.bin is truncated, and `cut`
      // proves the hook ran.
      SetDeltaMappedHook([&](std::u16string_view path) {
        if (!path.ends_with(u"cut.bin")) return;
        fs::resize_file(victim, 8192);
        cut = true;
      });
      BuildParameters p = Parameters(base_ / "out.pkg");
      p.delta_method = method;
      Recording recording;
      ScopedNarrationSink sink(recording);
      EXPECT_EQ(Build(p), static_cast<uint32_t>(BW_ENCODER_FILE_CHANGED));
      EXPECT_TRUE(cut);
      // The narration must name the cut side as OLD or NEW and then report the file as cut short,
      // in that order.
      const std::string named = std::string("The ") + (victim.parent_path() == old_ ? "OLD" : "NEW") + " file '";
      const size_t at = recording.said.find(named);
      EXPECT_NE(at, std::string::npos) << recording.said.substr(recording.said.size() - std::min<size_t>(recording.said.size(), 300));
      EXPECT_NE(recording.said.find("cut.bin' was cut short", at), std::string::npos);
    }
  }
}

TEST_F(BuildTest, NamesADecoderWouldRefuseEndTheBuild) {
  // Legal on this file system, but not on every target: the decoder refuses
  // any package naming them, so the build must not produce one.
  for (const char* name : {"time:12.txt", "sub/NUL.txt", "tab\tname"}) {
    SCOPED_TRACE(name);
    fs::remove_all(base_);
    Put(old_ / "x", {1});
    Put(new_ / "ok.txt", {2});
    Put(new_ / name, {3});
    // Windows cannot hold some of them: NUL.txt is the null device there, a
    // tab is refused, and a ':' opens a stream of another file.
    const fs::path planted = new_ / name;
    bool held = false;
    std::error_code listing;
    // Listing the parent folder shows whether the name was stored as written; Put reports no
    // failure, so this is the only check.
    for (const auto& entry : fs::directory_iterator(planted.parent_path(), listing))
      held = held || entry.path().filename() == planted.filename();
    if (!held) {
      std::printf("  (skipped '%s': this system cannot hold the name)\n", name);
      continue;
    }
    BuildParameters p = Parameters(base_ / "out.pkg");
    EXPECT_EQ(Build(p), static_cast<uint32_t>(BW_ENCODER_UNNAMEABLE_PATH));
  }
}

// What a run told its caller: warnings by kind, and the error sentence. On the
// first report that `vanish` was found (a NEW or OLD file) it deletes that
// file, as if it went away between listing and reading.
struct Observer {
  std::mutex mutex;
  std::map<int64_t, int> warnings;
  std::u16string error;
  fs::path vanish;
  std::u16string vanish_text;
};

// The lock serializes updates, so concurrent calls, if any, cannot race on the maps and strings.
int Observe(const ProgressMessage* m, uint64_t user_data) {
  auto& o = *reinterpret_cast<Observer*>(user_data);
  std::lock_guard lock(o.mutex);
  // A null text counts as empty.
  const std::u16string_view text = m->text != nullptr ? m->text : u"";
  if (m->code == BW_PROGRESS_WARNING) ++o.warnings[m->value];
  if (m->code == BW_PROGRESS_ERROR_DETAIL) o.error = text;
  // The run names paths under its root in the system form (lower-cased where
  // letter case does not count).
  if (m->code == 256 && !o.vanish.empty() && SystemForm(std::u16string(text)) == SystemForm(o.vanish_text))
    fs::remove(o.vanish);
  return 0;
}

TEST_F(BuildTest, ItemsThePackageCannotCarry) {
  struct Case {
    const char* name;
    // Plants the state in a tree of ordinary files; false when this system
    // cannot make it (the row is then skipped).
    std::function<bool(BuildParameters&, Observer&)> plant;
    uint32_t build;  // expected result of a build, one-thread and two-thread scans alike
    uint32_t parse;  // expected result of the analysis
    std::map<int64_t, int> warnings;
    std::string error;  // a part of the error sentence
  };
  // Makes x.special in OLD or NEW, chosen by the first letter of `where`; access denied or
  // unsupported returns false so the row is skipped, any other failure is an error.
  const auto special = [this](const char* where, platform::EntryKind kind) {
    return [=, this](BuildParameters&, Observer&) {
      const fs::path path = (where[0] == 'o' ? old_ : new_) / "x.special";
      const platform::Status made = platform::MakeSpecialFile(Wide(path), kind);
      // Devices need a privilege; Windows has none of these kinds.
      if (made.kind() == platform::ErrorKind::kAccessDenied || made.kind() == platform::ErrorKind::kUnsupported)
        return false;
      EXPECT_TRUE(made.ok()) << made.message();
      return made.ok();
    };
  };
  // Plants vanishes.bin and arms the Observer to delete it when its path is first reported.
  const auto vanishing = [this](const char* where) {
    return [=, this](BuildParameters&, Observer& o) {
      o.vanish = (where[0] == 'o' ? old_ : new_) / "vanishes.bin";
      o.vanish_text = Wide(o.vanish);
      Put(o.vanish, Random(100, 70));
      return true;
    };
  };
  // Shared so the buffer outlives the copies of the planting lambda and stays at the same address
  // while the build reads exclusion_address.
  const auto exclusion = std::make_shared<std::vector<uint8_t>>();
  // Build and analysis differ in two ways here: only the build applies the exclusion buffer (so
  // the analysis still fails on the vanished file), and only the build rejects backup folders.
  const Case cases[] = {
      {"FIFO in NEW", special("new", platform::EntryKind::kFifo), 0, 0, {{BW_WARNING_SKIPPED_SPECIAL, 1}}, ""},
      {"socket in NEW", special("new", platform::EntryKind::kSocket), 0, 0, {{BW_WARNING_SKIPPED_SPECIAL, 1}}, ""},
      {"character device in OLD", special("old", platform::EntryKind::kCharacterDevice), 0, 0,
       {{BW_WARNING_SKIPPED_SPECIAL, 1}}, ""},
      {"block device in NEW", special("new", platform::EntryKind::kBlockDevice), 0, 0,
       {{BW_WARNING_SKIPPED_SPECIAL, 1}}, ""},
      {"link and FIFO",
       [this](BuildParameters&, Observer&) {
         std::error_code no_link;
         fs::create_symlink(new_ / "kept.bin", new_ / "link.bin", no_link);
         return !no_link && platform::MakeSpecialFile(Wide(old_ / "fifo"), platform::EntryKind::kFifo).ok();
       },
       0, 0, {{BW_WARNING_SKIPPED_LINK, 1}, {BW_WARNING_SKIPPED_SPECIAL, 1}}, ""},
      {"NEW file gone before it was read", vanishing("new"), BW_ENCODER_FILE_CHANGED, BW_ENCODER_FILE_CHANGED, {},
       "vanishes.bin' could not be read (open "},
      {"NEW file without read permission",
       [this](BuildParameters&, Observer&) {
         Put(new_ / "locked.bin", {1, 2, 3});
         fs::permissions(new_ / "locked.bin", fs::perms::none);
         // If the file still opens (root, or Windows), permissions are restored so the next row's
         // remove_all can delete it, and the row is skipped.
         if (!std::ifstream(new_ / "locked.bin").is_open()) return true;
         // Root reads anything, and Windows has no such permission: the file
         // must still go at the next row.
         fs::permissions(new_ / "locked.bin", fs::perms::owner_all);
         return false;
       },
       BW_ENCODER_FILE_CHANGED, BW_ENCODER_FILE_CHANGED, {}, "locked.bin' could not be read (open "},
      {"unreadable NEW file excluded by the build",
       [exclusion, vanishing](BuildParameters& p, Observer& o) {
         vanishing("new")(p, o);
         const std::u16string item = u"vanishes.bin";
         *exclusion = {1, 0, static_cast<uint8_t>(item.size())};
         for (char16_t c : item) exclusion->insert(exclusion->end(), {static_cast<uint8_t>(c), 0});
         p.exclusion_count = 1;
         p.exclusion_length = static_cast<uint32_t>(exclusion->size());
         p.exclusion_address = reinterpret_cast<uint64_t>(exclusion->data());
         return true;
       },
       0, BW_ENCODER_FILE_CHANGED, {}, ""},
      {"OLD file gone before it was read", vanishing("old"), 0, 0, {{BW_WARNING_UNREADABLE_OLD, 1}}, ""},
      {"backup folder leaving the updated folder",
       [](BuildParameters& p, Observer&) {
         p.options.create_backups = 1;
         ToUnits(u"..\\bk", p.options.backup_folder);
         return true;
       },
       BW_ENCODER_UNSAFE_BACKUP_FOLDER, 0, {}, "The backup folder '..\\bk'"},
      {"absolute backup folder, backups off",
       [](BuildParameters& p, Observer&) { return ToUnits(u"\\var\\bk", p.options.backup_folder); },
       BW_ENCODER_UNSAFE_BACKUP_FOLDER, 0, {}, "'\\var\\bk'"},
      {"name of 255 bytes",
       [this](BuildParameters&, Observer&) {
         Put(new_ / std::string(255, 'n'), {4});
         return true;
       },
       0, 0, {}, ""},
  };
  // Each row runs four times, build or analysis on a one-thread or two-thread scan, each from a
  // tree rebuilt from scratch.
  for (const Case& c : cases) {
    for (const bool analyse : {false, true}) {
      for (const uint8_t two_threads : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(std::string(c.name) + (analyse ? ", analysis" : ", build") +
                     (two_threads ? ", two threads" : ", one thread"));
        fs::remove_all(base_);
        Put(old_ / "kept.bin", Random(2000, 71));
        Put(new_ / "kept.bin", Random(2000, 71));
        Put(new_ / "fresh.bin", Random(3000, 72));
        const fs::path package = base_ / "out.pkg";
        BuildParameters p = Parameters(package);
        p.scan_on_two_threads = two_threads;
        Observer observer;
        p.progress_enabled = 1;
        p.callback_address = reinterpret_cast<uint64_t>(&Observe);
        p.user_data = reinterpret_cast<uint64_t>(&observer);
        if (!c.plant(p, observer)) {
          // The skip is printed once per row, on its first pass.
          if (!analyse && !two_threads) std::printf("  (skipped '%s': this system cannot make it)\n", c.name);
          continue;
        }
        CallerLists lists;
        const uint32_t result = analyse ? ParseFolders(&p, lists.containers()) : Build(p);
        EXPECT_EQ(result, analyse ? c.parse : c.build);
        EXPECT_EQ(observer.warnings, c.warnings);
        if (result == 0) {
          EXPECT_TRUE(observer.error.empty()) << Utf16ToUtf8(observer.error);
          if (!analyse) {
            const auto read = Read(package);
            EXPECT_EQ(read.files, NewTree());
            // Only what was read is listed: legacy deletion works from this list.
            for (const FileEntry& f : read.old_list.files)
              EXPECT_TRUE(fs::is_regular_file(old_ / Utf16ToUtf8(testing::RelativeOf(f)))) << Utf16ToUtf8(f.name);
          }
          continue;
        }
        EXPECT_NE(Utf16ToUtf8(observer.error).find(c.error), std::string::npos) << Utf16ToUtf8(observer.error);
        // A rejected backup folder must stop the build before the package file is created.
        if (result == BW_ENCODER_UNSAFE_BACKUP_FOLDER) {
          EXPECT_FALSE(fs::exists(package));  // nothing written
        }
      }
    }
  }
}

// The library's whole export table is the list in export_names.h, each name
// binds, and the version export fills its slots and nothing else.
TEST(EncoderLibrary, ExportsExactlyItsListedEntryPoints) {
  const auto exported = platform::ExportedNames(BW_ENCODER_LIBRARY_PATH);
  ASSERT_TRUE(exported.has_value()) << BW_ENCODER_LIBRARY_PATH;
  // The exported names and the listed names are compared as sets, so an extra or missing export
  // fails.
  EXPECT_EQ(*exported, std::set<std::string>(std::begin(kExportNames), std::end(kExportNames)));

  auto library = platform::SharedLibrary::Load(Utf8ToUtf16(BW_ENCODER_LIBRARY_PATH));
  ASSERT_TRUE(library.ok()) << library.status().message();
  for (const char* name : kExportNames) EXPECT_NE(library->Find(name), nullptr) << name;

  using GetVersionsExport = uint32_t (*)(ComponentVersions*);
  auto get = reinterpret_cast<GetVersionsExport>(library->Find("Brambleworth_DLL_Encode_Get_Versions_"));
  ASSERT_NE(get, nullptr);
  ComponentVersions v;
  // Filling with 0xAB makes every untouched 32-bit field read 0xABABABAB.
  std::memset(&v, 0xAB, sizeof v);
  ASSERT_EQ(get(&v), 0u);
  std::set<size_t> filled;
  for (const VersionSlot& slot : kVersionSlots) {
    EXPECT_EQ(v.slot[slot.slot].version_word, slot.version_word) << slot.slot;
    EXPECT_EQ(v.slot[slot.slot].build, slot.build) << slot.slot;
    filled.insert(slot.slot);
  }
  for (size_t i = 0; i < std::size(v.slot); ++i) {
    if (filled.contains(i)) continue;
    EXPECT_EQ(v.slot[i].version_word, 0xABABABABu) << i;  // untouched
    EXPECT_EQ(v.slot[i].build, 0xABABABABu) << i;
  }
}

}  // namespace
}  // namespace bw::encoder
