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
  // Locks the target folder, or, while it does not exist yet, its nearest
  // existing parent. With `wait` a second decode waits its turn (saying so);
  // without it, it is refused at once.
  static platform::Result<TargetLock> Acquire(std::u16string_view target, bool wait);
  // Once the target exists: locks it too, so a decode that starts now waits.
  void Extend(std::u16string_view target);

 private:
  std::vector<platform::FolderLock> locks_;
  std::u16string locked_;
};

platform::Result<TargetLock> LockTarget(const DecodeContext& context, bool wait);

// Refuses (kLinkInPath, naming it) when a folder that a path of the package
// passes through, below the OLD or the target folder, is a link.
uint32_t CheckNoLinks(const DecodeContext& context);

// Every relative path the package names, with every folder above each.
std::unordered_set<std::u16string> ListedPaths(const DecodeContext& context);

}  // namespace bw::decoder
