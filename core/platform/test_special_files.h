// Tests only: FIFOs, sockets and device nodes, the entries a tree may hold
// that are neither files, folders nor links. Header-only so that tests of any
// layer can plant one without calling the OS themselves.
#pragma once

#include <string_view>

#include "core/platform/fs.h"
#include "core/platform/native_path.h"
#include "core/platform/status.h"

#if !defined(_WIN32)
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace bw::platform {

// Creates an entry of `kind` (kFifo, kSocket, kCharacterDevice or
// kBlockDevice) at `path`. A device node needs a privilege containers often
// withhold: the caller should skip, not fail, on kAccessDenied. A socket's
// native path must fit the OS's short socket-address field (about 100 bytes).
inline Status MakeSpecialFile(std::u16string_view path, EntryKind kind) {
#if defined(_WIN32)
  (void)path;
  (void)kind;
  return Status::Error(ErrorKind::kUnsupported, 0, "special files are a POSIX test fixture");
#else
  const NativePath native = ToNativePath(path);
  switch (kind) {
    case EntryKind::kFifo:
      if (::mkfifo(native.c_str(), 0644) != 0) return Status::FromErrno(errno, "make FIFO", path);
      return Status::Ok();
    case EntryKind::kCharacterDevice:
    case EntryKind::kBlockDevice: {
      // The null device's numbers: harmless whatever reads it.
      const mode_t type = kind == EntryKind::kCharacterDevice ? S_IFCHR : S_IFBLK;
      if (::mknod(native.c_str(), type | 0600, makedev(1, 3)) != 0)
        return Status::FromErrno(errno, "make device node", path);
      return Status::Ok();
    }
    case EntryKind::kSocket: {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      if (native.size() >= sizeof address.sun_path)
        return Status::Error(ErrorKind::kInvalidArgument, 0, "socket path too long for the address field");
      std::memcpy(address.sun_path, native.c_str(), native.size() + 1);
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      if (fd < 0) return Status::FromErrno(errno, "make socket", path);
      const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
      const int error = errno;
      ::close(fd);  // the socket's name stays in the folder
      if (bound != 0) return Status::FromErrno(error, "bind socket", path);
      return Status::Ok();
    }
    default: return Status::Error(ErrorKind::kInvalidArgument, 0, "not a special-file kind");
  }
#endif
}

}  // namespace bw::platform
