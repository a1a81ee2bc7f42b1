// Rollback: the new version is built in a folder of its own and swapped into
// the target only when everything succeeded. The swap sets every replaced file
// aside under a journaled work name, moves the new files in, and only then
// deletes what was set aside; a commit record in the journal tells an
// interrupted swap which way to finish.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decoder/decode_context.h"

namespace bw::decoder {

// Before a decode writes anything: finishes what an interrupted run left,
// as its journal tells. Set-aside files of a swap that was not committed get
// their names back (the target returns to the previous version); those of a
// committed swap are deleted. Half-written files and rollback folders of
// killed runs are removed; held copy sources stay for this run. Nothing the
// journal does not name is touched.
void RecoverInterruptedRun(DecodeContext& context);

// After a decode that ended well: deletes every work file the journal names
// that is still there, then the journal. False when something stays.
bool RemoveWorkFiles(DecodeContext& context);

// Redirects the NEW folder to a new private folder (owner only, created
// exclusively) in the system's temporary folder, or in the target when there
// is none or it lies on another file system (so the swap is renames); false
// when it cannot be created.
bool RedirectForRollback(DecodeContext& context);

struct SwapResult {
  bool committed = false;  // the target now holds the new version
  uint32_t issues = 0;
  // Not committed: files that could not get their names back (they stay
  // under their journaled work names until the next run restores them).
  std::vector<std::u16string> stranded;
};

// Swaps the built files into the target by renames (a copy only where a
// file's place lies on another file system). When setting aside or moving in
// fails, everything set aside gets its name back and files the swap added
// are removed, so the target keeps the previous version.
SwapResult SwapIntoTarget(DecodeContext& context);

// Removes the rollback folder and everything in it.
void RemoveRollbackFolder(DecodeContext& context);

// Deletes OLD files that no NEW item touched, and the folders this leaves
// empty (never the OLD folder itself, nor a folder the new version has).
// Returns the number of files marked for deletion.
uint32_t DeleteLegacyFiles(DecodeContext& context);

}  // namespace bw::decoder
