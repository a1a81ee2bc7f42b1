/*
 * Reads a package that begins at byte P of a file, with every position relative to P. A source
 * from Open owns the file, takes its size once as a fixed end, and serves reads by offset through
 * a 64 KiB read-ahead while keeping its own position. A source over a borrowed file has no
 * recorded end and hands reads, seeks and positions straight to that file.
 * RewriteLanternhollowHeader writes a finished header over its placeholder.
 */
#include "package/file_source.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "package/result_codes.h"

namespace bw::package {

// Fails when the size cannot be taken, P lies past the end, or the seek to P fails. P equal to the
// size is accepted and gives an empty package.
platform::Result<std::unique_ptr<FileSource>> FileSource::Open(std::u16string_view path, uint64_t package_start) {
  auto file = platform::OpenFile(path, platform::OpenMode::kRead);
  if (!file.ok()) return file.status();
  uint64_t size = 0;
  if (!(*file)->Size(&size) || package_start > size || !(*file)->Seek(package_start))
    return platform::Status::Error(platform::ErrorKind::kInvalidArgument, 0,
                                   "package start lies beyond the end of the file");
  return std::unique_ptr<FileSource>(new FileSource(std::move(file).value(), package_start, size));
}

namespace {
constexpr size_t kReadAhead = 64 * 1024;
}  // namespace

size_t FileSource::Read(void* dst, size_t size) {
  if (file_ == nullptr) return 0;
  if (!end_) return file_->Read(dst, size);
  const uint64_t left = Remaining();
  // Clamped to the recorded end, so 100 bytes asked with 40 left returns at most 40.
  if (size > left) size = static_cast<size_t>(left);
  if (size == 0) return 0;
  auto* out = static_cast<uint8_t*>(dst);
  size_t done = 0;
  while (done < size) {
    // Serve whatever the buffer holds at the current position; a read that starts inside it but
    // runs past its end copies the tail and loops for more.
    if (position_ >= ahead_at_ && position_ < ahead_at_ + ahead_size_) {
      const size_t at = static_cast<size_t>(position_ - ahead_at_);
      const size_t take = std::min(size - done, ahead_size_ - at);
      std::memcpy(out + done, ahead_.data() + at, take);
      done += take;
      position_ += take;
      continue;
    }
    const size_t want = size - done;
    if (want >= kReadAhead) {
      // Large reads (a page of a stream) go straight to the caller.
      const size_t got = file_->ReadAt(start_ + position_, out + done, want);
      done += got;
      position_ += got;
      break;
    }
    if (ahead_.empty()) ahead_.resize(kReadAhead);
    // The refill never passes the end: 10 bytes from the end, only 10 are read. A 10-byte read at
    // position 100 loads [100, 100 + fill), and the next pass copies from it.
    const size_t fill = static_cast<size_t>(std::min<uint64_t>(kReadAhead, Remaining()));
    ahead_size_ = file_->ReadAt(start_ + position_, ahead_.data(), fill);
    ahead_at_ = position_;
    // Nothing came back, at the end or on a failed read, so the partial count is returned instead
    // of looping forever.
    if (ahead_size_ == 0) break;
  }
  return done;
}

uint64_t FileSource::Remaining() const {
  if (end_) {
    const uint64_t absolute = start_ + position_;
    return absolute < *end_ ? *end_ - absolute : 0;
  }
  uint64_t size = 0;
  if (file_ == nullptr || !file_->Size(&size)) return 0;
  const uint64_t at = file_->Position();
  return at < size ? size - at : 0;
}

uint64_t FileSource::Position() const {
  if (end_) return position_;
  if (file_ == nullptr) return 0;
  const uint64_t at = file_->Position();
  return at > start_ ? at - start_ : 0;
}

bool FileSource::Seek(uint64_t position) {
  if (end_) {
    // Reads are positioned, so a seek moves nothing but our own mark.
    if (position > *end_ - start_) return false;
    position_ = position;
    return true;
  }
  // The middle test keeps start_ + position from wrapping past 2^64.
  return file_ != nullptr && position <= UINT64_MAX - start_ && file_->Seek(start_ + position);
}

uint32_t RewriteLanternhollowHeader(platform::File& file, uint64_t package_start,
                                    const LanternhollowRecord& record, uint8_t mode,
                                    const KeyFileKey* key_file) {
  std::vector<uint8_t> bytes;
  if (const uint32_t r = WriteLanternhollowHeader(record, mode, key_file, bytes); r != kOk) return r;
  const size_t written = file.WriteAt(package_start + record.header_position, bytes.data(), bytes.size());
  // Errors from building the header are passed up unchanged; only a short write maps to
  // kPairWriteShortBody.
  return written == bytes.size() ? kOk : kPairWriteShortBody;
}

}  // namespace bw::package
