/*
 * Treats a path as a symbolic link when Windows reports it as a reparse point; attributes that
 * cannot be read yield false.
 */
#include <windows.h>

#include "core/platform/native_path.h"
#include "encoder/link_probe.h"

namespace bw::encoder {

bool IsSymbolicLink(std::u16string_view path) {
  const platform::NativePath native = platform::ToNativePath(path);
  const DWORD attributes = ::GetFileAttributesW(native.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace bw::encoder
