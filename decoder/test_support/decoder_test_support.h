// Tests only: folder trees on disk, packages built by the encoder from two of
// them, decodes run through the entry point's logic, and byte-level patches
// of packages for the damaged cases.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "brambleworth_decoder.h"
#include "core/narration/narration.h"

namespace bw::decoder::testing {

namespace fs = std::filesystem;

std::u16string U16(const fs::path& path);

// A fresh folder under the system's temporary folder, removed with its
// content when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

void WriteFile(const fs::path& path, const std::string& content, fs::perms mode = fs::perms(0644));
// Removes `path` and everything under it, read-only entries included.
void RemoveTreeWithReadOnly(const fs::path& path);
std::string ReadFile(const fs::path& path);
// Deterministic pseudo-random bytes.
std::string RandomBytes(size_t size, uint32_t seed);

// What a tree holds: every file with its content and permission bits, every
// folder; relative paths with '/' separators.
struct TreeItem {
  bool is_folder = false;
  std::string content;
  unsigned mode = 0;
  int64_t write_time = 0;  // nanoseconds since the epoch
  bool operator==(const TreeItem&) const = default;
};
using Tree = std::map<std::string, TreeItem>;
// Items whose relative path starts with one of `skip_prefixes` are left out.
Tree Snapshot(const fs::path& root, const std::vector<std::string>& skip_prefixes = {});
// Every item, content, mode and file time equal (a gtest failure per difference).
void ExpectSameTree(const Tree& expected, const Tree& actual);
void CopyTree(const fs::path& from, const fs::path& to);

// OLD and NEW trees that use every action: NEW (one file spanning blocks of
// 64 KiB), UPD, SAME, CPY1 (two files of one size that swap contents, so
// each copy's source is overwritten by the update), CPY2, empty folders,
// zero-sized files (one of them had content before), a mode change on an
// unchanged file and files and a folder the new version drops.
void MakeEveryActionTrees(const fs::path& old_dir, const fs::path& new_dir);
// OLD and NEW trees where paths change kind: a file `x` becomes a folder
// (x/f.txt), a folder `y` (y/g.txt, y/inner/h.txt) becomes a file, a file three
// levels deep `a/b/c` becomes a folder (a/b/c/d.txt), and the new file `y` is a
// copy of y/g.txt's old content; `keep.txt` is unchanged and `upd.bin` changes.
void MakeKindChangeTrees(const fs::path& old_dir, const fs::path& new_dir);

// The names MakeEveryActionTrees puts in OLD only.
inline const std::vector<std::string> kLegacyNames = {"legacy.txt", "moved_from.txt", "gone", "gone/only.txt"};

// Builds a package from two folders with the encoder. `tune` may change the
// options record before the build.
struct BuildChoices {
  uint32_t buffer_size = 0;    // 0: the encoder's default
  bool sable = false;          // deltas may copy from the NEW file being built
  bool thorough = false;       // the thorough method (which also copies from the NEW file)
  bool signing_ready = false;  // laid out so that a signature covers lists and blocks
};
uint32_t BuildPackage(const fs::path& old_dir, const fs::path& new_dir, const fs::path& package,
                      const std::function<void(OptionsRecord&)>& tune = {}, uint32_t buffer_size = 0);
uint32_t BuildPackage(const fs::path& old_dir, const fs::path& new_dir, const fs::path& package,
                      const std::function<void(OptionsRecord&)>& tune, const BuildChoices& choices);

struct ApplyOptions {
  int8_t rollback = -1;
  int8_t backup = -1;
  int8_t delete_legacy_files = -1;
  int8_t always_verify_crc = -1;
  int8_t create_empty_folders = -1;
  int8_t create_zero_sized_files = -1;
  int8_t event_log = 0;  // the log goes to the current folder
  uint32_t package_start = 0;
  uint8_t flags = 0;  // BW_DECODE_FLAG_*
  fs::path key_folder;
  fs::path metadata_out;  // saves the package's metadata there
  std::vector<uint32_t>* progress_codes = nullptr;
  std::map<std::string, int64_t>* counts = nullptr;  // the counts reported at the end, by name
  std::string* narration = nullptr;    // receives what the decode prints
  std::string* error_detail = nullptr;  // the last error sentence the decode sent
};
uint32_t ApplyPackage(const fs::path& package, const fs::path& old_dir, const fs::path& new_dir,
                      const ApplyOptions& options = {});

// Positions of every occurrence of a 4-byte tag in the package bytes.
std::vector<size_t> FindTag(const std::string& bytes, const char (&tag)[5]);

// Sets an environment variable for the object's lifetime (TMPDIR for the
// rollback folders), then restores it.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::string saved_;
  bool had_value_ = false;
};

// Makes `folder` the current folder for the object's lifetime (where the
// event log goes), then returns to the previous one.
class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(const fs::path& folder);
  ~ScopedCurrentDirectory();
  ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
  ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

 private:
  fs::path saved_;
};

// Swallows narration so test output stays readable, or keeps it in `kept`.
class QuietNarration : public NarrationSink {
 public:
  explicit QuietNarration(std::string* kept = nullptr) : kept_(kept) {}
  void Write(std::string_view text) override {
    if (kept_ != nullptr) kept_->append(text);
  }

 private:
  std::string* kept_;
};

}  // namespace bw::decoder::testing
