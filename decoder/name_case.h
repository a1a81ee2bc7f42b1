// Where the target's file system ignores letter case, an item the new version
// only respells keeps the old spelling when it is rewritten or left as it is:
// the new spelling is given to it by renaming it in place.
#pragma once

#include <vector>

#include "decoder/decode_context.h"
#include "decoder/result_check.h"

namespace bw::decoder {

// Renames every item in the target whose NEW path differs from its OLD one in
// letter case only, folders before what they hold. Where one rename does not
// respell (Wine keeps the name), the item goes to a journaled work name and
// from there to its new one, so a killed run's next run finishes it. An item
// that cannot be respelt keeps its content and its old spelling; one left
// under its work name is returned, for the result.
std::vector<Shortfall> ApplyNewNameCase(DecodeContext& context);

}  // namespace bw::decoder
