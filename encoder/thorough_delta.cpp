#include "encoder/thorough_delta.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <future>
#include <memory>
#include <queue>
#include <thread>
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
// backwards). Skipping from 32 bytes rather than 64 takes about a quarter
// off the parse of a native executable, whose matches are mostly short, for
// 1-2% more bytes on text; shorter still costs text more than it saves.
constexpr unsigned kChainDepth = 16;
constexpr size_t kGoodEnough = 256;
constexpr size_t kSkipLength = 32;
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

// Hash chains over every OLD and every NEW position, built once per file and
// then only read, so that parses of different stretches of NEW share them.
// A NEW position's link leads to the newest earlier NEW position with the
// same key hash, and the oldest of those links on into the OLD chain: walking
// from NEW position p's link visits exactly the candidates before p, newest
// first, then OLD.
class ChainIndex {
 public:
  ChainIndex(std::span<const uint8_t> old_data, std::span<const uint8_t> new_data) : old_size_(old_data.size()) {
    bits_ = std::clamp<unsigned>(static_cast<unsigned>(std::bit_width(old_data.size() + new_data.size())), 11, 23) -
            1;
    head_.assign(size_t{1} << bits_, kNoPosition);
    prev_.resize(old_data.size() + new_data.size());
    const uint8_t* ob = old_data.data();
    for (size_t o = 0; o + kKeyBytes <= old_data.size(); ++o) {
      if (InsideRun(ob, o)) continue;
      const uint32_t h = KeyHash(ob + o, bits_);
      prev_[o] = head_[h];
      head_[h] = static_cast<uint32_t>(o);
    }
    // NEW goes into the same heads, so each NEW position links to the newest
    // earlier NEW position with its key hash, and the oldest of those to the
    // OLD head. A second table of NEW heads would do the same, built beside
    // OLD's on another thread, but costs as much memory as the heads (16 MiB
    // for a large file) while another file's parse may hold its own.
    const uint8_t* nb = new_data.data();
    for (size_t p = 0; p + kKeyBytes <= new_data.size(); ++p) {
      const uint32_t h = KeyHash(nb + p, bits_);
      // Set for positions inside a run too: it is where their search starts.
      prev_[old_size_ + p] = head_[h];
      if (!InsideRun(nb, p)) head_[h] = static_cast<uint32_t>(old_size_ + p);
    }
    // The heads go back to OLD's: a NEW position whose link is not a NEW one
    // holds its bucket's OLD head.
    for (size_t p = 0; p + kKeyBytes <= new_data.size(); ++p) {
      const uint32_t v = prev_[old_size_ + p];
      if (v == kNoPosition || v < old_size_) head_[KeyHash(nb + p, bits_)] = v;
    }
  }

  // The newest candidate before NEW position p (which must have a whole key).
  uint32_t First(size_t p) const { return prev_[old_size_ + p]; }
  // Asks for the memory the search at NEW position p starts with, while the
  // search before it still runs.
  void Prefetch(size_t p, const uint8_t* old_bytes, const uint8_t* new_bytes) const {
    const uint32_t v = prev_[old_size_ + p];
    if (v == kNoPosition) return;
    __builtin_prefetch(&prev_[v]);
    __builtin_prefetch(v < old_size_ ? old_bytes + v : new_bytes + (v - old_size_));
  }
  // The newest OLD candidate for a key.
  uint32_t FirstOld(const uint8_t* key) const { return head_[KeyHash(key, bits_)]; }
  uint32_t Next(uint32_t v) const { return prev_[v]; }

 private:
  size_t old_size_;
  unsigned bits_ = 12;
  std::vector<uint32_t> head_;
  std::vector<uint32_t> prev_;
};

// Appends `c` to `out`, joining what a window or segment edge split: a
// literal run, or a copy that goes on from the same source (when the joined
// copy is still readable).
void AppendJoined(std::vector<Command>& out, const Command& c) {
  Command* last = out.empty() ? nullptr : &out.back();
  const bool continues = last != nullptr && last->copy == c.copy && last->start + last->length == c.start;
  if (continues && !c.copy) {
    last->length += c.length;
  } else if (continues && last->from_new == c.from_new && last->source + last->length == c.source &&
             uint64_t{last->length} + c.length <= 0xFFFFFFFFu &&
             (!c.from_new || SelfCopyReadable(last->start - last->source, last->length + c.length))) {
    last->length += c.length;
  } else {
    out.push_back(c);
  }
}

// The cheapest commands for one window of NEW, as a shortest path over byte
// costs; positions are stepped in order and offered the matches found there.
class WindowPath {
 public:
  void Begin(uint32_t w0, uint32_t length, bool open_literal) {
    w0_ = w0;
    length_ = length;
    copy_cost_.assign(length + 1, kInfinite);
    literal_cost_.assign(length + 1, kInfinite);
    copy_from_.resize(length + 1);
    literal_after_copy_.assign(length + 1, 0);
    copy_cost_[0] = 0;
    literal_cost_[0] = open_literal ? 0 : kInfinite;
    open_ = {};
  }

  // Settles window position j > 0: the cheapest copy still open over it, or a literal.
  void Step(uint32_t j) {
    const uint32_t p = w0_ + j;
    while (!open_.empty() && open_.top().end < p) open_.pop();
    if (!open_.empty()) {
      const Open& o = open_.top();
      copy_cost_[j] = o.key;
      copy_from_[j] = Interval{o.start, o.end, o.source, o.from_new};
    }
    const uint32_t extend = literal_cost_[j - 1] + kLiteralBits;
    const uint32_t start = copy_cost_[j - 1] + kRunStartBits + kLiteralBits;
    literal_cost_[j] = std::min(extend, start);
    literal_after_copy_[j] = start < extend ? 1 : 0;
  }

  void Offer(const Interval& found) {
    const uint32_t s = found.start - w0_;
    open_.push(Open{std::min(copy_cost_[s], literal_cost_[s]) + kCopyBits, found.end, found.start, found.source,
                    found.from_new});
  }

  // Walks the cheapest path back from the window's end and appends it.
  // Returns whether it ends in a literal run the next window may continue.
  bool Finish(std::vector<Command>& out) {
    reversed_.clear();
    uint32_t j = length_;
    bool in_copy = copy_cost_[j] <= literal_cost_[j];
    const bool ends_in_literal = !in_copy;
    while (j > 0) {
      if (in_copy) {
        const Interval& from = copy_from_[j];
        const uint32_t s = from.start - w0_;
        reversed_.push_back(Command{true, from.from_new, from.start, j - s, from.source});
        j = s;
        in_copy = copy_cost_[j] <= literal_cost_[j];
      } else {
        const uint32_t p = w0_ + j - 1;
        if (!reversed_.empty() && !reversed_.back().copy && reversed_.back().start == p + 1) {
          --reversed_.back().start;
          ++reversed_.back().length;
        } else {
          reversed_.push_back(Command{false, false, p, 1, 0});
        }
        in_copy = literal_after_copy_[j] != 0;
        --j;
      }
    }
    for (auto it = reversed_.rbegin(); it != reversed_.rend(); ++it) AppendJoined(out, *it);
    return ends_in_literal;
  }

 private:
  uint32_t w0_ = 0;
  uint32_t length_ = 0;
  // Per window position j: cheapest cost of NEW [w0, w0 + j) ending in a copy
  // or in a literal, the copy that ends there, and how the literal run began.
  std::vector<uint32_t> copy_cost_;
  std::vector<uint32_t> literal_cost_;
  std::vector<Interval> copy_from_;
  std::vector<uint8_t> literal_after_copy_;
  std::priority_queue<Open, std::vector<Open>, std::greater<Open>> open_;
  std::vector<Command> reversed_;
};

// Both parses of a stretch of NEW: with self-copies (the Sable form) and
// from OLD alone (the Normal form). One walk of the chains at each position
// serves both: the best candidate overall and the best from OLD.
class Parser {
 public:
  Parser(std::span<const uint8_t> old_data, std::span<const uint8_t> new_data, const ChainIndex& index)
      : old_(old_data), new_(new_data), index_(index) {}

  // Parses NEW [begin, end), window by window; a literal run at `begin` starts afresh.
  void Run(size_t begin, size_t end, std::vector<Command>& with_self, std::vector<Command>& from_old) {
    bool open_self = false;
    bool open_old = false;
    for (size_t w0 = begin; w0 < end; w0 += kWindow) {
      const uint32_t length = static_cast<uint32_t>(std::min<size_t>(kWindow, end - w0));
      SolveWindow(static_cast<uint32_t>(w0), length, open_self, open_old, with_self, from_old);
    }
  }

 private:
  // The candidate reaching furthest from `p` (ties: the one starting
  // earliest), extended backwards no further than `low` and forwards no
  // further than `high`: over all candidates into `best`, over OLD ones into
  // `best_old`. Returns which were found (bit 0: best, bit 1: best_old).
  unsigned Search(size_t p, size_t low, size_t high, Interval& best, Interval& best_old) const {
    if (p + kKeyBytes > high) return 0;
    const uint8_t* nb = new_.data();
    const uint8_t* ob = old_.data();
    const size_t old_size = old_.size();
    const uint64_t key = Load64(nb + p);
    size_t best_forward = 0;
    size_t best_back = 0;
    size_t old_forward = 0;
    size_t old_back = 0;
    auto consider = [&](uint32_t v) {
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
      if (limit < kKeyBytes || Load64(source_base + source) != key) return;
      // A candidate that differs right where the best it could beat ends
      // cannot reach further.
      const size_t bar = from_new ? best_forward : old_forward;
      if (bar > 0 && bar < limit && nb[p + bar] != source_base[source + bar]) return;
      const size_t forward = kKeyBytes + ForwardLength(nb + p + kKeyBytes, source_base + source + kKeyBytes,
                                                       limit - kKeyBytes);
      size_t back_limit = std::min(p - low, source);
      if (from_new && distance < kSelfCopyDistance) back_limit = std::min(back_limit, distance - forward);
      size_t back = 0;
      while (back < back_limit && nb[p - back - 1] == source_base[source - back - 1]) ++back;
      const Interval found{static_cast<uint32_t>(p - back), static_cast<uint32_t>(p + forward),
                           static_cast<uint32_t>(source - back), from_new};
      if (!from_new && (forward > old_forward || (forward == old_forward && back > old_back))) {
        old_forward = forward;
        old_back = back;
        best_old = found;
      }
      if (forward > best_forward || (forward == best_forward && back > best_back)) {
        best_forward = forward;
        best_back = back;
        best = found;
      }
    };
    // Earlier NEW positions first, newest first; then OLD's, with a budget of
    // their own, so that the parse from OLD alone sees as many as it would
    // without self-copies.
    // Each link is loaded before its candidate is looked at, so that the two
    // cache misses overlap.
    uint32_t v = index_.First(p);
    for (unsigned depth = 0; v != kNoPosition && v >= old_size && depth < kChainDepth; ++depth) {
      const uint32_t next = index_.Next(v);
      consider(v);
      v = next;
      if (best_forward >= kGoodEnough) break;
    }
    if (v != kNoPosition && v >= old_size) v = index_.FirstOld(nb + p);
    for (unsigned depth = 0; v != kNoPosition && depth < kChainDepth; ++depth) {
      const uint32_t next = index_.Next(v);
      consider(v);
      v = next;
      if (old_forward >= kGoodEnough) break;
    }
    return (best_forward > 0 ? 1u : 0u) | (old_forward > 0 ? 2u : 0u);
  }

  void SolveWindow(uint32_t w0, uint32_t length, bool& open_self, bool& open_old, std::vector<Command>& with_self,
                   std::vector<Command>& from_old) {
    self_.Begin(w0, length, open_self);
    old_only_.Begin(w0, length, open_old);
    const uint32_t w1 = w0 + length;
    uint32_t search_from = w0;
    uint32_t skipped_from = w1;
    for (uint32_t j = 0;; ++j) {
      const uint32_t p = w0 + j;
      if (j > 0) {
        self_.Step(j);
        old_only_.Step(j);
      }
      if (j == length) break;
      if (p < search_from) continue;
      const uint32_t low = std::max(w0, std::min(skipped_from, p - std::min(p, kBackStep)));
      skipped_from = w1;
      if (p + 1 + kKeyBytes <= w1) index_.Prefetch(p + 1, old_.data(), new_.data());
      Interval found;
      Interval found_old;
      const unsigned got = Search(p, low, w1, found, found_old);
      if ((got & 2u) != 0) old_only_.Offer(found_old);
      if ((got & 1u) != 0) {
        self_.Offer(found);
        if (found.end - p >= kSkipLength) {
          search_from = found.end;
          skipped_from = p;
        }
      }
    }
    open_self = self_.Finish(with_self);
    open_old = old_only_.Finish(from_old);
  }

  std::span<const uint8_t> old_;
  std::span<const uint8_t> new_;
  const ChainIndex& index_;
  WindowPath self_;
  WindowPath old_only_;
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
                                                   DeltaStatistics* statistics, const ThoroughSettings& settings) {
  DeltaStatistics local;
  DeltaStatistics& stats = statistics != nullptr ? *statistics : local;
  if (old_data.size() + new_data.size() >= uint64_t{kNoPosition} - 64)
    return ComputeDelta(old_data, new_data, DeltaMethod::kSable, statistics);
  stats.old_blocks = old_data.size() >= kKeyBytes ? old_data.size() - kKeyBytes + 1 : 0;

  // NEW is parsed in segments of a fixed size, each from a fresh literal
  // run, so the commands depend on the segment size alone, never on how many
  // threads share the segments. A large file then keeps every core busy
  // instead of one.
  const size_t segment = std::max<size_t>(kWindow, settings.segment / kWindow * kWindow);
  const size_t segments = std::max<size_t>(1, (new_data.size() + segment - 1) / segment);
  // Small files take one thread: the build runs many of them side by side already.
  unsigned threads = settings.threads;
  if (threads == 0) threads = new_data.size() < kSideBySideSize ? 1 : std::max(1u, std::thread::hardware_concurrency());
  threads = static_cast<unsigned>(std::min<size_t>(threads, segments));

  // Let go as soon as the parse is done, before the commands are joined
  // and emitted: another file's parse may be at its peak meanwhile.
  auto index = std::make_unique<const ChainIndex>(old_data, new_data);
  std::vector<std::vector<Command>> with_self(segments);
  std::vector<std::vector<Command>> from_old(segments);
  std::atomic<size_t> next{0};
  auto work = [&] {
    Parser parser(old_data, new_data, *index);
    for (size_t k; (k = next.fetch_add(1)) < segments;)
      parser.Run(k * segment, std::min(new_data.size(), (k + 1) * segment), with_self[k], from_old[k]);
  };
  std::vector<std::future<void>> helpers;
  for (unsigned t = 1; t < threads; ++t) helpers.push_back(std::async(std::launch::async, work));
  work();
  for (auto& helper : helpers) helper.get();
  index.reset();

  auto joined = [](std::vector<std::vector<Command>>& parts) {
    std::vector<Command> all = std::move(parts.front());
    for (size_t k = 1; k < parts.size(); ++k) {
      for (const Command& c : parts[k]) AppendJoined(all, c);
      std::vector<Command>().swap(parts[k]);
    }
    return all;
  };
  const std::vector<Command> self_commands = joined(with_self);
  const bool uses_new =
      std::any_of(self_commands.begin(), self_commands.end(), [](const Command& c) { return c.from_new; });
  auto sable = Emit(new_data, self_commands, uses_new, stats);
  if (!uses_new) return sable;
  // The Sable form pays a copy-source bit per copy; with few self-copies the
  // Normal form may come out smaller.
  DeltaStatistics normal_stats = stats;
  auto normal = Emit(new_data, joined(from_old), false, normal_stats);
  if (DeltaBodySize(*normal) < DeltaBodySize(*sable)) {
    stats = normal_stats;
    return normal;
  }
  return sable;
}

}  // namespace bw::encoder
