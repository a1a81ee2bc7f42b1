// Writes one delta record per UPD file, in NEW-list order. The deltas are
// computed on several threads at once; the records are written by the calling
// thread in list order, so the package is the same whatever the thread count.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <map>

#include "brambleworth_encoder.h"
#include "core/platform/file.h"
#include "encoder/delta_engine.h"
#include "encoder/progress.h"
#include "package/file_lists.h"

namespace bw::encoder {

// One file's delta, computed and not yet written.
struct PreparedDelta {
  uint32_t status = 0;
  std::u16string error;
  std::unique_ptr<DeltaStreams> streams;
  DeltaStatistics statistics;
  uint32_t old_size = 0;
  uint32_t new_size = 0;
  uint32_t old_adler = 0;
  uint32_t new_adler = 0;
  uint64_t new_file_estimate = 0;  // bytes as new-file data; 0 when not estimated
  uint64_t dictionary_ns = 0;
  uint64_t total_ns = 0;
};

// Deltas computed ahead of the records, by NEW-list position.
struct PrecomputedDeltas {
  struct Entry {
    PreparedDelta delta;
    uint64_t record_size = 0;  // bytes of the whole record
  };
  std::map<size_t, Entry> deltas;
};

struct DeltaPhaseInput {
  const FileList& new_files;
  const FileList& old_files;
  DeltaMethod method = DeltaMethod::kNormal;
  unsigned threads = 1;
  const Reporter& reporter;
  PrecomputedDeltas* precomputed = nullptr;  // taken from where present, else computed now
};

struct DeltaPhaseTotals {
  uint32_t records = 0;       // records written
  uint64_t new_bytes = 0;     // size of the NEW files they rebuild
  uint64_t record_bytes = 0;  // their length from the "ULEB" tag on
};

// Computes the delta of every UPD file on `input.threads` threads; with
// `estimate_new_file`, also what each would cost as new-file data where that
// could be less. Failures are kept in the entries and reported when their
// record is written.
void PrecomputeDeltas(const DeltaPhaseInput& input, bool estimate_new_file, PrecomputedDeltas& out);

// For tests: called on the worker with the NEW file's path once both files
// of a delta are mapped and their sizes checked, before any byte is read.
// Set it while no build runs; an empty function removes it.
void SetDeltaMappedHook(std::function<void(std::u16string_view new_path)> hook);

// Appends the records at the file's current position. Returns 0; kFileChanged
// (with `error` naming the file) when an OLD or NEW file cannot be read or no
// longer has its listed size; 58136 when a record header cannot be
// enciphered; 1 on a short write; or the callback's nonzero answer to a
// record's start, honoured once that record is complete.
uint32_t WriteDeltaRecords(platform::File& out, const DeltaPhaseInput& input, DeltaPhaseTotals& totals,
                           std::u16string& error);

}  // namespace bw::encoder
