// Without rollback, an update stages everything it writes before the folder
// changes: every new and rebuilt file and every copy is written under a work
// name, checked (size and CRC-32C) and synced, and the OLD items a kind
// change replaces are set aside. Only when all of it succeeded does it land,
// in one pass of renames; anything that fails before leaves the folder as it
// was. (With rollback the new version is built in a folder of its own and
// swapped in instead.)
#pragma once

#include <string>
#include <vector>

#include "decoder/decode_context.h"

namespace bw::decoder {

// Creates the folders the new version needs, remembering which were made.
void CreateFolders(DecodeContext& context);

// The staged update will not land: work files deleted, set-aside items and
// the folders this run made given back, the journal removed when nothing of
// it is left. The folder then holds what it held before the decode.
void AbandonStaged(DecodeContext& context);

// Lands the staged update: backups of replaced files, the renames (made
// durable by one sync before them and the folders' syncs after), then the
// set-aside items go. Returns the final paths whose rename failed.
std::vector<std::u16string> LandStaged(DecodeContext& context);

}  // namespace bw::decoder
