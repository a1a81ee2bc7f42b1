/*
 * Checks the package in the installer's file before the user is asked anything. While this runs,
 * narration from the package readers goes to a sink that discards it. The front is read first,
 * using the key from the key folder; then the file lists are checked, then the block structure.
 * The first fault found is turned into a clause for the caller's message, and a sound package
 * yields an empty string.
 */
#include "stub/package_check.h"

#include "core/narration/narration.h"
#include "core/text/utf16.h"
#include "package/file_source.h"
#include "package/package_check.h"
#include "package/package_front.h"
#include "stub/package_summary.h"

namespace bw::installer {
namespace {

// The list and block readers narrate for the decoder's log; this check is silent.
class Silent final : public NarrationSink {
 public:
  void Write(std::string_view) override {}
};

}  // namespace

std::string FindPackageDamage(platform::File& file, uint64_t package_start, std::u16string_view key_folder) {
  Silent silent;
  // Declared before any reader, so it stays in place for every read below.
  ScopedNarrationSink quiet(silent);
  package::FileSource in(&file, package_start);
  const package::KeyFileKey key = KeyFromFolder(key_folder);
  package::PackageFront front;
  // Without a readable front there is nothing to check the lists and blocks against.
  if (!package::ReadPackageFront(in, &key, front).ok()) return "the start of its update does not read";
  std::optional<package::IntegrityFault> fault = package::CheckListsSection(in);
  // The structure is checked only when the lists are sound, so just one fault is ever reported.
  if (!fault) fault = package::CheckPackageStructure(in, front);
  if (!fault) return {};
  // A fault at block 0 is worded as a problem with the lists.
  if (fault->block == 0) return "its update's file lists do not read (" + Utf16ToUtf8(fault->what) + ")";
  return "its update is damaged at block " + std::to_string(fault->block) + " (" + Utf16ToUtf8(fault->what) + ")";
}

}  // namespace bw::installer
