// The last step of every decode: a decode reports success only when the
// target really holds the new version.
#pragma once

#include <string>
#include <vector>

#include "decoder/decode_context.h"

namespace bw::decoder {

struct Shortfall {
  std::u16string path;  // relative to the target
  std::u16string why;
};

// Every NEW file at its final place with its listed size (and CRC-32C when
// verify is on or its size settles nothing, unless this decode has just
// checked it); every listed empty
// folder and zero-size file, when those options are on; every legacy file
// gone, when legacy deletion ran. Returns what is not so.
std::vector<Shortfall> CheckResult(DecodeContext& context);

// Reports the shortfalls, naming the first few and counting the rest.
void ReportShortfalls(const DecodeContext& context, const std::vector<Shortfall>& shortfalls,
                      std::u16string_view heading, uint32_t result);

}  // namespace bw::decoder
