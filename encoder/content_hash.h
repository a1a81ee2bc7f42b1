// File contents as classification compares them: the CRC-32C the package
// stores, and an XXH3-128 computed in the same read. Equal size and CRC-32C is
// not proof of equal content (across thousands of same-size files a CRC
// collision is a real chance, and nothing downstream could notice the wrong
// bytes being kept or copied), so every such match is confirmed by the strong
// hash.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "brambleworth_encoder.h"
#include "package/file_lists.h"

namespace bw::encoder {

struct StrongHash {
  uint64_t low = 0;
  uint64_t high = 0;
  bool operator==(const StrongHash&) const = default;
};

struct FileDigest {
  bool opened = false;
  uint32_t crc = 0;
  StrongHash hash;
  uint64_t bytes = 0;  // bytes read
  std::string error;   // when not `opened`: the OS's reason, naming the operation and path (UTF-8)
};

// Reads the file once. `opened` is false when it cannot be opened or read.
FileDigest DigestFile(const std::u16string& path);

// Strong hashes by full path: filled while checksumming, and computed on
// demand for entries that arrive without one (lists prepared by the caller).
class ContentHashes {
 public:
  void Put(const std::u16string& path, const StrongHash& hash);
  // The hash of the file at `path`, reading it when unknown; nothing when it
  // cannot be read.
  std::optional<StrongHash> Get(const std::u16string& path);
  // True when both files can be read and their strong hashes agree.
  bool SameContent(const std::u16string& a, const std::u16string& b);
  // The hash when already known; never reads.
  std::optional<StrongHash> Known(const std::u16string& path);

 private:
  std::mutex mutex_;
  std::unordered_map<std::u16string, StrongHash> hashes_;
};

// The strong hashes of a scan travel in its lists: AttachHashes writes the
// known ones into the entries (the caller keeps them between analysis and
// build), AdoptHashes takes them back, so a build from analysed lists reads no
// file a second time.
void AttachHashes(FileList& files, ContentHashes& hashes);
void AdoptHashes(const FileList& files, ContentHashes& hashes);

}  // namespace bw::encoder
