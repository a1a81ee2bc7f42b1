// The installer stub the builder carries inside itself. On Windows it is the
// resource "BINARY_SFX"/999; elsewhere the build turns the stub program into
// a byte array linked into this library.
#pragma once

#include <cstdint>
#include <span>

namespace bw::builder {

// The stub's bytes; empty when the builder was built without a stub.
std::span<const uint8_t> EmbeddedStub();

}  // namespace bw::builder
