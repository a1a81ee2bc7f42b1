/*
 * Reads the package front into a summary without changing anything. KeyFromFolder supplies the
 * header key, which stays all zero when signature support is not built in or no folder is given.
 * The summary's flags are set in steps: front_read when the options read, header_read when the
 * whole front reads. IsSignedForCheck and VersionText turn parts of the summary into what is
 * shown.
 */
#include "stub/package_summary.h"

#if defined(BW_HAVE_SIGNATURE)
#include "decoder/signature/package_signature.h"
#include "decoder/signature/signature_constants.h"
#endif
#include "package/file_source.h"
#include "package/package_front.h"

namespace bw::installer {
namespace {

// The header cipher's mode that takes its key from the public-key file.
constexpr uint8_t kKeyFileHeaderMode = 2;

}  // namespace

package::KeyFileKey KeyFromFolder(std::u16string_view key_folder) {
  package::KeyFileKey key{};
#if defined(BW_HAVE_SIGNATURE)
  // With an empty folder no key file is looked for, and the key stays all zero.
  if (!key_folder.empty()) {
    signature::LoadPublicKeyFileKeyBytes(std::u16string(key_folder), signature::kPublicKeyFileName, key.data());
  }
#else
  // Only marks the parameter as used when signature support is not built in.
  static_cast<void>(key_folder);
#endif
  return key;
}

PackageSummary ReadPackageSummary(platform::File& file, uint64_t package_start, std::u16string_view key_folder) {
  PackageSummary summary;
  package::FileSource source(&file, package_start);
  const package::KeyFileKey key = KeyFromFolder(key_folder);
  package::PackageFront front;
  const package::FrontRead read = package::ReadPackageFront(source, &key, front);
  // If the options do not read, the summary keeps front_read false and zero versions, which
  // IsPlaceholderVersion treats as unset.
  if (!read.options_read()) return summary;
  summary.front_read = true;
  summary.old_version = front.preamble.old_version;
  summary.new_version = front.preamble.new_version;
  summary.block_buffer_size = front.options.block_buffer_size;
  summary.options = front.options.record;
  // Taken from the front even when the header itself does not read, so a keyed header and a failed
  // read can be reported together.
  summary.header_keyed = front.header_mode == kKeyFileHeaderMode;
  summary.header_read = read.ok();
  summary.header = front.header;
  return summary;
}

// Needs both the flag and a digest kind of MD5 or SHA-256; a flagged header with any other kind
// counts as unsigned.
bool IsSignedForCheck(const package::LanternhollowRecord& header) {
  return header.signed_flag != 0 &&
         (header.digest_kind == package::kDigestMd5 || header.digest_kind == package::kDigestSha256);
}

std::string VersionText(const std::array<uint16_t, 4>& version) {
  std::string text;
  for (size_t i = 0; i < version.size(); ++i) {
    if (i > 0) text += '.';
    text += std::to_string(version[i]);
  }
  return text;
}

}  // namespace bw::installer
