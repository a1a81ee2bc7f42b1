// Files and folders by UTF-16 path: status, attributes and times, folder
// creation and removal, deleting, renaming and copying files, and the system's
// temporary folder, current directory and free space. Paths may use '\' or
// '/'; results use '\'. Each call stands alone and reports an OS failure as a
// Status naming the operation and the path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/status.h"

namespace bw::platform {

// The attribute word. Its low 16 bits are the Windows attribute bits; on POSIX
// they are derived (kDirectory for folders, kArchive for regular files,
// kReadOnly when the owner may not write, kHidden for a name starting with
// '.'). On POSIX the high 16 bits hold the file's mode (st_mode & 0xFFFF, type
// bits included, as zip stores it in its external attributes); a word made on
// Windows has no file type there.
inline constexpr uint32_t kAttributeReadOnly = 0x01;
inline constexpr uint32_t kAttributeHidden = 0x02;
inline constexpr uint32_t kAttributeSystem = 0x04;
inline constexpr uint32_t kAttributeDirectory = 0x10;
inline constexpr uint32_t kAttributeArchive = 0x20;
inline constexpr uint32_t kAttributeNormal = 0x80;
inline constexpr uint32_t kAttributeReparsePoint = 0x400;

// The POSIX mode in an attribute word, or nullopt when the high bits hold no
// regular-file or folder mode.
std::optional<uint32_t> PosixModeOf(uint32_t attributes);

// The special files a POSIX tree may hold have their own kinds, so callers can
// name what they skip; kOther is anything else the OS reports.
enum class EntryKind : uint8_t {
  kFile,
  kDirectory,
  kSymlink,
  kFifo,
  kSocket,
  kCharacterDevice,
  kBlockDevice,
  kOther
};
// For messages: "file", "folder", "symbolic link", "FIFO", "socket", "device", "special file".
const char* KindName(EntryKind kind);

struct FileInfo {
  EntryKind kind = EntryKind::kOther;
  uint64_t size = 0;        // bytes of a file; 0 for anything else
  uint64_t write_time = 0;  // last write, 100 ns ticks since 1601-01-01 UTC
  uint32_t attributes = 0;
};

// Without `follow_links` a symbolic link is reported as kSymlink.
Result<FileInfo> GetFileInfo(std::u16string_view path, bool follow_links = false);
bool Exists(std::u16string_view path);  // anything, a dangling link included
bool IsDirectory(std::u16string_view path);  // a link to a folder is not one
bool IsRegularFile(std::u16string_view path);  // nor is a link to a file

// Walks `relative` (components separated by '\' or '/', no leading
// separator, no "." or "..") below `root` one component at a time, without
// following links, and returns the first prefix (root + components, joined
// with backslashes) that is a symbolic link (on Windows: any reparse point),
// or nullopt when none is. `root` itself is trusted and not looked at. A
// component that does not exist ends the walk: nothing below it can be a link
// yet. Lets a caller refuse to write through a link planted in a tree it is
// about to change.
Result<std::optional<std::u16string>> FindLinkOnPath(std::u16string_view root, std::u16string_view relative);

Result<uint32_t> GetAttributes(std::u16string_view path);
// Applies an attribute word. On POSIX, when the high bits hold a mode (see
// PosixModeOf) its permission bits are restored, so executables stay
// executable; otherwise only kReadOnly counts: set, every write permission is
// removed; clear, the owner may write again. kAttributeNormal therefore
// "clears the attributes" before a delete or an overwrite.
Status SetAttributes(std::u16string_view path, uint32_t attributes);
// Sets the last-write time (100 ns ticks since 1601-01-01 UTC), exactly.
Status SetLastWriteTime(std::u16string_view path, uint64_t write_time);

// Creates one folder; its parent must exist. kAlreadyExists when the path exists.
Status CreateDirectory(std::u16string_view path);
// Creates the folder and every missing parent; ok when it already exists as a folder.
Status CreateDirectories(std::u16string_view path);
// Creates a new folder in `parent` named `prefix` and a random suffix,
// reachable by its owner only (0700 on POSIX). The name is new: an existing
// folder or file is never taken over, another suffix is tried instead.
// Returns the folder's path ending in one backslash. `prefix` holds no
// separator.
Result<std::u16string> CreatePrivateDirectory(std::u16string_view parent, std::u16string_view prefix);
// Removes an empty folder.
Status RemoveDirectory(std::u16string_view path);
// Removes a folder and everything in it, read-only files and folders its
// owner may not enter included. A symbolic link anywhere in the tree, or at
// `path` itself, is removed as a link: what it points to is never touched,
// even when a folder is swapped for a link while the removal runs. Ok when
// the path does not exist.
Status RemoveTree(std::u16string_view path);
// Deletes a file or a link (not a folder). A read-only file is refused, as on
// Windows: clear its attributes first.
Status DeleteFile(std::u16string_view path);
// Renames or moves a file or folder within one volume. Without
// `replace_existing` an existing target is refused with kAlreadyExists.
Status MoveFile(std::u16string_view from, std::u16string_view to, bool replace_existing);
// Atomically puts `from` in place of the file `to` (same volume), even when
// `to` is read-only.
Status RenameReplace(std::u16string_view from, std::u16string_view to);
// Copies a file's content, attributes and last-write time, and syncs the copy
// to disk. With `fail_if_exists` an existing target is refused with
// kAlreadyExists; otherwise it is overwritten unless it is read-only.
Status CopyFile(std::u16string_view from, std::u16string_view to, bool fail_if_exists);
// Makes a closed file's bytes durable, a read-only one's too (flushing on
// Windows takes a handle open for writing, so the attribute is lifted for the
// moment it takes and put back).
Status SyncFile(std::u16string_view path);
// Makes the folder's own entries (creations, renames) durable: the folder
// itself is synced, not what its files hold.
Status SyncDirectory(std::u16string_view path);
// Makes everything written so far to the file system holding `path` (a file
// or a folder) durable in one call: cheaper than syncing many files one by
// one before their renames. kUnsupported where the system has no such call;
// the caller then syncs each file.
Status SyncFileSystem(std::u16string_view path);
// Tells which file system holds `path` (following links): equal numbers, one
// file system, so one SyncFileSystem covers both.
Result<uint64_t> FileSystemId(std::u16string_view path);

// The entries of one folder, sorted by the UTF-16 code units of their names,
// without "." and "..".
struct ListedEntry {
  std::u16string name;
  FileInfo info;  // links not followed
};
Result<std::vector<ListedEntry>> ListDirectory(std::u16string_view path);

// The system's temporary folder, ending in one backslash; it exists.
Result<std::u16string> TempDirectory();
// The process's current directory, without a trailing separator.
Result<std::u16string> CurrentDirectory();
Status SetCurrentDirectory(std::u16string_view path);
// Bytes available to this process on the volume holding `path` (or, when the
// path does not exist yet, its nearest existing parent); nullopt on failure.
std::optional<uint64_t> FreeDiskSpace(std::u16string_view path);

// Whether the file system holding the existing folder `path` takes names
// that differ only in letter case for one name there (Windows by default,
// FAT, a case-folding POSIX mount). Asked of the system by looking up one of
// the folder's names (or the folder's own) with its ASCII letters' case
// flipped; when no name has such a letter, Windows answers true and POSIX
// false.
bool FolderIgnoresCase(std::u16string_view path);

// Why this process cannot create files in the existing folder `path`, when
// the system can tell before trying: its file system is mounted read-only,
// or the folder denies this user writing. Ok otherwise (also where the
// system cannot tell: Windows answers only when a write is tried).
enum class WriteBlock : uint8_t { kNone, kReadOnlyFileSystem, kReadOnlyFolder };
WriteBlock FolderWriteBlock(std::u16string_view path);

}  // namespace bw::platform
