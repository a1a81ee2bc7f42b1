/*
 * Builds the installer file in one pass: the stub bytes, then the block built from a sealed copy
 * of the settings record, then the archive copied in pieces. Everything goes into a ".partial"
 * file beside the target. PartialInstaller owns that file and deletes it on any early return, and
 * only Finish renames it over the installer. Each step's failure returns its own BW_INSTALLER_*
 * code, and the caller's record is never modified.
 */
#include "builder/workflow/installer/installer_writer.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "builder/workflow/installer/embedded_stub.h"
#include "core/platform/file.h"
#include "core/platform/fs.h"
#include "core/text/path.h"
#include "core/text/utf16.h"
#include "stub/installer_layout.h"

namespace bw::builder {
namespace {

// The archive is appended in pieces of this size.
constexpr size_t kCopyPiece = 65531;
// rwxr-xr-x for a regular file, in the attribute word's high half: the
// installer is a program and must start as one.
constexpr uint32_t kExecutableAttributes = (0100755u << 16) | platform::kAttributeArchive;

// The file being written under its temporary name; removed unless it was
// given the installer's name.
class PartialInstaller {
 public:
  // Takes ownership of the open file; a non-empty path_ means the file still has to be removed.
  PartialInstaller(std::u16string path, std::unique_ptr<platform::File> file)
      : path_(std::move(path)), file_(std::move(file)) {}
  // The handle is released first, so the file is closed before it is deleted.
  ~PartialInstaller() {
    if (path_.empty()) return;
    file_.reset();
    (void)platform::DeleteFile(path_);
  }
  PartialInstaller(const PartialInstaller&) = delete;
  PartialInstaller& operator=(const PartialInstaller&) = delete;

  platform::File& file() { return *file_; }

  // Makes the content durable, then gives it the installer's name.
  bool Finish(std::u16string_view installer_path) {
    (void)platform::SetAttributes(path_, kExecutableAttributes);
    // Close is only tried after Sync succeeds; if either fails, the file stays for the destructor
    // to remove.
    const bool closed = file_->Sync() && file_->Close();
    file_.reset();
    // On a failed rename path_ stays set, so the destructor deletes the temporary file and any
    // installer already at the target keeps its content.
    if (!closed || !platform::RenameReplace(path_, installer_path).ok()) return false;
    // Clearing the path disarms the destructor now that the file carries the installer's name.
    path_.clear();
    (void)platform::SyncDirectory(ParentPath(installer_path));
    return true;
  }

 private:
  std::u16string path_;
  std::unique_ptr<platform::File> file_;
};

uint32_t AppendArchive(platform::File& out, std::u16string_view archive_path) {
  auto opened = platform::OpenFile(archive_path, platform::OpenMode::kRead);
  if (!opened.ok()) return BW_INSTALLER_STUB_SHORT_OR_NO_ARCHIVE;
  platform::File& in = **opened;
  uint64_t remaining = 0;
  // A size that cannot be read and an empty archive both give BW_INSTALLER_ARCHIVE_SIZE.
  if (!in.Size(&remaining) || remaining == 0) return BW_INSTALLER_ARCHIVE_SIZE;
  std::vector<uint8_t> piece;
  try {
    // A failed allocation is returned as a code rather than thrown to the caller.
    piece.resize(kCopyPiece);
  } catch (const std::bad_alloc&) {
    return BW_INSTALLER_NO_MEMORY;
  }
  while (remaining > 0) {
    // Only the last piece is shorter: a 100000-byte archive is copied as 65531 bytes and then
    // 34469 bytes.
    const size_t want = remaining < kCopyPiece ? static_cast<size_t>(remaining) : kCopyPiece;
    if (!in.ReadExactly(piece.data(), want) || !out.WriteAll(piece.data(), want)) return BW_INSTALLER_ARCHIVE_SHORT;
    remaining -= want;
  }
  return BW_INSTALLER_OK;
}

}  // namespace

uint32_t WriteInstaller(const InstallerSettingsRecord& record) { return WriteInstaller(record, EmbeddedStub()); }

uint32_t WriteInstaller(const InstallerSettingsRecord& record, std::span<const uint8_t> stub) {
  // The stub is checked before anything touches the disk.
  if (stub.empty()) return BW_INSTALLER_STUB_NOT_FOUND;
  if (stub.size() < installer::kMinStubSize || stub.size() > installer::kMaxStubSize) return BW_INSTALLER_STUB_SIZE;
  const std::u16string_view installer_path = FromUnits(record.installer_path);
  // An empty installer path is refused before any file is created.
  if (installer_path.empty()) return BW_INSTALLER_CANNOT_CREATE;

  // Written beside the installer so that the final rename stays on one volume.
  std::u16string temporary_path(installer_path);
  temporary_path += u".partial";
  auto created = platform::OpenFile(temporary_path, platform::OpenMode::kCreate);
  if (!created.ok()) return BW_INSTALLER_CANNOT_CREATE;
  // From here on, every early return removes the partial file.
  PartialInstaller partial(temporary_path, std::move(*created));
  platform::File& out = partial.file();

  if (!out.WriteAll(stub.data(), stub.size())) return BW_INSTALLER_STUB_SHORT_OR_NO_ARCHIVE;
  InstallerSettingsRecord sealed = record;
  // Only the copy is sealed with the stub's checksum and size; the caller's const record stays as
  // it was.
  installer::SealRecord(sealed, installer::StubChecksum(stub), static_cast<uint32_t>(stub.size()));
  // The length of the installer path goes into the block; the tests show its low 8 bits at the
  // start of the record and as the key for the bytes after it.
  const installer::Block block = installer::BuildBlock(sealed, installer_path.size());
  if (!out.WriteAll(block.data(), block.size())) return BW_INSTALLER_BLOCK_SHORT;
  const uint32_t appended = AppendArchive(out, FromUnits(record.archive_path));
  if (appended != BW_INSTALLER_OK) return appended;
  if (!partial.Finish(installer_path)) return BW_INSTALLER_CANNOT_CREATE;
  return BW_INSTALLER_OK;
}

}  // namespace bw::builder
