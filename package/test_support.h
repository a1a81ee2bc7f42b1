// Shared helpers of the package tests.
#pragma once

#include <string>
#include <string_view>

#include "core/narration/narration.h"

namespace bw::package::testing_support {

// Keeps the libraries' narration out of the test output.
class QuietNarration final : public NarrationSink {
 public:
  void Write(std::string_view utf8) override { text_ += utf8; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace bw::package::testing_support
