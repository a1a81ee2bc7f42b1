/*
 * Computes a CRC32C and a 128-bit XXH3 hash of a file in one read pass, and caches the strong
 * hashes by path so a cached file is not read again. Get fills the cache on demand, while Known
 * only reads it. AttachHashes and AdoptHashes copy cached values into and out of FileEntry fields.
 * SameContent is what the classifier uses to confirm a checksum match.
 */
#include "encoder/content_hash.h"

#include <xxhash.h>

#include <memory>
#include <vector>

#include "core/checksum/crc32c.h"
#include "core/platform/file.h"

namespace bw::encoder {

namespace {
// Larger than the 16 KiB the checksum needs: fewer system calls, same values.
constexpr size_t kDigestReadSize = 256 * 1024;

// Lets unique_ptr free the XXH3 state on every return path of DigestFile.
struct XxhStateDeleter {
  void operator()(XXH3_state_t* s) const { XXH3_freeState(s); }
};
}  // namespace

FileDigest DigestFile(const std::u16string& path) {
  FileDigest digest;
  auto file = platform::OpenFile(path, platform::OpenMode::kRead);
  if (!file.ok()) {
    digest.error = file.status().message();
    return digest;
  }
  std::unique_ptr<XXH3_state_t, XxhStateDeleter> state(XXH3_createState());
  if (!state || XXH3_128bits_reset(state.get()) == XXH_ERROR) {
    digest.error = "out of memory for the hash state";
    return digest;
  }
  std::vector<uint8_t> buffer(kDigestReadSize);
  for (;;) {
    const size_t n = (*file)->Read(buffer.data(), buffer.size());
    // A zero-length read ends the loop both at end of file and on error; the status check after
    // the loop tells the two apart.
    if (n == 0) break;
    digest.crc = Crc32c(digest.crc, buffer.data(), n);
    XXH3_128bits_update(state.get(), buffer.data(), n);
    digest.bytes += n;
  }
  if (!(*file)->status().ok()) {
    digest.error = (*file)->status().message();
    return digest;
  }
  const XXH128_hash_t h = XXH3_128bits_digest(state.get());
  digest.hash = StrongHash{h.low64, h.high64};
  // opened is set only after a complete read, so callers treat false as no usable hash.
  digest.opened = true;
  return digest;
}

void ContentHashes::Put(const std::u16string& path, const StrongHash& hash) {
  std::lock_guard lock(mutex_);
  hashes_[path] = hash;
}

// The lock is released before hashing, so other lookups are not blocked while a file is read. Two
// threads missing the same path may both digest it, and the later Put overwrites the earlier one.
std::optional<StrongHash> ContentHashes::Get(const std::u16string& path) {
  {
    std::lock_guard lock(mutex_);
    if (auto it = hashes_.find(path); it != hashes_.end()) return it->second;
  }
  const FileDigest digest = DigestFile(path);
  // A file that cannot be opened or read is not cached, so the next call tries it again.
  if (!digest.opened) return std::nullopt;
  Put(path, digest.hash);
  return digest.hash;
}

std::optional<StrongHash> ContentHashes::Known(const std::u16string& path) {
  std::lock_guard lock(mutex_);
  if (auto it = hashes_.find(path); it != hashes_.end()) return it->second;
  return std::nullopt;
}

void AttachHashes(FileList& files, ContentHashes& hashes) {
  for (FileEntry& e : files) {
    const auto hash = hashes.Known(e.FullPath());
    e.content_hash_known = hash.has_value();
    // Unknown hashes are stored as zero with content_hash_known false; AdoptHashes relies on that
    // flag, not on the values.
    e.content_hash_low = hash ? hash->low : 0;
    e.content_hash_high = hash ? hash->high : 0;
  }
}

void AdoptHashes(const FileList& files, ContentHashes& hashes) {
  for (const FileEntry& e : files)
    if (e.content_hash_known) hashes.Put(e.FullPath(), StrongHash{e.content_hash_low, e.content_hash_high});
}

bool ContentHashes::SameContent(const std::u16string& a, const std::u16string& b) {
  // Identical paths count as equal without touching the disk; otherwise each file is hashed unless
  // cached, and an unreadable side makes the answer false.
  if (a == b) return true;
  const auto ha = Get(a);
  const auto hb = Get(b);
  return ha && hb && *ha == *hb;
}

}  // namespace bw::encoder
