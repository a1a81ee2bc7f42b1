#include "archiver/host_files.h"

#include <algorithm>
#include <optional>

#include "core/platform/arguments.h"
#include "core/platform/fs.h"
#include "core/platform/terminal.h"
#include "core/text/utf16.h"

namespace bw::archiver::host {
namespace {

namespace bp = bw::platform;

// The platform layer takes UTF-16 paths where '\' and '/' both separate
// names. A POSIX name may hold a '\' of its own and need not be UTF-8: such a
// path has no faithful UTF-16 form and is reported as unusable rather than
// turned into another one.
std::optional<std::u16string> SystemForm(const std::string& path) {
  if (kSeparator == '/' && path.find('\\') != std::string::npos) return std::nullopt;
  return DecodeUtf8(path);
}

std::optional<bp::FileInfo> InfoOf(const std::string& path, bool follow_links) {
  const std::optional<std::u16string> system = SystemForm(path);
  if (!system) return std::nullopt;
  bp::Result<bp::FileInfo> info = bp::GetFileInfo(*system, follow_links);
  if (!info) return std::nullopt;
  return *info;
}

File Open(const std::string& path, bp::OpenMode mode) {
  const std::optional<std::u16string> system = SystemForm(path);
  if (!system) return nullptr;
  bp::Result<std::unique_ptr<bp::File>> file = bp::OpenFile(*system, mode);
  if (!file) return nullptr;
  return std::move(*file);
}

}  // namespace

#if defined(_WIN32)
const char kSeparator = '\\';
// An option may start with '/' as Windows programs accept it; paths here
// begin with a drive letter or "\\".
bool IsOptionStart(char c) { return c == '-' || c == '/'; }
#else
const char kSeparator = '/';
// Absolute paths begin with '/', so only '-' can start an option here.
bool IsOptionStart(char c) { return c == '-'; }
#endif

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == kSeparator || folder.back() == '/') return folder + name;
  return folder + kSeparator + name;
}

bool IsFolder(const std::string& path) {
  const std::optional<bp::FileInfo> info = InfoOf(path, true);
  return info && info->kind == bp::EntryKind::kDirectory;
}

bool IsFile(const std::string& path) {
  const std::optional<bp::FileInfo> info = InfoOf(path, true);
  return info && info->kind == bp::EntryKind::kFile;
}

Kind KindOf(const std::string& path) {
  const std::optional<bp::FileInfo> info = InfoOf(path, false);
  if (!info) return Kind::kMissing;
  switch (info->kind) {
    case bp::EntryKind::kFile: return Kind::kFile;
    case bp::EntryKind::kDirectory: return Kind::kFolder;
    case bp::EntryKind::kSymlink: return Kind::kLink;
    default: return Kind::kOther;
  }
}

bool ListFolder(const std::string& path, std::vector<FolderItem>* items, std::string* error) {
  items->clear();
  const std::optional<std::u16string> system = SystemForm(path);
  if (!system) {
    *error = "the path has no form the system can use";
    return false;
  }
  bp::Result<std::vector<bp::ListedEntry>> listed = bp::ListDirectory(*system);
  if (!listed) {
    *error = listed.status().message();
    return false;
  }
  for (const bp::ListedEntry& entry : *listed) {
    FolderItem item;
    item.name = Utf16ToUtf8(entry.name);
    bp::FileInfo info = entry.info;
    if (info.kind == bp::EntryKind::kSymlink) {
      // A link to a file is read through; a link to a folder is never entered.
      const std::optional<bp::FileInfo> target = InfoOf(Join(path, item.name), true);
      if (!target || target->kind != bp::EntryKind::kFile) continue;
      info = *target;
    }
    if (info.kind == bp::EntryKind::kDirectory) {
      item.is_folder = true;
    } else if (info.kind == bp::EntryKind::kFile) {
      item.size = info.size;
    } else {
      continue;  // devices, pipes, sockets
    }
    items->push_back(std::move(item));
  }
  // The listing comes in UTF-16 order; names beyond U+FFFF sort differently
  // in UTF-8, the order archives have always had.
  std::sort(items->begin(), items->end(), [](const FolderItem& a, const FolderItem& b) { return a.name < b.name; });
  return true;
}

File OpenForReading(const std::string& path) { return Open(path, bp::OpenMode::kRead); }

File OpenForWriting(const std::string& path) { return Open(path, bp::OpenMode::kCreate); }

bool CreateFolder(const std::string& path) {
  const std::optional<std::u16string> system = SystemForm(path);
  return system && bp::CreateDirectory(*system).ok() && KindOf(path) == Kind::kFolder;
}

bool CreateFolders(const std::string& path) {
  const std::optional<std::u16string> system = SystemForm(path);
  return system && bp::CreateDirectories(*system).ok() && IsFolder(path);
}

bool RemoveFile(const std::string& path) {
  const std::optional<std::u16string> system = SystemForm(path);
  return system && bp::DeleteFile(*system).ok();
}

bool RenameReplacing(const std::string& from, const std::string& to) {
  const std::optional<std::u16string> system_from = SystemForm(from);
  const std::optional<std::u16string> system_to = SystemForm(to);
  return system_from && system_to && bp::RenameReplace(*system_from, *system_to).ok();
}

bool FolderHasEntries(const std::string& path) {
  const std::optional<std::u16string> system = SystemForm(path);
  if (!system) return false;
  bp::Result<std::vector<bp::ListedEntry>> listed = bp::ListDirectory(*system);
  // A name the system cannot represent is still an entry.
  if (!listed) return listed.status().kind() == bp::ErrorKind::kInvalidArgument;
  return !listed->empty();
}

bw::platform::NativePath NativeForm(const std::string& path) {
  const std::optional<std::u16string> system = SystemForm(path);
  if (!system) return {};
  bp::Result<bp::NativePath> native = bp::EncodeNativePath(*system);
  return native ? *native : bp::NativePath();
}

bool OutputIsTerminal() { return bp::IsTerminal(bp::StandardStream::kOutput); }

std::vector<std::string> CommandLineArguments(int argc, char** argv) { return bp::Utf8Arguments(argc, argv); }

}  // namespace bw::archiver::host
