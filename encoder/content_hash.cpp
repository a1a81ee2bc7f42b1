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

struct XxhStateDeleter {
  void operator()(XXH3_state_t* s) const { XXH3_freeState(s); }
};
}  // namespace

FileDigest DigestFile(const std::u16string& path) {
  FileDigest digest;
  auto file = platform::OpenFile(path, platform::OpenMode::kRead);
  if (!file.ok()) return digest;
  std::unique_ptr<XXH3_state_t, XxhStateDeleter> state(XXH3_createState());
  if (!state || XXH3_128bits_reset(state.get()) == XXH_ERROR) return digest;
  std::vector<uint8_t> buffer(kDigestReadSize);
  for (;;) {
    const size_t n = (*file)->Read(buffer.data(), buffer.size());
    if (n == 0) break;
    digest.crc = Crc32c(digest.crc, buffer.data(), n);
    XXH3_128bits_update(state.get(), buffer.data(), n);
    digest.bytes += n;
  }
  if (!(*file)->status().ok()) return digest;
  const XXH128_hash_t h = XXH3_128bits_digest(state.get());
  digest.hash = StrongHash{h.low64, h.high64};
  digest.opened = true;
  return digest;
}

void ContentHashes::Put(const std::u16string& path, const StrongHash& hash) {
  std::lock_guard lock(mutex_);
  hashes_[path] = hash;
}

std::optional<StrongHash> ContentHashes::Get(const std::u16string& path) {
  {
    std::lock_guard lock(mutex_);
    if (auto it = hashes_.find(path); it != hashes_.end()) return it->second;
  }
  const FileDigest digest = DigestFile(path);
  if (!digest.opened) return std::nullopt;
  Put(path, digest.hash);
  return digest.hash;
}

std::optional<StrongHash> ContentHashes::Known(const std::u16string& path) {
  std::lock_guard lock(mutex_);
  if (auto it = hashes_.find(path); it != hashes_.end()) return it->second;
  return std::nullopt;
}

namespace {

struct Remembered {
  uint64_t size = 0;
  uint32_t time_low = 0;
  uint32_t time_high = 0;
  uint32_t crc = 0;
  StrongHash hash;

  bool Matches(const FileEntry& e) const {
    return size == e.size && time_low == e.write_time_low && time_high == e.write_time_high && crc == e.crc;
  }
};

std::mutex g_memory_mutex;
std::unordered_map<std::u16string, Remembered>& Memory() {
  static std::unordered_map<std::u16string, Remembered> memory;
  return memory;
}

}  // namespace

void RememberScan(const FileList& old_files, const FileList& new_files, ContentHashes& hashes) {
  std::unordered_map<std::u16string, Remembered> fresh;
  for (const FileList* list : {&old_files, &new_files}) {
    for (const FileEntry& e : *list) {
      std::u16string path = e.FullPath();
      if (auto hash = hashes.Known(path))
        fresh[std::move(path)] = Remembered{e.size, e.write_time_low, e.write_time_high, e.crc, *hash};
    }
  }
  std::lock_guard lock(g_memory_mutex);
  Memory() = std::move(fresh);
}

void RecallScan(const FileList& files, ContentHashes& hashes) {
  std::lock_guard lock(g_memory_mutex);
  const auto& memory = Memory();
  for (const FileEntry& e : files) {
    std::u16string path = e.FullPath();
    if (auto it = memory.find(path); it != memory.end() && it->second.Matches(e)) hashes.Put(path, it->second.hash);
  }
}

bool ContentHashes::SameContent(const std::u16string& a, const std::u16string& b) {
  if (a == b) return true;
  const auto ha = Get(a);
  const auto hb = Get(b);
  return ha && hb && *ha == *hb;
}

}  // namespace bw::encoder
