// Rollback: the new version is built in a folder of its own and swapped into
// the target only when everything succeeded. The swap sets every replaced file
// aside under kRollbackSuffix, copies the new files in, and only then deletes
// what was set aside; a commit marker tells an interrupted swap which way to
// finish.
#pragma once

#include <cstdint>

#include "decoder/decode_context.h"

namespace bw::decoder {

// Before a decode writes anything in place: finishes what an interrupted run
// left. Without a commit marker, set-aside files get their names back (the
// swap had not completed, so the target returns to the previous version);
// with one, they are deleted (every new file was already in place). Partial
// files of interrupted writes are removed as well.
void RecoverInterruptedRun(DecodeContext& context);

// Redirects the NEW folder to a new folder in the system's temporary folder
// (or beside the target when there is none) and creates it.
void RedirectForRollback(DecodeContext& context);

struct SwapResult {
  bool committed = false;  // the target now holds the new version
  uint32_t issues = 0;
};

// Swaps the built files into the target. When setting aside or copying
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
