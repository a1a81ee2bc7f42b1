#include "decoder/disk.h"

#include <vector>

#include "core/checksum/crc32c.h"
#include "core/platform/fs.h"
#include "decoder/decoder_constants.h"

namespace bw::decoder::disk {
namespace {

FaultHook& Hook() {
  static FaultHook hook;
  return hook;
}
uint64_t g_steps = 0;

}  // namespace

void SetFaultHook(FaultHook hook) {
  Hook() = std::move(hook);
  g_steps = 0;
}

uint64_t StepsTaken() { return g_steps; }

void Step() {
  ++g_steps;
  if (Hook()) Hook()(g_steps);
}

platform::Status CreateDirectories(std::u16string_view path) {
  Step();
  auto status = platform::CreateDirectories(path);
  Step();
  return status;
}

platform::Status MoveReplace(std::u16string_view from, std::u16string_view to) {
  Step();
  // Windows refuses to replace a read-only file; POSIX does not care.
  auto attributes = platform::GetAttributes(to);
  if (attributes.ok() && (*attributes & platform::kAttributeReadOnly) != 0)
    platform::SetAttributes(to, *attributes & ~platform::kAttributeReadOnly);
  auto status = platform::RenameReplace(from, to);
  Step();
  return status;
}

platform::Status DeleteFile(std::u16string_view path) {
  Step();
  platform::SetAttributes(path, platform::kAttributeNormal);
  auto status = platform::DeleteFile(path);
  Step();
  return status;
}

platform::Status RemoveDirectory(std::u16string_view path) {
  Step();
  auto status = platform::RemoveDirectory(path);
  Step();
  return status;
}

platform::Status RemoveTree(std::u16string_view path) {
  Step();
  auto status = platform::RemoveTree(path);
  Step();
  return status;
}

platform::Status SetAttributesAndTime(std::u16string_view path, uint32_t attributes,
                                      uint64_t write_time) {
  Step();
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
  Step();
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
      size_(other.size_) {
  other.file_.reset();
}

PartialFile& PartialFile::operator=(PartialFile&& other) noexcept {
  if (this != &other) {
    Abandon();
    file_ = std::move(other.file_);
    final_path_ = std::move(other.final_path_);
    partial_path_ = std::move(other.partial_path_);
    size_ = other.size_;
    other.file_.reset();
  }
  return *this;
}

platform::Result<PartialFile> PartialFile::Create(std::u16string_view final_path) {
  PartialFile partial;
  partial.final_path_ = std::u16string(final_path);
  partial.partial_path_ = partial.final_path_ + kPartialSuffix;
  if (platform::Exists(partial.partial_path_)) {
    // Left by an interrupted run, possibly already made read-only.
    platform::SetAttributes(partial.partial_path_, platform::kAttributeNormal);
  }
  Step();
  auto file = platform::OpenFile(partial.partial_path_, platform::OpenMode::kCreate);
  Step();
  if (!file.ok()) return file.status();
  partial.file_ = std::move(file).value();
  return partial;
}

platform::Status PartialFile::Write(std::span<const uint8_t> bytes) {
  if (!file_) return platform::Status::Error(platform::ErrorKind::kIo, 0, "file is not open");
  Step();
  const size_t written = file_->Write(bytes.data(), bytes.size());
  size_ += written;
  Step();
  if (written != bytes.size()) {
    auto status = file_->status();
    if (status.ok()) status = platform::Status::Error(platform::ErrorKind::kNoSpace, 0, "short write");
    return status;
  }
  return {};
}

bool PartialFile::ReadBack(uint64_t offset, void* data, size_t size) {
  if (!file_ || offset + size > size_) return false;
  if (!file_->Seek(offset)) return false;
  const bool ok = file_->ReadExactly(data, size);
  return file_->Seek(size_) && ok;
}

platform::Status PartialFile::Commit(uint32_t attributes, uint64_t write_time) {
  if (!file_) return platform::Status::Error(platform::ErrorKind::kIo, 0, "file is not open");
  Step();
  const bool synced = file_->Flush();
  platform::Status status = file_->status();
  file_.reset();
  Step();
  if (!synced) {
    Abandon();
    return status.ok() ? platform::Status::Error(platform::ErrorKind::kIo, 0, "sync failed") : status;
  }
  // Attributes travel with the content in the rename: the final name never
  // shows the new bytes with the old mode.
  SetAttributesAndTime(partial_path_, attributes, write_time);
  status = MoveReplace(partial_path_, final_path_);
  if (!status.ok()) {
    Abandon();
    return status;
  }
  partial_path_.clear();
  return {};
}

void PartialFile::Abandon() {
  file_.reset();
  if (!partial_path_.empty() && platform::Exists(partial_path_)) DeleteFile(partial_path_);
  partial_path_.clear();
}

bool FileCrc32c(std::u16string_view path, uint32_t* crc) {
  auto file = platform::OpenFile(path, platform::OpenMode::kRead);
  if (!file.ok()) return false;
  std::vector<uint8_t> buffer(kChecksumPiece);
  uint32_t running = 0;
  for (;;) {
    const size_t got = (*file)->Read(buffer.data(), buffer.size());
    if (got == 0) break;
    running = Crc32c(running, buffer.data(), got);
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
