// Feeds arbitrary bytes to the options-block reader as if they followed the
// PreInitialHeader.
#include <cstddef>
#include <cstdint>

#include "package/byte_source.h"
#include "package/options_block.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bw::package::SpanSource in({data, size});
  bw::package::OptionsBlock block;
  bw::package::ReadOptionsBlock(in, block);
  return 0;
}
