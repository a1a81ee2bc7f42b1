/*
 * Reads, writes and deletes values below HKEY_CURRENT_USER through the wide-character registry
 * calls. Each function converts key and name with win::Wide and opens the key with only the access
 * right its job needs. KeyCloser then closes the key on every return, and Failed turns a failure
 * code into a Status whose message shows the full key path. Reading retries while the value
 * outgrows the buffer, and deleting counts a missing key or value as done.
 */
#include <cstring>

#include "core/platform/user_registry.h"
#include "core/platform/win_util.h"
#include "core/text/utf16.h"

namespace bw::platform {
namespace {

// Closes a registry key when the scope ends.
class KeyCloser {
 public:
  explicit KeyCloser(HKEY key) : key_(key) {}
  ~KeyCloser() {
    if (key_ != nullptr) ::RegCloseKey(key_);
  }
  // The closer cannot be copied, so each handle is closed once.
  KeyCloser(const KeyCloser&) = delete;
  KeyCloser& operator=(const KeyCloser&) = delete;

 private:
  HKEY key_;
};

// "HKEY_CURRENT_USER\<key>" or "HKEY_CURRENT_USER\<key>\<name>", as the
// messages name them.
std::u16string Shown(std::u16string_view key, std::u16string_view name) {
  // Key Software\A with name B shows as HKEY_CURRENT_USER\Software\A\B; an empty name, such as the
  // default value's, shows the key alone.
  std::u16string shown = u"HKEY_CURRENT_USER\\";
  shown.append(key);
  if (!name.empty()) {
    shown += u'\\';
    shown.append(name);
  }
  return shown;
}

Status Failed(LSTATUS code, std::string_view operation, std::u16string_view key, std::u16string_view name) {
  return win::FromWin32(static_cast<DWORD>(code), operation, Shown(key, name));
}

}  // namespace

Result<RegistryValue> ReadUserRegistryValue(std::u16string_view key, std::u16string_view name) {
  const std::wstring wide_key = win::Wide(key);
  const std::wstring wide_name = win::Wide(name);
  HKEY handle = nullptr;
  LSTATUS code = ::RegOpenKeyExW(HKEY_CURRENT_USER, wide_key.c_str(), 0, KEY_QUERY_VALUE, &handle);
  if (code != ERROR_SUCCESS) return Failed(code, "open registry key", key, {});
  KeyCloser closer(handle);

  // The value may change between asking its size and reading it: ask again
  // until the buffer holds it.
  std::u16string data(64, u'\0');
  DWORD type = 0;
  for (;;) {
    DWORD bytes = static_cast<DWORD>(data.size() * sizeof(char16_t));
    code = ::RegQueryValueExW(handle, wide_name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &bytes);
    if (code == ERROR_MORE_DATA) {
      // The call reported the needed size in bytes, and the extra unit covers an odd count: 131
      // bytes gives 66 units, which is 132 bytes.
      data.resize(bytes / sizeof(char16_t) + 1);
      continue;
    }
    if (code != ERROR_SUCCESS) return Failed(code, "read registry value", key, name);
    // The buffer is trimmed to the whole units received, so a 4-byte REG_DWORD leaves two.
    data.resize(bytes / sizeof(char16_t));
    if (type == REG_DWORD) {
      // A REG_DWORD of any other size falls through to the type error below.
      if (bytes != sizeof(uint32_t)) break;
      uint32_t number = 0;
      std::memcpy(&number, data.data(), sizeof number);
      return RegistryValue::Number(number);
    }
    // REG_EXPAND_SZ is returned as stored, with no environment references expanded.
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
      // Stored strings usually end in a null, but nothing makes them.
      while (!data.empty() && data.back() == u'\0') data.pop_back();
      return RegistryValue::Text(data);
    }
    // Any other type, such as binary data, is reported as neither a string nor a number.
    break;
  }
  return Status::Error(ErrorKind::kInvalidArgument, 0,
                       "read registry value '" + Utf16ToUtf8(Shown(key, name)) + "': neither a string nor a number");
}

Status WriteUserRegistryValue(std::u16string_view key, std::u16string_view name, const RegistryValue& value) {
  const std::wstring wide_key = win::Wide(key);
  const std::wstring wide_name = win::Wide(name);
  HKEY handle = nullptr;
  // Opens the key when it exists, else creates it and any missing keys above it.
  LSTATUS code = ::RegCreateKeyExW(HKEY_CURRENT_USER, wide_key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_SET_VALUE, nullptr, &handle, nullptr);
  if (code != ERROR_SUCCESS) return Failed(code, "create registry key", key, {});
  KeyCloser closer(handle);
  if (value.type == RegistryValue::Type::kNumber) {
    const DWORD number = value.number;
    code = ::RegSetValueExW(handle, wide_name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                            sizeof number);
  } else {
    // The stored string carries its terminating null.
    const DWORD bytes = static_cast<DWORD>((value.text.size() + 1) * sizeof(char16_t));
    // Text is always written as REG_SZ, so a value read as REG_EXPAND_SZ and written back changes
    // type.
    code = ::RegSetValueExW(handle, wide_name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.text.c_str()),
                            bytes);
  }
  if (code != ERROR_SUCCESS) return Failed(code, "write registry value", key, name);
  return Status::Ok();
}

Status DeleteUserRegistryValue(std::u16string_view key, std::u16string_view name) {
  const std::wstring wide_key = win::Wide(key);
  const std::wstring wide_name = win::Wide(name);
  HKEY handle = nullptr;
  LSTATUS code = ::RegOpenKeyExW(HKEY_CURRENT_USER, wide_key.c_str(), 0, KEY_SET_VALUE, &handle);
  // Only a missing key counts as done; any other failure to open is an error.
  if (code == ERROR_FILE_NOT_FOUND) return Status::Ok();
  if (code != ERROR_SUCCESS) return Failed(code, "open registry key", key, {});
  KeyCloser closer(handle);
  code = ::RegDeleteValueW(handle, wide_name.c_str());
  if (code != ERROR_SUCCESS && code != ERROR_FILE_NOT_FOUND) return Failed(code, "delete registry value", key, name);
  return Status::Ok();
}

Status DeleteUserRegistryTree(std::u16string_view key) {
  const std::wstring wide_key = win::Wide(key);
  const LSTATUS code = ::RegDeleteTreeW(HKEY_CURRENT_USER, wide_key.c_str());
  if (code != ERROR_SUCCESS && code != ERROR_FILE_NOT_FOUND) return Failed(code, "delete registry key", key, {});
  // Some systems leave the emptied key itself behind.
  const LSTATUS removed = ::RegDeleteKeyW(HKEY_CURRENT_USER, wide_key.c_str());
  // The tree delete may already have removed the key, so not finding it here is success too.
  if (removed != ERROR_SUCCESS && removed != ERROR_FILE_NOT_FOUND) return Failed(removed, "delete registry key", key, {});
  return Status::Ok();
}

}  // namespace bw::platform
