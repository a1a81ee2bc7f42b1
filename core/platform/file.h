// An open file: a byte sequence with a current position, read, written and
// sought like a Windows file handle. Two implementations: the operating
// system's files (OpenFile; closed when the object goes) and MemoryFile, which
// keeps the bytes in memory for tests and for building a package before it is
// written out. One File is used by one thread at a time, except ReadAt and
// WriteAt, which leave the position alone and may run on several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/platform/status.h"

namespace bw::platform {

class File {
 public:
  virtual ~File() = default;

  // Reads up to `size` bytes at the position and advances it. Returns the
  // number read: fewer at the end of the file, or on an error (see status()).
  virtual size_t Read(void* data, size_t size) = 0;
  // Writes `size` bytes at the position (growing the file) and advances it.
  // Returns the number written; fewer on an error such as a full disk.
  virtual size_t Write(const void* data, size_t size) = 0;
  // Moves the position; a position past the end is allowed, and a later write
  // there fills the gap with zeros.
  virtual bool Seek(uint64_t position) = 0;
  virtual uint64_t Position() const = 0;
  // Stores the current length in bytes; false when it cannot be had.
  virtual bool Size(uint64_t* size) const = 0;
  virtual bool Truncate(uint64_t size) = 0;
  // Reads or writes at `offset` without using or moving the position.
  virtual size_t ReadAt(uint64_t offset, void* data, size_t size) = 0;
  virtual size_t WriteAt(uint64_t offset, const void* data, size_t size) = 0;
  // Hands buffered bytes to the system. The system's files buffer nothing in
  // the process, so Flush only reports whether the file is still open: it
  // makes nothing durable. Sync waits until the system has stored the file's
  // content and size on the disk (fsync); a power loss after it keeps them.
  virtual bool Flush() = 0;
  virtual bool Sync() = 0;
  // Asks the system to start storing these bytes on the disk now, without
  // waiting: a later Sync (or a sync of the whole file system) then has less
  // left to wait for, and the disk works while the program goes on. A hint
  // only: it makes nothing durable, reports nothing, and does nothing where
  // the system has no such call.
  virtual void StartWriteOut(uint64_t /*offset*/, uint64_t /*size*/) {}
  // Closes now and reports a failure the close itself found; later calls fail.
  virtual bool Close() = 0;
  // The last error of this file; ok() while none happened.
  virtual const Status& status() const = 0;

  bool SeekToEnd() {
    uint64_t size = 0;
    return Size(&size) && Seek(size);
  }
  // Reads exactly `size` bytes; false when fewer arrived (end of file or error).
  bool ReadExactly(void* data, size_t size) { return Read(data, size) == size; }
  bool WriteAll(const void* data, size_t size) { return Write(data, size) == size; }
};

// Modes marked "regular file only" refuse anything else with an error naming
// what is there ("is a folder", "is a FIFO", "is a socket", "is a device"):
// ErrorKind::kIsADirectory for a folder, kNotAFile for the rest. They never
// wait on a FIFO.
enum class OpenMode : uint8_t {
  kRead,          // existing regular file only (a link to one is followed), read only; others may read and write too
  kReadWrite,     // existing file, read and write, content kept
  kCreate,        // created or truncated, read and write
  kCreateNew,     // created, read and write; fails when the file exists
  kCreateNewPrivate,  // as kCreateNew, readable by the owner only (secrets such as private keys)
  kOpenOrCreate,  // opened or created, read and write, content kept
  kAppend,        // opened or created for writing, every write at the end
  // As kAppend, regular file only, and a link at the path itself is refused
  // (kNotAFile, "is a symbolic link") instead of followed: for a log that
  // someone could replace with a link to a file elsewhere.
  kAppendNoFollow,
};

Result<std::unique_ptr<File>> OpenFile(std::u16string_view path, OpenMode mode);

}  // namespace bw::platform
