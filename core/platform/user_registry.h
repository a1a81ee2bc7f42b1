// The per-user branch of the system's settings registry, where Windows
// programs keep their settings: HKEY_CURRENT_USER\<key>\<name>. Other systems
// have no such store: there kHasUserRegistry is false, every call returns
// kUnsupported, and a program keeps its settings in a file instead.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/platform/status.h"

namespace bw::platform {

#ifdef _WIN32
inline constexpr bool kHasUserRegistry = true;
#else
inline constexpr bool kHasUserRegistry = false;
#endif

// A value as the registry holds it: a string (REG_SZ) or a 32-bit number
// (REG_DWORD). Values of any other type are not ours and read as an error.
struct RegistryValue {
  enum class Type : uint8_t { kText, kNumber };
  Type type = Type::kText;
  std::u16string text;  // kText
  uint32_t number = 0;  // kNumber

  static RegistryValue Text(std::u16string_view text) { return {Type::kText, std::u16string(text), 0}; }
  static RegistryValue Number(uint32_t number) { return {Type::kNumber, {}, number}; }
  bool operator==(const RegistryValue&) const = default;
};

// `key` is a path below HKEY_CURRENT_USER with backslashes, such as
// u"Software\\Maker\\Program\\Section"; `name` "" is the key's default value.
// kNotFound when the key or the value is missing; kInvalidArgument when the
// value has another type. Messages name the key, the value and the cause.
Result<RegistryValue> ReadUserRegistryValue(std::u16string_view key, std::u16string_view name);
// Creates the key and the keys above it when missing.
Status WriteUserRegistryValue(std::u16string_view key, std::u16string_view name, const RegistryValue& value);
// Ok when the key or the value is already gone.
Status DeleteUserRegistryValue(std::u16string_view key, std::u16string_view name);
// Removes the key with everything below it; ok when it is already gone.
Status DeleteUserRegistryTree(std::u16string_view key);

}  // namespace bw::platform
