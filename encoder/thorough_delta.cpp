#include "encoder/thorough_delta.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <future>
#include <queue>
#include <vector>

#include "encoder/delta_body.h"
#include "encoder/delta_emitter.h"

namespace bw::encoder {

namespace {

constexpr uint32_t kNoPosition = 0xFFFFFFFFu;
// Positions are keyed by their next 8 bytes: a copy costs about 7 bytes, so
// shorter matches never pay for themselves.
constexpr size_t kKeyBytes = 8;
// Candidates examined per position, newest first; a match this long ends the
// walk early, and one this long is taken without searching the positions it
// covers (a longer match inside it is still found where it ends, by extending
// backwards).
constexpr unsigned kChainDepth = 16;
constexpr size_t kGoodEnough = 256;
constexpr size_t kSkipLength = 64;
// A match starting earlier was already looked up where it starts, so
// extending backwards only matters over a few bytes (the chain may have
// missed it there) and over the positions a long match let the search skip.
constexpr uint32_t kBackStep = 32;
// The parse is solved over windows of this many NEW positions, which bounds
// its memory; a copy crossing a window end is split in two.
constexpr uint32_t kWindow = 1u << 16;

// Byte costs in bits, as the record stores them: a literal byte, the length
// bytes and command bit that start a literal run, and a copy's offset, length
// bytes, remainder byte and command bit.
constexpr uint32_t kLiteralBits = 8;
constexpr uint32_t kRunStartBits = 17;
constexpr uint32_t kCopyBits = 57;
constexpr uint32_t kInfinite = 0x7FFFFFFFu;

constexpr size_t kSideBySideSize = 1u << 20;

inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline uint32_t KeyHash(const uint8_t* p, unsigned bits) {
  return static_cast<uint32_t>((Load64(p) * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

// Common prefix length of a and b, at most `limit`.
inline size_t ForwardLength(const uint8_t* a, const uint8_t* b, size_t limit) {
  size_t n = 0;
  while (n + 8 <= limit) {
    const uint64_t x = Load64(a + n) ^ Load64(b + n);
    if (x != 0) return n + static_cast<size_t>(std::countr_zero(x) >> 3);
    n += 8;
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

// Inside a run of one repeated byte only the run's first position is
// indexed: it reaches furthest, and the run's other positions would fill the
// chain with candidates that all end at the run's end.
inline bool InsideRun(const uint8_t* data, size_t x) { return x > 0 && Load64(data + x) == Load64(data + x - 1); }

struct Command {
  bool copy = false;
  bool from_new = false;
  uint32_t start = 0;  // NEW position
  uint32_t length = 0;
  uint32_t source = 0;  // copies: offset in OLD or NEW
};

// A match found at one position: NEW [start, end) equals the source's bytes
// from `source` on.
struct Interval {
  uint32_t start = 0;
  uint32_t end = 0;
  uint32_t source = 0;
  bool from_new = false;
};

struct Open {
  uint32_t key;  // cost of the parse up to `start`, plus the copy
  uint32_t end;
  uint32_t start;
  uint32_t source;
  bool from_new;
  bool operator>(const Open& o) const { return key != o.key ? key > o.key : end < o.end; }
};

class Parser {
 public:
  Parser(std::span<const uint8_t> old_data, std::span<const uint8_t> new_data, bool self_copies)
      : old_(old_data), new_(new_data), self_copies_(self_copies) {
    const size_t indexed = old_.size() + (self_copies_ ? new_.size() : 0);
    bits_ = std::clamp<unsigned>(static_cast<unsigned>(std::bit_width(indexed)), 11, 23) - 1;
    head_.assign(size_t{1} << bits_, kNoPosition);
    prev_.resize(indexed);
    const uint8_t* ob = old_.data();
    for (size_t o = 0; o + kKeyBytes <= old_.size(); ++o) {
      if (InsideRun(ob, o)) continue;
      const uint32_t h = KeyHash(ob + o, bits_);
      prev_[o] = head_[h];
      head_[h] = static_cast<uint32_t>(o);
    }
  }

  std::vector<Command> Run() {
    std::vector<Command> out;
    bool open_literal = false;
    for (size_t w0 = 0; w0 < new_.size(); w0 += kWindow) {
      const uint32_t length = static_cast<uint32_t>(std::min<size_t>(kWindow, new_.size() - w0));
      open_literal = SolveWindow(static_cast<uint32_t>(w0), length, open_literal, out);
    }
    return out;
  }

 private:
  void InsertNewUpTo(size_t p) {
    if (!self_copies_) return;
    const uint8_t* nb = new_.data();
    for (; inserted_ < p && inserted_ + kKeyBytes <= new_.size(); ++inserted_) {
      if (InsideRun(nb, inserted_)) continue;
      const uint32_t h = KeyHash(nb + inserted_, bits_);
      const auto v = static_cast<uint32_t>(old_.size() + inserted_);
      prev_[v] = head_[h];
      head_[h] = v;
    }
    inserted_ = std::max(inserted_, p);
  }

  // The candidate reaching furthest from `p` (ties: the one starting
  // earliest), extended backwards no further than `low` and forwards no
  // further than `high`.
  bool Search(size_t p, size_t low, size_t high, Interval& best) const {
    if (p + kKeyBytes > high) return false;
    const uint8_t* nb = new_.data();
    const uint8_t* ob = old_.data();
    const size_t old_size = old_.size();
    const uint64_t key = Load64(nb + p);
    size_t best_forward = 0;
    size_t best_back = 0;
    uint32_t v = head_[KeyHash(nb + p, bits_)];
    for (unsigned depth = 0; v != kNoPosition && depth < kChainDepth; ++depth, v = prev_[v]) {
      const bool from_new = v >= old_size;
      const uint8_t* source_base = from_new ? nb : ob;
      const size_t source = from_new ? v - old_size : v;
      size_t limit = high - p;
      if (!from_new) limit = std::min(limit, old_size - source);
      size_t distance = 0;
      if (from_new) {
        distance = p - source;
        if (distance < kSelfCopyDistance) limit = std::min(limit, distance);
      }
      if (limit < kKeyBytes || Load64(source_base + source) != key) continue;
      // A candidate that differs right where the best so far ends cannot reach further.
      if (best_forward > 0 && best_forward < limit && nb[p + best_forward] != source_base[source + best_forward])
        continue;
      const size_t forward = kKeyBytes + ForwardLength(nb + p + kKeyBytes, source_base + source + kKeyBytes,
                                                       limit - kKeyBytes);
      size_t back_limit = std::min(p - low, source);
      if (from_new && distance < kSelfCopyDistance) back_limit = std::min(back_limit, distance - forward);
      size_t back = 0;
      while (back < back_limit && nb[p - back - 1] == source_base[source - back - 1]) ++back;
      if (forward > best_forward || (forward == best_forward && back > best_back)) {
        best_forward = forward;
        best_back = back;
        best = Interval{static_cast<uint32_t>(p - back), static_cast<uint32_t>(p + forward),
                        static_cast<uint32_t>(source - back), from_new};
        if (forward >= kGoodEnough) break;
      }
    }
    return best_forward > 0;
  }

  // Finds the cheapest commands for NEW [w0, w0 + length) and appends them.
  // Returns whether they end in a literal run the next window may continue.
  bool SolveWindow(uint32_t w0, uint32_t length, bool open_literal, std::vector<Command>& out) {
    copy_cost_.assign(length + 1, kInfinite);
    literal_cost_.assign(length + 1, kInfinite);
    copy_from_.resize(length + 1);
    literal_after_copy_.assign(length + 1, 0);
    copy_cost_[0] = 0;
    literal_cost_[0] = open_literal ? 0 : kInfinite;
    auto best_at = [&](uint32_t j) { return std::min(copy_cost_[j], literal_cost_[j]); };
    std::priority_queue<Open, std::vector<Open>, std::greater<Open>> open;
    const uint32_t w1 = w0 + length;
    uint32_t search_from = w0;
    uint32_t skipped_from = w1;
    for (uint32_t j = 0;; ++j) {
      const uint32_t p = w0 + j;
      if (j > 0) {
        while (!open.empty() && open.top().end < p) open.pop();
        if (!open.empty()) {
          const Open& o = open.top();
          copy_cost_[j] = o.key;
          copy_from_[j] = Interval{o.start, o.end, o.source, o.from_new};
        }
        const uint32_t extend = literal_cost_[j - 1] + kLiteralBits;
        const uint32_t start = copy_cost_[j - 1] + kRunStartBits + kLiteralBits;
        literal_cost_[j] = std::min(extend, start);
        literal_after_copy_[j] = start < extend ? 1 : 0;
      }
      if (j == length) break;
      InsertNewUpTo(p);
      Interval found;
      if (p < search_from) continue;
      const uint32_t low = std::max(w0, std::min(skipped_from, p - std::min(p, kBackStep)));
      skipped_from = w1;
      if (Search(p, low, w1, found)) {
        open.push(Open{best_at(found.start - w0) + kCopyBits, found.end, found.start, found.source, found.from_new});
        if (found.end - p >= kSkipLength) {
          search_from = found.end;
          skipped_from = p;
        }
      }
    }

    // Walk the cheapest path back from the window's end.
    std::vector<Command> reversed;
    uint32_t j = length;
    bool in_copy = copy_cost_[j] <= literal_cost_[j];
    const bool ends_in_literal = !in_copy;
    while (j > 0) {
      if (in_copy) {
        const Interval& from = copy_from_[j];
        const uint32_t s = from.start - w0;
        reversed.push_back(Command{true, from.from_new, from.start, j - s, from.source});
        j = s;
        in_copy = copy_cost_[j] <= literal_cost_[j];
      } else {
        const uint32_t p = w0 + j - 1;
        if (!reversed.empty() && !reversed.back().copy && reversed.back().start == p + 1) {
          --reversed.back().start;
          ++reversed.back().length;
        } else {
          reversed.push_back(Command{false, false, p, 1, 0});
        }
        in_copy = literal_after_copy_[j] != 0;
        --j;
      }
    }
    // Joins what the window edge split: a literal run, or a copy that goes on
    // from the same source (when the joined copy is still readable).
    for (auto it = reversed.rbegin(); it != reversed.rend(); ++it) {
      Command* last = out.empty() ? nullptr : &out.back();
      const bool continues = last != nullptr && last->copy == it->copy && last->start + last->length == it->start;
      if (continues && !it->copy) {
        last->length += it->length;
      } else if (continues && last->from_new == it->from_new && last->source + last->length == it->source &&
                 uint64_t{last->length} + it->length <= 0xFFFFFFFFu &&
                 (!it->from_new || SelfCopyReadable(last->start - last->source, last->length + it->length))) {
        last->length += it->length;
      } else {
        out.push_back(*it);
      }
    }
    return ends_in_literal;
  }

  std::span<const uint8_t> old_;
  std::span<const uint8_t> new_;
  bool self_copies_;
  unsigned bits_ = 12;
  std::vector<uint32_t> head_;
  std::vector<uint32_t> prev_;
  size_t inserted_ = 0;
  // Per window position j: cheapest cost of NEW [w0, w0 + j) ending in a copy
  // or in a literal, the copy that ends there, and how the literal run began.
  std::vector<uint32_t> copy_cost_;
  std::vector<uint32_t> literal_cost_;
  std::vector<Interval> copy_from_;
  std::vector<uint8_t> literal_after_copy_;
};

std::unique_ptr<DeltaStreams> Emit(std::span<const uint8_t> new_data, const std::vector<Command>& commands,
                                   bool sable, DeltaStatistics& stats) {
  auto streams = std::make_unique<DeltaStreams>();
  streams->self_copies = sable;
  Emitter emit(*streams);
  stats.copies = stats.self_copies = 0;
  for (const Command& c : commands) {
    if (c.copy) {
      emit.Copy(c.length, c.source, c.from_new);
      ++(c.from_new ? stats.self_copies : stats.copies);
      continue;
    }
    for (uint32_t done = 0; done < c.length;) {
      const uint32_t n = std::min(c.length - done, kMaxLiteralRun);
      emit.Literal(new_data.data() + c.start + done, n);
      done += n;
    }
  }
  streams->commands.Finish();
  streams->sources.Finish();
  return streams;
}

}  // namespace

std::unique_ptr<DeltaStreams> ComputeThoroughDelta(std::span<const uint8_t> old_data,
                                                   std::span<const uint8_t> new_data,
                                                   DeltaStatistics* statistics) {
  DeltaStatistics local;
  DeltaStatistics& stats = statistics != nullptr ? *statistics : local;
  if (old_data.size() + new_data.size() >= uint64_t{kNoPosition} - 64)
    return ComputeDelta(old_data, new_data, DeltaMethod::kSable, statistics);
  stats.old_blocks = old_data.size() >= kKeyBytes ? old_data.size() - kKeyBytes + 1 : 0;

  // The Sable form pays a copy-source bit per copy; without self-copies the
  // Normal form may come out smaller, so both parses run. For a large file
  // they run side by side: a package of one big file would otherwise keep
  // one core busy for twice as long.
  auto normal_parse = [&] { return Parser(old_data, new_data, false).Run(); };
  std::future<std::vector<Command>> normal_commands;
  if (new_data.size() >= kSideBySideSize) normal_commands = std::async(std::launch::async, normal_parse);
  const std::vector<Command> with_self = Parser(old_data, new_data, true).Run();
  const bool uses_new = std::any_of(with_self.begin(), with_self.end(), [](const Command& c) { return c.from_new; });
  auto sable = Emit(new_data, with_self, uses_new, stats);
  if (!uses_new) return sable;
  DeltaStatistics normal_stats = stats;
  auto normal = Emit(new_data, normal_commands.valid() ? normal_commands.get() : normal_parse(), false, normal_stats);
  if (DeltaBodySize(*normal) < DeltaBodySize(*sable)) {
    stats = normal_stats;
    return normal;
  }
  return sable;
}

}  // namespace bw::encoder
