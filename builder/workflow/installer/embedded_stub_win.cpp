/*
 * Returns the stub held in the program's own resource BINARY_SFX, number 999.
 */
#include "builder/workflow/installer/embedded_stub.h"
#include "core/platform/program_resource.h"

namespace bw::builder {

std::span<const uint8_t> EmbeddedStub() { return platform::ProgramResource(u"BINARY_SFX", 999); }

}  // namespace bw::builder
