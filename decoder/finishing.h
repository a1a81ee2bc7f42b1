// The end of a decode: empty folders, zero-sized files, files carried as list
// entries only, the summary, the trailer check, the rollback swap, legacy
// deletion and the result.
#pragma once

#include <cstdint>

#include "decoder/block_loop.h"
#include "decoder/decode.h"
#include "decoder/decode_context.h"
#include "package/byte_source.h"

namespace bw::decoder {

// Runs the finishing steps after the block loop and returns the decode's result.
uint32_t FinishDecode(DecodeContext& context, const DecodeArguments& arguments, package::ByteSource& package,
                      const BlockLoopState& loop);

// An update that failed without changing the target says why in one
// sentence: the package when the fault lies in it (the block and the cause),
// else the first file that could not be made.
void ReportNotLanded(const DecodeContext& context, const DecodeArguments& arguments, const BlockLoopState& loop,
                     uint32_t result);

// Before anything is written in place: copies aside every OLD file that a
// NEW file is copied from (action CPY1) and that this decode also replaces,
// so the copy still reads the old content (two files that swap contents, a
// file moved and its name reused). A copy already held by an interrupted run
// is kept when it still has the OLD content.
void HoldOverwrittenCopySources(DecodeContext& context);

}  // namespace bw::decoder
