#include "decoder/copy_file.h"
#include "decoder/copy_pipeline.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/checksum/crc32c.h"
#include "core/platform/fs.h"
#include "core/text/utf16.h"
#include "decoder/decoder_constants.h"
#include "decoder/test_support/decoder_test_support.h"

namespace bw::decoder::testing {
namespace {

uint32_t CrcOf(const std::string& bytes) {
  return Crc32c(0, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// One copy of the table: what the source holds, what the list says the file
// is, and what may already stand at the destination.
struct Case {
  std::string name;  // below the destination root; also the source's name
  std::optional<std::string> source;  // none: the source is missing
  std::string listed;                  // the content the list gives
  uint32_t attributes = platform::kAttributeNormal;
  std::optional<std::string> already;  // at the destination before the copy
  uint32_t result = kOk;
};

// Copies the table's files the way a copy pass does one way or the other,
// and reports each result, the narration in file order and the tree left.
class CopyFileTest : public ::testing::Test {
 protected:
  CopyFileTest() {
    const std::string big = RandomBytes(2 * kCopyPiece + 5, 1);
    std::string changed = RandomBytes(5000, 2);
    const std::string listed_changed = changed;
    changed[4000] ^= 1;
    constexpr uint32_t kNormal = platform::kAttributeNormal;
    const std::optional<std::string> none;
    cases_ = {
        {"one.txt", "x", "x", kNormal, none, kOk},
        {"deep/er/mid.bin", RandomBytes(70000, 3), RandomBytes(70000, 3), kNormal, none, kOk},
        {"deep/big.bin", big, big, kNormal, none, kOk},
        {"deep/read_only.txt", "keep me", "keep me", platform::kAttributeReadOnly, none, kOk},
        {"deep/er/empty.txt", std::string(), std::string(), kNormal, none, kOk},
        // A source changed since the build: its bytes never land.
        {"changed.bin", changed, listed_changed, kNormal, none, kCopyCrcMismatch},
        {"short.bin", "abc", "abcd", kNormal, none, kCopySizeMismatch},
        {"missing.bin", none, "gone", kNormal, none, kCopySourceMissing},
        // A destination already right is accepted whatever the source holds.
        {"settled.bin", "other", "right", kNormal, "right", kOk},
    };
    // Enough files that windows come and go while copies are in flight.
    for (int i = 0; i < 24; ++i) {
      const std::string bytes = RandomBytes(static_cast<size_t>(100 + 997 * i), static_cast<uint32_t>(10 + i));
      cases_.push_back({"many/" + std::to_string(i % 3) + "/f" + std::to_string(i) + ".bin", bytes, bytes, kNormal,
                        none, kOk});
    }
    for (const Case& c : cases_)
      if (c.source) WriteFile(source_ / c.name, *c.source);
  }

  CopyTarget TargetOf(const Case& c, size_t i) const {
    // Times a second apart, so a time taken from the wrong entry shows.
    return {c.listed.size(), CrcOf(c.listed), c.attributes, 133000000000000000ull + i * 10000000ull};
  }

  void LayDestination() {
    RemoveTreeWithReadOnly(destination_);
    fs::create_directories(destination_);
    for (const Case& c : cases_)
      if (c.already) WriteFile(destination_ / c.name, *c.already);
  }

  struct Outcome {
    std::vector<uint32_t> results;
    std::string narration;
    Tree tree;
  };

  Outcome OneByOne() {
    LayDestination();
    Outcome outcome;
    disk::CommitBatch batch;
    {
      QuietNarration kept(&outcome.narration);
      ScopedNarrationSink scoped(kept);
      for (size_t i = 0; i < cases_.size(); ++i) {
        const Case& c = cases_[i];
        outcome.results.push_back(CopyFileChecked(U16(source_ / c.name), U16(destination_ / c.name),
                                                  TargetOf(c, i), false, nullptr, &batch));
      }
    }
    EXPECT_TRUE(batch.Flush().empty());
    outcome.tree = Snapshot(destination_);
    return outcome;
  }

  Outcome Staged(size_t window) {
    LayDestination();
    Outcome outcome;
    disk::CommitBatch batch;
    std::u16string narration;
    {
      CopyPipeline pipeline(window);
      const auto finish = [&](std::unique_ptr<StagedCopy> copy) {
        EXPECT_EQ(copy->index, outcome.results.size()) << "handed back out of order";
        outcome.results.push_back(copy->Finish(&batch));
        narration += copy->narration;
      };
      for (size_t i = 0; i < cases_.size(); ++i) {
        const Case& c = cases_[i];
        auto copy = std::make_unique<StagedCopy>();
        copy->index = i;
        copy->Begin(U16(source_ / c.name), U16(destination_ / c.name), TargetOf(c, i), false, nullptr);
        pipeline.Push(std::move(copy));
        while (pipeline.full()) finish(pipeline.Pop());
      }
      while (!pipeline.empty()) finish(pipeline.Pop());
    }
    EXPECT_TRUE(batch.Flush().empty());
    outcome.narration = Utf16ToUtf8(narration);
    outcome.tree = Snapshot(destination_);
    return outcome;
  }

  ScratchDir scratch_;
  fs::path source_ = scratch_ / "source";
  fs::path destination_ = scratch_ / "destination";
  std::vector<Case> cases_;
};

TEST_F(CopyFileTest, CopiesOneByOneLandOnlyRightBytesWithTheirAttributesAndTimes) {
  const Outcome outcome = OneByOne();
  ASSERT_EQ(outcome.results.size(), cases_.size());
  for (size_t i = 0; i < cases_.size(); ++i) {
    const Case& c = cases_[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome.results[i], c.result);
    const auto it = outcome.tree.find(c.name);
    if (c.result != kOk) {
      // No file under the NEW name, and no work file beside it.
      EXPECT_EQ(it, outcome.tree.end());
      continue;
    }
    ASSERT_NE(it, outcome.tree.end());
    EXPECT_TRUE(it->second.content == c.listed);
    if (c.already) continue;  // accepted as it stands
    const bool read_only = c.attributes == platform::kAttributeReadOnly;
    EXPECT_EQ((it->second.mode & 0222) == 0, read_only);
    const auto info = platform::GetFileInfo(U16(destination_ / c.name));
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info->write_time, TargetOf(c, i).write_time);
  }
  size_t files = 0;
  for (const auto& [path, item] : outcome.tree) files += item.is_folder ? 0 : 1;
  size_t landed = 0;
  for (const Case& c : cases_) landed += c.result == kOk ? 1 : 0;
  EXPECT_EQ(files, landed);
}

TEST_F(CopyFileTest, StagedCopiesOnTwoThreadsMatchCopiesOneByOne) {
  const Outcome one_by_one = OneByOne();
  // A window of one hands every copy back before the next comes in; small
  // and large windows keep several in flight.
  for (const size_t window : {size_t{1}, size_t{3}, size_t{64}}) {
    SCOPED_TRACE(window);
    const Outcome staged = Staged(window);
    EXPECT_EQ(staged.results, one_by_one.results);
    EXPECT_EQ(staged.narration, one_by_one.narration);
    ExpectSameTree(one_by_one.tree, staged.tree);
  }
}

}  // namespace
}  // namespace bw::decoder::testing
