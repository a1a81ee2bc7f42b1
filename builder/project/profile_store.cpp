#include "builder/project/profile_store.h"

#include "builder/project/profile_file.h"
#include "builder/project/project_paths.h"
#include "core/platform/user_folders.h"
#include "core/text/format.h"
#include "core/text/path.h"

namespace bw::builder {

platform::Status ProfileStore::WriteText(std::u16string_view section, std::u16string_view key,
                                         std::u16string_view value) {
  const ProfileValue one{section, key, value};
  return Write({&one, 1});
}

platform::Status ProfileStore::WriteNumber(std::u16string_view section, std::u16string_view key, int32_t value) {
  return WriteText(section, key, Format(u"%d", value));
}

std::u16string MemoryProfileStore::ReadText(std::u16string_view section, std::u16string_view key,
                                            std::u16string_view fallback) const {
  return document_.ReadText(section, key, fallback);
}

int32_t MemoryProfileStore::ReadNumber(std::u16string_view section, std::u16string_view key,
                                       int32_t fallback) const {
  return document_.ReadNumber(section, key, fallback);
}

platform::Status MemoryProfileStore::Write(std::span<const ProfileValue> values) {
  for (const ProfileValue& v : values) document_.WriteText(v.section, v.key, v.text);
  return platform::Status::Ok();
}

FileProfileStore::FileProfileStore(std::u16string path) : path_(std::move(path)) {
  platform::Result<ProfileDocument> read = ReadProfileFile(path_);
  if (read.ok())
    document_ = std::move(*read);
  else if (read.status().kind() != platform::ErrorKind::kNotFound)
    open_status_ = read.status();
}

platform::Result<std::u16string> FileProfileStore::DefaultPath() {
  platform::Result<std::u16string> folder = platform::UserConfigFolder();
  if (!folder.ok()) return folder.status();
  return *folder + u"brambleworth\\builder.ini";
}

platform::Status FileProfileStore::Write(std::span<const ProfileValue> values) {
  // Another program may have written since: start from the file as it is now.
  platform::Result<ProfileDocument> read = ReadProfileFile(path_);
  if (read.ok()) {
    document_ = std::move(*read);
  } else if (read.status().kind() != platform::ErrorKind::kNotFound) {
    // Saving over a file that cannot be read would lose what it holds.
    return read.status();
  } else {
    const std::u16string_view folder = ParentPath(path_);
    if (!folder.empty()) CreateFolderPath(folder);
  }
  ProfileDocument changed = document_;
  for (const ProfileValue& v : values) changed.WriteText(v.section, v.key, v.text);
  platform::Status saved = WriteProfileFile(path_, changed);
  if (saved.ok()) document_ = std::move(changed);
  return saved;
}

std::u16string FileProfileStore::ReadText(std::u16string_view section, std::u16string_view key,
                                          std::u16string_view fallback) const {
  return document_.ReadText(section, key, fallback);
}

int32_t FileProfileStore::ReadNumber(std::u16string_view section, std::u16string_view key, int32_t fallback) const {
  return document_.ReadNumber(section, key, fallback);
}

}  // namespace bw::builder
