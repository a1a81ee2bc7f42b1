// windows.h first: shlobj.h relies on its types.
#include "core/platform/win_util.h"

#include <shlobj.h>

#include "core/platform/user_folders.h"
#include "core/text/path.h"
#include "core/text/utf16.h"

namespace bw::platform {
namespace {

// Asks the shell for the user's known folder `id`; `what` starts the error message.
Result<std::u16string> KnownFolder(REFKNOWNFOLDERID id, const char* what) {
  PWSTR path = nullptr;
  const HRESULT result = ::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
  std::u16string folder;
  // The shell's buffer is freed below on success and failure alike; freeing null does nothing.
  if (SUCCEEDED(result) && path != nullptr) folder = win::Utf16(path);
  ::CoTaskMemFree(path);
  // A failure and an empty path both give kNotFound carrying the HRESULT, which is 0 for the empty
  // path.
  if (FAILED(result) || folder.empty())
    return Status::Error(ErrorKind::kNotFound, static_cast<int>(result),
                         std::string(what) + ": the shell knows no such folder for this user");
  return AsFolderRoot(folder);
}

}  // namespace

Result<std::u16string> DocumentsFolder() { return KnownFolder(FOLDERID_Documents, "documents folder"); }

Result<std::u16string> UserConfigFolder() { return KnownFolder(FOLDERID_RoamingAppData, "configuration folder"); }

}  // namespace bw::platform
