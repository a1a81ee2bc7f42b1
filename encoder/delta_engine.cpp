/*
 * Builds a delta's streams by scanning NEW left to right. At each position it looks up candidates
 * that share the 16-byte block key, in an index of OLD and, for the second method, in an index of
 * NEW itself. It extends each candidate and emits the longest as a copy, while unmatched bytes
 * gather in a LiteralRun. Scanner searches one piece, Emitter encodes each command, and
 * ComputeDelta builds the indexes, runs the pieces and flushes both bit streams at the end.
 */
#include "encoder/delta_engine.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "encoder/block_index.h"
#include "encoder/delta_emitter.h"
#include "encoder/thorough_delta.h"
#include "encoder/delta_constants.h"
#include "core/pools/pool_constants.h"

namespace bw::encoder {

// Each stream adds its bytes plus a 4-byte length word; the copy-source stream counts only when it
// is written.
uint64_t DeltaStreams::TrailingStreamsSize() const {
  uint64_t size = 4 + commands.words().ByteLength() + 4 + offsets.ByteLength() + 4 + high.ByteLength() + 4 +
                  low.ByteLength() + 4 + extension.ByteLength();
  if (self_copies) size += 4 + sources.words().ByteLength();
  return size;
}

bool DeltaStreams::failed() const {
  return literals.error() || commands.words().error() || sources.words().error() || offsets.error() ||
         high.error() || low.error() || extension.error();
}

namespace {

inline uint64_t Load64(const uint8_t* p) { return LoadPrefix<uint64_t>(p); }
inline uint32_t Load32(const uint8_t* p) { return LoadPrefix<uint32_t>(p); }

// A pending literal run: consecutive NEW bytes [start, start + length).
class LiteralRun {
 public:
  LiteralRun(Emitter& emit, const uint8_t* data) : emit_(emit), data_(data) {}

  // Positions must arrive consecutively, because the run's start is taken from the first one only.
  // A run that reaches kMaxLiteralRun is emitted at once, so a 65620-byte gap becomes a 65520-byte
  // literal and a 100-byte one.
  void Add(size_t pos) {
    if (length_ == 0) start_ = pos;
    if (++length_ == kMaxLiteralRun) Flush();
  }
  void Flush() {
    if (length_ == 0) return;
    emit_.Literal(data_ + start_, length_);
    length_ = 0;
  }

 private:
  Emitter& emit_;
  const uint8_t* data_;
  size_t start_ = 0;
  uint32_t length_ = 0;
};

struct Match {
  uint64_t length = 0;
  uint64_t offset = 0;
};

// Scans one piece of NEW [start, end) against the OLD table and (second
// method) the NEW table.
class Scanner {
 public:
  Scanner(std::span<const uint8_t> old_data, std::span<const uint8_t> new_data, const OldBlockIndex& old_index,
          const NewBlockIndex* new_index, DeltaStatistics& stats)
      : old_(old_data),
        new_(new_data),
        old_index_(old_index),
        new_index_(new_index),
        stats_(stats),
        old_limit_(OldBucketLimit(kEffortLevel)),
        new_limit_(NewBucketLimit(kEffortLevel)) {}

  void Run(size_t start, size_t end, Emitter& emit) {
    const size_t length = end - start;
    // The last 16 bytes of a piece are never searched and go out through the tail loop. A search
    // also needs p + 8 < limit, so a piece is searched only when it is 9 to 15 bytes long or
    // longer than 24 bytes. For example, a 23-byte piece gets limit 7 and is all literal.
    const size_t limit = length < kBlockSize ? end : end - kBlockSize;  // E
    // The second method lets the 4-byte step run up to E - 1 instead of E - 4.
    const size_t four_limit = new_index_ != nullptr ? 1 : 4;
    LiteralRun pending(emit, new_.data());
    size_t p = start;
    while (p < limit) {
      Match best;
      Match best_new;
      if (p + 8 < limit) {
        // Candidates must share the leading bytes at p; where neither table
        // holds them, neither search can find anything.
        const bool old_may = old_index_.MayHold(Load64(new_.data() + p));
        const bool new_may = new_index_ != nullptr && p >= kSelfSearchStart && new_index_->MayHold(Load32(new_.data() + p));
        if (old_may || new_may) {
          const uint32_t key = BlockKeyAt(new_.subspan(0, end), p);
          if (old_may) best = FindOld(p, key, limit, four_limit);
          if (new_may && best.length <= kMaxOldMatchForSelfSearch) best_new = FindNew(p, key, limit, best.length);
        }
      }
      // A copy from NEW wins only when strictly longer, so ties go to OLD. After a copy, p jumps
      // past it, so copies never overlap in NEW.
      if (best_new.length > best.length) {
        pending.Flush();
        emit.Copy(best_new.length, static_cast<uint32_t>(best_new.offset), true);
        ++stats_.self_copies;
        p += best_new.length;
      } else if (best.length > 0) {
        pending.Flush();
        emit.Copy(best.length, static_cast<uint32_t>(best.offset), false);
        ++stats_.copies;
        p += best.length;
      } else {
        pending.Add(p);
        ++p;
      }
    }
    for (; p < end; ++p) pending.Add(p);
    pending.Flush();
  }

 private:
  Match FindOld(size_t p, uint32_t key, size_t limit, size_t four_limit) const {
    const OldBlockIndex::Bucket bucket = old_index_.Lookup(key);
    const size_t candidates = std::min<size_t>(bucket.count, old_limit_);
    const uint8_t* nb = new_.data();
    const uint8_t* ob = old_.data();
    const size_t old_end = old_.size();
    const uint64_t head = Load64(nb + p);
    Match best;
    // Only the first old_limit_ entries of the bucket are tried, and a candidate replaces the best
    // only when strictly longer, so the earliest of equally long matches is kept.
    for (size_t i = 0; i < candidates; ++i) {
      if (bucket.prefixes[i] != head) continue;
      const size_t o = bucket.offsets[i];
      const size_t w = best.length;
      // Quick rejection: a candidate that differs just past the best length so far is skipped.
      if (w > 0 && p + 8 + w < limit && o + 8 + w < old_end && nb[p + 8 + w] != ob[o + 8 + w]) continue;
      // The 8 prefix bytes already compared equal. Each step stops before p + len + 1 reaches
      // limit or o + len + 1 reaches OLD's end. A copy therefore ends at least one byte before
      // limit and never takes OLD's last byte. That is why a copy of identical data leaves a
      // 17-byte literal: 16 unsearched bytes plus 1.
      size_t len = 8;
      while (p + len + 8 < limit && o + len + 8 < old_end && Load64(nb + p + len) == Load64(ob + o + len)) len += 8;
      while (p + len + four_limit < limit && p + len + 4 <= new_.size() && o + len + 4 < old_end &&
             Load32(nb + p + len) == Load32(ob + o + len))
        len += 4;
      while (p + len + 1 < limit && o + len + 1 < old_end && nb[p + len] == ob[o + len]) ++len;
      if (len > best.length) best = Match{len, o};
    }
    return best;
  }

  Match FindNew(size_t p, uint32_t key, size_t limit, uint64_t old_length) const {
    const NewBlockIndex::Bucket bucket = new_index_->Lookup(key);
    const size_t candidates = std::min<size_t>(bucket.count, new_limit_);
    const uint8_t* nb = new_.data();
    const uint32_t head = Load32(nb + p);
    Match best;
    for (size_t i = 0; i < candidates; ++i) {
      if (bucket.prefixes[i] != head) continue;
      const size_t q = bucket.offsets[i];
      // The source must start more than kSelfCopyDistance bytes back; its end may still run into
      // bytes this copy itself writes.
      if (!(q + kSelfCopyDistance < p)) continue;
      // The rejection test uses the longer of the OLD match and the best self match, since a
      // candidate must beat both to be used.
      const size_t w = std::max<size_t>(old_length, best.length);
      if (w > 0 && p + 4 + w < limit && nb[p + 4 + w] != nb[q + 4 + w]) continue;
      size_t len = 4;
      while (len < kMaxSelfCopy - 7 && p + len + 8 < limit && Load64(nb + p + len) == Load64(nb + q + len)) len += 8;
      while (len < kMaxSelfCopy - 3 && p + len + 1 < limit && p + len + 4 <= new_.size() &&
             Load32(nb + p + len) == Load32(nb + q + len))
        len += 4;
      while (len < kMaxSelfCopy && p + len + 1 < limit && nb[p + len] == nb[q + len]) ++len;
      if (len > best.length) best = Match{len, q};
    }
    return best;
  }

  std::span<const uint8_t> old_;
  std::span<const uint8_t> new_;
  const OldBlockIndex& old_index_;
  const NewBlockIndex* new_index_;
  DeltaStatistics& stats_;
  uint32_t old_limit_;
  uint32_t new_limit_;
};

}  // namespace

std::unique_ptr<DeltaStreams> ComputeDelta(std::span<const uint8_t> old_data, std::span<const uint8_t> new_data,
                                           DeltaMethod method, DeltaStatistics* statistics) {
  if (method == DeltaMethod::kThorough) return ComputeThoroughDelta(old_data, new_data, statistics);
  DeltaStatistics local;
  DeltaStatistics& stats = statistics != nullptr ? *statistics : local;
  auto streams = std::make_unique<DeltaStreams>();
  DeltaStreams& out = *streams;
  out.self_copies = method == DeltaMethod::kSable;
  const OldBlockIndex old_index(old_data, kOldTableBits, OldBucketLimit(kEffortLevel));
  stats.old_blocks = old_index.size();
  stats.old_repeats = old_index.repeats();
  std::optional<NewBlockIndex> new_index;
  if (method == DeltaMethod::kSable) {
    new_index.emplace(new_data, kNewTableBits, NewBucketLimit(kEffortLevel));
    stats.new_blocks = new_index->size();
  }
  Emitter emit(out);
  Scanner scanner(old_data, new_data, old_index, new_index ? &*new_index : nullptr, stats);
  // The second method scans NEW as one piece, so its copies and literal runs may cross 4 MiB
  // boundaries.
  if (method == DeltaMethod::kSable) {
    scanner.Run(0, new_data.size(), emit);
  } else {
    // Matches and literal runs never cross a chunk boundary.
    for (size_t start = 0; start < new_data.size(); start += kChunkSize)
      scanner.Run(start, std::min(new_data.size(), start + kChunkSize), emit);
  }
  // Finish pads the partial last word of each bit stream; without it, up to 63 trailing command or
  // source bits would never be stored.
  out.commands.Finish();
  out.sources.Finish();
  return streams;
}

}  // namespace bw::encoder
