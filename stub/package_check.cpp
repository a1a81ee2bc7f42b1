#include "stub/package_check.h"

#include <cstdio>
#include <new>
#include <vector>

#include "core/checksum/crc32c.h"
#include "core/narration/narration.h"
#include "package/block_walk.h"
#include "package/file_source.h"
#include "package/lists_section.h"
#include "package/package_front.h"
#include "stub/package_summary.h"

namespace bw::installer {
namespace {

// The list and block readers narrate for the decoder's log; this check is silent.
class Silent final : public NarrationSink {
 public:
  void Write(std::string_view) override {}
};

std::string WalkProblem(const package::BlockWalk& walk) {
  const std::string at = std::to_string(walk.position);
  switch (walk.end) {
    case package::WalkEnd::kTrailer:
    case package::WalkEnd::kStopped: return {};
    case package::WalkEnd::kNoTrailer: return "its update data ends at " + at + " without its end marker";
    case package::WalkEnd::kCutShort: return "its update data is cut short at " + at;
    case package::WalkEnd::kBadEnd: return "the delta record at " + at + " names an end outside the update";
    case package::WalkEnd::kUnknownTag: return "its update data holds no block where one should be, at " + at;
  }
  return {};
}

}  // namespace

std::string FindPackageDamage(platform::File& file, uint64_t package_start, std::u16string_view key_folder) {
  Silent silent;
  ScopedNarrationSink quiet(silent);
  package::FileSource in(&file, package_start);
  const package::KeyFileKey key = KeyFromFolder(key_folder);
  package::PackageFront front;
  if (!package::ReadPackageFront(in, &key, front).ok()) return "the start of its update does not read";
  package::ListsSection lists;
  if (package::ReadListsSection(in, lists) != 0) return "the file lists of its update do not read";

  std::vector<uint8_t> data;
  std::string problem;
  const auto check = [&](const package::WalkedBlock& block, package::ByteSource& at) {
    if (block.tag != package::kTagQtb1) return true;
    package::BlockStatus status;
    try {
      status = package::ReadQtb1Data(at, block.qtb1, front.options.block_buffer_size, data);
    } catch (const std::bad_alloc&) {
      return false;
    }
    if (status != package::BlockStatus::kOk) {
      problem = "the data block at " + std::to_string(block.position) + " does not unpack";
    } else if (Crc32c(0, data.data(), data.size()) != block.qtb1.crc) {
      problem = "the data block at " + std::to_string(block.position) + " fails its checksum";
    }
    return problem.empty();
  };
  const package::BlockWalk walk = package::WalkBlocks(in, check);
  return problem.empty() ? WalkProblem(walk) : problem;
}

}  // namespace bw::installer
