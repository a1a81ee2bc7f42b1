/*
 * Gives each reproduction action its short label and builds an entry's path by joining its folder
 * and name with a backslash.
 */
#include "package/file_entry.h"

namespace bw {

const char16_t* ActionLabel(ActionType action) {
  switch (action) {
    case ActionType::kNew: return u"NEW";
    case ActionType::kUpd: return u"UPD";
    case ActionType::kSame: return u"SAME";
    case ActionType::kCpy1: return u"CPY1";
    case ActionType::kCpy2: return u"CPY2";
    // kNone, kOpenFailed and any other value land here.
    default: return u"";
  }
}

namespace {
std::u16string Join(const std::u16string& directory, const std::u16string& name) {
  if (directory.empty()) return name;
  std::u16string path = directory;
  path += u'\\';
  path += name;
  return path;
}
}  // namespace

std::u16string FileEntry::FullPath() const { return Join(directory, name); }
std::u16string ZeroSizeFileEntry::FullPath() const { return Join(directory, name); }

}  // namespace bw
