// Tests only: a fresh folder under the system's temporary folder, removed with
// everything in it when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/platform/clock.h"
#include "core/platform/fs.h"
#include "core/text/format.h"

namespace bw::platform {

class TestFolder {
 public:
  TestFolder() {
    static int counter = 0;
    Result<std::u16string> temp = TempDirectory();
    EXPECT_TRUE(temp.ok());
    root_ = Format(u"%sbw_core_test_%llu_%d\\", temp.value(), PreciseTicksNs(), ++counter);
    EXPECT_TRUE(CreateDirectories(root_).ok());
  }
  ~TestFolder() { RemoveTree(root_); }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  // The root, ending in a backslash.
  const std::u16string& root() const { return root_; }
  std::u16string operator/(std::u16string_view relative) const { return root_ + std::u16string(relative); }

 private:
  std::u16string root_;
};

}  // namespace bw::platform
