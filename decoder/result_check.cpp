/*
 * Verifies the finished target against the NEW list and collects the gaps. CheckResult checks each
 * NEW file for presence and size. Where CheckCrc asks for it and the file is not already marked
 * verified, it also checks the CRC-32C. It then checks listed empty folders and zero-size files
 * when their options are on, and lists legacy files that could not be deleted. ReportShortfalls
 * folds them into one sentence naming at most kNamedShortfalls.
 */
#include "decoder/result_check.h"

#include "core/narration/narration.h"
#include "core/platform/fs.h"
#include "decoder/disk.h"

namespace bw::decoder {
namespace {

constexpr size_t kNamedShortfalls = 10;

}  // namespace

std::vector<Shortfall> CheckResult(DecodeContext& context) {
  std::vector<Shortfall> shortfalls;
  const auto& files = context.new_list.files;
  for (size_t i = 0; i < files.size(); ++i) {
    const FileEntry& entry = files[i];
    const std::u16string relative = context.NewRelative(i);
    const std::u16string path = context.TargetPath(i);
    auto info = platform::GetFileInfo(path);
    if (!info.ok() || info->kind != platform::EntryKind::kFile) {
      // A SAME file missing in place gets the longer text, since the package holds no copy of it.
      shortfalls.push_back({relative, entry.action == ActionType::kSame && context.requested_in_place
                                          ? u"missing; it is unchanged in the new version, so the update "
                                            u"does not carry it and cannot restore it"
                                          : u"missing"});
      continue;
    }
    // A size mismatch ends the checks for that file; no CRC is read.
    if (info->size != entry.size) {
      shortfalls.push_back({relative, Format(u"has %lld bytes where the new version has %lld",
                                             static_cast<int64_t>(info->size), static_cast<int64_t>(entry.size))});
      continue;
    }
    // No read when no CRC check is needed, or when this decode already verified the file; the
    // bound lets `verified` be shorter than the NEW list.
    if (!context.CheckCrc(i) || (i < context.verified.size() && context.verified[i])) continue;
    uint32_t crc = 0;
    if (!disk::FileCrc32c(path, &crc)) {
      shortfalls.push_back({relative, u"cannot be read"});
    } else if (crc != entry.crc) {
      shortfalls.push_back({relative, u"differs from the new version (CRC-32C)"});
    }
  }
  if (context.options.create_empty_folders) {
    for (const FolderEntry& folder : context.empty_folders) {
      // Folders are looked up with the context's follow_links setting; zero-size files below
      // without it.
      auto info = platform::GetFileInfo(context.target_folder + folder.relative_path, context.follow_links);
      if (!info.ok() || info->kind != platform::EntryKind::kDirectory)
        shortfalls.push_back({folder.relative_path, u"folder missing"});
    }
  }
  if (context.options.create_zero_sized_files) {
    for (const ZeroSizeFileEntry& file : context.zero_size_files) {
      auto info = platform::GetFileInfo(context.target_folder + file.FullPath());
      if (!info.ok() || info->kind != platform::EntryKind::kFile || info->size != 0)
        shortfalls.push_back({file.FullPath(), u"zero-size file missing"});
    }
  }
  // Filled during legacy deletion; empty when it did not run.
  for (const auto& relative : context.legacy_left)
    shortfalls.push_back({relative, u"dropped by the new version, but could not be deleted"});
  return shortfalls;
}

void ReportShortfalls(const DecodeContext& context, const std::vector<Shortfall>& shortfalls,
                      std::u16string_view heading, uint32_t result) {
  if (shortfalls.empty()) return;
  std::u16string sentence = Format(u"%s: %lld item(s) are not as the new version has them: ", heading,
                                   static_cast<int64_t>(shortfalls.size()));
  // Example: 14 shortfalls name the first 10, then append "; and 4 more".
  for (size_t i = 0; i < shortfalls.size() && i < kNamedShortfalls; ++i) {
    if (i > 0) sentence += u"; ";
    sentence += Format(u"'%s' %s", shortfalls[i].path, shortfalls[i].why);
  }
  if (shortfalls.size() > kNamedShortfalls)
    sentence += Format(u"; and %lld more", static_cast<int64_t>(shortfalls.size() - kNamedShortfalls));
  context.Report(sentence, result);
}

}  // namespace bw::decoder
