// The end of a decode: empty folders, zero-sized files, files carried as list
// entries only, the summary, the trailer check, the rollback swap, legacy
// deletion and the result.
#pragma once

#include <cstdint>

#include "decoder/block_loop.h"
#include "decoder/decode_context.h"
#include "package/byte_source.h"

namespace bw::decoder {

// Runs the finishing steps after the block loop and returns the decode's result.
uint32_t FinishDecode(DecodeContext& context, package::ByteSource& package, const BlockLoopState& loop);

// Before anything is written in place: copies aside every OLD file that a
// NEW file is copied from (action CPY1) and that this decode also replaces,
// so the copy still reads the old content (two files that swap contents, a
// file moved and its name reused). A copy already held by an interrupted run
// is kept when it still has the OLD content.
void HoldOverwrittenCopySources(DecodeContext& context);

}  // namespace bw::decoder
