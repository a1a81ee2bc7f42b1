#include "decoder/copy_file.h"

#include <algorithm>
#include <memory>

#include "core/checksum/crc32c.h"
#include "core/narration/narration.h"
#include "core/platform/fs.h"
#include "core/text/path.h"
#include "decoder/decoder_constants.h"
#include "decoder/disk.h"

namespace bw::decoder {
namespace {

uint32_t CopyBytes(std::u16string_view source, std::u16string_view destination, const CopyTarget& target,
                   bool verify, Journal* journal, disk::CommitBatch* batch) {
  auto in = platform::OpenFile(source, platform::OpenMode::kRead);
  if (!in.ok()) {
    Print(u"  :: copy_file failed! GetLastError >> %s", in.status().message());
    return kCopyFileSystemError;
  }
  auto out = disk::PartialFile::Create(destination, journal);
  if (!out.ok()) {
    Print(u"  :: copy_file failed! GetLastError >> %s", out.status().message());
    return kCopyFileSystemError;
  }
  // As large as the file, up to a piece, and not cleared: a megabyte cleared
  // and handed back for every small file costs more than copying it.
  const size_t piece = static_cast<size_t>(std::min<uint64_t>(kCopyPiece, std::max<uint64_t>(target.size, 1)));
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[piece]);
  uint32_t crc = 0;
  for (;;) {
    const size_t got = (*in)->Read(buffer.get(), piece);
    if (got == 0) break;
    crc = Crc32c(crc, buffer.get(), got);
    auto status = out->Write(std::span<const uint8_t>(buffer.get(), got));
    if (!status.ok()) {
      Print(u"  :: copy_file failed! GetLastError >> %s", status.message());
      return kCopyFileSystemError;
    }
  }
  if (!(*in)->status().ok()) {
    Print(u"  :: copy_file failed! GetLastError >> %s", (*in)->status().message());
    return kCopyFileSystemError;
  }
  Print(u"\n COPY :: Destination file exists! CRC Verify=%d ", verify ? 1 : 0);
  if (out->size() != target.size) {
    Print(u" SIZE Failed!");
    return kCopySizeMismatch;
  }
  // The CRC-32C is at hand whether or not verify is on: bytes that differ
  // from the list (a source changed since the build) never land.
  if (crc != target.crc) {
    Print(u" CRC Failed! Copy file!");
    return kCopyCrcMismatch;
  }
  if (verify) Print(u"Checked!");
  auto status = out->Commit(target.attributes, target.write_time, batch);
  if (!status.ok()) {
    Print(u"  :: copy_file failed! GetLastError >> %s", status.message());
    return kCopyFileSystemError;
  }
  Print(u"  :: copy_file success!");
  return kOk;
}

void CreateParent(std::u16string_view path) {
  const std::u16string_view parent = ParentPath(path);
  if (!parent.empty() && !platform::IsDirectory(parent)) disk::CreateDirectories(parent);
}

}  // namespace

uint32_t CopyFileChecked(std::u16string_view source, std::u16string_view destination,
                         const CopyTarget& target, bool verify, Journal* journal,
                         disk::CommitBatch* batch) {
  if (target.size == 0) {
    Print(u"\n :: Creating zero-size file '%s'", destination);
    CreateParent(destination);
    if (!disk::CreateEmptyFile(destination).ok()) {
      Print(u" :: Unsuccessful to create zero-sized file!");
      return kCopyZeroSizeFailed;
    }
    Print(u" :: Created Success!");
    disk::SetAttributesAndTime(destination, target.attributes, target.write_time);
    return kOk;
  }
  if (!platform::IsRegularFile(source)) {
    if (disk::FileMatches(destination, target.size, target.crc, verify)) return kOk;
    return kCopySourceMissing;
  }
  CreateParent(destination);
  const uint32_t result = CopyBytes(source, destination, target, verify, journal, batch);
  if (result != kOk && disk::FileMatches(destination, target.size, target.crc, verify)) {
    disk::EnsureAttributesAndTime(destination, target.attributes, target.write_time);
    return kOk;
  }
  return result;
}

}  // namespace bw::decoder
