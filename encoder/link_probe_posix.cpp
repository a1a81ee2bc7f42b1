/*
 * Uses lstat, which does not follow the final link; a path that lstat cannot read counts as not a
 * link.
 */
#include <sys/stat.h>

#include "core/platform/native_path.h"
#include "encoder/link_probe.h"

namespace bw::encoder {

bool IsSymbolicLink(std::u16string_view path) {
  const platform::NativePath native = platform::ToNativePath(path);
  struct stat st {};
  return ::lstat(native.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace bw::encoder
