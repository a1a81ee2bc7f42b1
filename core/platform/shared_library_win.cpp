/*
 * Windows form of the shared-library wrapper. Load converts the path, calls LoadLibraryExW and
 * keeps the HMODULE as an opaque handle. A move transfers the handle, the destructor and a
 * move-assignment release it with FreeLibrary, and Find resolves names with GetProcAddress.
 */
#include <utility>

#include "core/platform/shared_library.h"
#include "core/platform/win_util.h"

namespace bw::platform {

// For example, u"foo" gives u"foo.dll", with no prefix.
std::u16string SharedLibraryFileName(std::u16string_view base) {
  std::u16string name(base);
  name.append(u".dll");
  return name;
}

Result<SharedLibrary> SharedLibrary::Load(std::u16string_view path) {
  Result<std::wstring> native = win::ApiPath(path);
  if (!native) return native.status();
  // A library given by path finds its own dependencies beside itself first.
  const bool has_folder = path.find_first_of(u"\\/") != std::u16string_view::npos;
  const HMODULE module =
      ::LoadLibraryExW(native->c_str(), nullptr, has_folder ? LOAD_WITH_ALTERED_SEARCH_PATH : 0);
  if (module == nullptr) return win::LastError("load library", path);
  return SharedLibrary(reinterpret_cast<void*>(module));
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  if (this != &other) {
    // The held module is released before the other's is taken. The self-assignment check above
    // keeps a module from being freed and then kept.
    if (handle_ != nullptr) ::FreeLibrary(static_cast<HMODULE>(handle_));
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

SharedLibrary::~SharedLibrary() {
  if (handle_ != nullptr) ::FreeLibrary(static_cast<HMODULE>(handle_));
}

void* SharedLibrary::Find(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace bw::platform
