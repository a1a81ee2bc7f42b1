// The two engine libraries as a host uses them: loaded by file name from the
// program's own folder and bound export by export (EngineLibraries), a
// package built from an OLD/NEW pair through the encoder's export, applied in
// place through the decoder's, and the result held against NEW byte for byte.
// The same code runs against the .dll files on Windows and the .so files
// elsewhere; only the file names differ.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "brambleworth_decoder.h"
#include "brambleworth_encoder.h"
#include "builder/project/project_variables.h"
#include "builder/project/variable_names.h"
#include "builder/workflow/engine_libraries.h"
#include "builder/workflow/project_build_record.h"
#include "core/platform/file.h"
#include "core/platform/fs.h"
#include "core/platform/test_folder.h"
#include "core/platform/tree_walker.h"
#include "core/text/utf16.h"

namespace bw::builder {
namespace {

// A host that only records what the binding reports.
class RecordingHost : public WorkflowHost {
 public:
  void ShowMessage(std::u16string_view text, std::u16string_view, MessageIcon) override {
    messages.push_back(Utf16ToUtf8(text));
  }
  void ShowLibraryError(const LibraryErrorReport& report) override {
    messages.push_back(Utf16ToUtf8(report.Instruction() + u" " + report.system_message));
  }
  int32_t Ask(const HostQuestion&) override { return kAnswerCancel; }
  BuildPreparationAnswer PrepareBuild(const BuildPreparation&) override { return {}; }
  void OnRunStarted(RunKind) override {}
  void OnProgress(const ProgressReport&) override {}
  void OnRunFinished(const RunOutcome&) override {}

  std::vector<std::string> messages;
};

void Put(const std::u16string& path, const std::string& bytes, bool read_only = false) {
  auto file = platform::OpenFile(path, platform::OpenMode::kCreate);
  ASSERT_TRUE(file.ok()) << file.status().message();
  ASSERT_TRUE((*file)->WriteAll(bytes.data(), bytes.size()));
  ASSERT_TRUE((*file)->Close());
  if (read_only) {
    auto attributes = platform::GetAttributes(path);
    ASSERT_TRUE(attributes.ok());
    ASSERT_TRUE(platform::SetAttributes(path, *attributes | platform::kAttributeReadOnly).ok());
  }
}

std::string Bytes(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return bytes;
}

// Every path in a tree below the root, with a folder's kind, a file's bytes
// and its read-only bit.
struct Item {
  bool folder = false;
  bool read_only = false;
  std::string bytes;
  bool operator==(const Item&) const = default;
};
using Tree = std::map<std::string, Item>;

Tree Snapshot(const std::u16string& root) {
  Tree tree;
  platform::TreeWalker walk(root);
  std::u16string base = root;
  while (!base.empty() && (base.back() == u'\\' || base.back() == u'/')) base.pop_back();
  while (walk.Next()) {
    const platform::DirEntry& entry = walk.entry();
    Item item;
    item.folder = entry.info.kind == platform::EntryKind::kDirectory;
    item.read_only = (entry.info.attributes & platform::kAttributeReadOnly) != 0;
    if (!item.folder) {
      auto file = platform::OpenFile(entry.path, platform::OpenMode::kRead);
      EXPECT_TRUE(file.ok()) << file.status().message();
      if (file.ok()) {
        item.bytes.resize(entry.info.size);
        EXPECT_TRUE((*file)->ReadExactly(item.bytes.data(), item.bytes.size()));
      }
    }
    tree[Utf16ToUtf8(entry.path.substr(base.size() + 1))] = std::move(item);
  }
  EXPECT_TRUE(walk.status().ok()) << walk.status().message();
  return tree;
}

// OLD, or NEW: a changed file, a file only NEW has, a file only OLD has, a
// changed file two folders down, an unchanged file and a read-only file whose
// content changes.
void MakeVersion(const std::u16string& root, bool is_new) {
  const std::string big = Bytes(300000, 7);
  std::string changed = big;
  if (is_new) changed.replace(120000, 5000, Bytes(7000, 8));
  ASSERT_TRUE(platform::CreateDirectories(root + u"nested\\deeper").ok());
  Put(root + u"changed.bin", changed);
  Put(root + u"same.txt", "unchanged\n");
  Put(root + u"nested\\deeper\\inner.txt", is_new ? "inner, second version\n" : "inner, first version\n");
  Put(root + u"readonly.txt", is_new ? "locked v2\n" : "locked v1\n", /*read_only=*/true);
  if (is_new) {
    Put(root + u"nested\\added.bin", Bytes(70000, 9));
  } else {
    Put(root + u"removed.txt", "only in the old version\n");
  }
}

TEST(LibraryRoundTrip, APackageBuiltAndAppliedThroughTheLibrariesGivesNewExactly) {
  RecordingHost host;
  EngineLibraries libraries;
  libraries.Bind(host);  // from beside this program, by file name
  ASSERT_TRUE(host.messages.empty()) << host.messages.front();
  const EngineExports& exports = libraries.exports();
  ASSERT_NE(exports.compute_delta, nullptr);
  ASSERT_NE(exports.decode, nullptr);

  platform::TestFolder scratch;
  const std::u16string old_root = scratch / u"old\\";
  const std::u16string new_root = scratch / u"new\\";
  const std::u16string target = scratch / u"target\\";
  const std::u16string package = scratch / u"update.pkg";
  MakeVersion(old_root, false);
  MakeVersion(new_root, true);
  MakeVersion(target, false);
  const Tree expected = Snapshot(new_root);
  ASSERT_EQ(expected.size(), 7u);  // the fixture is what the comparison relies on
  ASSERT_NE(Snapshot(target), expected);

  // The record as the builder fills it from a project with rollback and
  // legacy deletion, so the file only OLD has goes too.
  ProjectVariables variables;
  variables.WriteNumber(var::kEnableRoolbackSupport, 1);
  variables.WriteNumber(var::kDeleteLegacyFiles, 1);
  auto parameters = std::make_unique<BuildParameters>();
  FillBuildParameters(variables, old_root, new_root, package, /*include_all=*/true, *parameters);
  ASSERT_EQ(exports.compute_delta(parameters.get()), 0u);

  auto request = std::make_unique<DecodeRequest>();
  std::memset(request.get(), 0, sizeof(DecodeRequest));
  std::memset(&request->create_empty_folders, 0xFF, 7);  // every override: as the package says
  request->event_log = 0;  // a log file would land in the target
  request->backup = 0;
  const auto copy = [](const std::u16string& from, char16_t (&to)[BW_PATH_UNITS]) {
    ASSERT_LT(from.size(), std::size(to));
    std::copy(from.begin(), from.end(), to);
  };
  copy(package, request->package_path);
  copy(target, request->old_folder);
  copy(target, request->new_folder);  // in place
  ASSERT_EQ(exports.decode(request.get()), 0u);

  const Tree result = Snapshot(target);
  for (const auto& [path, item] : expected) {
    auto found = result.find(path);
    if (found == result.end()) {
      ADD_FAILURE() << path << " is missing";
    } else {
      EXPECT_TRUE(found->second == item) << path << " differs";
    }
  }
  for (const auto& [path, item] : result)
    if (!expected.contains(path)) ADD_FAILURE() << path << " is not in NEW";
}

}  // namespace
}  // namespace bw::builder
