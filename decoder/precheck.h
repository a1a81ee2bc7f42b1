// Before the first byte reaches the target: does the OLD folder hold the
// version this package updates? A package applied to the wrong folder (another
// application, another version, files the user changed) would otherwise write
// its new files and folders there and only then fail on the first delta.
#pragma once

#include <cstdint>

#include "decoder/decode_context.h"

namespace bw::decoder {

// Checks each OLD file a delta or a CPY1 copy starts from, and each
// unchanged (SAME) file, by size and CRC-32C. A file whose NEW place
// already holds its NEW content passes, so a rerun after an interruption
// goes on; so does a source kept by an interrupted run (a backup, a held
// copy). → kOk, or kWrongFolder after naming the first file that fails and
// counting the others. Reads each file at most once; what it learns stays in
// the context's facts for the block loop.
uint32_t CheckStartingPoint(DecodeContext& context);

}  // namespace bw::decoder
