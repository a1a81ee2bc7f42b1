// Gathers the bytes of a QTB0 block: OLD files read one after another and
// handed to the NewFileWriter as if the package carried them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/platform/file.h"
#include "decoder/decode_context.h"
#include "package/byte_source.h"

namespace bw::decoder {

class OldFileReader {
 public:
  explicit OldFileReader(DecodeContext& context) : context_(context) {}

  // Reads a QTB0 block positioned after its tag; `length` is its total
  // length, already read and at least 1 and at most B. Returns 0 with `data`
  // holding the gathered bytes, `new_indexes` the files they go to and `crc`
  // their CRC-32C; kPackageEndedEarly when the header is short,
  // kQtb0BadLists when the index lists do not fit the OLD list, or 1 when a
  // listed OLD file is missing, has another size or cannot be read.
  uint32_t ReadBlock(package::ByteSource& in, uint32_t length, std::vector<uint8_t>& data,
                     std::vector<uint32_t>& new_indexes, uint32_t& crc);

 private:
  DecodeContext& context_;
  std::unique_ptr<platform::File> current_;  // a file continuing into the next block
  uint64_t current_left_ = 0;
};

}  // namespace bw::decoder
