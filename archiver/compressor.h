// The dictionary parse over the solid stream: greedy matches refined by
// looking one to three bytes ahead, with the window sliding by half once the
// stream outgrows it. Given the same stream the output is fixed to the byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "archiver/console.h"
#include "archiver/io_streams.h"

namespace bw::archiver {

// The concatenated contents of the archived files.
class SolidSource {
 public:
  virtual ~SolidSource() = default;
  // Fills up to `size` bytes, fewer only at the end of the stream. False when
  // the stream cannot be read (a file is missing or changed).
  virtual bool Read(uint8_t* dst, size_t size, size_t* got) = 0;
};

class MemorySource final : public SolidSource {
 public:
  MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Read(uint8_t* dst, size_t size, size_t* got) override;

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

enum class CompressStatus {
  kOk,
  kNoMemory,  // the head and chain tables could not be allocated
  kFailed,    // no data, the window missing, a read or write failed
};

// Writes all blocks of the stream to `out`; `method` is the type byte of
// coded streams.
CompressStatus CompressSolid(SolidSource& source, OutputStream& out, int method, Console& console);

}  // namespace bw::archiver
