#include "core/platform/program_resource.h"

namespace bw::platform {

// ELF programs have no resource section; data goes in as arrays instead.
std::span<const uint8_t> ProgramResource(std::u16string_view /*type*/, uint16_t /*id*/) { return {}; }

}  // namespace bw::platform
