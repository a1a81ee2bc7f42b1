// Spreads the data of QTB1 (and QTB0) blocks over the NEW files they carry:
// the bytes of one block are the listed files laid end to end, and a file may
// continue into the next block.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "decoder/decode_context.h"
#include "decoder/disk.h"

namespace bw::decoder {

class NewFileWriter {
 public:
  explicit NewFileWriter(DecodeContext& context) : context_(context) {}
  ~NewFileWriter() { Finish(); }
  NewFileWriter(const NewFileWriter&) = delete;
  NewFileWriter& operator=(const NewFileWriter&) = delete;

  // Takes the bytes of one block and its NEW-list positions in order.
  void Consume(std::span<const uint8_t> data, std::span<const uint32_t> indexes);

  // End of the stream: a file still incomplete is dropped (its partial file
  // deleted) so the final name never shows half a file.
  void Finish();

  // False once a block named a position outside the NEW list; from then on
  // every block is ignored.
  bool running() const { return running_; }
  uint32_t crc_failures() const { return crc_failures_; }
  // The first fault that lies in the package's data (a file it does not
  // list, data that does not match its file's checksum), or null.
  const char16_t* package_fault() const { return fault_; }

 private:
  struct Current {
    // Spelled out: clang does not see a nested struct with member
    // initialisers as default-constructible inside its enclosing class.
    Current() {}
    size_t index = 0;
    uint64_t size = 0;
    uint64_t done = 0;
    uint32_t expected_crc = 0;
    uint32_t crc = 0;
    bool passing_over = false;
    bool failed = false;  // its bytes are skipped so the rest of the block lands right
    disk::PartialFile file;
  };

  // Opens the file at `index`; false when it lies outside the NEW list.
  bool Open(uint32_t index);
  void Write(std::span<const uint8_t> chunk);
  void Complete();
  void MarkFailed();

  DecodeContext& context_;
  std::optional<Current> current_;
  bool running_ = true;
  uint32_t crc_failures_ = 0;
  const char16_t* fault_ = nullptr;
};

}  // namespace bw::decoder
