/*
 * Adaptive arithmetic coding of one byte stream. Each byte is first coded as a class with model 0;
 * if that class has its own model, the byte's offset within the class is coded next with that
 * model. DecodeStream makes the same calls in the same order with fresh models. Both sides
 * therefore update identical models after every symbol. The Encoder keeps a 26-bit low and range,
 * holding back "pending" bits while the interval straddles the middle, and writes through
 * BitWriter. The Decoder follows through BitReader, which supplies zeros past the payload and
 * reports overrun.
 */
#include "archiver/stream_coder.h"

#include <bit>

#include "archiver/byte_model.h"

namespace bw::archiver {
namespace {

// The coder keeps 26 bits of the interval's low end; range stays above a
// quarter of that space after every symbol.
constexpr uint32_t kHalf = 0x2000000;
// kQuarter is 2^24 and kHalf is 2^25; range starts at kHalf.
constexpr uint32_t kQuarter = 0x1000000;
constexpr int kCodeBits = 26;

class BitWriter {
 public:
  BitWriter(uint8_t* out, size_t capacity) : out_(out), capacity_(capacity) {}

  // Bits are packed most significant first.
  void Put(uint32_t bit) {
    acc_ = (acc_ << 1) | bit;
    if (++count_ == 8) {
      Emit(static_cast<uint8_t>(acc_));
      acc_ = 0;
      count_ = 0;
    }
  }

  void PutRepeated(uint32_t bit, uint32_t n) {
    while (n-- > 0) Put(bit);
  }

  size_t Finish() {
    // The last partial byte is padded with zero bits on the right.
    if (count_ != 0) Emit(static_cast<uint8_t>(acc_ << (8 - count_)));
    count_ = 0;
    return size_;
  }

 private:
  // Bytes past capacity are counted but not stored, so the full coded size is measured even when
  // the buffer is too small.
  void Emit(uint8_t byte) {
    if (size_ < capacity_) out_[size_] = byte;
    ++size_;
  }

  uint8_t* out_;
  size_t capacity_;
  size_t size_ = 0;
  uint32_t acc_ = 0;
  int count_ = 0;
};

class Encoder {
 public:
  Encoder(uint8_t* out, size_t capacity) : bits_(out, capacity) {}

  // Symbols are numbered from 1, matching the loop that sums freq_ from index 1. cum is the total
  // frequency of the symbols below s, and unit is range_ / total_, rounded down.
  void Encode(AdaptiveModel& m, uint32_t s) {
    const uint32_t unit = range_ / m.total_;
    uint32_t cum = 0;
    for (uint32_t i = 1; i < s; ++i) cum += m.freq_[i];
    low_ += unit * cum;
    // The last symbol takes the rounding remainder of the division.
    if (cum + m.freq_[s] < m.total_) {
      range_ = unit * m.freq_[s];
    } else {
      range_ -= unit * cum;
    }
    // Renormalises whenever range_ is a quarter or less. An interval wholly in the lower or upper
    // half outputs its bit plus the opposite bit for each pending step; one straddling the middle
    // is recentred by a quarter and counted as pending.
    while (range_ <= kQuarter) {
      if (low_ + range_ <= kHalf) {
        bits_.Put(0);
        bits_.PutRepeated(1, pending_);
        pending_ = 0;
      } else if (low_ >= kHalf) {
        bits_.Put(1);
        bits_.PutRepeated(0, pending_);
        pending_ = 0;
        low_ -= kHalf;
      } else {
        ++pending_;
        low_ -= kQuarter;
      }
      low_ <<= 1;
      range_ <<= 1;
    }
    m.Update(s);
  }

  // Writes all 26 bits of low_: the top bit followed by its pending opposites, then the other 25.
  // The decoder's constructor likewise reads 1 + 25 bits.
  size_t Finish() {
    const uint32_t top = (low_ >> (kCodeBits - 1)) & 1;
    bits_.Put(top);
    bits_.PutRepeated(top ^ 1, pending_);
    for (int bit = kCodeBits - 2; bit >= 0; --bit) bits_.Put((low_ >> bit) & 1);
    return bits_.Finish();
  }

 private:
  BitWriter bits_;
  uint32_t low_ = 0;
  uint32_t range_ = kHalf;
  uint32_t pending_ = 0;
};

// Reads past the payload yield zero bits; the caller learns of it through
// Overrun(), since a sound stream never needs more bits than it holds.
class BitReader {
 public:
  BitReader(const uint8_t* in, size_t size) : in_(in), size_(size) {}

  // After a refill at least 57 bits are buffered, so any n up to 32 is satisfied.
  uint32_t Read(int n) {  // 1 <= n <= 32
    if (count_ < n) Refill();
    const auto v = static_cast<uint32_t>(buf_ >> (64 - n));
    buf_ <<= n;
    count_ -= n;
    return v;
  }

  // pos_ * 8 - count_ is the number of bits consumed. Only consumed padding counts as overrun, not
  // zeros merely buffered.
  bool Overrun() const { return pos_ * 8 - static_cast<size_t>(count_) > size_ * 8; }

 private:
  void Refill() {
    while (count_ <= 56) {
      const uint64_t byte = pos_ < size_ ? in_[pos_] : 0;
      ++pos_;
      buf_ |= byte << (56 - count_);
      count_ += 8;
    }
  }

  const uint8_t* in_;
  size_t size_;
  size_t pos_ = 0;
  uint64_t buf_ = 0;
  int count_ = 0;
};

class Decoder {
 public:
  // value_ holds the code read so far minus the encoder's low. The encoder's half and quarter
  // subtractions cancel in it, so only the doublings need mirroring.
  Decoder(const uint8_t* in, size_t size) : bits_(in, size) {
    bits_.Read(1);  // always 0: the first interval is the lower half
    value_ = bits_.Read(kCodeBits - 1);
  }

  uint32_t Decode(AdaptiveModel& m) {
    const uint32_t unit = range_ / m.total_;
    uint32_t target = value_ / unit;
    // The last symbol's share includes the rounding remainder, so value_ / unit can reach total_
    // or more; it is clamped to the last symbol.
    if (target > m.total_ - 1) target = m.total_ - 1;
    uint32_t s = 1;
    uint32_t cum = 0;
    while (cum + m.freq_[s] <= target) cum += m.freq_[s++];
    value_ -= unit * cum;
    if (cum + m.freq_[s] < m.total_) {
      range_ = unit * m.freq_[s];
    } else {
      range_ -= unit * cum;
    }
    if (range_ <= kQuarter) {
      // As many doublings as bring range above a quarter, read in one go.
      const int top = 31 - std::countl_zero(range_);
      // top is the index of range_'s highest set bit. A power of two needs one more doubling:
      // range_ 2^24 gives n = 1, and 0xC00000 gives n = 1 as well, reaching 0x1800000.
      const int n = (24 - top) + ((range_ & (range_ - 1)) == 0 ? 1 : 0);
      range_ <<= n;
      value_ = (value_ << n) | bits_.Read(n);
    }
    m.Update(s);
    return s;
  }

  bool Overrun() const { return bits_.Overrun(); }

 private:
  BitReader bits_;
  uint32_t value_ = 0;
  uint32_t range_ = kHalf;
};

}  // namespace

// Models are fresh per call, so each stream decodes on its own.
size_t EncodeStream(const uint8_t* in, size_t size, uint8_t* out, size_t capacity) {
  ByteModels models;
  models.Reset();
  Encoder coder(out, capacity);
  for (size_t i = 0; i < size; ++i) {
    const uint8_t byte = in[i];
    const uint32_t cls = kClassOfByte[byte];
    coder.Encode(models.models[0], cls);
    const ByteClass& c = kByteClasses[cls];
    // A class with model 0 holds a single byte value, so the class alone identifies the byte.
    if (c.model != 0) coder.Encode(models.models[c.model], static_cast<uint32_t>(byte - c.first + 1));
  }
  return coder.Finish();
}

bool DecodeStream(const uint8_t* in, size_t coded_size, uint8_t* out, size_t raw_size) {
  ByteModels models;
  models.Reset();
  Decoder coder(in, coded_size);
  for (size_t i = 0; i < raw_size; ++i) {
    const uint32_t cls = coder.Decode(models.models[0]);
    // Classes are numbered from 1 like every model's symbols, so anything beyond kClassCount
    // cannot have been written.
    if (cls > kClassCount) return false;
    const ByteClass& c = kByteClasses[cls];
    if (c.model == 0) {
      out[i] = c.first;
    } else {
      out[i] = static_cast<uint8_t>(c.first + coder.Decode(models.models[c.model]) - 1);
    }
    // A corrupt size could ask for far more symbols than the payload holds.
    if ((i & 0xFFF) == 0 && coder.Overrun()) return false;
  }
  // Even when every byte came out, reading beyond the payload means it was cut short.
  return !coder.Overrun();
}

}  // namespace bw::archiver
