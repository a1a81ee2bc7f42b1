// Helpers shared by the archiver's tests: compressing and decoding in
// memory, taking written blocks apart, and building archives by hand.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "archiver/archive_format.h"
#include "archiver/block_decoder.h"
#include "archiver/compressor.h"
#include "archiver/console.h"
#include "archiver/format_constants.h"
#include "archiver/io_streams.h"

namespace bw::archiver::testing {

inline std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Returns an empty vector when CompressSolid reports anything other than kOk. A silent Console is
// used unless one is passed.
inline std::vector<uint8_t> CompressBlocks(const std::vector<uint8_t>& data, int method = kDefaultMethod,
                                           Console* console = nullptr) {
  Console quiet(nullptr);
  MemorySource source(data.data(), data.size());
  MemoryOutput out;
  if (CompressSolid(source, out, method, console != nullptr ? *console : quiet) != CompressStatus::kOk) return {};
  return out.bytes();
}

class VectorSink final : public DataSink {
 public:
  // Never refuses data; every chunk is appended in order.
  bool Consume(const uint8_t* data, size_t size) override {
    bytes.insert(bytes.end(), data, data + size);
    return true;
  }
  std::vector<uint8_t> bytes;
};

inline std::vector<uint8_t> DecodeBlocks(const std::vector<uint8_t>& blocks, uint64_t limit,
                                         DecodeReport* report = nullptr) {
  // Being static, this one decoder is shared by every call in the program.
  static BlockDecoder decoder;  // the 128 MiB ring, once per test program
  Console quiet(nullptr);
  MemoryInput in(blocks.data(), blocks.size());
  VectorSink sink;
  // The bytes decoded so far are returned even when the run fails; only the report tells the
  // outcome.
  const DecodeReport r = decoder.Run(in, limit, sink, quiet);
  if (report != nullptr) *report = r;
  return sink.bytes;
}

struct StreamFrame {
  uint8_t type = 0;
  // Its length is raw_size for stored streams and the coded size for the others.
  std::vector<uint8_t> payload;  // raw bytes when stored, coded bytes otherwise
  uint32_t raw_size = 0;
};

struct BlockFrame {
  uint8_t flag_bits = 0;
  StreamFrame streams[kStreamCount];
  uint32_t checksum = 0;
  size_t offset = 0;  // where the block starts in the byte string
};

// Little-endian: bytes 01 02 03 04 read as 0x04030201. Four bytes from at must exist.
inline uint32_t GetU32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) | (uint32_t{b[at + 3]} << 24);
}

// Takes well-formed blocks apart (the tests only feed it their own output).
inline std::vector<BlockFrame> SplitBlocks(const std::vector<uint8_t>& b) {
  // Per block: a flag byte; then, for each stream, a type byte and, unless the stream is empty, a
  // 4-byte raw size; coded streams add a 4-byte payload size before the payload; last comes a
  // 4-byte checksum.
  std::vector<BlockFrame> blocks;
  size_t at = 0;
  while (at < b.size()) {
    BlockFrame block;
    block.offset = at;
    block.flag_bits = b[at++];
    for (StreamFrame& s : block.streams) {
      s.type = b[at++];
      if (s.type == kStreamEmpty) continue;
      s.raw_size = GetU32(b, at);
      at += 4;
      // A stored stream's payload is exactly its raw size.
      size_t payload = s.raw_size;
      if (s.type != kStreamStored) {
        payload = GetU32(b, at);
        at += 4;
      }
      s.payload.assign(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + payload));
      at += payload;
    }
    block.checksum = GetU32(b, at);
    at += 4;
    blocks.push_back(std::move(block));
  }
  return blocks;
}

// A whole archive: header, list and the compressed contents, in the order given.
inline std::vector<uint8_t> MakeArchive(const std::vector<std::pair<std::string, std::string>>& files) {
  FileList list;
  std::vector<uint8_t> data;
  // Contents are concatenated in the given order, unsorted, so list and data stay aligned.
  for (const auto& [path, content] : files) {
    list.entries.push_back({path, static_cast<uint32_t>(content.size())});
    list.total_size += static_cast<uint32_t>(content.size());
    data.insert(data.end(), content.begin(), content.end());
  }
  std::vector<uint8_t> archive(kHeaderSize);
  BuildHeader(archive.data());
  const std::vector<uint8_t> block = EncodeFileList(list);
  // The list block's length is written little-endian: a 300-byte list gives 2C 01 00 00.
  for (int i = 0; i < 4; ++i) archive.push_back(static_cast<uint8_t>(block.size() >> (8 * i)));
  archive.insert(archive.end(), block.begin(), block.end());
  const std::vector<uint8_t> blocks = CompressBlocks(data);
  archive.insert(archive.end(), blocks.begin(), blocks.end());
  return archive;
}

// Collects what a Console prints.
class CapturedOutput {
 public:
  // A temporary file gives the Console a real FILE* to write to.
  CapturedOutput() : file_(std::tmpfile()) {}
  ~CapturedOutput() { std::fclose(file_); }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;
  std::FILE* file() { return file_; }
  // Flushes and rewinds, so each call returns everything printed so far. The read leaves the
  // position at the end, so later output is appended.
  std::string Text() {
    std::fflush(file_);
    std::string text;
    std::rewind(file_);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) text.append(buf, n);
    return text;
  }

 private:
  std::FILE* file_;
};

}  // namespace bw::archiver::testing
