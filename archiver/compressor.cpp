/*
 * Runs a dictionary parse over a solid stream held in one sliding window. CompressSolid fills the
 * window from a SolidSource and calls ParseWindow, which turns the window's bytes into literal and
 * match tokens for a BlockWriter. After each pass over a full window, the window slides down by
 * half and its upper half is refilled. The loop ends when a read leaves the window short of full.
 * The finder's window, end and inserted positions are state shared by both functions, and the
 * position `p` carries over from one pass to the next.
 */
#include "archiver/compressor.h"

#include <algorithm>
#include <cstring>

#include "archiver/block_writer.h"
#include "archiver/format_constants.h"
#include "archiver/match_finder.h"

namespace bw::archiver {
namespace {

// Parses from *pos to the end of the data in the window. Every position is
// inserted once, after the token covering it has been chosen, so the finder
// never offers the current position or the literals a look-ahead skipped.
bool ParseWindow(MatchFinder& finder, BlockWriter& writer, uint32_t* pos) {
  const uint32_t end = finder.end();
  const uint8_t* win = finder.window();
  uint32_t p = *pos;
  while (p < end) {
    uint32_t distance = 0;
    const uint32_t length = finder.Find(p, kMinMatch, &distance);
    if (length == 0) {
      finder.Insert(p);
      writer.Literal(win[p]);
      ++p;
      continue;
    }
    uint32_t best = length;
    bool deferred = false;
    for (uint32_t k = 1; k <= kLazySteps && p + k < end; ++k) {
      uint32_t later_distance = 0;
      const uint32_t later = finder.Find(p + k, best, &later_distance);
      // Deferring costs k literals, so the later match must beat `length + k` to win; e.g. length
      // 6 at p, 8 at p+1: 8 > 7, so one literal then a match of 8.
      if (later > length + k) {
        for (uint32_t i = 0; i < k; ++i) writer.Literal(win[p + i]);
        writer.Match(later_distance, later);
        // Covers the k skipped literals as well as the match, so every position is inserted
        // exactly once.
        finder.InsertRange(p, p + k + later);
        p += k + later;
        deferred = true;
        break;
      }
      best = std::max(best, later);
    }
    if (!deferred) {
      writer.Match(distance, length);
      finder.InsertRange(p, p + length);
      p += length;
    }
    // Checked after each token so a failed write stops the parse at once.
    if (!writer.ok()) return false;
  }
  *pos = p;
  return writer.ok();
}

}  // namespace

bool MemorySource::Read(uint8_t* dst, size_t size, size_t* got) {
  // `pos_` only grows by `n`, so `size_ - pos_` never underflows; at the end `got` is 0 and the
  // call still succeeds.
  const size_t n = std::min(size, size_ - pos_);
  if (n != 0) std::memcpy(dst, data_ + pos_, n);
  pos_ += n;
  *got = n;
  return true;
}

CompressStatus CompressSolid(SolidSource& source, OutputStream& out, int method, Console& console) {
  MatchFinder::CreateError error = MatchFinder::CreateError::kNone;
  const auto finder = MatchFinder::Create(&error);
  if (!finder) return error == MatchFinder::CreateError::kTables ? CompressStatus::kNoMemory : CompressStatus::kFailed;

  size_t got = 0;
  // An empty stream is a failure, not an empty archive.
  if (!source.Read(finder->window(), kWindowSize, &got) || got == 0) return CompressStatus::kFailed;
  finder->SetEnd(static_cast<uint32_t>(got));

  BlockWriter writer(out, method, console);
  uint32_t p = 0;
  for (;;) {
    if (!ParseWindow(*finder, writer, &p)) return CompressStatus::kFailed;
    // A window short of full means the source ran dry, so there is nothing left to slide in.
    if (finder->end() != kWindowSize) break;
    finder->Slide();
    // Slide moves every byte down by kSlideSize, so the resume position moves with it.
    p -= kSlideSize;
    // Refills only the freed upper half; a read of 0 bytes leaves `end` at kSlideSize and the next
    // pass ends the loop.
    if (!source.Read(finder->window() + kSlideSize, kSlideSize, &got)) return CompressStatus::kFailed;
    finder->SetEnd(kSlideSize + static_cast<uint32_t>(got));
  }
  return writer.Finish() ? CompressStatus::kOk : CompressStatus::kFailed;
}

}  // namespace bw::archiver
