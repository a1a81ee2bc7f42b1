// Everything one decode knows and counts, from preparation to the result.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "brambleworth_types.h"
#include "core/text/case_fold.h"
#include "decoder/disk.h"
#include "decoder/journal.h"
#include "package/file_entry.h"
#include "package/kind_changes.h"
#include "package/lanternhollow_header.h"
#include "package/path_lists.h"

namespace bw::decoder {

class EventLog;

// The options in force for this decode, after the caller's overrides.
struct ResolvedOptions {
  bool rollback = false;
  bool event_log = false;
  bool backup = false;
  bool delete_legacy_files = false;
  bool create_empty_folders = true;
  bool create_zero_sized_files = true;
  bool verify_crc = false;
  bool overrides_allowed = false;
};

// The seven overrides of the request: -1 takes the package's value.
struct Overrides {
  int8_t create_empty_folders = -1;
  int8_t create_zero_sized_files = -1;
  int8_t event_log = -1;
  int8_t rollback = -1;
  int8_t delete_legacy_files = -1;
  int8_t backup = -1;
  int8_t always_verify_crc = -1;
};

struct Counters {
  uint32_t copy_warnings = 0;
  uint32_t zero_size_warnings = 0;
  uint32_t backup_warnings = 0;
  uint32_t folder_warnings = 0;
  uint32_t empty_folder_warnings = 0;
  uint32_t update_errors = 0;
  // What the decode did, for the caller's summary.
  uint32_t files_written = 0;    // rebuilt or unpacked from the package
  uint32_t files_copied = 0;     // copied from another OLD or NEW file
  uint32_t files_deleted = 0;    // legacy files removed
  uint32_t files_unchanged = 0;  // already right, left as they were
};

struct DecodeContext {
  package::LanternhollowRecord header;
  OptionsRecord options_record{};
  uint32_t block_buffer_size = 0;
  EventLog* event_log = nullptr;  // null when logging is off
  ResolvedOptions options;
  Counters counters;

  // The caller lets paths pass through folder links inside the target.
  bool follow_links = false;
  // True while the OLD folder is written in place; rollback clears it.
  bool in_place = false;
  // The request named the same folder twice (kept when rollback redirects).
  bool requested_in_place = false;

  std::u16string old_folder;     // roots, each ending in one backslash
  std::u16string new_folder;     // where this decode builds; the rollback folder when redirected
  std::u16string target_folder;  // the NEW folder as requested
  std::u16string backup_root;    // empty when no backup is made
  // The version the package updates, as "1.10.100.1000", for messages.
  std::u16string old_version;

  package::DecodedFileList old_list;
  package::DecodedFileList new_list;
  std::vector<FolderEntry> empty_folders;
  std::vector<ZeroSizeFileEntry> zero_size_files;

  // In place, the target's file system takes paths that differ only in
  // letter case for one item: every set and map of relative paths below then
  // knows a path by its folded key, so that an OLD item the new version only
  // respells is the NEW item, not a legacy one.
  bool ignore_case = false;
  std::u16string PathKey(std::u16string_view relative) const {
    return ignore_case ? FoldCase(relative) : std::u16string(relative);
  }

  // Keys (PathKey) of every NEW item this decode wrote, verified, copied or
  // found up to date; legacy deletion keeps them.
  std::unordered_set<std::u16string> touched;
  void Touch(std::u16string_view relative) { touched.insert(PathKey(relative)); }
  bool Touched(std::u16string_view relative) const { return touched.contains(PathKey(relative)); }

  // Rollback: NEW entries already right in the target folder. They are not
  // rebuilt in the rollback folder and the swap leaves them alone, so that a
  // decode interrupted after the swap, or run twice, finishes instead of
  // failing on sources it has already replaced.
  std::vector<bool> kept_at_target;
  // In place: where OLD entries' content is held (a journaled work file)
  // because the same decode overwrites them before they are copied; empty
  // when not held.
  std::vector<std::u16string> held;
  // NEW entries whose final content this decode has checked by size and
  // CRC-32C (written and verified, or found right), so the last check need
  // not read them again.
  std::vector<bool> verified;
  // In place: NEW entries whose place the OLD version filled with other
  // content of the very same size (two files that swap contents, a file
  // rewritten at its size). A file of the right size there may still be the
  // old one, so its size settles nothing: it is checked by CRC-32C even with
  // verify off.
  std::vector<bool> size_ambiguous;
  // Whether a file found at NEW entry `index`'s place must match its CRC-32C
  // to count as right: verify on, or a size that settles nothing.
  bool CheckCrc(size_t index) const {
    return options.verify_crc || (index < size_ambiguous.size() && size_ambiguous[index]);
  }

  // What this decode learnt of files before changing them: kind, size and,
  // once read, CRC-32C, by full path. A path leaves it when a rename changes it.
  struct FileFact {
    bool regular = false;
    uint64_t size = 0;
    bool crc_known = false;
    bool crc_readable = false;
    uint32_t crc = 0;
  };
  std::unordered_map<std::u16string, FileFact> facts;
  // The last large file whose CRC-32C was taken, still mapped: a delta
  // reading that file next takes the mapping instead of mapping it again.
  std::u16string kept_path;
  std::optional<platform::MappedFile> kept_mapping;
  const FileFact& Fact(const std::u16string& path, bool need_crc);
  // What this decode learnt of `path` so far, without looking at the disk;
  // null when it never looked.
  const FileFact* KnownFact(const std::u16string& path) const {
    const auto it = facts.find(path);
    return it != facts.end() ? &it->second : nullptr;
  }
  // True when `path` is a regular file of `size` bytes and, when `check_crc`,
  // content with CRC-32C `crc`; reads through the facts.
  bool Holds(const std::u16string& path, uint64_t size, uint32_t crc, bool check_crc);

  // The record of work files in the target folder, and the renames waiting
  // to be made durable together.
  std::unique_ptr<Journal> journal;
  disk::CommitBatch commits;
  // In place: paths whose kind changes and whose OLD item is still there.
  std::vector<package::KindChange> kind_changes;
  // In place without rollback, until the update lands: the OLD items of kind
  // changes, under their journaled work names.
  struct SetAside {
    std::u16string work;      // full path
    std::u16string relative;  // where it stood
    bool folder = false;
    bool moved = false;
  };
  std::vector<SetAside> set_aside;
  // OLD files to move into the backup folder as the update lands (full
  // paths: the file, its backup).
  std::vector<std::pair<std::u16string, std::u16string>> queued_backups;
  // Folders this decode created for the new version, in the order made: an
  // update that fails removes them again (those still empty).
  std::vector<std::u16string> created_folders;
  // Legacy files that could not be deleted (relative paths).
  std::vector<std::u16string> legacy_left;
  // The first NEW file (relative path) that could not be written or copied
  // for a cause other than the package: for the failure's one sentence.
  std::u16string first_unwritten;
  // Renames every committed file into place; returns the final paths whose
  // rename failed (their work files stay, journaled).
  std::vector<std::u16string> FlushCommits();

  bool progress_enabled = false;
  uint64_t user_data = 0;
  ProgressCallback callback = nullptr;

  void Progress(uint32_t code, std::u16string_view text = {}, int64_t value = 0) const;
  // Why the decode is about to fail, naming the file and the cause: printed,
  // and sent to the caller as an error-detail progress message.
  void Report(std::u16string_view sentence, uint32_t result) const;
  void Log(uint32_t code, std::u16string_view argument = {}) const;

  // Relative paths of list entries.
  std::u16string NewRelative(size_t index) const { return new_list.files[index].FullPath(); }
  std::u16string OldRelative(size_t index) const { return old_list.files[index].FullPath(); }
  // Where a NEW entry is built, where it finally belongs, and where its
  // current content lives (the target when it was kept there).
  std::u16string NewPath(size_t index) const { return new_folder + NewRelative(index); }
  std::u16string TargetPath(size_t index) const { return target_folder + NewRelative(index); }
  std::u16string BuiltPath(size_t index) const {
    return index < kept_at_target.size() && kept_at_target[index] ? TargetPath(index) : NewPath(index);
  }
  std::u16string OldPath(size_t index) const { return old_folder + OldRelative(index); }
  // Where an OLD entry's original content can be read.
  std::u16string OldSourcePath(size_t index) const;
  // The journal for work files beside `path`: the target's, or none in the
  // rollback folder, which goes as a whole.
  Journal* JournalFor(std::u16string_view path) const {
    return path.substr(0, target_folder.size()) == target_folder ? journal.get() : nullptr;
  }
  // Rollback mode: the NEW folder was redirected away from the target.
  bool redirected() const { return new_folder != target_folder; }
};

// The last-write time of a list entry as one 64-bit file time.
inline uint64_t WriteTime(uint32_t low, uint32_t high) {
  return static_cast<uint64_t>(high) << 32 | low;
}
inline uint64_t WriteTime(const FileEntry& e) { return WriteTime(e.write_time_low, e.write_time_high); }

}  // namespace bw::decoder
