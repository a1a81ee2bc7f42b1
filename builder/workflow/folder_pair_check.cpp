/*
 * Brings folders into one comparable form and judges a source and target pair by running the
 * refusal checks in a fixed order. The first check that fails gives the refusal. The later checks
 * rely on both strings already being in that form.
 */
#include "builder/workflow/folder_pair_check.h"

#include <algorithm>

#include "core/platform/fs.h"
#include "core/text/path.h"
#include "core/text/utf16.h"

namespace bw::builder {

namespace {

#if defined(_WIN32)
constexpr bool kWindowsDrives = true;
#else
constexpr bool kWindowsDrives = false;
#endif

}  // namespace

std::u16string WorkflowFolder(std::u16string_view folder) {
  std::u16string path = WithBackslashes(folder);
  if (path.empty()) return path;
  // A path made only of separators, such as "//", is returned directly as the root "\".
  if (std::all_of(path.begin(), path.end(), [](char16_t c) { return c == kPathSeparator; })) return u"\\";
  path = AsFolderRoot(path);
  return kWindowsDrives ? ToLowerAscii(path) : path;
}

bool IsDriveRootFolder(std::u16string_view folder) {
  return folder == u"\\" || (kWindowsDrives && folder.size() == 3 && HasDrivePrefix(folder));
}

bool OnDifferentDrives(std::u16string_view source, std::u16string_view target) {
  return kWindowsDrives && HasDrivePrefix(source) && HasDrivePrefix(target) && source[0] != target[0];
}

FolderPairVerdict CheckFolderPair(std::u16string_view source, std::u16string_view target) {
  FolderPairVerdict verdict{WorkflowFolder(source), WorkflowFolder(target), {}};
  const std::u16string& s = verdict.source;
  const std::u16string& t = verdict.target;
  // Existence is tested first, so the later checks compare real folders. The closing prefix test
  // holds because each form ends in exactly one backslash, so "c:\a\" is no prefix of "c:\ab\".
  if (s.empty() || t.empty() || !platform::IsDirectory(s) || !platform::IsDirectory(t))
    verdict.refusal = kNotFoldersText;
  else if (s == t)
    verdict.refusal = kSameFoldersText;
  else if (IsDriveRootFolder(s) || IsDriveRootFolder(t))
    verdict.refusal = kDriveRootText;
  else if (OnDifferentDrives(s, t))
    verdict.refusal = kDifferentDrivesText;
  else if (s.starts_with(t) || t.starts_with(s))
    verdict.refusal = kSubfolderText;
  return verdict;
}

}  // namespace bw::builder
