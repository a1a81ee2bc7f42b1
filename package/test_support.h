// Shared helpers of the tests that work on packages.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/narration/narration.h"
#include "package/byte_source.h"
#include "package/options_block.h"
#include "package/package_front.h"

namespace bw::package::testing_support {

// Keeps the libraries' narration out of the test output.
class QuietNarration final : public NarrationSink {
 public:
  void Write(std::string_view utf8) override { text_ += utf8; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Changes the options record of the package starting at `start` in `bytes`
// and codes it again with the package's own writer, keeping the coded size,
// so the block stays valid and nothing behind it moves: what someone who
// re-codes a package's options produces. False when the block cannot be read
// or the new record does not fit its old size.
inline bool RecodeOptions(std::span<uint8_t> bytes, size_t start, const std::function<void(OptionsRecord&)>& change) {
  if (start > bytes.size()) return false;
  const std::span<uint8_t> package = bytes.subspan(start);
  SpanSource in(package);
  PackageFront front;
  if (!ReadPackageFront(in, nullptr, front, FrontExtent::kThroughOptions).ok()) return false;
  OptionsBlock& block = front.options;
  const uint64_t block_end = front.header_position;
  change(block.record);
  std::vector<uint8_t> recoded;
  if (WriteOptionsBlock(block.block_buffer_size, block.record, block.metadata, recoded, block.coded_size) != 0 ||
      recoded.size() != block_end - kPreInitialHeaderSize) {
    return false;
  }
  std::copy(recoded.begin(), recoded.end(), package.begin() + kPreInitialHeaderSize);
  return true;
}

}  // namespace bw::package::testing_support
