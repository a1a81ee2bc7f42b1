// What the progress messages of the encoder and the decoder say, for every
// host that shows them: which step a message starts, which item it
// completes, whether its text names a file, and the messages beyond the
// builder's protocol (warnings, the reason of a failure, the decoder's final
// counts). A ProgressTally keeps what a host needs after the run. Drawing is
// the host's: a bar on a terminal, a progress window in the builder.
//
// Threads: the libraries serialise their callbacks (no two calls at once,
// even from the encoder's two scanning threads), so a tally fed from the
// callback needs no lock; a host that reads it during the run takes its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "brambleworth_types.h"

namespace bw::builder {

// The steps of a run a host shows as phases, in the order they come.
enum class ProgressPhase : uint8_t {
  kNone,
  // The encoder.
  kScan,
  kChecksum,
  kClassify,
  kPrepareDeltas,  // the thorough method computes its deltas before the lists
  kPack,
  kDelta,
  kHeader,
  // The decoder.
  kReadPackage,
  kUpdateFiles,
  kCopyFiles,
  kSwap,
};

// One progress message, decoded.
struct ProgressMeaning {
  // The phase the message starts; kNone when it starts none. A file found
  // starts the scan (the first one does; the rest come inside it).
  ProgressPhase starts = ProgressPhase::kNone;
  // The phase in which the message completes one item (a file found,
  // checksummed, classified, given a delta, updated); kNone when none.
  ProgressPhase item_of = ProgressPhase::kNone;
  // The text is the path of the item being worked on.
  bool names_file = false;
  // The work of the phase under way, for a share done: its items or its
  // bytes; 0 when the message tells neither.
  uint64_t total_items = 0;
  uint64_t total_bytes = 0;
  // A block of new-file data was written: its raw bytes and what they took.
  bool block_written = false;
  uint64_t raw_bytes = 0;
  uint64_t stored_bytes = 0;
  // The value counts files: found by one scan (the encoder sends one per
  // folder), or brought by the package (the decoder).
  bool counts_files = false;
  uint64_t file_count = 0;
  // A warning (the run goes on): the text is a sentence naming the path.
  // Every kind but a path that changes kind leaves an item out of the
  // package.
  bool warning = false;
  int64_t warning_kind = 0;
  bool skips_item = false;
  // The library's own sentence for the failure it is about to return.
  bool error_detail = false;
  // The decoder's final counts: the text names which one, the value is it.
  bool final_count = false;
};

ProgressMeaning ReadEncoderProgress(uint32_t code, int64_t value);
ProgressMeaning ReadDecoderProgress(uint32_t code, int64_t value);

// Items the package leaves out, by warning kind.
struct SkippedItems {
  uint64_t links = 0;
  uint64_t special_files = 0;  // FIFOs, sockets and devices
  uint64_t unreadable_old = 0;
  uint64_t other = 0;          // kinds this host does not know
  uint64_t total() const { return links + special_files + unreadable_old + other; }
};

// The decoder's final counts of files.
struct DecodeCounts {
  bool reported = false;  // the decoder sent them (it does when the finishing steps end)
  uint64_t written = 0;   // rebuilt or unpacked from the package
  uint64_t copied = 0;    // copied from another file
  uint64_t deleted = 0;   // legacy files removed
  uint64_t unchanged = 0;
};

// What a host keeps of a run's messages.
class ProgressTally {
 public:
  // Counts one message and returns what it means.
  ProgressMeaning TakeEncoder(const ProgressMessage& message);
  ProgressMeaning TakeDecoder(const ProgressMessage& message);

  // Files found by both scans (encoder) or brought by the package (decoder):
  // how many items the checksum or update phase goes through.
  uint64_t file_count() const { return file_count_; }
  // The library's sentence for the failure; empty when it sent none.
  const std::u16string& error_detail() const { return error_detail_; }
  const std::vector<std::u16string>& warnings() const { return warnings_; }
  const SkippedItems& skipped() const { return skipped_; }
  const DecodeCounts& counts() const { return counts_; }

 private:
  void Keep(const ProgressMeaning& meaning, const ProgressMessage& message, bool sums_file_counts);

  uint64_t file_count_ = 0;
  std::u16string error_detail_;
  std::vector<std::u16string> warnings_;
  SkippedItems skipped_;
  DecodeCounts counts_;
};

}  // namespace bw::builder
