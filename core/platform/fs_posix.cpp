#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "core/platform/clock.h"
#include "core/platform/fs.h"
#include "core/platform/native_path.h"
#include "core/platform/posix_open.h"
#include "core/platform/posix_stat.h"
#include "core/text/path.h"
#include "core/text/utf16.h"

// Converts a UTF-16 path to `var` (a NativePath) or returns the conversion's
// error from the enclosing function.
#define BW_NATIVE_OR_RETURN(var, path)                 \
  Result<NativePath> var##_result = EncodeNativePath(path); \
  if (!var##_result) return var##_result.status();     \
  const NativePath& var = *var##_result

namespace bw::platform {
namespace {

Status Errno(std::string_view operation, std::u16string_view path) {
  return Status::FromErrno(errno, operation, path);
}

bool StatNative(std::u16string_view path, struct stat* st, bool follow) {
  // A trailing separator makes lstat resolve a link ("link/" names its
  // target), and folder roots always end in one; drop it so a link to a
  // folder is still seen as a link.
  while (path.size() > 1 && (path.back() == u'\\' || path.back() == u'/')) path.remove_suffix(1);
  Result<NativePath> native = EncodeNativePath(path);
  return native && (follow ? ::stat(native->c_str(), st) : ::lstat(native->c_str(), st)) == 0;
}

// Closes a descriptor when the scope ends.
class FdCloser {
 public:
  explicit FdCloser(int fd) : fd_(fd) {}
  ~FdCloser() {
    if (fd_ >= 0) ::close(fd_);
  }
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;

 private:
  int fd_;
};

// Opens the folder `name` below the open folder `parent` (or a whole path
// with AT_FDCWD) for listing, never through a link: a link there fails with
// ELOOP or ENOTDIR. A folder its owner may not list or empty is given the
// owner's permissions first, through a descriptor of the folder itself so
// that a name swapped for a link meanwhile changes nothing elsewhere. Returns
// -1 with errno set on failure.
int OpenFolderNoFollow(int parent, const char* name) {
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::openat(parent, name, kFlags);
  if (fd < 0 && errno == EACCES) {
    const int path_fd = ::openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (path_fd < 0) return -1;
    struct stat st {};
    if (::fstat(path_fd, &st) == 0) {
      // An O_PATH descriptor cannot be given to fchmod; its /proc name
      // reaches the very same folder.
      const std::string self = "/proc/self/fd/" + std::to_string(path_fd);
      ::chmod(self.c_str(), static_cast<mode_t>((st.st_mode & 07777) | S_IRWXU));
    }
    ::close(path_fd);
    fd = ::openat(parent, name, kFlags);
  }
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && (st.st_mode & S_IRWXU) != S_IRWXU)
    ::fchmod(fd, static_cast<mode_t>((st.st_mode & 07777) | S_IRWXU));
  return fd;
}

// Removes everything inside the open folder `fd`; `native` names it in
// messages only. Every step goes through the folder's descriptor, never by
// path, so an entry swapped for a link while the removal runs is removed as
// a link or refused, never followed out of the tree. One descriptor stays
// open per level of depth. Works on native names, not through ListDirectory,
// so that a tree holding a name without a UTF-16 form can still be removed.
Status EmptyFolder(int fd, const std::string& native) {
  const int list_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  DIR* dir = list_fd < 0 ? nullptr : ::fdopendir(list_fd);
  if (dir == nullptr) {
    const int error = errno;
    if (list_fd >= 0) ::close(list_fd);
    return Status::FromErrno(error, "list folder", FromNativePath(native));
  }
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const int list_error = errno;
  ::closedir(dir);
  if (list_error != 0) return Status::FromErrno(list_error, "list folder", FromNativePath(native));

  for (const std::string& name : names) {
    const std::string child = native + "/" + name;
    struct stat st {};
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      return Errno("remove tree", FromNativePath(child));
    }
    if (S_ISDIR(st.st_mode)) {
      const int child_fd = OpenFolderNoFollow(fd, name.c_str());
      if (child_fd >= 0) {
        Status s;
        {
          FdCloser closer(child_fd);
          s = EmptyFolder(child_fd, child);
        }
        if (!s.ok()) return s;
        if (::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
          return Errno("remove folder", FromNativePath(child));
        continue;
      }
      if (errno == ENOENT) continue;
      // Replaced by a link or a file since it was looked at: removed below as one.
      if (errno != ELOOP && errno != ENOTDIR) return Errno("list folder", FromNativePath(child));
    }
    // unlinkat removes a link itself, and a read-only file as well: only the
    // folder's permissions count.
    if (::unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT) return Errno("delete", FromNativePath(child));
  }
  return Status::Ok();
}

}  // namespace

Result<FileInfo> GetFileInfo(std::u16string_view path, bool follow_links) {
  BW_NATIVE_OR_RETURN(native, path);
  struct stat st {};
  if ((follow_links ? ::stat(native.c_str(), &st) : ::lstat(native.c_str(), &st)) != 0) return Errno("status", path);
  return InfoFromStat(st, SplitPath(WithoutTrailingSeparators(path)).name);
}

bool Exists(std::u16string_view path) {
  struct stat st {};
  return StatNative(path, &st, false);
}

bool IsDirectory(std::u16string_view path) {
  struct stat st {};
  return StatNative(path, &st, false) && S_ISDIR(st.st_mode);
}

bool IsRegularFile(std::u16string_view path) {
  struct stat st {};
  return StatNative(path, &st, false) && S_ISREG(st.st_mode);
}

Result<uint32_t> GetAttributes(std::u16string_view path) {
  Result<FileInfo> info = GetFileInfo(path);
  if (!info) return info.status();
  return info->attributes;
}

Status SetAttributes(std::u16string_view path, uint32_t attributes) {
  BW_NATIVE_OR_RETURN(native, path);
  struct stat st {};
  if (::stat(native.c_str(), &st) != 0) return Errno("set attributes", path);
  const auto current = static_cast<mode_t>(st.st_mode & 07777);
  mode_t mode = current;
  if (const std::optional<uint32_t> stored = PosixModeOf(attributes)) {
    mode = static_cast<mode_t>(*stored & 07777);
  } else if (attributes & kAttributeReadOnly) {
    mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
  } else {
    mode |= S_IWUSR;
  }
  if (mode != current && ::chmod(native.c_str(), mode) != 0) return Errno("set attributes", path);
  return Status::Ok();
}

Status SetLastWriteTime(std::u16string_view path, uint64_t write_time) {
  BW_NATIVE_OR_RETURN(native, path);
  int64_t seconds = 0;
  uint32_t nanoseconds = 0;
  FileTimeToUnix(write_time, &seconds, &nanoseconds);
  timespec times[2] = {};
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(seconds);
  times[1].tv_nsec = static_cast<long>(nanoseconds);
  if (::utimensat(AT_FDCWD, native.c_str(), times, 0) != 0) return Errno("set write time", path);
  return Status::Ok();
}

Status CreateDirectory(std::u16string_view path) {
  BW_NATIVE_OR_RETURN(native, path);
  if (::mkdir(native.c_str(), 0777) != 0) return Errno("create folder", path);
  return Status::Ok();
}

Status CreateDirectories(std::u16string_view path) {
  const std::u16string_view trimmed = WithoutTrailingSeparators(path);
  if (trimmed.empty()) return Status::Ok();  // the file system root
  BW_NATIVE_OR_RETURN(native, trimmed);
  struct stat st {};
  if (::stat(native.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Status::Ok();
    return Status::FromErrno(ENOTDIR, "create folder", trimmed);
  }
  const std::u16string_view parent = ParentPath(trimmed);
  if (!parent.empty()) {
    Status s = CreateDirectories(parent);
    if (!s.ok()) return s;
  }
  if (::mkdir(native.c_str(), 0777) != 0 && !(errno == EEXIST && IsDirectory(trimmed)))
    return Errno("create folder", trimmed);
  return Status::Ok();
}

Result<std::u16string> CreatePrivateDirectory(std::u16string_view parent, std::u16string_view prefix) {
  const std::u16string root = AsFolderRoot(parent);
  if (std::any_of(prefix.begin(), prefix.end(), [](char16_t c) { return IsPathSeparator(c) || c == 0; }))
    return Status::Error(ErrorKind::kInvalidArgument, EINVAL,
                         "create private folder in '" + Utf16ToUtf8(root) + "': the prefix '" + Utf16ToUtf8(prefix) +
                             "' is not a name");
  const std::u16string named = root + std::u16string(prefix);
  BW_NATIVE_OR_RETURN(native, named);
  // mkdtemp creates with mkdir, which fails on any existing name, and draws
  // another suffix until one is free; the folder starts as 0700.
  std::string pattern = native + "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return Errno("create private folder in", root);
  std::u16string path = named;
  for (const char c : std::string_view(pattern).substr(native.size())) path += static_cast<char16_t>(c);
  path += kPathSeparator;
  return path;
}

Status RemoveDirectory(std::u16string_view path) {
  BW_NATIVE_OR_RETURN(native, path);
  if (::rmdir(native.c_str()) != 0) return Errno("remove folder", path);
  return Status::Ok();
}

Status RemoveTree(std::u16string_view path) {
  // A trailing separator would make the open resolve a link at the root.
  std::u16string_view trimmed = WithoutTrailingSeparators(path);
  if (trimmed.empty()) trimmed = path;
  BW_NATIVE_OR_RETURN(native, trimmed);
  const int fd = OpenFolderNoFollow(AT_FDCWD, native.c_str());
  if (fd < 0) {
    if (errno == ENOENT) return Status::Ok();
    if (errno != ELOOP && errno != ENOTDIR) return Errno("remove tree", path);
    // A file or a link, a link to a folder included: removed itself, nothing it points to.
    if (::unlink(native.c_str()) != 0 && errno != ENOENT) return Errno("delete", path);
    return Status::Ok();
  }
  {
    FdCloser closer(fd);
    Status s = EmptyFolder(fd, native);
    if (!s.ok()) return s;
  }
  if (::rmdir(native.c_str()) != 0 && errno != ENOENT) return Errno("remove folder", path);
  return Status::Ok();
}

Status DeleteFile(std::u16string_view path) {
  BW_NATIVE_OR_RETURN(native, path);
  struct stat st {};
  if (::lstat(native.c_str(), &st) != 0) return Errno("delete", path);
  if (S_ISDIR(st.st_mode)) return Status::FromErrno(EISDIR, "delete", path);
  if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) return Status::FromErrno(EACCES, "delete", path);
  if (::unlink(native.c_str()) != 0) return Errno("delete", path);
  return Status::Ok();
}

Status MoveFile(std::u16string_view from, std::u16string_view to, bool replace_existing) {
  BW_NATIVE_OR_RETURN(native_from, from);
  BW_NATIVE_OR_RETURN(native_to, to);
  if (!replace_existing) {
    if (::renameat2(AT_FDCWD, native_from.c_str(), AT_FDCWD, native_to.c_str(), RENAME_NOREPLACE) == 0)
      return Status::Ok();
    if (errno != EINVAL && errno != ENOSYS) return Errno("move", errno == EEXIST ? to : from);
    // This file system cannot refuse an existing target by itself.
    struct stat st {};
    if (::lstat(native_to.c_str(), &st) == 0) return Status::FromErrno(EEXIST, "move", to);
  }
  if (::rename(native_from.c_str(), native_to.c_str()) != 0) return Errno("move", from);
  return Status::Ok();
}

Status CopyFile(std::u16string_view from, std::u16string_view to, bool fail_if_exists) {
  BW_NATIVE_OR_RETURN(native_from, from);
  BW_NATIVE_OR_RETURN(native_to, to);
  Result<int> opened = OpenRegularFile(native_from, O_RDONLY, 0, "copy from", from);
  if (!opened) return opened.status();
  const int in = *opened;
  struct stat st {};
  if (::fstat(in, &st) != 0) {
    const int error = errno;
    ::close(in);
    return Status::FromErrno(error, "copy from", from);
  }
  struct stat existing {};
  if (!fail_if_exists && ::stat(native_to.c_str(), &existing) == 0 && (existing.st_mode & S_IWUSR) == 0) {
    ::close(in);
    return Status::FromErrno(EACCES, "copy to", to);  // a read-only target, refused even for root
  }
  const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (fail_if_exists ? O_EXCL : 0);
  const int out = ::open(native_to.c_str(), flags, 0666);
  if (out < 0) {
    const int error = errno;
    ::close(in);
    return Status::FromErrno(error, "copy to", to);
  }
  std::vector<char> buffer(1 << 20);
  Status status;
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      status = Errno("copy from", from);
      break;
    }
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        status = Status::FromErrno(w < 0 ? errno : ENOSPC, "copy to", to);
        break;
      }
      done += w;
    }
    if (!status.ok()) break;
  }
  ::close(in);
  if (status.ok() && ::fsync(out) != 0) status = Errno("copy to", to);
  if (::close(out) != 0 && status.ok()) status = Errno("copy to", to);
  if (!status.ok()) return status;
  // The copy keeps the source's permissions (its read-only attribute) and write time.
  timespec times[2] = {};
  times[0].tv_nsec = UTIME_OMIT;
  times[1] = st.st_mtim;
  if (::utimensat(AT_FDCWD, native_to.c_str(), times, 0) != 0) return Errno("copy to", to);
  if (::chmod(native_to.c_str(), st.st_mode & 07777) != 0) return Errno("copy to", to);
  return Status::Ok();
}

Status SyncFile(std::u16string_view path) {
  BW_NATIVE_OR_RETURN(native, path);
  // fsync needs no write access, so a read-only file is synced as it is.
  const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Errno("sync", path);
  const int result = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (result != 0) return Status::FromErrno(error, "sync", path);
  return Status::Ok();
}

Status SyncDirectory(std::u16string_view path) {
  BW_NATIVE_OR_RETURN(native, path);
  const int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Errno("sync folder", path);
  const int result = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (result != 0 && error != EINVAL) return Status::FromErrno(error, "sync folder", path);
  return Status::Ok();
}

Status SyncFileSystem(std::u16string_view path) {
  BW_NATIVE_OR_RETURN(native, path);
  // Non-blocking so that a FIFO planted at the path cannot hang the open.
  const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Errno("sync file system", path);
  const int result = ::syncfs(fd);
  const int error = errno;
  ::close(fd);
  if (result != 0) return Status::FromErrno(error, "sync file system", path);
  return Status::Ok();
}

Result<uint64_t> FileSystemId(std::u16string_view path) {
  BW_NATIVE_OR_RETURN(native, path);
  struct stat st {};
  if (::stat(native.c_str(), &st) != 0) return Errno("status", path);
  return static_cast<uint64_t>(st.st_dev);
}

Result<std::vector<ListedEntry>> ListDirectory(std::u16string_view path) {
  BW_NATIVE_OR_RETURN(native, path);
  DIR* dir = ::opendir(native.c_str());
  if (dir == nullptr) return Errno("list folder", path);
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const int error = errno;
  ::closedir(dir);
  if (error != 0) return Status::FromErrno(error, "list folder", path);
  std::vector<ListedEntry> out;
  out.reserve(names.size());
  for (const auto& name : names) {
    Result<std::u16string> decoded = DecodeNativePath(name);
    if (!decoded) {
      return Status::Error(ErrorKind::kInvalidArgument, decoded.status().native_code(),
                           "in folder '" + native + "': " + decoded.status().message());
    }
    struct stat st {};
    const std::string child = native + "/" + name;
    if (::lstat(child.c_str(), &st) != 0) return Errno("status", JoinPath(path, *decoded));
    out.push_back({*decoded, InfoFromStat(st, *decoded)});
  }
  std::sort(out.begin(), out.end(), [](const ListedEntry& a, const ListedEntry& b) { return a.name < b.name; });
  return out;
}

Result<std::u16string> TempDirectory() {
  const char* candidates[] = {::getenv("TMPDIR"), "/tmp"};
  for (const char* candidate : candidates) {
    if (candidate == nullptr || *candidate == '\0') continue;
    struct stat st {};
    if (::stat(candidate, &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    Result<std::u16string> decoded = DecodeNativePath(candidate);
    if (decoded) return AsFolderRoot(*decoded);
  }
  return Status::FromErrno(ENOENT, "temporary folder", u"/tmp");
}

Result<std::u16string> CurrentDirectory() {
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return Errno("current directory", u".");
    buffer.resize(buffer.size() * 2);
  }
  Result<std::u16string> path = DecodeNativePath(buffer.data());
  if (!path) return path.status();
  // "/" keeps its single separator; any other folder has none at the end.
  if (path->size() > 1) return std::u16string(WithoutTrailingSeparators(*path));
  return path;
}

Status SetCurrentDirectory(std::u16string_view path) {
  BW_NATIVE_OR_RETURN(native, path);
  if (::chdir(native.c_str()) != 0) return Errno("change folder", path);
  return Status::Ok();
}

std::optional<uint64_t> FreeDiskSpace(std::u16string_view path) {
  std::u16string_view probe = WithoutTrailingSeparators(path);
  while (!probe.empty() && !Exists(probe)) probe = ParentPath(probe);
  Result<NativePath> native = EncodeNativePath(probe);
  if (!native) return std::nullopt;
  const char* fallback = !path.empty() && IsPathSeparator(path[0]) ? "/" : ".";
  struct statvfs vfs {};
  if (::statvfs(native->empty() ? fallback : native->c_str(), &vfs) != 0) return std::nullopt;
  return static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

namespace {

// `name` with every ASCII letter's case flipped; empty when it has none.
std::string FlippedCase(std::string_view name) {
  std::string flipped(name);
  bool any = false;
  for (char& c : flipped) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
      any = true;
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
      any = true;
    }
  }
  return any ? flipped : std::string();
}

// 1: `folder/name` and its flipped spelling are one entry; 0: they are not
// (or the flipped one is a distinct entry of its own); -1: cannot tell.
int SameUnderFlippedCase(const std::string& folder, std::string_view name) {
  const std::string flipped = FlippedCase(name);
  if (flipped.empty()) return -1;
  struct stat original {}, other {};
  if (::lstat((folder + "/" + std::string(name)).c_str(), &original) != 0) return -1;
  if (::lstat((folder + "/" + flipped).c_str(), &other) != 0) return 0;
  return original.st_dev == other.st_dev && original.st_ino == other.st_ino ? 1 : 0;
}

}  // namespace

bool FolderIgnoresCase(std::u16string_view path) {
  Result<NativePath> native = EncodeNativePath(path);
  if (!native) return false;
  std::string folder = *native;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (DIR* dir = ::opendir(folder.c_str())) {
    int answer = -1;
    while (const dirent* e = ::readdir(dir)) {
      const std::string_view name = e->d_name;
      if (name == "." || name == "..") continue;
      answer = SameUnderFlippedCase(folder, name);
      if (answer >= 0) break;
    }
    ::closedir(dir);
    if (answer >= 0) return answer == 1;
  }
  const size_t slash = folder.rfind('/');
  if (slash == std::string::npos || slash + 1 >= folder.size()) return false;
  return SameUnderFlippedCase(slash == 0 ? "/" : folder.substr(0, slash), std::string_view(folder).substr(slash + 1)) ==
         1;
}

WriteBlock FolderWriteBlock(std::u16string_view path) {
  Result<NativePath> native = EncodeNativePath(WithoutTrailingSeparators(path));
  if (!native || native->empty()) return WriteBlock::kNone;
  if (::access(native->c_str(), W_OK) == 0) return WriteBlock::kNone;
  if (errno == EROFS) return WriteBlock::kReadOnlyFileSystem;
  if (errno == EACCES || errno == EPERM) return WriteBlock::kReadOnlyFolder;
  return WriteBlock::kNone;
}

}  // namespace bw::platform
