// The two-level byte model of the stream coder: model 0 codes which of 14
// classes a byte falls in, models 1 to 11 code the byte's place inside the
// wider classes. All twelve start afresh for every stream.
#pragma once

#include <array>
#include <cstdint>

namespace bw::archiver {

inline constexpr uint32_t kModelLimit = 1000;
inline constexpr int kModelCount = 12;
inline constexpr int kMaxSymbols = 32;
inline constexpr int kClassCount = 14;

// Symbols are numbered from 1; freq_[0] is unused so the numbering reads as is.
struct AdaptiveModel {
  void Reset(uint32_t symbols, uint32_t increment) {
    symbols_ = symbols;
    increment_ = increment;
    for (uint32_t s = 1; s <= symbols; ++s) freq_[s] = increment;
    total_ = symbols * increment;
  }

  void Update(uint32_t s) {
    freq_[s] += increment_;
    total_ += increment_;
    if (total_ > kModelLimit) {
      total_ = 0;
      for (uint32_t i = 1; i <= symbols_; ++i) {
        freq_[i] = (freq_[i] + 1) / 2;
        total_ += freq_[i];
      }
    }
  }

  uint32_t freq_[kMaxSymbols + 1];
  uint32_t total_;
  uint32_t symbols_;
  uint32_t increment_;
};

struct ModelShape {
  uint8_t symbols;
  uint8_t increment;
};

inline constexpr std::array<ModelShape, kModelCount> kModelShapes = {{
    {16, 12}, {2, 4}, {4, 4}, {8, 4}, {32, 4}, {32, 3},
    {32, 3}, {32, 3}, {32, 3}, {32, 2}, {32, 2}, {32, 2},
}};

// Per class (indexed by its symbol, 1 to 14): its first byte value and the
// model that codes the offset inside it, 0 for single-valued classes.
struct ByteClass {
  uint8_t first;
  uint8_t model;
};

inline constexpr std::array<ByteClass, kClassCount + 1> kByteClasses = {{
    {0, 0},  // unused: symbols start at 1
    {0, 0},   {1, 0},    {2, 1},    {4, 2},    {8, 3},    {16, 4},   {48, 5},
    {64, 6},  {96, 7},   {128, 8},  {160, 9},  {192, 10}, {224, 11}, {255, 0},
}};

// Class symbol of every byte value.
inline constexpr std::array<uint8_t, 256> kClassOfByte = [] {
  std::array<uint8_t, 256> table{};
  for (int cls = 1; cls <= kClassCount; ++cls) {
    const int last = cls == kClassCount ? 255 : kByteClasses[cls + 1].first - 1;
    for (int b = kByteClasses[cls].first; b <= last; ++b) table[b] = static_cast<uint8_t>(cls);
  }
  return table;
}();

struct ByteModels {
  void Reset() {
    for (int m = 0; m < kModelCount; ++m)
      models[m].Reset(kModelShapes[m].symbols, kModelShapes[m].increment);
  }
  AdaptiveModel models[kModelCount];
};

}  // namespace bw::archiver
