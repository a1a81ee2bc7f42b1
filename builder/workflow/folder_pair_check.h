// Whether two folders make a pair the workflow can analyse and build: both
// exist, they differ, neither is a drive or file-system root, they lie on one
// drive, and neither lies inside the other. The same rules the encoder applies
// when it builds, checked before a run so the publisher is told in words.
#pragma once

#include <string>
#include <string_view>

namespace bw::builder {

inline constexpr std::u16string_view kFolderPairCaption = u"Folders seem to be too different!";
inline constexpr std::u16string_view kNotFoldersText =
    u"Parameters do not seem to be folders! Please select two different folders!";
inline constexpr std::u16string_view kSameFoldersText =
    u"Please select two different folders! Same folders create a Zero-DELTA!";
inline constexpr std::u16string_view kDriveRootText =
    u"Folders cannot be logical drives. Please select two different folders!";
inline constexpr std::u16string_view kDifferentDrivesText =
    u"Folders seem to be located on two different logical drives. They may be too different! Please select two "
    u"different folders!";
inline constexpr std::u16string_view kSubfolderText =
    u"One folder cannot be a subfolder of the other! Please select two different folders!";

// The form in which the workflow keeps and compares a folder: '/' turned into
// '\', exactly one final backslash (the file-system root is "\"), and on
// Windows, where letter case does not name another folder, lower-cased. Empty
// stays empty.
std::u16string WorkflowFolder(std::u16string_view folder);

// A folder in workflow form that is a whole drive: "X:\" on Windows, and the
// file-system root "\" on every system.
bool IsDriveRootFolder(std::u16string_view folder);
// Two folders in workflow form on different Windows drives ("C:\a\" and
// "D:\b\"). Never on other systems, where drive letters mean nothing.
bool OnDifferentDrives(std::u16string_view source, std::u16string_view target);

struct FolderPairVerdict {
  std::u16string source;       // in workflow form
  std::u16string target;
  std::u16string_view refusal;  // empty when accepted; shown with kFolderPairCaption

  bool accepted() const { return refusal.empty(); }
};

// Checks in this order: both are existing folders (a link to one is not),
// they differ, neither is a drive root, they share the drive, neither lies
// inside the other.
FolderPairVerdict CheckFolderPair(std::u16string_view source, std::u16string_view target);

}  // namespace bw::builder
