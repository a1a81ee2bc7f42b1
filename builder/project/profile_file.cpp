/*
 * Reads and writes profile documents on disk, and every error message names the file. Reading
 * refuses oversized files, reads the exact byte count and decodes it with
 * ProfileDocument::FromBytes. Writing creates a new temporary file beside the target, then writes,
 * syncs and closes it. It then renames the temporary over the target and syncs the folder, and a
 * failure at any step up to the rename deletes the temporary.
 */
#include "builder/project/profile_file.h"

#include <memory>
#include <string>
#include <vector>

#include "core/platform/clock.h"
#include "core/platform/file.h"
#include "core/platform/fs.h"
#include "core/text/format.h"
#include "core/text/path.h"
#include "core/text/utf16.h"

namespace bw::builder {
namespace {

using platform::ErrorKind;
using platform::Status;

Status Failure(ErrorKind kind, std::string_view what, std::u16string_view path, std::string_view cause) {
  // Messages take the form "<what> '<path>': <cause>", and the code argument is always 0.
  return Status::Error(kind, 0, std::string(what) + " '" + Utf16ToUtf8(path) + "': " + std::string(cause));
}

// A file's status after a failed call; some failures (a short write on a
// full disk) leave no error of their own.
Status Cause(const Status& status) {
  // An ok status left after a failed call becomes kIo, so a failure is never reported as success.
  return status.ok() ? Status::Error(ErrorKind::kIo, 0, "the file could not be written completely") : status;
}

// Opens a temporary file that did not exist before, beside `path`.
platform::Result<std::unique_ptr<platform::File>> CreateTemporaryBeside(std::u16string_view path,
                                                                        std::u16string* temporary) {
  Status last;
  // The name is path plus ".<hex ticks + attempt>.saving", and adding attempt changes the name
  // even when the clock has not advanced between tries.
  for (int attempt = 0; attempt < 16; ++attempt) {
    *temporary = std::u16string(path) + Format(u".%llx.saving", platform::PreciseTicksNs() + attempt);
    auto file = platform::OpenFile(*temporary, platform::OpenMode::kCreateNew);
    // Only a name clash leads to a retry. Success or any other error returns at once, and after 16
    // clashes the last clash status is returned.
    if (file.ok() || file.status().kind() != ErrorKind::kAlreadyExists) return file;
    last = file.status();
  }
  return last;
}

}  // namespace

platform::Result<ProfileDocument> ReadProfileFile(std::u16string_view path) {
  auto opened = platform::OpenFile(path, platform::OpenMode::kRead);
  if (!opened.ok()) return opened.status();
  platform::File& file = **opened;
  uint64_t size = 0;
  if (!file.Size(&size)) return Failure(file.status().kind(), "could not read", path, file.status().message());
  // The size is checked before allocating, so a huge file causes no large allocation; 4u << 20 is
  // 4,194,304 bytes.
  if (size > kProfileFileLimit) {
    return Failure(ErrorKind::kInvalidArgument, "could not read", path,
                   "it holds " + std::to_string(size) + " bytes, more than a settings file of " +
                       std::to_string(kProfileFileLimit) + " bytes can");
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  // A failure that leaves an ok status means fewer bytes could be read than Size reported.
  if (!file.ReadExactly(bytes.data(), bytes.size())) {
    const Status& status = file.status();
    return Failure(status.ok() ? ErrorKind::kIo : status.kind(), "could not read", path,
                   status.ok() ? "it changed size while being read" : status.message());
  }
  return ProfileDocument::FromBytes(bytes);
}

Status WriteProfileFile(std::u16string_view path, const ProfileDocument& document) {
  std::u16string temporary;
  auto created = CreateTemporaryBeside(path, &temporary);
  if (!created.ok()) return Failure(created.status().kind(), "could not save", path, created.status().message());
  platform::File& file = **created;
  const std::string bytes = document.ToUtf8();
  Status failed;
  // Sync runs only after a complete write, and Close is still called after a failure so that the
  // temporary can then be deleted.
  if (!file.WriteAll(bytes.data(), bytes.size()) || !file.Sync()) failed = Cause(file.status());
  if (!file.Close() && failed.ok()) failed = Cause(file.status());
  // The rename runs only when the write, sync and close all succeeded, so the target is only ever
  // replaced by a complete file.
  if (failed.ok()) failed = platform::RenameReplace(temporary, path);
  // The temporary is removed whichever step failed, the rename included.
  if (!failed.ok()) {
    (void)platform::DeleteFile(temporary);
    return Failure(failed.kind(), "could not save", path, failed.message());
  }
  // The rename itself becomes durable with the folder; a failure here loses
  // nothing that was there before.
  const std::u16string_view folder = ParentPath(path);
  // A path with no folder part skips the folder sync.
  if (!folder.empty()) (void)platform::SyncDirectory(folder);
  return Status::Ok();
}

}  // namespace bw::builder
