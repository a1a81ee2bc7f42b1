#include "archiver/stream_coder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "archiver/format_constants.h"

namespace bw::archiver {
namespace {

std::vector<uint8_t> Encode(const std::vector<uint8_t>& in, size_t capacity = kCodingBufferSize * 3) {
  std::vector<uint8_t> out(capacity);
  out.resize(EncodeStream(in.data(), in.size(), out.data(), capacity));
  return out;
}

std::vector<std::vector<uint8_t>> Samples() {
  std::mt19937 rng(11);
  std::vector<std::vector<uint8_t>> samples;
  samples.push_back({});
  samples.push_back({0});
  samples.push_back({255});
  std::vector<uint8_t> every;  // every class and every offset, twice over
  for (int round = 0; round < 2; ++round)
    for (int b = 0; b < 256; ++b) every.push_back(static_cast<uint8_t>(b));
  samples.push_back(every);
  std::vector<uint8_t> noise(kStreamBufferSize);  // a full buffer that does not shrink
  for (auto& b : noise) b = static_cast<uint8_t>(rng());
  samples.push_back(noise);
  std::vector<uint8_t> skewed(200000);  // long runs and a few rare values: many renormalisations
  for (auto& b : skewed) b = (rng() % 50 == 0) ? static_cast<uint8_t>(rng()) : 7;
  samples.push_back(skewed);
  std::vector<uint8_t> same(300000, 0x41);
  samples.push_back(same);
  return samples;
}

TEST(StreamCoder, RoundTripsEveryKindOfStream) {
  for (const auto& in : Samples()) {
    const std::vector<uint8_t> coded = Encode(in);
    std::vector<uint8_t> back(in.size());
    ASSERT_TRUE(DecodeStream(coded.data(), coded.size(), back.data(), back.size())) << in.size();
    EXPECT_EQ(back, in) << in.size();
  }
}

TEST(StreamCoder, SizeIsMeasuredBeyondTheBuffer) {
  std::mt19937 rng(3);
  std::vector<uint8_t> noise(100000);
  for (auto& b : noise) b = static_cast<uint8_t>(rng());
  const std::vector<uint8_t> full = Encode(noise);
  EXPECT_GT(full.size(), noise.size());
  std::vector<uint8_t> small(1000);
  EXPECT_EQ(EncodeStream(noise.data(), noise.size(), small.data(), small.size()), full.size());
  EXPECT_TRUE(std::equal(small.begin(), small.end(), full.begin()));
}

TEST(StreamCoder, RefusesPayloadsThatRunShort) {
  std::vector<uint8_t> text;
  for (int i = 0; i < 5000; ++i) text.push_back(static_cast<uint8_t>("the quick brown fox "[i % 20]));
  const std::vector<uint8_t> coded = Encode(text);
  std::vector<uint8_t> back(text.size());
  // The decoder reads exactly the bits the encoder wrote, so every byte counts.
  EXPECT_FALSE(DecodeStream(coded.data(), coded.size() - 1, back.data(), back.size()));
  EXPECT_FALSE(DecodeStream(coded.data(), 0, back.data(), back.size()));
  // A raw size far beyond what the payload holds ends quickly and fails.
  std::vector<uint8_t> huge(kStreamBufferSize);
  EXPECT_FALSE(DecodeStream(coded.data(), coded.size(), huge.data(), huge.size()));
}

}  // namespace
}  // namespace bw::archiver
