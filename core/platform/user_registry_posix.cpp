/*
 * Stands in for the user registry on systems without one: every call, whatever its name or value,
 * fails with kUnsupported and a message naming the key.
 */
#include "core/platform/user_registry.h"

#include "core/text/utf16.h"

namespace bw::platform {
namespace {

// The code 0 shows that no system error lies behind this status.
Status NoRegistry(std::u16string_view key) {
  return Status::Error(ErrorKind::kUnsupported, 0, "registry key '" + Utf16ToUtf8(key) +
                                                       "': this system has no settings registry");
}

}  // namespace

Result<RegistryValue> ReadUserRegistryValue(std::u16string_view key, std::u16string_view) { return NoRegistry(key); }

Status WriteUserRegistryValue(std::u16string_view key, std::u16string_view, const RegistryValue&) {
  return NoRegistry(key);
}

Status DeleteUserRegistryValue(std::u16string_view key, std::u16string_view) { return NoRegistry(key); }

Status DeleteUserRegistryTree(std::u16string_view key) { return NoRegistry(key); }

}  // namespace bw::platform
