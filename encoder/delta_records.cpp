/*
 * Computes the delta of each updated NEW file against its matched OLD file and writes one record
 * per pair to the package in NEW-list order. DeltaJobs picks the pairs, and Prepare maps both
 * files, checksums them and runs ComputeDelta. RunOrdered runs Prepare for several jobs while a
 * second callback takes each result. PrecomputeDeltas keeps the results by NEW index with their
 * record sizes. WriteDeltaRecords reuses those it finds, computes the rest, and writes each
 * record's prefix, enciphered header and body, checking the end position it predicted.
 */
#include "encoder/delta_records.h"

#include <functional>
#include <optional>
#include <vector>

#include "core/checksum/adler32.h"
#include "core/narration/narration.h"
#include "core/platform/clock.h"
#include "core/platform/mapped_file.h"
#include "encoder/delta_body.h"
#include "encoder/delta_constants.h"
#include "encoder/encoder_result_codes.h"
#include "encoder/ordered_parallel.h"
#include "package/byte_io.h"
#include "package/delta_record_format.h"
#include "package/header_cipher.h"
#include "package/zlib_codec.h"

namespace bw::encoder {

namespace {

// What a file sent as new-file data adds besides its deflated bytes: its
// place in a block's index list.
constexpr uint64_t kNewFileEntryCost = 3;

// This is the full record size: the prefix up to the length word, the 4-byte tag, the header pair
// and the body. It equals record_end - record_start in WriteDeltaRecords.
uint64_t RecordSize(const DeltaStreams& streams) {
  return package::kQtb3UlebOffset + 4 + package::kDeltaPairSize + DeltaBodySize(streams);
}

struct Job {
  size_t new_index;
  size_t old_index;
};

// Sets out's status and error and returns nothing when the file cannot be mapped, its size differs
// from the scanned size, or it is empty. An empty file is thus always reported as changed.
std::optional<platform::MappedFile> MapListed(const FileEntry& entry, const char16_t* side, PreparedDelta& out) {
  const std::u16string path = entry.FullPath();
  // Another process may cut the file short while its delta is computed:
  // reads of the missing pages then find zeros instead of ending the build,
  // and the delta is thrown away once it is done (see CutShortDuring).
  auto mapped = platform::MappedFile::Open(path, 0, platform::MappedFile::WhenCutShort::kZeros);
  if (!mapped.ok()) {
    out.status = kFileChanged;
    out.error = std::u16string(u"Could not read the ") + side + u" file '" + path + u"' to compute its delta.";
    return std::nullopt;
  }
  if (mapped->size() != entry.size || entry.size == 0) {
    out.status = kFileChanged;
    out.error = std::u16string(u"The ") + side + u" file '" + path + u"' changed size since the folders were scanned.";
    return std::nullopt;
  }
  return std::move(mapped.value());
}

// One process-wide hook, set by SetDeltaMappedHook and called with the NEW path once both files
// are mapped; while it is empty, nothing is called.
std::function<void(std::u16string_view)>& MappedHook() {
  static std::function<void(std::u16string_view)> hook;
  return hook;
}

// A delta computed from a file that lost pages meanwhile is made of zeros
// where the file was; it fails, naming the file, like a file that cannot be read.
bool CutShortDuring(const platform::MappedFile& map, const FileEntry& entry, const char16_t* side,
                    PreparedDelta& out) {
  if (!map.CutShort()) return false;
  out.status = kFileChanged;
  out.error = std::u16string(u"The ") + side + u" file '" + entry.FullPath() +
              u"' was cut short while its delta was computed.";
  // The streams are dropped so that no record is written from the zeros that stood in for lost
  // pages.
  out.streams.reset();
  return true;
}

PreparedDelta Prepare(const FileEntry& new_entry, const FileEntry& old_entry, DeltaMethod method,
                      bool estimate_new_file = false) {
  PreparedDelta out;
  const uint64_t started = platform::PreciseTicksNs();
  auto old_map = MapListed(old_entry, u"OLD", out);
  if (!old_map) return out;
  auto new_map = MapListed(new_entry, u"NEW", out);
  if (!new_map) return out;
  if (MappedHook()) MappedHook()(new_entry.FullPath());
  out.old_size = static_cast<uint32_t>(old_map->size());
  out.new_size = static_cast<uint32_t>(new_map->size());
  // These are Adler-32 sums of both whole files, starting from kAdlerSeed; dictionary_ns covers
  // the mapping and these sums.
  out.old_adler = Adler32(kAdlerSeed, old_map->data(), old_map->size());
  out.new_adler = Adler32(kAdlerSeed, new_map->data(), new_map->size());
  out.dictionary_ns = platform::PreciseTicksNs() - started;
  out.streams = ComputeDelta(old_map->bytes(), new_map->bytes(), method, &out.statistics);
  // A pool that could not grow means lost elements, so the status becomes kAllocationFailed. The
  // streams stay, but the writer refuses any job whose status is not kOk.
  if (out.streams->failed()) {
    out.status = kAllocationFailed;
    out.error = u"Out of memory while computing the delta of '" + new_entry.FullPath() + u"'.";
  } else if (estimate_new_file) {
    // Deflate rarely gets below a sixteenth: a smaller delta needs no trial.
    const uint64_t record = RecordSize(*out.streams);
    // For a 1,600,000-byte NEW file the threshold is 100,000. A 90,000-byte record skips the
    // deflate trial, while a 120,000-byte record gets new_file_estimate set to the deflated size
    // plus 3.
    if (record > out.new_size / 16) out.new_file_estimate = package::ZlibCompress(new_map->bytes()).size() + kNewFileEntryCost;
  }
  out.total_ns = platform::PreciseTicksNs() - started;
  // OLD is checked first, and NEW only when OLD was not cut short, so the error names the first
  // file found cut.
  if (!CutShortDuring(*old_map, old_entry, u"OLD", out)) CutShortDuring(*new_map, new_entry, u"NEW", out);
  return out;
}

// This only prints progress, reprinting the percentage per kChunkSize step after the work is done:
// 10 MiB shows 40%, 80% and 100%.
void PrintLoading(uint64_t size) {
  PrintNarrow("\n Loading dictionary w/Adler32... ");
  for (uint64_t done = 0; done < size;) {
    done = std::min<uint64_t>(size, done + kChunkSize);
    PrintNarrow("\r Loading dictionary... %02.02f%%", static_cast<double>(done) * 100.0 / static_cast<double>(size));
  }
}

void PrintPathLine(const char16_t* format, size_t position, const FileEntry& entry) {
  Print(format, static_cast<int32_t>(position), static_cast<int64_t>(entry.size), entry.directory, entry.name);
}

std::vector<Job> DeltaJobs(const FileList& new_files, const FileList& old_files) {
  std::vector<Job> jobs;
  for (size_t i = 0; i < new_files.size(); ++i) {
    const FileEntry& f = new_files[i];
    // Only kUpd entries whose matched index lies inside the OLD list become jobs, in NEW-list
    // order. Both phases build this list from the same inputs, so job j is the same pair in each.
    if (f.action != ActionType::kUpd) continue;
    // A matched position outside the OLD list writes nothing.
    if (f.matched_index < 0 || static_cast<size_t>(f.matched_index) >= old_files.size()) continue;
    jobs.push_back(Job{i, static_cast<size_t>(f.matched_index)});
  }
  return jobs;
}

}  // namespace

void SetDeltaMappedHook(std::function<void(std::u16string_view new_path)> hook) { MappedHook() = std::move(hook); }

void PrecomputeDeltas(const DeltaPhaseInput& input, bool estimate_new_file, PrecomputedDeltas& out) {
  const std::vector<Job> jobs = DeltaJobs(input.new_files, input.old_files);
  std::vector<std::optional<PreparedDelta>> prepared(jobs.size());
  input.reporter.Send(kProgressDeltasAhead, {}, static_cast<int64_t>(jobs.size()));
  RunOrdered(
      jobs.size(), input.threads, std::max(2u, input.threads * 2),
      [&](size_t j) {
        // The first callback fills prepared[j]. The second moves it into out.deltas under the
        // job's NEW index and resets the slot, freeing the optional's storage right away.
        prepared[j] = Prepare(input.new_files[jobs[j].new_index], input.old_files[jobs[j].old_index], input.method,
                              estimate_new_file);
      },
      [&](size_t j) {
        PrecomputedDeltas::Entry& entry = out.deltas[jobs[j].new_index];
        entry.delta = std::move(*prepared[j]);
        prepared[j].reset();
        // record_size is set only when streams survived; a failed job keeps its status and error
        // for the writer to report.
        if (entry.delta.streams) entry.record_size = RecordSize(*entry.delta.streams);
        input.reporter.Send(kProgressDeltaAheadDone, input.old_files[jobs[j].old_index].FullPath());
        return true;
      });
}

uint32_t WriteDeltaRecords(platform::File& out, const DeltaPhaseInput& input, DeltaPhaseTotals& totals,
                           std::u16string& error) {
  const std::vector<Job> jobs = DeltaJobs(input.new_files, input.old_files);
  input.reporter.Send(kProgressDeltaTotal, {}, static_cast<int64_t>(jobs.size()));
  std::vector<std::optional<PreparedDelta>> prepared(jobs.size());
  uint32_t result = kOk;
  auto fail = [&](uint32_t code, std::u16string text) {
    result = code;
    error = std::move(text);
    return false;
  };

  RunOrdered(
      jobs.size(), input.threads, std::max(2u, input.threads * 2),
      [&](size_t j) {
        // A precomputed delta for this NEW index is moved out, so each one serves once. Jobs
        // without one are computed here, without the new-file estimate.
        if (input.precomputed != nullptr) {
          const auto found = input.precomputed->deltas.find(jobs[j].new_index);
          if (found != input.precomputed->deltas.end()) {
            prepared[j] = std::move(found->second.delta);
            return;
          }
        }
        prepared[j] = Prepare(input.new_files[jobs[j].new_index], input.old_files[jobs[j].old_index], input.method);
      },
      [&](size_t j) {
        PreparedDelta d = std::move(*prepared[j]);
        prepared[j].reset();
        const Job& job = jobs[j];
        const FileEntry& new_entry = input.new_files[job.new_index];
        const FileEntry& old_entry = input.old_files[job.old_index];
        // Records are written back to back, so the current position is where this record begins.
        const uint64_t record_start = out.Position();  // M
        Print(u"\n >>>> Computing Quillstream file -> ");
        PrintPathLine(u"\n >>>> NEW PATH %5d | %9lld bytes | %-50s | %-20s", job.new_index, new_entry);
        PrintPathLine(u"\n >>>> OLD PATH %5d | %9lld bytes | %-50s | %-20s", job.old_index, old_entry);
        Print(u"\n\n Writing QTB Marker [pos: %lld]\n", static_cast<int64_t>(record_start));
        // A stop request here is honoured after this record: its tag is
        // about to be written, and a half record would break the stream.
        const int answer = input.reporter.Send(kProgressDeltaFile, old_entry.FullPath());
        // A failed job ends the run before any byte of its record is written, passing on the job's
        // own status and error.
        if (d.status != kOk) {
          Print(u"\n Could not open one of the input file(s)!\n");
          return fail(d.status, d.error);
        }

        PrintLoading(d.old_size);
        PrintLoading(d.new_size);
        Print(u"\n Dictionary loaded, %2lld.%03lldms.\n", static_cast<int64_t>(d.dictionary_ns / 1000000),
              static_cast<int64_t>(d.dictionary_ns / 1000 % 1000));
        if (d.old_adler == d.new_adler) PrintNarrow("\n Files are identical: 0x%08X vs 0x%08X", d.old_adler, d.new_adler);
        // Thorough records each take the smaller form, so the form is the record's.
        const bool sable = d.streams->self_copies;
        if (input.method == DeltaMethod::kThorough) {
          PrintNarrow("\n Deduplicating (thorough, %s form):", sable ? "Sable" : "Normal");
        } else if (sable) {
          PrintNarrow("\n Deduplicating (xSable method):");
        } else {
          PrintNarrow("\n Deduplicating:");
          uint64_t done = 0;
          // This only prints progress: one line per kChunkSize of NEW, with no work done.
          for (int block = 0; done < d.new_size; ++block) {
            done = std::min<uint64_t>(d.new_size, done + kChunkSize);
            PrintNarrow("\r Block %d :: Processed so far: %lld bytes.", block, static_cast<int64_t>(done));
          }
        }

        const uint64_t uleb_position = record_start + package::kQtb3UlebOffset;  // S
        const uint64_t body_size = DeltaBodySize(*d.streams);
        // delta_length covers everything from uleb_position on: the 4-byte tag, the header pair
        // and the body. record_end is derived from it and stored into the prefix before anything
        // is written.
        const uint64_t delta_length = 4 + package::kDeltaPairSize + body_size;
        const uint64_t record_end = uleb_position + delta_length;
        package::DeltaHeader header;
        header.sable = sable ? 1 : 0;
        header.old_size = d.old_size;
        header.new_size = d.new_size;
        header.old_adler = d.old_adler;
        header.new_adler = d.new_adler;
        header.uleb_position = uleb_position;
        header.literal_total = d.streams->literal_total;
        header.command_count = d.streams->command_count;
        header.delta_length = static_cast<uint32_t>(delta_length);

        std::vector<uint8_t> head;
        package::WriteQtb3Prefix(static_cast<uint16_t>(job.new_index), static_cast<uint16_t>(job.old_index), head);
        package::StoreU32(head.data() + package::kQtb3EndPositionOffset, static_cast<uint32_t>(record_end));
        package::AppendU32(head, package::kTagUleb);
        const auto header_bytes = package::SerializeDeltaHeader(header);
        // The enciphered header pair is appended to head after the tag; a nonzero return fails the
        // record before anything is written.
        if (package::WriteHeaderPair(package::HeaderKind::kDelta, package::kCipherModeBuiltIn, header_bytes, nullptr,
                                     head) != 0)
          return fail(kDeltaHeaderWriteFailed, u"Could not encipher the delta header of '" + new_entry.FullPath() + u"'.");
        const bool written = out.WriteAll(head.data(), head.size()) && WriteDeltaBody(*d.streams, out);
        // Comparing the position with record_end catches a body whose written length differs from
        // DeltaBodySize, which would leave the stored end position wrong.
        if (!written || out.Position() != record_end)
          return fail(kBlockShortWrite, u"Could not write the delta of '" + new_entry.FullPath() + u"' to the package.");

        Print(u"\n Updating iTovelBlocks [%d] at %lld | literalsCurrPos64 = %lld\n",
              static_cast<int32_t>(d.streams->command_count), static_cast<int64_t>(uleb_position + 4 + package::kDeltaPairSize),
              static_cast<int64_t>(d.streams->literal_total));
        Print(u"\n Updating Lanternhollow Header at position %u\n", static_cast<uint32_t>(uleb_position));
        Print(u"\n Delta created, %2lld.%03lldms", static_cast<int64_t>(d.total_ns / 1000000),
              static_cast<int64_t>(d.total_ns / 1000 % 1000));
        Print(u"\n Done, %lldms", static_cast<int64_t>(d.total_ns / 1000000));
        Print(u"\n Delta size: %lld bytes\n", static_cast<int64_t>(record_end - record_start));
        // The totals count only records that were fully written.
        ++totals.records;
        totals.new_bytes += new_entry.size;
        totals.record_bytes += delta_length;
        // A nonzero answer from the progress reporter becomes the result and ends the run only
        // here, once this record is complete.
        if (answer != 0) {
          result = static_cast<uint32_t>(answer);
          return false;
        }
        return true;
      });
  return result;
}

}  // namespace bw::encoder
