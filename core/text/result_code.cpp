#include "core/text/result_code.h"

namespace bw {

// The conversion keeps the bits (two's complement, as C++20 defines it).
std::string ResultCodeText(uint32_t code) { return std::to_string(static_cast<int32_t>(code)); }

}  // namespace bw
