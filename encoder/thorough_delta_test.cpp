/*
 * Checks that ComputeThoroughDelta's records rebuild NEW exactly when replayed the way the decoder
 * replays them, and never come out larger than the Normal or Sable block matcher's. It also checks
 * that the record is identical whatever number of threads parse its segments, and it tests where
 * SelfCopyReadable draws its line. Inputs are cut from seeded random bytes, so every run sees the
 * same data.
 */
#include "encoder/thorough_delta.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>

#include "encoder/delta_body.h"
#include "encoder/delta_constants.h"
#include "encoder/testing/delta_rebuild.h"

namespace bw::encoder {
namespace {

using Bytes = std::vector<uint8_t>;

// A fixed seed makes each case reproducible; each byte keeps the low 8 bits of one draw.
Bytes RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// There is no bounds check, so from + n must not exceed b.size().
Bytes Slice(const Bytes& b, size_t from, size_t n) {
  return Bytes(b.begin() + static_cast<ptrdiff_t>(from), b.begin() + static_cast<ptrdiff_t>(from + n));
}

Bytes Repeat(const Bytes& b, size_t times) {
  Bytes out;
  for (size_t i = 0; i < times; ++i) out.insert(out.end(), b.begin(), b.end());
  return out;
}

// The size the specified method reaches is the bar the thorough record must meet or beat.
uint64_t BodySize(std::span<const uint8_t> old_data, std::span<const uint8_t> new_data, DeltaMethod method) {
  return DeltaBodySize(*ComputeDelta(old_data, new_data, method));
}

struct Case {
  const char* name;
  std::function<Bytes()> old_data;
  std::function<Bytes(const Bytes&)> new_data;
  bool self_copies;        // the record needs the Sable form
  uint64_t longest_self;   // a self-copy at least this long is expected (0: none)
  uint64_t closest_self;   // a self-copy at most this far behind is expected (0: none)
};

// Each case is rebuilt by replaying the record the way the decoder does
// (copies from NEW in pieces of 65520 bytes, reading only written bytes), and
// must come out no larger than what either specified method makes.
TEST(ThoroughDelta, RebuildsNewExactlyAndNeverLosesToTheSpecifiedMethods) {
  const Bytes base = RandomBytes(300000, 1);
  const Bytes fresh = RandomBytes(20000, 2);
  const Case cases[] = {
      {"insertions, deletions and moved blocks", [&] { return base; },
       [&](const Bytes& o) {
         // The pieces add up to 30000 + 5000 + 50000 + 60000 + 20000 + 10000 = 175000 bytes.
         Bytes n = Cat({Slice(o, 0, 30000), Slice(fresh, 0, 5000), Slice(o, 40000, 50000),   // insert, delete
                        Slice(o, 200000, 60000), Slice(o, 10, 20000), Slice(o, 290000, 10000)});  // moved
         // XOR with a nonzero value always changes the byte, so a copy must break at positions 7,
         // 1004, 2001 and so on, and resume after each.
         for (size_t i = 7; i < n.size(); i += 997) n[i] ^= 0x33;  // scattered one-byte edits
         return n;
       },
       false, 0, 0},
      {"a short record repeated a few bytes behind", [&] { return Slice(base, 0, 5000); },
       [&](const Bytes& o) { return Cat({Slice(o, 0, 1000), Repeat(Slice(fresh, 0, 24), 400), Slice(o, 1000, 500)}); },
       true, 0, 24},
      {"a block repeated far behind, longer than one decoder piece", [&] { return Slice(base, 0, 50000); },
       [&](const Bytes& o) { return Cat({Slice(fresh, 0, 20000), Slice(o, 0, 1000), Slice(base, 100000, 150000),
                                         Slice(fresh, 0, 20000), Slice(base, 100000, 150000)}); },
       true, 150000, 0},
      {"a period just past one decoder piece, overlapping its own output", [&] { return Slice(base, 0, 100); },
       [&](const Bytes&) { return Repeat(Slice(base, 1000, 70000), 4); }, true, 3 * 70000, 0},
      {"zero-filled", [] { return Bytes(200000, 0); },
       [](const Bytes&) {
         // The single nonzero byte splits an otherwise all-zero NEW into two runs that OLD's zeros
         // can cover.
         Bytes n(150000, 0);
         n[70000] = 1;
         return n;
       },
       false, 0, 0},
      {"unrelated", [&] { return Slice(base, 0, 3000); }, [&](const Bytes&) { return Slice(fresh, 0, 777); }, false,
       0, 0},
      {"shorter than a key", [&] { return Slice(base, 0, 1); }, [&](const Bytes&) { return Slice(fresh, 0, 5); },
       false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes old_data = c.old_data();
    const Bytes new_data = c.new_data(old_data);
    const auto streams = ComputeThoroughDelta(old_data, new_data);
    EXPECT_EQ(streams->self_copies, c.self_copies);
    const Bytes body = DeltaBodyBytes(*streams);
    testing::Replay replay;
    // ASSERT returns from the whole test, so a replay that throws also skips the cases after this
    // one.
    ASSERT_NO_THROW(replay = testing::ReplayDelta(old_data, body, streams->self_copies));
    EXPECT_EQ(replay.consumed, body.size());
    EXPECT_TRUE(replay.output == new_data);

    // `position` is the NEW offset where each command starts. For a self-copy, position minus its
    // offset is how far back it reads. In the 24-byte repeat case, the second period copies from
    // 24 bytes back.
    uint64_t position = 0, longest = 0, closest = UINT64_MAX;
    for (const auto& cmd : replay.commands) {
      if (!cmd.copy) {
        EXPECT_LE(cmd.length, kMaxLiteralRun);
      }
      if (cmd.copy && cmd.from_new) {
        longest = std::max(longest, cmd.length);
        closest = std::min(closest, position - cmd.offset);
      }
      position += cmd.length;
    }
    if (c.longest_self != 0) {
      EXPECT_GE(longest, c.longest_self);
    }
    if (c.closest_self != 0) {
      EXPECT_LE(closest, c.closest_self);
    }

    // Both comparisons use body bytes only, measured by the same DeltaBodySize as the specified
    // methods.
    const uint64_t size = body.size();
    EXPECT_LE(size, BodySize(old_data, new_data, DeltaMethod::kNormal));
    EXPECT_LE(size, BodySize(old_data, new_data, DeltaMethod::kSable));
  }
}

TEST(ThoroughDelta, SegmentsGiveTheSameRecordOnAnyNumberOfThreads) {
  // NEW spans many segments, with matches and self-repeats crossing their
  // edges; the record must not depend on how the threads share them, and
  // the joined commands must rebuild NEW.
  const Bytes base = RandomBytes(400000, 5);
  const Bytes fresh = RandomBytes(100000, 6);
  // NEW is 200000 + 90000 + 150000 + 90000 + 90000 = 620000 bytes. That makes 10 segments of 65536
  // bytes, or 4 segments of 196608 bytes.
  const Bytes new_data = Cat({Slice(base, 100000, 200000), Slice(fresh, 0, 90000), Slice(base, 0, 150000),
                              Slice(fresh, 0, 90000), Repeat(Slice(fresh, 500, 30), 3000)});
  // Both sizes are multiples of 64 KiB, as ThoroughSettings asks.
  for (const size_t segment : {size_t{65536}, size_t{3 * 65536}}) {
    SCOPED_TRACE(segment);
    std::optional<Bytes> first;
    for (const unsigned threads : {1u, 2u, 4u}) {
      const auto streams = ComputeThoroughDelta(base, new_data, nullptr, ThoroughSettings{threads, segment});
      EXPECT_TRUE(streams->self_copies);
      const Bytes body = DeltaBodyBytes(*streams);
      // Only the first body is replayed; the later ones must match it byte for byte, which implies
      // they rebuild NEW too.
      if (!first) {
        first = body;
        EXPECT_TRUE(testing::ReplayDelta(base, body, true).output == new_data);
      } else {
        EXPECT_TRUE(body == *first) << threads << " threads";
      }
    }
  }
}

TEST(ThoroughDelta, SelfCopiesReadOnlyWrittenBytes) {
  // The cases put the threshold at 65520. Below it, a copy must not run past its source: 24 bytes
  // back allows 24 bytes but not 25. At or above it, any length passes. A distance of 0 is never
  // readable.
  const std::tuple<uint64_t, uint64_t, bool> cases[] = {
      {1, 1, true},          {24, 24, true},          {24, 25, false},  // non-overlapping only, close by
      {65519, 65519, true},  {65519, 65520, false},                     // still one piece's reach
      {65520, 1000000, true}, {0, 0, false},                            // pieces always land behind
  };
  for (const auto& [distance, length, readable] : cases)
    EXPECT_EQ(SelfCopyReadable(distance, length), readable) << distance << " " << length;
}

}  // namespace
}  // namespace bw::encoder
