// The containers the encoder fills and its callers own: the scanned lists and
// the indexes over them. Parse_Folders and ComputeDelta2 take them through
// void pointers, so the caller and the library must be built from the same
// sources.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "package/file_entry.h"

namespace bw {

using FileList = std::vector<FileEntry>;
using FolderList = std::vector<FolderEntry>;
using ZeroSizeFileList = std::vector<ZeroSizeFileEntry>;
// Relative NEW path -> 1 when excluded.
using ExclusionSet = std::unordered_map<std::u16string, uint8_t>;
// Full OLD path -> 1-based position in the OLD list.
using OldPathIndex = std::unordered_map<std::u16string, int32_t>;
// CRC-32C -> 1-based position of the last OLD file with that checksum.
using OldCrcIndex = std::unordered_map<uint32_t, int32_t>;

}  // namespace bw
