// An exclusive lock on a folder, held while one update changes it, so that
// two updaters (two processes, or two objects in one process) never work on
// the same folder at once. The lock is advisory: it keeps out other
// FolderLocks, not programs that simply write there. The system drops it when
// the holder exits, however it exits, so a crash leaves no stale lock behind.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/platform/status.h"

namespace bw::platform {

class FolderLock {
 public:
  // Locks `folder` (it must exist and be a folder itself, not a link to
  // one). With `wait` it blocks until the current holder lets go; without,
  // a folder someone else holds is refused at once with ErrorKind::kBusy.
  static Result<FolderLock> Acquire(std::u16string_view folder, bool wait);

  FolderLock() = default;  // holds nothing
  ~FolderLock() { Release(); }
  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool held() const { return handle_ != kNoHandle; }
  // Lets go now; nothing happens when nothing is held.
  void Release();

 private:
  static constexpr intptr_t kNoHandle = -1;
  explicit FolderLock(intptr_t handle) : handle_(handle) {}

  intptr_t handle_ = kNoHandle;  // the system's handle on the open folder
};

}  // namespace bw::platform
