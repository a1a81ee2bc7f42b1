// The four path lists of a package: OLD files, NEW files, empty folders and
// zero-length files, each coded into its own buffer.
//
// File lists keep every distinct folder once (a table of relative folder paths)
// and refer to it by a 16-bit index; index 0 is the root itself. Texts are a
// u16 length in UTF-16 code units, the code units (LE), and one zero byte.
//
// Writers and readers narrate through core/narration exactly as the decoder's
// and encoder's logs expect.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "package/file_entry.h"

namespace bw::package {

enum class ListKind { kOld, kNew };  // the NEW list also stores action and matched index

// Folder table and per-file folder indexes of one file list, built from the
// entries' directories relative to the list's root.
struct ListCoding {
  ListKind kind = ListKind::kNew;
  // Relative folder paths; entry i has folder index i + 1, in order of first
  // appearance.
  std::vector<std::u16string> folders;
  // One folder index per input entry (0 = directly in the root).
  std::vector<uint16_t> folder_index;
};

// Cuts `root` (ending in one backslash) off `directory`: empty when the
// directory is the root itself or does not lie below it.
std::u16string RelativeFolder(std::u16string_view directory, std::u16string_view root);

// Builds the folder table of `entries` below `root` → 0 or 4177 (empty root).
// More than 65535 distinct folders cannot be indexed → 4126.
uint32_t BuildListCoding(const std::vector<FileEntry>& entries, std::u16string_view root,
                         ListKind kind, ListCoding& coding);

// Writes the file-list buffer (tag, folder records longest path first, file
// records in entry order) → 0, 4124 (allocation) or 4126 (reached the size
// estimate, or a name longer than 65535 units).
uint32_t WriteFileList(const std::vector<FileEntry>& entries, const ListCoding& coding,
                       std::vector<uint8_t>& out);

// BuildListCoding followed by WriteFileList; `folders_out`, when given,
// receives the folder table (the encoder reduces empty folders with it).
uint32_t EncodeFileList(const std::vector<FileEntry>& entries, std::u16string_view root,
                        ListKind kind, std::vector<uint8_t>& out,
                        std::vector<std::u16string>* folders_out = nullptr);

// Empty-folder buffer: tag 0xDB01 and the records when `processed`, else just
// tag 0xDB00 → 0, 4122 or 4125 (reached the estimate, or more than 65535
// entries / a path longer than 65535 units).
uint32_t WriteEmptyFolderList(const std::vector<FolderEntry>& folders, bool processed,
                              std::vector<uint8_t>& out);

// Zero-size buffer: tag 0xDBA1 and the records (path relative to `new_root`)
// when `processed`, else just tag 0xDBA0 → 0, 4123 or 1 (reached the
// estimate, too many entries or too long a path).
uint32_t WriteZeroSizeFileList(const std::vector<ZeroSizeFileEntry>& files,
                               std::u16string_view new_root, bool processed,
                               std::vector<uint8_t>& out);

struct DecodedFileList {
  ListKind kind = ListKind::kOld;
  // Relative folder paths by index: F + 10 slots, unfilled slots empty, slot 0
  // (the root) always empty.
  std::vector<std::u16string> folders;
  // directory = folder-table path (relative, possibly empty), reserved -1,
  // remove mark 0, action 0 for the OLD list.
  std::vector<FileEntry> files;
};

// Decodes a file-list buffer → 0; 4172 (empty buffer, or the buffer ends
// inside a record); 4171 (tag); 4180 / 4181 (folder / file count above
// 0x9FFFF). A folder record whose index exceeds F is skipped; a file whose
// folder index lies outside the table gets an empty directory. Never reads
// past `buffer`.
uint32_t DecodeFileList(std::span<const uint8_t> buffer, DecodedFileList& out);

// Empty-folder buffer → 0; 4175 (empty buffer or ends inside a record); 4117
// (tag). Tag 0xDB00 gives an empty list whatever follows.
uint32_t DecodeEmptyFolderList(std::span<const uint8_t> buffer, std::vector<FolderEntry>& out);

// Zero-size buffer → 0; 4175 (empty buffer or ends inside a record); 4116
// (tag). Each entry's stored relative path is split at its last backslash into
// directory and name.
uint32_t DecodeZeroSizeFileList(std::span<const uint8_t> buffer,
                                std::vector<ZeroSizeFileEntry>& out);

// Checks every path a decoded list would let the decoder touch (folder table,
// directory + name of each file, each empty folder and zero-size path) with
// the shared relative-path validator; file names must be single components.
// Returns the first offending path, or nothing when all are safe. The decoder
// chooses the result code.
std::optional<std::u16string> FindUnsafePath(const DecodedFileList& list);
std::optional<std::u16string> FindUnsafePath(const std::vector<FolderEntry>& folders);
std::optional<std::u16string> FindUnsafePath(const std::vector<ZeroSizeFileEntry>& files);

// Whether an options record's backup folder text may name a folder below the
// one being updated, by the same rule as the paths of the lists: empty (no
// folder named) or a safe relative path, trailing separators allowed. The
// decoder refuses a package whose text fails; the encoder refuses to write it.
bool IsSafeBackupText(std::u16string_view text);

}  // namespace bw::package
