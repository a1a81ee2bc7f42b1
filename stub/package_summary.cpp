#include "stub/package_summary.h"

#include "decoder/signature/package_signature.h"
#include "decoder/signature/signature_constants.h"
#include "package/file_source.h"
#include "package/options_block.h"
#include "package/pre_initial_header.h"

namespace bw::installer {

PackageSummary ReadPackageSummary(platform::File& file, uint64_t package_start, std::u16string_view key_folder) {
  PackageSummary summary;
  package::FileSource source(&file, package_start);
  if (!source.Seek(0)) return summary;
  package::PreInitialHeader initial;
  if (package::ReadPreInitialHeader(source, initial) != 0 || !package::HasMagicText(initial)) return summary;
  package::OptionsBlock options;
  if (package::ReadOptionsBlock(source, options) != 0) return summary;
  summary.front_read = true;
  summary.old_version = initial.old_version;
  summary.new_version = initial.new_version;
  summary.block_buffer_size = options.block_buffer_size;
  summary.options = options.record;
  package::KeyFileKey key{};
  if (!key_folder.empty()) {
    signature::LoadPublicKeyFileKeyBytes(std::u16string(key_folder), signature::kPublicKeyFileName, key.data());
  }
  summary.header_read = package::ReadLanternhollowHeader(source, &key, summary.header) == 0;
  return summary;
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
