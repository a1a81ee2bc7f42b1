// Rebuilds one NEW file from its OLD file and a QTB3 delta record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

#include "decoder/disk.h"
#include "package/byte_source.h"

namespace bw::decoder {

// Serialises reading enciphered header pairs across threads of one process.
std::mutex& HeaderPairLock();

// How records are decoded; the defaults serve every package. Tests turn
// mapping off to run the read path a failed mapping takes, and shrink the
// window and the budget so that copies from the file itself reach past the
// window and mapped pages are handed back mid-file.
struct DeltaDecodeSettings {
  // OLD files are mapped and copies served from the mapping.
  bool map_old_files = true;
  // The last bytes of the file being rebuilt kept in memory for copies from
  // the file itself; older bytes are read back from the written file.
  size_t self_copy_window = size_t{16} << 20;
  // A mapped OLD file larger than this hands its pages back each time about
  // this many bytes of it have been touched, so it never makes the process large.
  uint64_t old_resident_budget = uint64_t{16} << 20;
  // Tests: called with the OLD file's path once it has passed its checks,
  // before the first command, to change the file under the decoder.
  std::function<void(std::u16string_view old_path)> before_commands;
};
void SetDeltaDecodeSettings(const DeltaDecodeSettings& settings);

// Memory one record's decode hands on to the next, so that a package of many
// records does not take (and have the system clear) fresh megabytes for each.
struct DeltaScratch {
  std::unique_ptr<uint8_t[]> ring;
  size_t ring_size = 0;
};

struct DeltaJob {
  // The package, positioned at the record's "ULEB" tag.
  package::ByteSource* package = nullptr;
  // Where the record ends (the next block's tag); no stream reaches past it.
  uint64_t record_end = 0;
  std::u16string_view old_path;
  // The rebuilt file is written beside this path; the caller commits it.
  std::u16string_view new_path;
  // The NEW list's size for the file: output beyond it is refused, so a
  // damaged record cannot fill the disk.
  uint64_t new_size_limit = 0;
  // The rebuilt file must have exactly that size and this CRC-32C: the
  // record's own Adler-32 alone is a weak guard.
  uint32_t new_crc = 0;
  // Names the work file when it lies in a target folder.
  Journal* journal = nullptr;
  // Kept between records by the caller; null: taken for this record alone.
  DeltaScratch* scratch = nullptr;
  // The OLD file's content was proven by its CRC-32C earlier in this run, so
  // its Adler-32 pass (a second read of the whole file) is left out; an OLD
  // file changed since still fails the record, by the rebuilt file's checks.
  bool old_verified = false;
  // The OLD file as the check before writing mapped it, or null: mapped here.
  const platform::MappedFile* old_mapping = nullptr;
};

// Decodes the record → 0 with `out` holding the rebuilt file (not yet
// committed), or one of the 2xx codes (decoder_constants.h); on failure `out`
// is abandoned, so nothing is left beside the target.
uint32_t DecodeDeltaRecord(const DeltaJob& job, disk::PartialFile& out);

}  // namespace bw::decoder
