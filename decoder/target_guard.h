// What keeps one decode to its own target folder: an exclusive lock for the
// whole decode, and a refusal to follow links that would lead its writes,
// copies and deletions out of the folder.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/platform/folder_lock.h"
#include "core/platform/status.h"
#include "decoder/decode_context.h"

namespace bw::decoder {

class TargetLock {
 public:
  // Locks the target folder, creating it first when it does not exist (two
  // decodes into one new folder then meet at the same lock). With `wait` a
  // second decode waits its turn (saying so); without it, it is refused.
  static platform::Result<TargetLock> Acquire(std::u16string_view target, bool wait);
  // A decode refused before writing leaves no folder it created behind.
  void RemoveIfCreatedAndEmpty();

 private:
  platform::FolderLock lock_;
  std::u16string created_;  // the target, when this lock created it
};

platform::Result<TargetLock> LockTarget(const DecodeContext& context, bool wait);

// Refuses (kLinkInPath, naming it) when a folder that a path of the package
// passes through, below the OLD or the target folder, is a link.
uint32_t CheckNoLinks(const DecodeContext& context);

// Every relative path the package names, with every folder above each.
std::unordered_set<std::u16string> ListedPaths(const DecodeContext& context);

}  // namespace bw::decoder
