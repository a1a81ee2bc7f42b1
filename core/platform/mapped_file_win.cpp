#include <cstring>
#include <utility>

#include "core/platform/mapped_file.h"
#include "core/platform/win_util.h"
#include "core/text/utf16.h"

namespace bw::platform {

// Windows refuses to cut short a file while a view of it is open, so a view
// never loses pages and either way of handling that is the same here.
Result<MappedFile> MappedFile::Open(std::u16string_view path, uint64_t /*load_up_to*/, WhenCutShort /*when_cut_short*/) {
  Result<std::wstring> native = win::ApiPath(path);
  if (!native) return native.status();
  const DWORD attributes = ::GetFileAttributesW(native->c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return Status::Error(ErrorKind::kIsADirectory, ERROR_DIRECTORY, "map '" + Utf16ToUtf8(path) + "': is a folder");
  const HANDLE file = ::CreateFileW(native->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return win::LastError("map", path);
  win::HandleCloser file_closer(file);
  if (::GetFileType(file) != FILE_TYPE_DISK)
    return Status::Error(ErrorKind::kNotAFile, ERROR_BAD_FILE_TYPE, "map '" + Utf16ToUtf8(path) + "': is a device");
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(file, &size)) return win::LastError("map", path);
  if (size.QuadPart == 0) return MappedFile(nullptr, 0);
  // The view keeps the file and the mapping object alive once both handles go.
  const HANDLE mapping = ::CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) return win::LastError("map", path);
  win::HandleCloser mapping_closer(mapping);
  const void* view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  if (view == nullptr) return win::LastError("map", path);
  return MappedFile(static_cast<const uint8_t*>(view), static_cast<size_t>(size.QuadPart));
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

MappedFile::~MappedFile() { Release(); }

bool MappedFile::CutShort() const { return false; }

void MappedFile::DropResident() const {
  // Unlocking pages that were never locked takes them out of the working
  // set; a read-only view of a file loses nothing by it.
  if (data_ != nullptr) ::VirtualUnlock(const_cast<uint8_t*>(data_), size_);
}

// Windows refuses to cut a file short while a view of it is mapped
// (ERROR_USER_MAPPED_FILE), so the pages of a view always have their file
// behind them and the read needs no guard here.
bool MappedFile::GuardedRead(void (*read)(void* context), void* context) const {
  read(context);
  return true;
}

bool MappedFile::CopyOut(uint64_t offset, void* to, size_t size) const {
  std::memcpy(to, data_ + offset, size);
  return true;
}

void MappedFile::Release() {
  if (data_ != nullptr) ::UnmapViewOfFile(data_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace bw::platform
