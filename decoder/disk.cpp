#include "decoder/disk.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "core/checksum/crc32c.h"
#include "core/platform/fs.h"
#include "core/platform/mapped_file.h"
#include "core/text/path.h"
#include "core/text/utf16.h"
#include "decoder/decoder_constants.h"
#include "decoder/journal.h"

namespace bw::decoder::disk {
namespace {

FaultHook& Hook() {
  static FaultHook hook;
  return hook;
}
// Copy workers count their writes too; the hook itself runs only while the
// decode is on one thread (see FaultHookSet).
std::atomic<uint64_t> g_steps{0};

CallObserver& Observer() {
  static CallObserver observer;
  return observer;
}

void Tell(DurableCall call, std::u16string_view path, std::u16string_view to = {}) {
  if (Observer()) Observer()(call, path, to);
}

platform::Status SyncDirectory(std::u16string_view path) {
  Tell(DurableCall::kSyncFolder, path);
  return platform::SyncDirectory(path);
}

platform::Status SyncFileSystem(std::u16string_view path) {
  Tell(DurableCall::kSyncFileSystem, path);
  return platform::SyncFileSystem(path);
}

}  // namespace

void SetCallObserver(CallObserver observer) { Observer() = std::move(observer); }

void SetFaultHook(FaultHook hook) {
  Hook() = std::move(hook);
  g_steps.store(0, std::memory_order_relaxed);
}

bool FaultHookSet() { return static_cast<bool>(Hook()); }

uint64_t StepsTaken() { return g_steps.load(std::memory_order_relaxed); }

bool Step() {
  const uint64_t step = g_steps.fetch_add(1, std::memory_order_relaxed) + 1;
  return Hook() && Hook()(step);
}

platform::Status InjectedFault(std::u16string_view path) {
  return platform::Status::Error(platform::ErrorKind::kNoSpace, 28,
                                 "no space left on device: " + Utf16ToUtf8(path));
}

platform::Status CreateDirectories(std::u16string_view path) {
  if (Step()) return InjectedFault(path);
  auto status = platform::CreateDirectories(path);
  Step();
  return status;
}

platform::Status MoveReplace(std::u16string_view from, std::u16string_view to) {
  if (Step()) return InjectedFault(to);
  Tell(DurableCall::kRename, from, to);
  auto status = platform::RenameReplace(from, to);
  Step();
  return status;
}

platform::Status Move(std::u16string_view from, std::u16string_view to) {
  if (Step()) return InjectedFault(to);
  Tell(DurableCall::kRename, from, to);
  auto status = platform::MoveFile(from, to, false);
  Step();
  return status;
}

platform::Status DeleteFile(std::u16string_view path) {
  Step();  // removing never needs space: a full disk does not stop it
  platform::SetAttributes(path, platform::kAttributeNormal);
  auto status = platform::DeleteFile(path);
  Step();
  return status;
}

platform::Status RemoveDirectory(std::u16string_view path) {
  Step();  // removing never needs space: a full disk does not stop it
  auto status = platform::RemoveDirectory(path);
  Step();
  return status;
}

platform::Status RemoveTree(std::u16string_view path) {
  Step();  // removing never needs space: a full disk does not stop it
  auto status = platform::RemoveTree(path);
  Step();
  return status;
}

platform::Status SetAttributesAndTime(std::u16string_view path, uint32_t attributes,
                                      uint64_t write_time) {
  Step();  // nor does setting a mode or a time
  // The time first: a read-only file may refuse it on some systems.
  auto time_status = platform::SetLastWriteTime(path, write_time);
  auto status = platform::SetAttributes(path, attributes);
  Step();
  return status.ok() ? time_status : status;
}

platform::Status EnsureAttributesAndTime(std::u16string_view path, uint32_t attributes,
                                         uint64_t write_time) {
  auto info = platform::GetFileInfo(path);
  if (info.ok() && info->attributes == attributes && info->write_time == write_time) return {};
  return SetAttributesAndTime(path, attributes, write_time);
}

platform::Status CreateEmptyFile(std::u16string_view path) {
  if (Step()) return InjectedFault(path);
  auto file = platform::OpenFile(path, platform::OpenMode::kCreate);
  Step();
  return file.status();
}

// ---- PartialFile ---------------------------------------------------------------------------

PartialFile::~PartialFile() { Abandon(); }

PartialFile::PartialFile(PartialFile&& other) noexcept
    : file_(std::move(other.file_)),
      final_path_(std::move(other.final_path_)),
      partial_path_(std::move(other.partial_path_)),
      journal_(other.journal_),
      size_(other.size_),
      started_(other.started_) {
  other.file_.reset();
}

PartialFile& PartialFile::operator=(PartialFile&& other) noexcept {
  if (this != &other) {
    Abandon();
    file_ = std::move(other.file_);
    final_path_ = std::move(other.final_path_);
    partial_path_ = std::move(other.partial_path_);
    journal_ = other.journal_;
    size_ = other.size_;
    started_ = other.started_;
    other.file_.reset();
  }
  return *this;
}

platform::Result<PartialFile> PartialFile::Create(std::u16string_view final_path, Journal* journal) {
  PartialFile partial;
  partial.final_path_ = std::u16string(final_path);
  if (journal != nullptr) {
    auto reserved = journal->Reserve(WorkKind::kPartial, final_path);
    if (!reserved.ok()) return reserved.status();
    partial.partial_path_ = std::move(reserved).value();
    partial.journal_ = journal;
  } else {
    // The rollback folder is ours alone and goes as a whole.
    partial.partial_path_ = JoinPath(ParentPath(final_path), Journal::RandomWorkName());
  }
  if (Step()) {
    partial.partial_path_.clear();
    return InjectedFault(final_path);
  }
  auto file = platform::OpenFile(partial.partial_path_, platform::OpenMode::kCreateNew);
  Step();
  if (!file.ok()) {
    partial.partial_path_.clear();
    return file.status();
  }
  partial.file_ = std::move(file).value();
  return partial;
}

platform::Status PartialFile::Write(std::span<const uint8_t> bytes) {
  if (!file_) return platform::Status::Error(platform::ErrorKind::kIo, 0, "file is not open");
  if (Step()) return InjectedFault(final_path_);
  const size_t written = file_->Write(bytes.data(), bytes.size());
  size_ += written;
  if (size_ - started_ >= kWriteOutStep) {
    file_->StartWriteOut(started_, size_ - started_);
    started_ = size_;
  }
  Step();
  if (written != bytes.size()) {
    auto status = file_->status();
    if (status.ok()) status = platform::Status::Error(platform::ErrorKind::kNoSpace, 0, "short write");
    return status;
  }
  return {};
}

bool PartialFile::ReadBack(uint64_t offset, void* data, size_t size) {
  if (!file_ || offset > size_ || size > size_ - offset) return false;
  // A positioned read leaves the write position where it is.
  return file_->ReadAt(offset, data, size) == size;
}

platform::Status PartialFile::Commit(uint32_t attributes, uint64_t write_time, CommitBatch* batch) {
  if (!file_) return platform::Status::Error(platform::ErrorKind::kIo, 0, "file is not open");
  if (Step()) {
    Abandon();
    return InjectedFault(final_path_);
  }
  // Without a batch the bytes must be durable before the rename; a batch
  // syncs them all at once before its renames.
  if (batch == nullptr) Tell(DurableCall::kSyncFile, partial_path_);
  // The batch's sync comes later: the disk can take the rest meanwhile. The
  // smallest files are left to the sync: a call each would cost more time
  // than their write-out.
  if (batch != nullptr && size_ >= kWriteOutFrom && size_ > started_)
    file_->StartWriteOut(started_, size_ - started_);
  const bool closed = (batch != nullptr || file_->Sync()) && file_->Close();
  if (closed) Tell(DurableCall::kCloseWork, partial_path_);
  platform::Status status = file_->status();
  file_.reset();
  Step();
  if (!closed) {
    Abandon();
    return status.ok() ? platform::Status::Error(platform::ErrorKind::kIo, 0, "sync failed") : status;
  }
  // Attributes travel with the content in the rename: the final name never
  // shows the new bytes with the old mode.
  SetAttributesAndTime(partial_path_, attributes, write_time);
  if (batch != nullptr) {
    batch->Add(std::move(partial_path_), final_path_, journal_);
    partial_path_.clear();
    return {};
  }
  status = MoveReplace(partial_path_, final_path_);
  if (!status.ok()) {
    Abandon();
    return status;
  }
  if (journal_ != nullptr) journal_->Settled(partial_path_);
  partial_path_.clear();
  SyncDirectory(ParentPath(final_path_));
  return {};
}

void PartialFile::Abandon() {
  file_.reset();
  if (!partial_path_.empty() && platform::Exists(partial_path_) && DeleteFile(partial_path_).ok() &&
      journal_ != nullptr)
    journal_->Settled(partial_path_);
  partial_path_.clear();
}

// ---- CommitBatch ----------------------------------------------------------------------------

CommitBatch::~CommitBatch() {
  // Dropped unflushed (an error path): the work files stay journaled and the
  // next run removes them.
}

void CommitBatch::Add(std::u16string work_path, std::u16string final_path, Journal* journal) {
  pending_.push_back({std::move(work_path), std::move(final_path), journal});
}

std::u16string_view CommitBatch::WorkFor(std::u16string_view final_path) const {
  // From the end: the latest commit of a path is the one that lands.
  for (auto it = pending_.rbegin(); it != pending_.rend(); ++it)
    if (it->final == final_path) return it->work;
  return {};
}

std::vector<std::u16string> CommitBatch::PendingFinals() const {
  std::vector<std::u16string> finals;
  finals.reserve(pending_.size());
  for (const auto& pending : pending_) finals.push_back(pending.final);
  return finals;
}

void Spread(size_t threads, const std::function<void()>& work) {
#if !defined(BW_COMPACT_DECODER)
  std::vector<std::thread> helpers;
  if (!FaultHookSet()) {
    try {
      for (size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
    } catch (const std::system_error&) {
      // No thread to be had: fewer hands, the same work.
    }
  }
  work();
  for (auto& helper : helpers) helper.join();
#else
  static_cast<void>(threads);
  work();
#endif
}

void CommitBatch::Abandon() {
  for (auto& [work, final, journal] : pending_) {
    if (DeleteFile(work).ok() && journal != nullptr) journal->Settled(work);
  }
  pending_.clear();
}

std::vector<std::u16string> CommitBatch::Flush(std::vector<std::u16string>* renamed) {
  std::vector<std::u16string> failed;
  if (pending_.empty()) return failed;
  // Through a work file: the final name may not exist yet. Bytes that are not
  // known to be on the disk never take a final name, since a power loss would
  // leave it holding a file of the right name and the wrong content; their
  // work files stay journaled and the next run writes them again.
  const platform::Status whole = SyncFileSystem(pending_.front().work);
  bool synced = whole.ok();
  // Where a user cannot sync a whole file system (Windows), each work file
  // is synced by itself: slower, and just as durable.
  if (!synced && whole.kind() == platform::ErrorKind::kUnsupported) {
    synced = true;
    for (const auto& entry : pending_) {
      Tell(DurableCall::kSyncFile, entry.work);
      // A work file already carries its final attributes: opening it for
      // writing would fail on a read-only one and fail the whole batch.
      if (!platform::SyncFile(entry.work).ok()) {
        synced = false;
        break;
      }
    }
  }
  if (!synced) {
    for (auto& [work, final, journal] : pending_) failed.push_back(final);
    pending_.clear();
    return failed;
  }
  // A rename over a file frees the old file's blocks, which may wait on the
  // device (a file system mounted with online discard waits for every extent
  // it frees); such waits overlap when several renames are in flight. Every
  // rename here is independent of the others (one final name each, bytes
  // already durable), so they run on up to eight threads, unless a final
  // name comes twice (the later must win) or a hook or an observer wants
  // the changes one after the other.
  std::vector<char> moved(pending_.size(), 0);
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < pending_.size();)
      moved[i] = MoveReplace(pending_[i].work, pending_[i].final).ok() ? 1 : 0;
  };
  constexpr size_t kThreads = 8;
  bool distinct = false;
  if (!Observer() && pending_.size() >= kThreads) {
    std::vector<std::u16string_view> finals;
    finals.reserve(pending_.size());
    for (const auto& entry : pending_) finals.push_back(entry.final);
    std::sort(finals.begin(), finals.end());
    distinct = std::adjacent_find(finals.begin(), finals.end()) == finals.end();
  }
  Spread(distinct ? kThreads : 1, work);
  std::vector<std::u16string> folders;
  for (size_t i = 0; i < pending_.size(); ++i) {
    auto& [work_path, final, journal] = pending_[i];
    if (moved[i] != 0) {
      if (journal != nullptr) journal->Settled(work_path);
      folders.emplace_back(ParentPath(final));
      if (renamed != nullptr) renamed->push_back(final);
    } else {
      failed.push_back(final);
    }
  }
  pending_.clear();
  SyncFolders(folders);
  return failed;
}

void SyncFolders(const std::vector<std::u16string>& folders) {
  std::vector<std::u16string> unique(folders);
  std::sort(unique.begin(), unique.end());
  unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
  if (unique.size() == 1) {
    SyncDirectory(unique.front());
    return;
  }
  // Folders reached through a link may lie on another file system: each one
  // holding more than one folder is synced once, the rest folder by folder.
  std::map<uint64_t, std::vector<const std::u16string*>> by_system;
  for (const auto& folder : unique) {
    auto id = platform::FileSystemId(folder);
    if (id.ok()) {
      by_system[*id].push_back(&folder);
    } else {
      SyncDirectory(folder);
    }
  }
  for (const auto& [id, group] : by_system) {
    if (group.size() > 1 && SyncFileSystem(*group.front()).ok()) continue;
    for (const std::u16string* folder : group) SyncDirectory(*folder);
  }
}

bool FileCrc32c(std::u16string_view path, uint32_t* crc, std::optional<platform::MappedFile>* keep) {
  auto file = platform::OpenFile(path, platform::OpenMode::kRead);
  if (!file.ok()) return false;
  uint64_t size = 0;
  if ((*file)->Size(&size) && size > kMapChecksumAbove) {
    // A large file is summed where it lies instead of being copied out of
    // the cache piece by piece; under a guard, as another process may cut it
    // short meanwhile. Pages beyond the budget are handed back as it goes.
    auto mapped = platform::MappedFile::Open(path, kChecksumResident);
    if (mapped.ok()) {
      uint32_t running = 0;
      for (size_t at = 0; at < mapped->size(); at += kChecksumResident) {
        const size_t take = std::min(kChecksumResident, mapped->size() - at);
        const uint8_t* from = mapped->data() + at;
        if (!mapped->Guarded([&running, from, take] { running = Crc32c(running, from, take); })) return false;
        if (mapped->size() > kChecksumResident) mapped->DropResident();
      }
      *crc = running;
      if (keep != nullptr && mapped->size() <= kChecksumResident) *keep = std::move(mapped).value();
      return true;
    }
  }
  // Not cleared: every byte is read into before it is used.
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[kChecksumPiece]);
  uint32_t running = 0;
  for (;;) {
    const size_t got = (*file)->Read(buffer.get(), kChecksumPiece);
    if (got == 0) break;
    running = Crc32c(running, buffer.get(), got);
  }
  if (!(*file)->status().ok()) return false;
  *crc = running;
  return true;
}

bool FileMatches(std::u16string_view path, uint64_t size, uint32_t crc, bool check_crc) {
  auto info = platform::GetFileInfo(path);
  if (!info.ok() || info->kind != platform::EntryKind::kFile || info->size != size) return false;
  if (!check_crc) return true;
  uint32_t actual = 0;
  return FileCrc32c(path, &actual) && actual == crc;
}

}  // namespace bw::decoder::disk
