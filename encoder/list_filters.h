// The steps between scanning and writing that take entries out of the lists:
// unreadable files, excluded and caller-marked items, zero-length files (moved
// to their own list) and folders that need not be created explicitly.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "brambleworth_encoder.h"
#include "encoder/progress.h"
#include "package/file_lists.h"

namespace bw::encoder {

// Removes entries marked unreadable, walking from the end. Sets `removed`;
// returns 0 or the callback's answer that stopped the run.
uint32_t DropUnreadable(FileList& files, bool is_old, const Reporter& reporter, uint32_t& removed);

// The relative NEW paths held by an exclusion buffer: a u16 item count, then
// items of one length byte L and L UTF-16 units. The buffer counts only when
// it is at least 5 bytes long and its stored count equals `expected_count`;
// decoding stops at the first item that does not lie wholly inside it, and
// empty items are skipped.
std::vector<std::u16string> DecodeExclusionBuffer(std::span<const uint8_t> buffer, uint32_t expected_count);

// Decodes the buffer into `excluded` (each item reported and set to 1) and
// removes NEW entries whose relative path is excluded. Adds the removals to
// `removed`.
void ApplyExclusions(FileList& new_files, const std::u16string& new_root, std::span<const uint8_t> buffer,
                     uint32_t expected_count, ExclusionSet& excluded, const Reporter& reporter, uint32_t& removed);

// Removes the entries the caller marked (only the low byte of a file's mark
// counts). Folders and zero-size entries only when their kind is processed.
void RemoveMarkedEntries(FileList& new_files, FolderList& folders, ZeroSizeFileList& zero_size_files,
                         bool folders_processed, bool zero_size_processed);

// With zero-size processing on, moves every zero-length NEW file (walking
// from the end, so the list ends up in reverse order) to `zero_size_files`.
void MoveZeroLengthFiles(FileList& new_files, ZeroSizeFileList& zero_size_files, bool zero_size_processed);

// Keeps only the folders the decoder must create itself: neither holding a
// NEW file (`file_folders`, the NEW list's folder table) nor parent of
// another remaining folder. Clears the list when empty folders are not
// processed.
void ReduceEmptyFolders(FolderList& folders, const std::vector<std::u16string>& file_folders,
                        bool folders_processed);

}  // namespace bw::encoder
