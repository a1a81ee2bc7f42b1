/*
 * Loads a shared library with dlopen and owns its handle. Load returns the handle inside a Result.
 * A move hands the handle on and leaves the source null. The destructor or a move-assignment
 * closes it with dlclose, and Find looks names up with dlsym.
 */
#include <dlfcn.h>

#include <utility>

#include "core/platform/native_path.h"
#include "core/platform/shared_library.h"

namespace bw::platform {

// For example, u"foo" gives u"libfoo.so".
std::u16string SharedLibraryFileName(std::u16string_view base) {
  std::u16string name = u"lib";
  name.append(base);
  name.append(u".so");
  return name;
}

Result<SharedLibrary> SharedLibrary::Load(std::u16string_view path) {
  // RTLD_NOW resolves every undefined symbol now, so a missing one fails the load rather than a
  // later call. RTLD_LOCAL keeps this library's symbols from resolving those of libraries loaded
  // later.
  void* handle = ::dlopen(ToNativePath(path).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    return Status::Error(ErrorKind::kNotFound, 0, why != nullptr ? why : "load library");
  }
  return SharedLibrary(handle);
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) ::dlclose(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

SharedLibrary::~SharedLibrary() {
  if (handle_ != nullptr) ::dlclose(handle_);
}

void* SharedLibrary::Find(const char* name) const { return handle_ != nullptr ? ::dlsym(handle_, name) : nullptr; }

}  // namespace bw::platform
