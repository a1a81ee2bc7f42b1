/*
 * Checks that ResultCodeText prints words up to 0x7FFFFFFF unchanged and every higher word as the
 * negative int32 it holds, including two named decoder codes.
 */
#include "core/text/result_code.h"

#include <gtest/gtest.h>

#include "brambleworth_decoder.h"

namespace bw {
namespace {

TEST(ResultCodeText, ShowsNegativeCodesAsTheirNumber) {
  const struct {
    uint32_t code;
    const char* text;
  } cases[] = {
      {0, "0"},
      {4128, "4128"},
      {0x7FFFFFFFu, "2147483647"},
      {BW_DECODE_PACKAGE_ENDED_EARLY, "-9"},
      {BW_DECODE_QTB0_BAD_LISTS, "-1"},
      {0x80000000u, "-2147483648"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResultCodeText(c.code), c.text) << c.code;
}

}  // namespace
}  // namespace bw
