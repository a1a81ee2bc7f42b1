#include <vector>

#include "core/platform/native_path.h"
#include "core/platform/win_util.h"
#include "core/text/path.h"

namespace bw::platform {

// Windows names are UTF-16 already (even an unpaired surrogate is a valid
// name), so both directions only exchange separators.
Result<NativePath> EncodeNativePath(std::u16string_view path) { return ToNativePath(path); }

Result<std::u16string> DecodeNativePath(NativePathView native) { return FromNativePath(native); }

NativePath ToNativePath(std::u16string_view path) {
  NativePath out(path.begin(), path.end());
  for (wchar_t& c : out)
    if (c == L'/') c = L'\\';
  return out;
}

std::u16string FromNativePath(NativePathView native) {
  std::u16string out(native.begin(), native.end());
  for (char16_t& c : out)
    if (c == u'/') c = u'\\';
  return out;
}

namespace win {

Result<std::wstring> ApiPath(std::u16string_view path) {
  std::wstring native = ToNativePath(path);
  constexpr size_t kFolderLimit = MAX_PATH - 12;
  if (native.size() < kFolderLimit || native.starts_with(L"\\\\?\\")) return native;
  // The prefix turns off the system's own normalisation: "." and ".." and a
  // relative start must be resolved here first.
  std::vector<wchar_t> full(native.size() + MAX_PATH + 1);
  for (;;) {
    const DWORD n = ::GetFullPathNameW(native.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return LastError("resolve path", path);
    if (n < full.size()) {
      full.resize(n);
      break;
    }
    full.resize(n + 1);
  }
  std::wstring absolute(full.begin(), full.end());
  if (absolute.starts_with(L"\\\\?\\")) return absolute;
  if (absolute.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + absolute.substr(2);
  return L"\\\\?\\" + absolute;
}

}  // namespace win
}  // namespace bw::platform
