// The per-user store of the builder's own settings, those that belong to no
// project: the recent-project list, the folder history, window and wizard
// choices ("GUIData" and "ProjectData"). Values are named by section and key
// as in a profile file; the section "" holds values that belong to no
// section. Hosts talk to this interface only, so the backing can differ by
// system: a settings file under $XDG_CONFIG_HOME on Linux (FileProfileStore),
// the user's registry key on Windows, memory for tests and scripted runs.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "builder/project/profile_document.h"
#include "core/platform/status.h"

namespace bw::builder {

// One value to write. A file keeps every value as text; the registry keeps a
// number as a number, so `number` says which it is (its text is then the
// decimal form).
struct ProfileValue {
  std::u16string_view section;
  std::u16string_view key;
  std::u16string_view text;
  bool number = false;
};

class ProfileStore {
 public:
  virtual ~ProfileStore() = default;

  // `fallback` when the value is missing.
  virtual std::u16string ReadText(std::u16string_view section, std::u16string_view key,
                                  std::u16string_view fallback = {}) const = 0;
  virtual int32_t ReadNumber(std::u16string_view section, std::u16string_view key, int32_t fallback = 0) const = 0;
  // Writes the values together (a file store saves once). A failure leaves
  // the stored values as they were; the message names where the store keeps
  // its values and the cause.
  virtual platform::Status Write(std::span<const ProfileValue> values) = 0;

  platform::Status WriteText(std::u16string_view section, std::u16string_view key, std::u16string_view value);
  platform::Status WriteNumber(std::u16string_view section, std::u16string_view key, int32_t value);
};

// Keeps the values in memory only: for tests, and for scripted runs that
// must not change the user's settings.
class MemoryProfileStore : public ProfileStore {
 public:
  std::u16string ReadText(std::u16string_view section, std::u16string_view key,
                          std::u16string_view fallback = {}) const override;
  int32_t ReadNumber(std::u16string_view section, std::u16string_view key, int32_t fallback = 0) const override;
  platform::Status Write(std::span<const ProfileValue> values) override;

  const ProfileDocument& document() const { return document_; }

 private:
  ProfileDocument document_;
};

// Keeps the values in one profile file. Reads come from the file as it was
// when the store was opened or last written; every write reads the file again,
// changes the values and saves it whole (see profile_file.h), so two
// programs sharing the file lose nothing but a race on the same value.
class FileProfileStore : public ProfileStore {
 public:
  // A missing file reads as empty; its folder is created on the first write.
  explicit FileProfileStore(std::u16string path);

  // The store of this user on this system: "brambleworth\builder.ini" in the
  // user's configuration folder.
  static platform::Result<std::u16string> DefaultPath();

  const std::u16string& path() const { return path_; }
  // Why the file could not be read when the store was opened (ok when it
  // could, or did not exist); its values then read as missing.
  const platform::Status& open_status() const { return open_status_; }

  std::u16string ReadText(std::u16string_view section, std::u16string_view key,
                          std::u16string_view fallback = {}) const override;
  int32_t ReadNumber(std::u16string_view section, std::u16string_view key, int32_t fallback = 0) const override;
  platform::Status Write(std::span<const ProfileValue> values) override;

 private:
  std::u16string path_;
  ProfileDocument document_;
  platform::Status open_status_;
};

// Keeps the values in the user's part of the system registry, one key per
// section: HKEY_CURRENT_USER\Software\<company>\<application>\<section>
// (the section "" is the application's key itself). Numbers are stored as
// numbers and strings as strings; either reads as the other (a string as its
// leading decimal integer). Reads see the registry as it is now, so two
// programs sharing the key see each other's writes at once.
class RegistryProfileStore : public ProfileStore {
 public:
  RegistryProfileStore(std::u16string_view company, std::u16string_view application);

  // "Software\<company>\<application>", below HKEY_CURRENT_USER.
  const std::u16string& key() const { return key_; }

  std::u16string ReadText(std::u16string_view section, std::u16string_view key,
                          std::u16string_view fallback = {}) const override;
  int32_t ReadNumber(std::u16string_view section, std::u16string_view key, int32_t fallback = 0) const override;
  // A failure part way puts back the values already written.
  platform::Status Write(std::span<const ProfileValue> values) override;

 private:
  std::u16string SectionKey(std::u16string_view section) const;

  std::u16string key_;
};

// The names of the builder's own registry key.
inline constexpr std::u16string_view kProfileCompany = u"Vantu CORPORATION";
inline constexpr std::u16string_view kProfileApplication = u"Brambleworth(R) v2.59.127c";

// The store of this user's builder settings on this system: the registry key
// above where the system has a registry, the profile file of
// FileProfileStore::DefaultPath elsewhere. `problem` says why the stored
// settings could not be read (the store then starts from the defaults); a
// null store means there is nowhere to keep them at all.
struct UserProfileStore {
  std::unique_ptr<ProfileStore> store;
  platform::Status problem;
};
UserProfileStore OpenUserProfileStore();

}  // namespace bw::builder
