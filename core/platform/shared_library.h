// A shared library loaded at run time and its exports found by name, as the
// builder binds the encoder and decoder libraries.
#pragma once

#include <string>
#include <string_view>

#include "core/platform/status.h"

namespace bw::platform {

// The file name a library called `base` has on this system:
// "Brambleworth_Encoder_x64.dll" on Windows, "libBrambleworth_Encoder_x64.so"
// elsewhere.
std::u16string SharedLibraryFileName(std::u16string_view base);

class SharedLibrary {
 public:
  // Loads by path, or by file name through the system's library search.
  static Result<SharedLibrary> Load(std::u16string_view path);

  SharedLibrary(SharedLibrary&& other) noexcept;
  SharedLibrary& operator=(SharedLibrary&& other) noexcept;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;
  ~SharedLibrary();

  // The export's address, or null when the library has no such export.
  void* Find(const char* name) const;

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void* handle_ = nullptr;
};

}  // namespace bw::platform
