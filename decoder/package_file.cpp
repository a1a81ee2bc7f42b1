/*
 * Presents an open file as a ByteSource whose positions count from the package start. Open checks
 * that the start lies within the file and seeks there. Read clamps to what is left before the file
 * size taken at open. Seek maps relative positions to absolute ones.
 */
#include "decoder/package_file.h"

namespace bw::decoder {

platform::Result<std::unique_ptr<PackageFile>> PackageFile::Open(std::u16string_view path,
                                                                 uint64_t package_start) {
  auto file = platform::OpenFile(path, platform::OpenMode::kRead);
  if (!file.ok()) return file.status();
  uint64_t size = 0;
  if (!(*file)->Size(&size) || package_start > size || !(*file)->Seek(package_start))
    return platform::Status::Error(platform::ErrorKind::kInvalidArgument, 0,
                                   "package start lies beyond the end of the file");
  return std::unique_ptr<PackageFile>(new PackageFile(std::move(file).value(), package_start, size));
}

size_t PackageFile::Read(void* dst, size_t size) {
  const uint64_t left = Remaining();
  // At the end a read returns 0 instead of reading past the recorded size.
  if (size > left) size = static_cast<size_t>(left);
  if (size == 0) return 0;
  const size_t got = file_->Read(dst, size);
  position_ += got;
  return got;
}

uint64_t PackageFile::Remaining() const {
  const uint64_t absolute = start_ + position_;
  return absolute < end_ ? end_ - absolute : 0;
}

bool PackageFile::Seek(uint64_t position) {
  // Seeking exactly to the end is allowed.
  if (position > end_ - start_) return false;
  if (!file_->Seek(start_ + position)) return false;
  position_ = position;
  return true;
}

}  // namespace bw::decoder
