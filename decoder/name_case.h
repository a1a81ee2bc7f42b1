// Where the target's file system ignores letter case, an item the new version
// only respells keeps the old spelling when it is rewritten or left as it is:
// the new spelling is given to it by renaming it in place.
#pragma once

#include "decoder/decode_context.h"

namespace bw::decoder {

// Renames every item in the target whose NEW path differs from its OLD one in
// letter case only, folders before what they hold. Returns the renames that
// failed; the item keeps its content and its old spelling then.
uint32_t ApplyNewNameCase(DecodeContext& context);

}  // namespace bw::decoder
