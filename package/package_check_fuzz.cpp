// Feeds arbitrary bytes to the integrity check at both depths: once as a block
// stream of their own, and once as the streams of a delta record whose tag,
// header pair and end are valid, so that the command walk is reached without
// having to guess a checksum. The lists check gets the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/narration/narration.h"
#include "package/block_stream.h"
#include "package/byte_io.h"
#include "package/byte_source.h"
#include "package/delta_record_format.h"
#include "package/header_cipher.h"
#include "package/package_check.h"

namespace {

class NullSink final : public bw::NarrationSink {
 public:
  void Write(std::string_view) override {}
};

// A block size small enough that no input makes the check allocate much.
constexpr uint32_t kBlockSize = 4096;

void CheckBoth(const std::vector<uint8_t>& bytes, const bw::package::PackageFront& front) {
  using namespace bw::package;
  for (const CheckDepth depth : {CheckDepth::kStructure, CheckDepth::kFull}) {
    SpanSource in(bytes);
    IntegrityTally tally;
    CheckPackageIntegrity(in, front, depth, &tally);
  }
}

// "QTB3", indexes, end, "ULEB", a plain header pair whose record takes its
// Sable flag and sizes from `head`, then `streams` (command count first),
// and the trailer.
std::vector<uint8_t> DeltaRecordAround(const uint8_t* head, const uint8_t* streams, size_t size) {
  using namespace bw::package;
  DeltaHeader header;
  header.sable = head[0] & 1;
  header.old_size = LoadU32(head + 1) & 0xFFFFF;
  header.new_size = LoadU32(head + 5) & 0xFFFFF;
  std::vector<uint8_t> out;
  WriteQtb3Prefix(0, 0, out);
  AppendU32(out, kTagUleb);
  const auto record = SerializeDeltaHeader(header);
  WriteHeaderPair(HeaderKind::kDelta, kCipherModePlain, record, nullptr, out);
  out.insert(out.end(), streams, streams + size);
  StoreU32(out.data() + kQtb3EndPositionOffset, static_cast<uint32_t>(out.size()));
  WriteTrailer(1, out);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static NullSink sink;
  static bw::ScopedNarrationSink quiet(sink);
  bw::package::PackageFront front;
  front.options.block_buffer_size = kBlockSize;
  const std::vector<uint8_t> bytes(data, data + size);
  CheckBoth(bytes, front);
  bw::package::SpanSource lists(bytes);
  bw::package::CheckListsSection(lists);
  constexpr size_t kHead = 9;
  if (size >= kHead) CheckBoth(DeltaRecordAround(data, data + kHead, size - kHead), front);
  return 0;
}
