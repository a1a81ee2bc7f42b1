#include "package/file_source.h"

#include <vector>

#include "package/result_codes.h"

namespace bw::package {

size_t FileSource::Read(void* dst, size_t size) { return file_ ? file_->Read(dst, size) : 0; }

uint64_t FileSource::Remaining() const {
  uint64_t size = 0;
  if (file_ == nullptr || !file_->Size(&size)) return 0;
  const uint64_t at = file_->Position();
  return at < size ? size - at : 0;
}

uint64_t FileSource::Position() const {
  if (file_ == nullptr) return 0;
  const uint64_t at = file_->Position();
  return at > start_ ? at - start_ : 0;
}

bool FileSource::Seek(uint64_t position) {
  return file_ != nullptr && position <= UINT64_MAX - start_ && file_->Seek(start_ + position);
}

uint32_t RewriteLanternhollowHeader(platform::File& file, uint64_t package_start,
                                    const LanternhollowRecord& record, uint8_t mode,
                                    const KeyFileKey* key_file) {
  std::vector<uint8_t> bytes;
  if (const uint32_t r = WriteLanternhollowHeader(record, mode, key_file, bytes); r != kOk) return r;
  const size_t written = file.WriteAt(package_start + record.header_position, bytes.data(), bytes.size());
  return written == bytes.size() ? kOk : kPairWriteShortBody;
}

}  // namespace bw::package
