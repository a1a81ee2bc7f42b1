// Data compiled into the running program as a resource (Windows keeps such
// resources in the executable's resource section). The builder finds the
// installer stub it carries this way.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace bw::platform {

// The bytes of the resource of `type` with the numeric identifier `id` in the
// running program's own module; they stay valid as long as the program runs.
// Empty when there is no such resource (always, on systems without them).
std::span<const uint8_t> ProgramResource(std::u16string_view type, uint16_t id);

}  // namespace bw::platform
