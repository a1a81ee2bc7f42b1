/*
 * Converts between the system's UTF-16 backslash paths and POSIX UTF-8 slash paths. The strict
 * pair returns an error for any name that cannot make the trip unchanged. The lenient pair always
 * yields some text.
 */
#include "core/platform/native_path.h"

#include <cerrno>

#include "core/text/utf16.h"

namespace bw::platform {

Result<NativePath> EncodeNativePath(std::u16string_view path) {
  std::optional<std::string> utf8 = EncodeUtf8(path);
  if (!utf8) {
    return Status::Error(ErrorKind::kInvalidArgument, EILSEQ,
                         "path '" + Utf16ToUtf8(path) + "' has an unpaired surrogate and no UTF-8 form");
  }
  // Separators are swapped only after encoding, so only real backslash characters become '/'.
  for (char& c : *utf8)
    if (c == '\\') c = '/';
  return std::move(*utf8);
}

Result<std::u16string> DecodeNativePath(NativePathView native) {
  std::optional<std::u16string> utf16 = DecodeUtf8(native);
  if (!utf16) {
    return Status::Error(ErrorKind::kInvalidArgument, EILSEQ,
                         "name '" + std::string(native) + "' is not valid UTF-8 and cannot be represented");
  }
  // The backslash check runs before '/' becomes '\', so a '\' inside a native name is refused and
  // never taken for a separator.
  for (char16_t& c : *utf16) {
    if (c == u'\\') {
      return Status::Error(ErrorKind::kInvalidArgument, EINVAL,
                           "name '" + std::string(native) + "' contains a backslash and cannot be represented");
    }
    if (c == u'/') c = u'\\';
  }
  return std::move(*utf16);
}

NativePath ToNativePath(std::u16string_view path) {
  // The lenient conversion never fails, so this path may not name the intended file.
  std::string out = Utf16ToUtf8(path);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::u16string FromNativePath(NativePathView native) {
  std::u16string out = Utf8ToUtf16(native);
  for (char16_t& c : out)
    if (c == u'/') c = u'\\';
  return out;
}

}  // namespace bw::platform
