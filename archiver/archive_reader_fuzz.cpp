// Feeds untrusted bytes to the archive reader: header, file list, path
// checks, the listing columns and the block decoder with every message and
// trace formatted. The first byte picks whether the rest is a whole archive
// or bare blocks, so the decoder is reached without guessing a valid list.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "archiver/archive_format.h"
#include "archiver/block_decoder.h"
#include "archiver/console.h"
#include "archiver/format_constants.h"
#include "archiver/io_streams.h"
#include "archiver/path_rules.h"

namespace {

using namespace bw::archiver;

// A small ring keeps each run light and wraps often; the output cap bounds
// the work a few bytes of long matches can ask for.
constexpr int kFuzzRingBits = 16;
constexpr uint64_t kFuzzOutputLimit = uint64_t{1} << 20;

class CountingSink final : public DataSink {
 public:
  bool Consume(const uint8_t* data, size_t size) override {
    if (size != 0) checksum_ += data[0] + data[size - 1];
    return true;
  }

 private:
  uint64_t checksum_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static BlockDecoder decoder(kFuzzRingBits);
  static std::FILE* sink_file = std::fopen("/dev/null", "w");
  if (size == 0) return 0;
  Console console(sink_file);
  console.set_verbose(true);
  MemoryInput in(data + 1, size - 1);
  uint64_t limit = kFuzzOutputLimit;
  if ((data[0] & 1) != 0) {
    uint8_t header[kHeaderSize];
    const size_t got = in.Read(header, kHeaderSize);
    if (!HeaderIsValid(header, got)) return 0;
    FileList list;
    if (ReadFileList(in, &list) != ListStatus::kOk) return 0;
    for (const StoredEntry& e : list.entries) {
      const bool safe = StoredPathIsSafe(e.path);
      console.Print("%d %s %s\n", safe ? 1 : 0, Printable(LastComponent(e.path)).c_str(),
                    Printable(FolderPart(e.path)).c_str());
    }
    limit = std::min<uint64_t>(limit, list.total_size);
  }
  CountingSink sink;
  decoder.Run(in, limit, sink, console);
  return 0;
}
