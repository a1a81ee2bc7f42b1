/*
 * Picks the worker count for RunOrdered, falling back to one when the core count is unknown.
 */
#include "encoder/ordered_parallel.h"

namespace bw::encoder {

unsigned EffectiveThreads(unsigned requested) {
  if (requested != 0) return requested;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
}

}  // namespace bw::encoder
