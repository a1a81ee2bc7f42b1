// The decoder's changes to the target folder and the rollback folder go
// through here, each between two interruption points (see Step). Three
// writers stand outside: the work journal appends to its own file (between
// the same points), and the event log and a saved metadata file, which lie
// where the caller puts them, are written directly.
//
// Files are never rewritten where they stand: new content is written under a
// journaled work name beside the final name and renamed over it, in batches
// that are synced before the renames and whose folders are synced after them.
// So an interrupted update leaves a file's final name with its old or its new
// content, with two exceptions where the name is absent for a while: in
// backup mode the OLD file is moved into the backup just before its new
// content lands, and a rollback swap sets the old file aside before it moves
// the new one in. Either way running the decode again finishes the job: it
// decodes from the backup, or the journal gives the set-aside file its name
// back.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <utility>
#include <vector>
#include <span>
#include <string>
#include <string_view>

#include "core/platform/file.h"
#include "core/platform/mapped_file.h"
#include "core/platform/status.h"

namespace bw::decoder {

class Journal;

}  // namespace bw::decoder

namespace bw::decoder::disk {

// ---- Interruption points --------------------------------------------------------
// A hook called with a running step number before and after every change to
// disk. The interruption test installs one that kills the process at step N;
// the full-disk test one that returns true, which makes the change about to
// happen fail as on a full disk.
using FaultHook = std::function<bool(uint64_t step)>;
void SetFaultHook(FaultHook hook);
// True while a hook is installed: the decode then makes its changes one
// after the other on the calling thread, so that step N is the same change
// in every run.
bool FaultHookSet();
// Steps counted since the hook was last set (by every thread).
uint64_t StepsTaken();
// Marks one step; true when the hook asks the next change to fail.
bool Step();
// The error of a change the hook made fail.
platform::Status InjectedFault(std::u16string_view path);

// ---- Watching what is made durable ------------------------------------------------
// An observer told of every sync and rename, in the order they are made, so a
// test can check that bytes are durable before they take their final names
// and that renames are made durable after.
enum class DurableCall {
  kCloseWork,       // a work file written in full and closed
  kSyncFile,        // one file's bytes synced
  kSyncFileSystem,  // everything on the file system holding `path`
  kSyncFolder,      // one folder's entries
  kRename,          // `path` renamed to `to`
};
using CallObserver = std::function<void(DurableCall call, std::u16string_view path, std::u16string_view to)>;
void SetCallObserver(CallObserver observer);

// ---- Plain changes ------------------------------------------------------------------
platform::Status CreateDirectories(std::u16string_view path);
// Renames `from` over `to` in one atomic step. Every use stays inside one
// folder tree: a work file beside its final name, or a file and its backup.
platform::Status MoveReplace(std::u16string_view from, std::u16string_view to);
// Renames `from` to `to`, refusing when `to` exists. Across file systems it
// fails (kInvalidArgument) rather than copy.
platform::Status Move(std::u16string_view from, std::u16string_view to);
// Deletes a file, clearing a read-only attribute first.
platform::Status DeleteFile(std::u16string_view path);
platform::Status RemoveDirectory(std::u16string_view path);
platform::Status RemoveTree(std::u16string_view path);
// Applies the attribute word and the last-write time of a list entry.
platform::Status SetAttributesAndTime(std::u16string_view path, uint32_t attributes,
                                      uint64_t write_time);
// Applies attributes and time only where they differ from what `path` has,
// so that a file already right is left untouched.
platform::Status EnsureAttributesAndTime(std::u16string_view path, uint32_t attributes,
                                         uint64_t write_time);
// Creates (or truncates) an empty file.
platform::Status CreateEmptyFile(std::u16string_view path);

// ---- Renames made durable together ----------------------------------------------------
// Committed files wait here; Flush syncs the file system of the first work
// file once, renames each over its final name and then syncs every folder a
// rename changed. One sync for many files costs far less than a sync per
// file. A batch holds files of one folder (the target or the rollback
// folder), so one file system, unless the caller lets paths follow a folder
// link to another one; such files are renamed without their bytes synced.
// When the sync fails nothing is renamed.
class CommitBatch {
 public:
  CommitBatch() = default;
  CommitBatch(const CommitBatch&) = delete;
  CommitBatch& operator=(const CommitBatch&) = delete;
  ~CommitBatch();

  // `journal` (when given) is told once the work file has its final name.
  void Add(std::u16string work_path, std::u16string final_path, Journal* journal = nullptr);
  bool empty() const { return pending_.empty(); }
  // The work file that will take `final_path`'s name, or "" when none waits:
  // a copy of a file this batch holds reads it there.
  std::u16string_view WorkFor(std::u16string_view final_path) const;
  // The final paths waiting, in order.
  std::vector<std::u16string> PendingFinals() const;
  // Final paths whose rename failed (their work files stay, journaled);
  // those renamed go to `renamed` when given.
  std::vector<std::u16string> Flush(std::vector<std::u16string>* renamed = nullptr);
  // The update will not land: every waiting work file is deleted (one that
  // cannot be stays journaled for the next run) and the final names keep
  // what they hold.
  void Abandon();

 private:
  struct Pending {
    std::u16string work;
    std::u16string final;
    Journal* journal;
  };
  std::vector<Pending> pending_;
};

// Runs `work` on this thread and up to `threads - 1` helpers, each call
// taking items until none is left, so that waits on the device (a file
// system mounted with online discard waits for every extent it frees)
// overlap. Alone while a fault hook is set (a step number must name the same
// change in every run), or when no thread can be had. The installer's
// decoder, built for size, always runs alone.
void Spread(size_t threads, const std::function<void()>& work);

// Makes the given folders' entries durable (after deletions and creations):
// one folder by its own sync, several on one file system by one sync of
// that file system, which costs about what one folder's sync costs.
void SyncFolders(const std::vector<std::u16string>& folders);

// ---- Writing a file beside its final name ---------------------------------------------
// Bytes go to a work file in the final name's folder, named in `journal`
// first when there is one (a target folder; none for the rollback folder,
// which goes as a whole); Commit hands it to a batch, or renames it at once
// without one. Dropped without Commit, the work file is deleted and the final
// name keeps whatever it held.
class PartialFile {
 public:
  PartialFile() = default;
  ~PartialFile();
  PartialFile(PartialFile&&) noexcept;
  PartialFile& operator=(PartialFile&&) noexcept;
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;

  // Creates the work file exclusively.
  static platform::Result<PartialFile> Create(std::u16string_view final_path, Journal* journal);

  bool is_open() const { return file_ != nullptr; }
  const std::u16string& final_path() const { return final_path_; }
  const std::u16string& partial_path() const { return partial_path_; }
  uint64_t size() const { return size_; }

  // Appends all bytes or reports the error (a full disk).
  platform::Status Write(std::span<const uint8_t> bytes);
  // Reads back `size` bytes already written at `offset` (a positioned read:
  // the next write still appends).
  bool ReadBack(uint64_t offset, void* data, size_t size);
  // Sets attributes and time, closes, and queues the rename in `batch` (or
  // syncs and renames at once when `batch` is null).
  platform::Status Commit(uint32_t attributes, uint64_t write_time, CommitBatch* batch);
  // Closes and deletes the partial file.
  void Abandon();

 private:
  std::unique_ptr<platform::File> file_;
  std::u16string final_path_;
  std::u16string partial_path_;
  Journal* journal_ = nullptr;
  uint64_t size_ = 0;
  // Bytes whose write-out was started: the batch's one sync then finds most
  // of them on their way to the disk already.
  uint64_t started_ = 0;
};

// ---- Reading ---------------------------------------------------------------------------------
// The CRC-32C of a whole file, read in pieces or, when large, from a mapping;
// false when it cannot be read to its end. With `keep`, a mapping whose pages
// all stayed in is handed over there, for a reader that comes next.
bool FileCrc32c(std::u16string_view path, uint32_t* crc, std::optional<platform::MappedFile>* keep = nullptr);

// True when `path` is a regular file of `size` bytes and, when `check_crc`,
// content with CRC-32C `crc`.
bool FileMatches(std::u16string_view path, uint64_t size, uint32_t crc, bool check_crc);

}  // namespace bw::decoder::disk
