// The archive around the blocks: the 8-byte header and the file list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archiver/io_streams.h"

namespace bw::archiver {

struct StoredEntry {
  std::string path;  // relative, '\' between components, 1 to 255 bytes
  uint32_t size = 0;
};

struct FileList {
  std::vector<StoredEntry> entries;
  uint32_t total_size = 0;
};

void BuildHeader(uint8_t out[8]);
bool HeaderIsValid(const uint8_t* bytes, size_t size);

// The list block without its length prefix. The entries must already have
// been checked (paths 1 to 255 bytes, sizes adding up below 4 GiB).
std::vector<uint8_t> EncodeFileList(const FileList& list);

enum class ListStatus {
  kOk,
  kShortRead,  // the block is longer than what is left of the archive
  kBadList,    // an empty path, or counts and lengths that do not add up
};

// Reads the 4-byte length and the list block that follows the header.
ListStatus ReadFileList(InputStream& in, FileList* list);

// Parses a list block already in memory.
ListStatus ParseFileList(const uint8_t* block, size_t size, FileList* list);

}  // namespace bw::archiver
