// An update in place where a path is a file in the installed version and a
// folder in the new one, or the reverse: the OLD item must go before the NEW
// one can take its place. That is a deletion, so it needs the package's (or
// the caller's) permission to delete what the new version drops, and it must
// never take a user's own file with it.
#pragma once

#include <cstdint>

#include "decoder/decode_context.h"

namespace bw::decoder {

// In place, before anything is written: finds the kind changes still to be
// made on disk (into context.kind_changes) and refuses, naming the path,
// when legacy deletion is off (kNeedsLegacyDeletion), when a folder to be
// replaced holds anything the installed version does not list, or when an
// unlisted item stands where the new version needs a file or a folder
// (kWrongFolder).
uint32_t PrepareKindChanges(DecodeContext& context);

// Without rollback, before anything is staged: sets each OLD item in the way
// (a folder with its listed content) aside under a journaled work name, so
// the new item's place is free and the old one can still come back. False
// when that fails (what was set aside stays recorded in the context).
bool SetAsideReplacedKinds(DecodeContext& context);

// The update failed before landing: every set-aside item gets its name back.
// False when one could not (it stays journaled for the next run).
bool RestoreSetAside(DecodeContext& context);

// The update landed: the set-aside items go (their files into the backup
// folder when backups are on).
void DisposeSetAside(DecodeContext& context);

// OLD files a kind change removes (relative paths): a copy from one of them
// must be held first.
std::vector<std::u16string> FilesRemovedByKindChanges(const DecodeContext& context);

}  // namespace bw::decoder
