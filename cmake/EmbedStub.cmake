# cmake -DINPUT=file -DOUTPUT=file.cpp -P EmbedStub.cmake
#
# Writes a C++ source that defines bw::builder::EmbeddedStub() over the bytes
# of INPUT; without INPUT the function returns no bytes.
set(body "")
if(DEFINED INPUT AND NOT INPUT STREQUAL "")
  file(READ "${INPUT}" hex HEX)
  # 0x.., per byte, 32 bytes to a line.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
  set(body "alignas(16) const uint8_t kStub[] = {\n${bytes}\n};\n")
  set(result "{kStub, sizeof(kStub)}")
else()
  set(result "{}")
endif()
file(WRITE "${OUTPUT}.tmp"
"// Generated from the installer stub by cmake/EmbedStub.cmake; not edited by hand.
#include <cstdint>

#include \"builder/workflow/installer/embedded_stub.h\"

namespace bw::builder {
namespace {
${body}}  // namespace

std::span<const uint8_t> EmbeddedStub() { return ${result}; }

}  // namespace bw::builder
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
