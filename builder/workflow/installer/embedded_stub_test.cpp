#include "builder/workflow/installer/embedded_stub.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "brambleworth_installer.h"
#include "decoder/test_support/decoder_test_support.h"

namespace bw::builder {
namespace {

#if defined(BW_STUB_PATH)
// Linking the writer is all a program does to carry the stub: on Windows as
// its resource "BINARY_SFX" 999, elsewhere as an array.
TEST(EmbeddedStubTest, TheProgramCarriesTheStubThatWasBuilt) {
  const std::string built = decoder::testing::ReadFile(BW_STUB_PATH);
  const std::span<const uint8_t> carried = EmbeddedStub();
  ASSERT_EQ(carried.size(), built.size());
  EXPECT_TRUE(std::equal(carried.begin(), carried.end(), reinterpret_cast<const uint8_t*>(built.data())));
  EXPECT_GE(carried.size(), BW_INSTALLER_MIN_STUB_SIZE);
  EXPECT_LE(carried.size(), BW_INSTALLER_MAX_STUB_SIZE);
}
#endif

}  // namespace
}  // namespace bw::builder
