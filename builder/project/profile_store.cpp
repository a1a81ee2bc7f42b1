/*
 * Implements three stores behind ProfileStore: one keeps a ProfileDocument in memory, one is
 * backed by a profile file and one by the per-user registry. WriteText and WriteNumber wrap one
 * value into a span and pass it to the virtual Write, which each store applies as a batch. The
 * file store re-reads and saves the whole file for each batch. The registry store restores earlier
 * values when a later one fails. OpenUserProfileStore picks the registry where the platform has
 * one and the file at the default path otherwise.
 */
#include "builder/project/profile_store.h"

#include <optional>
#include <vector>

#include "builder/project/profile_file.h"
#include "builder/project/project_paths.h"
#include "core/platform/user_folders.h"
#include "core/platform/user_registry.h"
#include "core/text/format.h"
#include "core/text/path.h"

namespace bw::builder {

platform::Status ProfileStore::WriteText(std::u16string_view section, std::u16string_view key,
                                         std::u16string_view value) {
  const ProfileValue one{section, key, value};
  // The span views the local `one`, so it is valid for this call only.
  return Write({&one, 1});
}

platform::Status ProfileStore::WriteNumber(std::u16string_view section, std::u16string_view key, int32_t value) {
  const std::u16string text = Format(u"%d", value);
  // The last field marks the text as a number. The registry store stores such a value as a number,
  // while the document-based stores keep it as text.
  const ProfileValue one{section, key, text, true};
  return Write({&one, 1});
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
  // The number flag is not used here, because the text is already decimal and ReadNumber parses it
  // back.
  for (const ProfileValue& v : values) document_.WriteText(v.section, v.key, v.text);
  return platform::Status::Ok();
}

FileProfileStore::FileProfileStore(std::u16string path) : path_(std::move(path)) {
  platform::Result<ProfileDocument> read = ReadProfileFile(path_);
  // A missing file leaves an empty document and an ok open status, because the first write creates
  // the file. Any other read error is kept for open_status(), and reads then see an empty
  // document.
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
    // document_ is replaced even if the save below fails, so reads then reflect the file as it was
    // just read.
    document_ = std::move(*read);
  } else if (read.status().kind() != platform::ErrorKind::kNotFound) {
    // Saving over a file that cannot be read would lose what it holds.
    return read.status();
  } else {
    const std::u16string_view folder = ParentPath(path_);
    // The folder is created only on kNotFound, so the save below can create the file inside it.
    if (!folder.empty()) CreateFolderPath(folder);
  }
  // The changes go to a copy, and document_ takes them only once the save has succeeded.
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

namespace {

// The leading decimal integer, as a profile file reads a number: an optional
// sign, then digits up to the first other character, wrapping past 32 bits.
int32_t LeadingNumber(std::u16string_view text) {
  // Leading spaces and tabs are skipped here, because registry text has not been trimmed the way a
  // profile value has.
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  uint32_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) value = value * 10u + (text[i] - u'0');
  // The arithmetic wraps as in the profile reader: "-1" becomes 4294967295, and the cast turns it
  // back into -1.
  return static_cast<int32_t>(negative ? 0u - value : value);
}

}  // namespace

RegistryProfileStore::RegistryProfileStore(std::u16string_view company, std::u16string_view application)
    : key_(u"Software\\") {
  // The key becomes "Software\\<company>\\<application>".
  key_.append(company);
  key_ += u'\\';
  key_.append(application);
}

std::u16string RegistryProfileStore::SectionKey(std::u16string_view section) const {
  std::u16string key = key_;
  // The unnamed section maps to the application key itself, and any other section becomes a subkey
  // of it.
  if (!section.empty()) {
    key += u'\\';
    key.append(section);
  }
  return key;
}

std::u16string RegistryProfileStore::ReadText(std::u16string_view section, std::u16string_view key,
                                              std::u16string_view fallback) const {
  platform::Result<platform::RegistryValue> value = platform::ReadUserRegistryValue(SectionKey(section), key);
  if (!value.ok()) return std::u16string(fallback);
  // A stored number comes back as signed decimal, so 4294967295 reads as "-1".
  if (value->type == platform::RegistryValue::Type::kNumber)
    return Format(u"%d", static_cast<int32_t>(value->number));
  return std::move(value->text);
}

int32_t RegistryProfileStore::ReadNumber(std::u16string_view section, std::u16string_view key,
                                         int32_t fallback) const {
  platform::Result<platform::RegistryValue> value = platform::ReadUserRegistryValue(SectionKey(section), key);
  if (!value.ok()) return fallback;
  if (value->type == platform::RegistryValue::Type::kNumber) return static_cast<int32_t>(value->number);
  // A text value reads as a number the way a profile value would, giving 0 when no digits lead.
  return LeadingNumber(value->text);
}

platform::Status RegistryProfileStore::Write(std::span<const ProfileValue> values) {
  // What each value was before, to put back should a later one fail.
  struct Previous {
    std::u16string key;
    // Views the caller's key text, which lives in the values span for the whole call.
    std::u16string_view name;
    std::optional<platform::RegistryValue> value;
  };
  std::vector<Previous> written;
  for (const ProfileValue& v : values) {
    std::u16string key = SectionKey(v.section);
    // The old value is read before writing, and any failed read counts as absent, so a rollback
    // deletes that value.
    platform::Result<platform::RegistryValue> before = platform::ReadUserRegistryValue(key, v.key);
    // Number-flagged text is parsed and its bits are stored unsigned, so "-3" is stored as
    // 4294967293.
    const platform::RegistryValue value = v.number ? platform::RegistryValue::Number(static_cast<uint32_t>(
                                                         LeadingNumber(v.text)))
                                                   : platform::RegistryValue::Text(v.text);
    platform::Status status = platform::WriteUserRegistryValue(key, v.key, value);
    if (!status.ok()) {
      // Earlier writes are undone newest first, giving each name back the value it held before the
      // batch.
      for (auto it = written.rbegin(); it != written.rend(); ++it) {
        if (it->value) platform::WriteUserRegistryValue(it->key, it->name, *it->value);
        else platform::DeleteUserRegistryValue(it->key, it->name);
      }
      return status;
    }
    // A value is recorded only after its write succeeded, so the failing value itself is never
    // rolled back.
    written.push_back({std::move(key), v.key,
                       before.ok() ? std::optional<platform::RegistryValue>(std::move(*before)) : std::nullopt});
  }
  return platform::Status::Ok();
}

UserProfileStore OpenUserProfileStore() {
  UserProfileStore result;
  // The choice is made at compile time, and the file-store path below runs only where the platform
  // has no registry.
  if constexpr (platform::kHasUserRegistry) {
    result.store = std::make_unique<RegistryProfileStore>(kProfileCompany, kProfileApplication);
    return result;
  }
  platform::Result<std::u16string> path = FileProfileStore::DefaultPath();
  // Without a config folder the result carries only the problem and no store.
  if (!path.ok()) {
    result.problem = path.status();
    return result;
  }
  auto store = std::make_unique<FileProfileStore>(*path);
  // A store whose file could not be read is still returned, with the read error as the problem.
  result.problem = store->open_status();
  result.store = std::move(store);
  return result;
}

}  // namespace bw::builder
