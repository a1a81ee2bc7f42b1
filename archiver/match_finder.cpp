/*
 * Creates and maintains the match finder's storage. Create allocates the zeroed window and tables.
 * SetEnd marks where data stops with a guard word. Slide shifts everything down by kSlideSize so
 * the parse can run past the window's end.
 */
#include "archiver/match_finder.h"

namespace bw::archiver {
namespace {

constexpr size_t kHeadEntries = size_t{1} << kHashBits;
constexpr size_t kChainEntries = size_t{1} << kChainBits;

// Shifts a stored position down by kSlideSize. One at or below it has left the window and becomes
// 0, meaning none. For example, kSlideSize + 100 becomes 100.
uint32_t Rebase(uint32_t v) { return v > kSlideSize ? v - kSlideSize : 0; }

}  // namespace

std::unique_ptr<MatchFinder> MatchFinder::Create(CreateError* error) {
  std::unique_ptr<MatchFinder> finder(new MatchFinder());
  // calloc hands out zeroed pages on demand, so a small input touches little
  // of the tables while they still start cleared.
  finder->head_.reset(static_cast<uint32_t*>(std::calloc(kHeadEntries, sizeof(uint32_t))));
  finder->chain_.reset(static_cast<uint32_t*>(std::calloc(kChainEntries, sizeof(uint32_t))));
  // A failure of either table reports kTables, and anything already allocated is freed along with
  // the finder.
  if (!finder->head_ || !finder->chain_) {
    *error = CreateError::kTables;
    return nullptr;
  }
  finder->window_.reset(static_cast<uint8_t*>(std::calloc(kWindowSize + kWindowSlack, 1)));
  if (!finder->window_) {
    *error = CreateError::kWindow;
    return nullptr;
  }
  *error = CreateError::kNone;
  return finder;
}

void MatchFinder::SetEnd(uint32_t end) {
  end_ = end;
  uint8_t guard[4] = {static_cast<uint8_t>(kGuardWord), static_cast<uint8_t>(kGuardWord >> 8),
                      static_cast<uint8_t>(kGuardWord >> 16), static_cast<uint8_t>(kGuardWord >> 24)};
  // Written in the same byte order Load32 reads, so hashing near the end touches defined bytes.
  std::memcpy(window_.get() + end, guard, sizeof guard);
}

void MatchFinder::Slide() {
  std::memmove(window_.get(), window_.get() + kSlideSize, kSlideSize);
  uint32_t* head = head_.get();
  for (size_t i = 0; i < kHeadEntries; ++i) head[i] = Rebase(head[i]);
  uint32_t* chain = chain_.get();
  // Slot i takes the rebased link from slot i + kSlideSize, following the bytes that moved down;
  // the slots above are zeroed so no stale link survives.
  for (size_t i = 0; i < kSlideSize; ++i) chain[i] = Rebase(chain[i + kSlideSize]);
  std::memset(chain + kSlideSize, 0, (kChainEntries - kSlideSize) * sizeof(uint32_t));
  end_ -= kSlideSize;
}

}  // namespace bw::archiver
