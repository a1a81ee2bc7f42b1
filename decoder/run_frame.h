// The frame around one decode as the exported entry point runs it: banner,
// event log, header pre-read, metadata, the request to close a running
// application, progress, and the result.
#pragma once

#include <cstdint>

#include "brambleworth_decoder.h"

namespace bw::decoder {

// Runs one decode for `request`. Never throws: an exception becomes 105,
// except in fuzz builds (BW_FUZZING), where it ends the process.
uint32_t DecodeMain(const DecodeRequest& request);

// Fills the decoder's version pairs, leaving the other bytes untouched.
void GetVersions(ComponentVersions& versions);

}  // namespace bw::decoder
