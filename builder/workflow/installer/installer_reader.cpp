/*
 * Locates a package inside an installer file by scanning every offset at which a stub of allowed
 * size could end, looking for the settings header. It then checks the record and an Adler-32 sum
 * over all stub bytes before that offset. The first candidate that passes is returned; otherwise
 * the first damaged candidate is reported. A file with no header is no installer.
 */
#include "builder/workflow/installer/installer_reader.h"

#include <algorithm>
#include <span>
#include <vector>

#include "core/checksum/adler32.h"
#include "stub/installer_layout.h"

namespace bw::builder {
namespace {

// True only when the whole span was read; a short read counts as a failure.
bool ReadAt(platform::File& file, uint64_t offset, void* data, size_t size) {
  return file.ReadAt(offset, data, size) == size;
}

// The block at `offset`, checked through to the stub's checksum.
InstallerPackage CheckAt(platform::File& file, uint64_t offset, uint64_t file_size) {
  InstallerPackage found;
  installer::Block block;
  if (!ReadAt(file, offset, block.data(), block.size())) {
    found.status = InstallerStatus::kReadError;
    return found;
  }
  InstallerSettingsRecord record{};
  const installer::BlockStatus status = installer::ReadBlock(block, record);
  // No header means the match was chance bytes, so the result stays kNotInstaller and the scan
  // goes on.
  if (status == installer::BlockStatus::kNoHeader) return found;
  // The record names its own stub size, so a block found at any other offset is refused.
  if (status != installer::BlockStatus::kOk || record.stub_size != offset) {
    found.status = InstallerStatus::kDamagedRecord;
    return found;
  }
  // The stub is summed in 64 KiB pieces; a 120000-byte stub takes one full piece and then one of
  // 54464 bytes.
  std::vector<uint8_t> piece(64 * 1024);
  uint32_t checksum = kAdlerSeed;
  for (uint64_t at = 0; at < offset;) {
    const size_t take = static_cast<size_t>(std::min<uint64_t>(piece.size(), offset - at));
    if (!ReadAt(file, at, piece.data(), take)) {
      found.status = InstallerStatus::kReadError;
      return found;
    }
    checksum = Adler32(checksum, piece.data(), take);
    at += take;
  }
  if (checksum != record.stub_checksum) {
    found.status = InstallerStatus::kDamagedStub;
    return found;
  }
  found.stub_size = offset;
  found.package_start = offset + installer::kBlockSize;
  // The package must have at least one byte after the block; otherwise the result is kNoPackage.
  found.status = found.package_start < file_size ? InstallerStatus::kFound : InstallerStatus::kNoPackage;
  return found;
}

}  // namespace

InstallerPackage FindInstallerPackage(platform::File& file) {
  InstallerPackage found;
  uint64_t file_size = 0;
  if (!file.Size(&file_size)) {
    found.status = InstallerStatus::kReadError;
    return found;
  }
  if (file_size < installer::kMinStubSize + installer::kBlockSize) return found;
  // Every offset a stub of an allowed size may end at, with room for the header.
  const uint64_t last = std::min<uint64_t>(installer::kMaxStubSize, file_size - installer::kBlockSize);
  // The window starts at the smallest stub size and reaches kHeaderSize past the last possible
  // start, so a header starting at offset last still fits whole.
  std::vector<uint8_t> window(static_cast<size_t>(last + installer::kHeaderSize - installer::kMinStubSize));
  if (!ReadAt(file, installer::kMinStubSize, window.data(), window.size())) {
    found.status = InstallerStatus::kReadError;
    return found;
  }
  // A damaged block is reported only when no sound one is found.
  InstallerPackage damaged;
  for (size_t i = 0; i + installer::kHeaderSize <= window.size(); ++i) {
    using HeaderBytes = std::span<const uint8_t, installer::kHeaderSize>;
    // Testing 'B' first skips IsHeader for most bytes.
    if (window[i] != 'B' || !installer::IsHeader(HeaderBytes(window.data() + i, installer::kHeaderSize))) continue;
    const InstallerPackage candidate = CheckAt(file, installer::kMinStubSize + i, file_size);
    if (candidate.status == InstallerStatus::kFound) return candidate;
    if (candidate.status != InstallerStatus::kNotInstaller && damaged.status == InstallerStatus::kNotInstaller)
      damaged = candidate;
  }
  return damaged;
}

const char* InstallerStatusText(InstallerStatus status) {
  switch (status) {
    case InstallerStatus::kFound: return "it holds a package";
    case InstallerStatus::kNotInstaller: return "it is no installer";
    case InstallerStatus::kDamagedRecord: return "its settings do not match their checksum";
    case InstallerStatus::kDamagedStub: return "its program's bytes do not match their checksum";
    case InstallerStatus::kNoPackage: return "it holds no package after its settings";
    case InstallerStatus::kReadError: return "it could not be read";
  }
  return "it is damaged";
}

}  // namespace bw::builder
