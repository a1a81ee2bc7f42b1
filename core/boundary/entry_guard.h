// The one rule both libraries' C exports follow for exceptions: none crosses
// the boundary, and one that reaches it becomes BW_RESULT_OUT_OF_MEMORY, so a
// host reads the same code from either library. Each library's own frame
// catches first and may report more precisely; this is the last net.
#pragma once

#include <cstdint>

#include "brambleworth_types.h"

namespace bw {

template <typename Body>
uint32_t GuardedEntry(Body&& body) noexcept {
#if defined(BW_FUZZING)
  // In fuzz builds an exception is a finding: it ends the run where it is thrown.
  return body();
#else
  try {
    return body();
  } catch (...) {
    return BW_RESULT_OUT_OF_MEMORY;
  }
#endif
}

}  // namespace bw
