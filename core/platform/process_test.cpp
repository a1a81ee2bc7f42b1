/*
 * Checks that the running test binary can find its own executable, and on POSIX that libraries are
 * named and loaded through the system search.
 */
#include <gtest/gtest.h>

#include "core/platform/fs.h"
#include "core/platform/process.h"
#include "core/platform/shared_library.h"

namespace bw::platform {
namespace {

TEST(Process, ExecutableAndLibraries) {
  const Result<std::u16string> self = ExecutablePath();
  ASSERT_TRUE(self.ok());
  EXPECT_TRUE(IsRegularFile(self.value()));
  // The test binary is named bw_core_tests, so its own path must contain that name.
  EXPECT_NE(self->find(u"bw_core_tests"), std::u16string::npos);

#if !defined(_WIN32)
  // On POSIX the name gets a "lib" prefix and a ".so" suffix.
  EXPECT_EQ(SharedLibraryFileName(u"Brambleworth_Encoder_x64"), u"libBrambleworth_Encoder_x64.so");
  Result<SharedLibrary> libc = SharedLibrary::Load(u"libc.so.6");
  ASSERT_TRUE(libc.ok()) << libc.status().message();
  EXPECT_NE(libc->Find("strlen"), nullptr);
  EXPECT_EQ(libc->Find("no_such_export_anywhere"), nullptr);
  EXPECT_FALSE(SharedLibrary::Load(u"libno_such_library.so").ok());
#endif
}

}  // namespace
}  // namespace bw::platform
