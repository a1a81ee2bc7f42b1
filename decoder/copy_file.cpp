/*
 * Copies one file to its place through a partial file, keeping a CRC-32C of the bytes as they pass
 * and landing them only when size and checksum match the list. A copy runs in stages: Begin
 * settles the destination and opens what it can, MoveBytes streams the bytes, and Finish checks
 * them and commits into the batch once. Messages are printed at once or gathered in `narration`.
 * CopyFileChecked runs all three stages back to back with the source opened before the
 * destination.
 */
#include "decoder/copy_file.h"

#include <algorithm>
#include <utility>

#include "core/checksum/crc32c.h"
#include "core/narration/narration.h"
#include "core/platform/fs.h"
#include "core/text/format.h"
#include "core/text/path.h"
#include "decoder/decoder_constants.h"

namespace bw::decoder {
namespace {

// False when the parent is not there and could not be made.
bool CreateParent(std::u16string_view path) {
  const std::u16string_view parent = ParentPath(path);
  // An empty parent means the path has no folder part, so nothing needs creating.
  return parent.empty() || platform::IsDirectory(parent) || disk::CreateDirectories(parent).ok();
}

}  // namespace

template <typename... Args>
void StagedCopy::Say(std::u16string_view format, const Args&... args) {
  if (at_once_) {
    Print(format, args...);
  } else {
    narration += Format(format, args...);
  }
}

void StagedCopy::Begin(std::u16string_view source, std::u16string_view destination, const CopyTarget& target,
                       bool verify, Journal* journal) {
  destination_ = std::u16string(destination);
  target_ = target;
  verify_ = verify;
  // Starts at kDone so that every early return below leaves Finish returning `result_` unchanged.
  stage_ = Stage::kDone;
  if (target.size == 0) {
    Say(u"\n :: Creating zero-size file '%s'", destination);
    CreateParent(destination);
    if (!disk::CreateEmptyFile(destination).ok()) {
      Say(u" :: Unsuccessful to create zero-sized file!");
      result_ = kCopyZeroSizeFailed;
      return;
    }
    Say(u" :: Created Success!");
    disk::SetAttributesAndTime(destination, target.attributes, target.write_time);
    result_ = kOk;
    return;
  }
  // With no source, an earlier interrupted run may already have landed the file, so a matching
  // destination counts as success.
  if (!source_seen && !platform::IsRegularFile(source)) {
    result_ = disk::FileMatches(destination, target.size, target.crc, verify) ? kOk : kCopySourceMissing;
    return;
  }
  const std::u16string parent(ParentPath(destination));
  // `known_folders` caches parents already made, so many files in one folder cost one check; a
  // folder is cached only once it exists.
  if (known_folders == nullptr || !known_folders->contains(parent)) {
    if (CreateParent(destination) && known_folders != nullptr) known_folders->insert(parent);
  }
  source_ = std::u16string(source);
  stage_ = Stage::kMoved;
  // When run all at once, the source is opened first, so a missing source is reported ahead of a
  // destination that cannot be created.
  if (at_once_ && !OpenSource()) return;
  auto out = disk::PartialFile::Create(destination, journal);
  if (!out.ok()) {
    // Which failure is told depends on whether the source opens, as when
    // the source is opened first.
    (at_once_ ? failure_ : create_failure_) = out.status();
    // When staged, the create failure is held until MoveBytes has tried the source, which keeps
    // the reported error in the same order.
    if (!at_once_) stage_ = Stage::kBytes;
    return;
  }
  out_ = std::move(out).value();
  stage_ = Stage::kBytes;
}

bool StagedCopy::OpenSource() {
  auto in = platform::OpenFile(source_, platform::OpenMode::kRead);
  if (!in.ok()) {
    failure_ = in.status();
    return false;
  }
  in_ = std::move(in).value();
  return true;
}

void StagedCopy::MoveBytes(std::span<uint8_t> buffer) {
  stage_ = Stage::kMoved;
  if (!in_ && !OpenSource()) return;
  if (!create_failure_.ok()) {
    failure_ = std::move(create_failure_);
    in_.reset();
    return;
  }
  // Reads at most the file's size per call, but at least 1. For example, a 1 MiB buffer and a
  // 10-byte file read 10 bytes at a time.
  const size_t piece = static_cast<size_t>(std::min<uint64_t>(buffer.size(), std::max<uint64_t>(target_.size, 1)));
  for (;;) {
    const size_t got = in_->Read(buffer.data(), piece);
    if (got == 0) break;
    crc_ = Crc32c(crc_, buffer.data(), got);
    auto status = out_.Write(buffer.first(got));
    if (!status.ok()) {
      failure_ = std::move(status);
      break;
    }
  }
  // A read error ends the loop like end of file, so the stream's status is checked after the loop.
  if (failure_.ok() && !in_->status().ok()) failure_ = in_->status();
  in_.reset();
}

uint32_t StagedCopy::Land(disk::CommitBatch* batch) {
  if (!failure_.ok()) {
    Say(u"  :: copy_file failed! GetLastError >> %s", failure_.message());
    return kCopyFileSystemError;
  }
  Say(u"\n COPY :: Destination file exists! CRC Verify=%d ", verify_ ? 1 : 0);
  if (out_.size() != target_.size) {
    Say(u" SIZE Failed!");
    return kCopySizeMismatch;
  }
  // The CRC-32C is at hand whether or not verify is on: bytes that differ
  // from the list (a source changed since the build) never land.
  if (crc_ != target_.crc) {
    Say(u" CRC Failed! Copy file!");
    return kCopyCrcMismatch;
  }
  if (verify_) Say(u"Checked!");
  auto status = out_.Commit(target_.attributes, target_.write_time, batch);
  if (!status.ok()) {
    Say(u"  :: copy_file failed! GetLastError >> %s", status.message());
    return kCopyFileSystemError;
  }
  Say(u"  :: copy_file success!");
  return kOk;
}

uint32_t StagedCopy::Finish(disk::CommitBatch* batch) {
  // Only the first call does any work; later calls return the stored result.
  if (stage_ == Stage::kDone) return result_;
  stage_ = Stage::kDone;
  result_ = Land(batch);
  out_.Abandon();  // nothing left to abandon once committed
  // A failed copy still succeeds when the destination already holds the listed content, for
  // example from an earlier run. Its attributes and time are then set.
  if (result_ != kOk && disk::FileMatches(destination_, target_.size, target_.crc, verify_)) {
    disk::EnsureAttributesAndTime(destination_, target_.attributes, target_.write_time);
    result_ = kOk;
  }
  return result_;
}

uint32_t CopyFileChecked(std::u16string_view source, std::u16string_view destination,
                         const CopyTarget& target, bool verify, Journal* journal,
                         disk::CommitBatch* batch) {
  StagedCopy copy;
  copy.at_once_ = true;
  copy.Begin(source, destination, target, verify, journal);
  if (copy.has_bytes()) {
    // As large as the file, up to a piece, and not cleared: a megabyte
    // cleared and handed back for every small file costs more than copying it.
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(kCopyPiece, target.size));
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[piece]);
    copy.MoveBytes(std::span<uint8_t>(buffer.get(), piece));
  }
  return copy.Finish(batch);
}

}  // namespace bw::decoder
