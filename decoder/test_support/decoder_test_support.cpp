#include "decoder/test_support/decoder_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "brambleworth_encoder.h"
#include "core/text/utf16.h"
#include "decoder/run_frame.h"
#include "encoder/build_run.h"

namespace bw::decoder::testing {

std::u16string U16(const fs::path& path) { return Utf8ToUtf16(path.string()); }

ScratchDir::ScratchDir() {
  static std::atomic<unsigned> counter{0};
  std::random_device device;
  path_ = fs::temp_directory_path() /
          ("bw_decoder_test_" + std::to_string(device()) + "_" + std::to_string(counter++));
  fs::create_directories(path_);
}

ScratchDir::~ScratchDir() { RemoveTreeWithReadOnly(path_); }

void RemoveTreeWithReadOnly(const fs::path& path) {
  std::error_code error;
  // Read-only files and folders must not keep the tree alive (Windows
  // refuses to delete them).
  for (auto it = fs::recursive_directory_iterator(path, error); !error && it != fs::end(it); it.increment(error))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
  fs::remove_all(path, error);
}

void WriteFile(const fs::path& path, const std::string& content, fs::perms mode) {
  fs::create_directories(path.parent_path());
  if (fs::exists(path)) fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  out.close();
  fs::permissions(path, mode);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
  return bytes;
}

Tree Snapshot(const fs::path& root, const std::vector<std::string>& skip_prefixes) {
  Tree tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = fs::relative(entry.path(), root).generic_string();
    bool skip = false;
    for (const auto& prefix : skip_prefixes) skip = skip || relative.rfind(prefix, 0) == 0;
    if (skip) continue;
    TreeItem item;
    item.is_folder = entry.is_directory();
    item.mode = static_cast<unsigned>(fs::status(entry.path()).permissions());
    if (!item.is_folder) {
      item.content = ReadFile(entry.path());
      // File times are kept to 100 ns.
      const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             fs::last_write_time(entry.path()).time_since_epoch())
                             .count();
      item.write_time = ns - ((ns % 100) + 100) % 100;
    }
    tree[relative] = item;
  }
  return tree;
}

void CopyTree(const fs::path& from, const fs::path& to) {
  // Entry by entry: the library's recursive copy into an existing folder
  // fails with "File exists" in the Windows build's run-time.
  fs::create_directories(to);
  for (const auto& entry : fs::recursive_directory_iterator(from)) {
    const fs::path copy = to / fs::relative(entry.path(), from);
    if (entry.is_symlink()) {
      fs::copy_symlink(entry.path(), copy);
    } else if (entry.is_directory()) {
      fs::create_directories(copy);
    } else {
      fs::copy_file(entry.path(), copy);
      fs::last_write_time(copy, fs::last_write_time(entry.path()));
    }
  }
}

void MakeEveryActionTrees(const fs::path& old_dir, const fs::path& new_dir) {
  const std::string big = RandomBytes(300000, 1);
  std::string changed = big;
  changed.replace(1000, 50, std::string(50, 'x'));
  changed.insert(200000, "inserted text");
  const std::string deep = RandomBytes(70000, 2);
  std::string deep_new = deep.substr(0, 40000) + RandomBytes(100, 3) + deep.substr(40000);
  const std::string fresh = RandomBytes(150000, 4);  // spans three blocks of 64 KiB

  WriteFile(old_dir / "same.txt", "unchanged content\n");
  WriteFile(old_dir / "changed.bin", big);
  WriteFile(old_dir / "sub/deep/changed2.bin", deep);
  WriteFile(old_dir / "moved_from.txt", "content that moves elsewhere\n");
  WriteFile(old_dir / "becomes_empty.txt", "was not empty\n");
  WriteFile(old_dir / "legacy.txt", "dropped by the new version\n");
  WriteFile(old_dir / "gone/only.txt", "a folder that disappears\n");
  WriteFile(old_dir / "mode.sh", "#!/bin/sh\necho same bytes\n", fs::perms(0644));
  WriteFile(old_dir / "swap_a.bin", RandomBytes(3000, 5));
  WriteFile(old_dir / "swap_b.bin", RandomBytes(3000, 6));

  WriteFile(new_dir / "same.txt", "unchanged content\n");
  WriteFile(new_dir / "changed.bin", changed);
  WriteFile(new_dir / "sub/deep/changed2.bin", deep_new);
  WriteFile(new_dir / "moved/copy_of_old.txt", "content that moves elsewhere\n");
  WriteFile(new_dir / "a_new.bin", fresh);
  WriteFile(new_dir / "z_dup_of_new.bin", fresh);
  WriteFile(new_dir / "becomes_empty.txt", "");
  WriteFile(new_dir / "zero/zero.txt", "");
  WriteFile(new_dir / "script.sh", "#!/bin/sh\necho hello\n", fs::perms(0755));
  WriteFile(new_dir / "mode.sh", "#!/bin/sh\necho same bytes\n", fs::perms(0755));
  WriteFile(new_dir / "swap_a.bin", RandomBytes(3000, 6));
  WriteFile(new_dir / "swap_b.bin", RandomBytes(3000, 5));
  fs::create_directories(new_dir / "empty_dir/inner");
}

void MakeKindChangeTrees(const fs::path& old_dir, const fs::path& new_dir) {
  const std::string big = RandomBytes(120000, 11);
  std::string changed = big;
  changed.replace(7000, 30, std::string(30, 'q'));
  WriteFile(old_dir / "keep.txt", "unchanged\n");
  WriteFile(old_dir / "upd.bin", big);
  WriteFile(old_dir / "x", "x was a file\n");
  WriteFile(old_dir / "y/g.txt", "g in folder y\n");
  WriteFile(old_dir / "y/inner/h.txt", "h deeper in y\n");
  WriteFile(old_dir / "a/b/c", "c was a file three levels down\n");

  WriteFile(new_dir / "keep.txt", "unchanged\n");
  WriteFile(new_dir / "upd.bin", changed);
  WriteFile(new_dir / "x/f.txt", "x is a folder now\n");
  WriteFile(new_dir / "y", "g in folder y\n");
  WriteFile(new_dir / "a/b/c/d.txt", "c is a folder now\n");
}

uint32_t BuildPackage(const fs::path& old_dir, const fs::path& new_dir, const fs::path& package,
                      const std::function<void(OptionsRecord&)>& tune, uint32_t buffer_size) {
  BuildChoices choices;
  choices.buffer_size = buffer_size;
  return BuildPackage(old_dir, new_dir, package, tune, choices);
}

uint32_t BuildPackage(const fs::path& old_dir, const fs::path& new_dir, const fs::path& package,
                      const std::function<void(OptionsRecord&)>& tune, const BuildChoices& choices) {
  auto parameters = std::make_unique<BuildParameters>();
  std::memset(parameters.get(), 0, sizeof(BuildParameters));
  ToUnits(U16(package), parameters->output_path);
  ToUnits(U16(old_dir), parameters->old_folder);
  ToUnits(U16(new_dir), parameters->new_folder);
  parameters->buffer_size = choices.buffer_size;
  parameters->delta_method = choices.thorough ? BW_METHOD_THOROUGH : choices.sable ? BW_METHOD_SABLE : BW_METHOD_NORMAL;
  parameters->package_layout = choices.signing_ready ? BW_LAYOUT_SIGNING_READY : BW_LAYOUT_COMPACT;
  parameters->package_format = 1;
  OptionsRecord& options = parameters->options;
  options.format_word[0] = 1;
  options.create_empty_folders = 1;
  options.create_zero_sized_files = 1;
  if (tune) tune(options);
  QuietNarration quiet;
  ScopedNarrationSink scoped(quiet);
  return encoder::ComputeDeltaFromFolders(parameters.get());
}

uint32_t ApplyPackage(const fs::path& package, const fs::path& old_dir, const fs::path& new_dir,
                      const ApplyOptions& options) {
  auto request = std::make_unique<DecodeRequest>();
  std::memset(request.get(), 0, sizeof(DecodeRequest));
  ToUnits(U16(package), request->package_path);
  ToUnits(U16(old_dir), request->old_folder);
  ToUnits(U16(new_dir), request->new_folder);
  request->create_empty_folders = options.create_empty_folders;
  request->create_zero_sized_files = options.create_zero_sized_files;
  request->event_log = options.event_log;
  request->rollback = options.rollback;
  request->delete_legacy_files = options.delete_legacy_files;
  request->backup = options.backup;
  request->always_verify_crc = options.always_verify_crc;
  request->package_start = options.package_start;
  request->flags = options.flags;
  if (!options.key_folder.empty()) ToUnits(U16(options.key_folder), request->key_folder);
  if (!options.metadata_out.empty()) {
    ToUnits(U16(options.metadata_out), request->metadata_output_path);
    request->save_metadata = 1;
  }
  if (options.progress_codes != nullptr || options.counts != nullptr || options.error_detail != nullptr) {
    request->progress_enabled = 1;
    request->user_data = reinterpret_cast<uint64_t>(&options);
    request->callback = [](const ProgressMessage* message, uint64_t user_data) {
      const auto& asked = *reinterpret_cast<const ApplyOptions*>(user_data);
      if (asked.progress_codes != nullptr) asked.progress_codes->push_back(message->code);
      if (asked.counts != nullptr && message->code == BW_DECODE_PROGRESS_COUNT)
        (*asked.counts)[Utf16ToUtf8(message->text)] = message->value;
      if (asked.error_detail != nullptr && message->code == BW_DECODE_PROGRESS_ERROR_DETAIL)
        *asked.error_detail = Utf16ToUtf8(message->text);
      return 0;
    };
  }
  QuietNarration quiet(options.narration);
  ScopedNarrationSink scoped(quiet);
  return DecodeMain(*request);
}

void ExpectSameTree(const Tree& expected, const Tree& actual) {
  for (const auto& [path, item] : expected) {
    auto it = actual.find(path);
    if (it == actual.end()) {
      ADD_FAILURE() << "missing " << path;
      continue;
    }
    EXPECT_EQ(item.is_folder, it->second.is_folder) << path;
    EXPECT_TRUE(item.content == it->second.content) << "content of " << path;
    EXPECT_EQ(item.mode, it->second.mode) << "mode of " << path;
    EXPECT_EQ(item.write_time, it->second.write_time) << "time of " << path;
  }
  for (const auto& [path, item] : actual) EXPECT_TRUE(expected.contains(path)) << "unexpected " << path;
}

namespace {
void PutEnvironment(const std::string& name, const std::string* value) {
#if defined(_WIN32)
  _putenv_s(name.c_str(), value != nullptr ? value->c_str() : "");
#else
  if (value != nullptr) {
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
#endif
}
}  // namespace

ScopedEnvironment::ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
  if (const char* old = std::getenv(name)) {
    had_value_ = true;
    saved_ = old;
  }
  PutEnvironment(name_, &value);
}

ScopedEnvironment::~ScopedEnvironment() { PutEnvironment(name_, had_value_ ? &saved_ : nullptr); }

ScopedCurrentDirectory::ScopedCurrentDirectory(const fs::path& folder) : saved_(fs::current_path()) {
  fs::current_path(folder);
}

ScopedCurrentDirectory::~ScopedCurrentDirectory() {
  std::error_code error;
  fs::current_path(saved_, error);
}

std::vector<size_t> FindTag(const std::string& bytes, const char (&tag)[5]) {
  std::vector<size_t> found;
  for (size_t at = bytes.find(tag, 0, 4); at != std::string::npos; at = bytes.find(tag, at + 1, 4))
    found.push_back(at);
  return found;
}

}  // namespace bw::decoder::testing
