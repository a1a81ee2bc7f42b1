#include "core/platform/system_path.h"

#include "core/platform/fs.h"
#include "core/text/path.h"
#include "core/text/utf16.h"

namespace bw::platform {

std::u16string SystemPath(NativePathView native) {
  const std::u16string path = WithBackslashes(FromNativePath(native));
  if (IsAbsoluteSystemPath(path)) return NormalizedAbsolutePath(path);
  // Without a current folder the path is taken from the root; the check of
  // the file or folder that follows then names it.
  auto cwd = CurrentDirectory();
  return AbsoluteSystemPath(path, cwd.ok() ? *cwd : std::u16string(1, kPathSeparator));
}

#if defined(_WIN32)
std::u16string SystemPath(std::string_view utf8) {
  const std::u16string text = Utf8ToUtf16(utf8);
  return SystemPath(std::wstring(text.begin(), text.end()));
}
#endif

}  // namespace bw::platform
