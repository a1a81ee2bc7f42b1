/*
 * Checks that GuardedEntry hands back the body's value unchanged and maps a bad_alloc, a
 * runtime_error and a thrown int alike to BW_RESULT_OUT_OF_MEMORY.
 */
#include "core/boundary/entry_guard.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace bw {
namespace {

TEST(EntryGuard, PassesResultsThroughAndTurnsEveryExceptionIntoOneCode) {
  EXPECT_EQ(GuardedEntry([] { return 4373u; }), 4373u);
  EXPECT_EQ(GuardedEntry([]() -> uint32_t { throw std::bad_alloc(); }), BW_RESULT_OUT_OF_MEMORY);
  EXPECT_EQ(GuardedEntry([]() -> uint32_t { throw std::runtime_error("disk"); }), BW_RESULT_OUT_OF_MEMORY);
  // A thrown non-exception type is caught too.
  EXPECT_EQ(GuardedEntry([]() -> uint32_t { throw 7; }), BW_RESULT_OUT_OF_MEMORY);
}

}  // namespace
}  // namespace bw
