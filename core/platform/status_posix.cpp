/*
 * Builds a Status from an errno value on POSIX. The switch folds related errno codes into one
 * ErrorKind, and any code it does not list stays kIo. The message joins the operation, the quoted
 * UTF-8 path and strerror's text.
 */
#include <cerrno>
#include <cstring>

#include "core/platform/status.h"
#include "core/text/utf16.h"

namespace bw::platform {

Status Status::FromErrno(int error, std::string_view operation, std::u16string_view path) {
  ErrorKind kind = ErrorKind::kIo;
  switch (error) {
    case ENOENT: kind = ErrorKind::kNotFound; break;
    case EEXIST: kind = ErrorKind::kAlreadyExists; break;
    case EACCES:
    case EPERM:
    case EROFS:
    // ETXTBSY (a running executable refused for writing) counts as access denied here, not as
    // kBusy.
    case ETXTBSY: kind = ErrorKind::kAccessDenied; break;
    case ENOTDIR: kind = ErrorKind::kNotADirectory; break;
    case EISDIR: kind = ErrorKind::kIsADirectory; break;
    case ENOTEMPTY: kind = ErrorKind::kNotEmpty; break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: kind = ErrorKind::kNoSpace; break;
    case EINVAL:
    case ENAMETOOLONG:
    case EXDEV: kind = ErrorKind::kInvalidArgument; break;
    case ENOSYS:
    case EOPNOTSUPP: kind = ErrorKind::kUnsupported; break;
    case EWOULDBLOCK:
    case EBUSY: kind = ErrorKind::kBusy; break;
    default: break;
  }
  // Example: ENOENT with operation "open" and path u"a\\b" yields kNotFound and the message "open
  // 'a\\b': " followed by strerror's text.
  std::string message(operation);
  message += " '";
  message += Utf16ToUtf8(path);
  message += "': ";
  message += std::strerror(error);
  return Status(kind, error, std::move(message));
}

}  // namespace bw::platform
