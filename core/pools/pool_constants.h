// Constants shared by the stream pools and the delta-record writer and reader.
#pragma once

#include <cstdint>

namespace bw {

// Every byte of a delta record's literal stream is stored combined with this
// byte by exclusive-or, so plain text of a NEW file does not show in the
// package as it stands. Encoder and decoder must use the same value.
inline constexpr uint8_t kLiteralScrambleByte = 0x5A;

}  // namespace bw
