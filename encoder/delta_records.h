// Writes one delta record per UPD file, in NEW-list order. The deltas are
// computed on several threads at once; the records are written by the calling
// thread in list order, so the package is the same whatever the thread count.
#pragma once

#include <cstdint>
#include <string>

#include "brambleworth_encoder.h"
#include "core/platform/file.h"
#include "encoder/delta_engine.h"
#include "encoder/progress.h"
#include "package/file_lists.h"

namespace bw::encoder {

struct DeltaPhaseInput {
  const FileList& new_files;
  const FileList& old_files;
  DeltaMethod method = DeltaMethod::kNormal;
  unsigned threads = 1;
  const Reporter& reporter;
};

struct DeltaPhaseTotals {
  uint32_t records = 0;       // records written
  uint64_t new_bytes = 0;     // size of the NEW files they rebuild
  uint64_t record_bytes = 0;  // their length from the "ULEB" tag on
};

// Appends the records at the file's current position. Returns 0; kFileChanged
// (with `error` naming the file) when an OLD or NEW file cannot be read or no
// longer has its listed size; 58136 when a record header cannot be
// enciphered; 1 on a short write; or the callback's nonzero answer to a
// record's start, honoured once that record is complete.
uint32_t WriteDeltaRecords(platform::File& out, const DeltaPhaseInput& input, DeltaPhaseTotals& totals,
                           std::u16string& error);

}  // namespace bw::encoder
