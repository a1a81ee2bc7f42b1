#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/platform/memory_file.h"
#include "core/pools/read_pool.h"
#include "core/pools/store_pool.h"

namespace bw {
namespace {

using decode_memory_buffering::decoding_mem_alloc_and_read_pool_w_file_handle;
using encode_memory_buffering::_encoding_mem_alloc_and_store_pool_;
using platform::MemoryFile;

uint32_t LengthAt(const std::vector<uint8_t>& bytes, size_t at) {
  uint32_t v;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// A stream as the store pool writes it: u32 length, then the raw bytes.
void AppendStream(std::vector<uint8_t>& out, const std::vector<uint8_t>& payload) {
  const auto n = static_cast<uint32_t>(payload.size());
  const auto* p = reinterpret_cast<const uint8_t*>(&n);
  out.insert(out.end(), p, p + 4);
  out.insert(out.end(), payload.begin(), payload.end());
}

TEST(StorePool, AFullPageStaysOnePage) {
  _encoding_mem_alloc_and_store_pool_<uint64_t, 0x8000, 1> pool;
  for (uint64_t i = 0; i < 0x8000; ++i) pool.Append(i);
  EXPECT_EQ(pool.page_count(), 1u);
  MemoryFile file;
  ASSERT_TRUE(pool.Store(file));
  ASSERT_EQ(file.bytes().size(), 4u + 0x40000);
  EXPECT_EQ(LengthAt(file.bytes(), 0), 0x40000u);

  _encoding_mem_alloc_and_store_pool_<uint64_t, 0x8000, 1> bigger;
  for (uint64_t i = 0; i <= 0x8000; ++i) bigger.Append(i);
  EXPECT_EQ(bigger.page_count(), 2u);
  MemoryFile file2;
  ASSERT_TRUE(bigger.Store(file2));
  ASSERT_EQ(file2.bytes().size(), 4u + 0x40008);
  EXPECT_EQ(LengthAt(file2.bytes(), 0), 0x40008u);
  uint64_t last;
  std::memcpy(&last, file2.bytes().data() + 4 + 0x40000, 8);
  EXPECT_EQ(last, 0x8000u);
}

TEST(StorePool, StoresOnceThenNothing) {
  _encoding_mem_alloc_and_store_pool_<uint32_t, 4, 1> pool;
  MemoryFile file;
  ASSERT_TRUE(pool.Store(file));  // an empty pool still announces its length 0
  EXPECT_EQ(file.bytes(), std::vector<uint8_t>(4, 0));
  ASSERT_TRUE(pool.Store(file));  // its pages are gone: nothing more is written
  EXPECT_EQ(file.bytes().size(), 4u);
}

TEST(StorePool, ShortWriteSetsTheErrorMark) {
  _encoding_mem_alloc_and_store_pool_<uint8_t, 8, 1> pool;
  for (int i = 0; i < 20; ++i) pool.Append(static_cast<uint8_t>(i));
  MemoryFile file;
  file.set_write_limit(15);  // a disk that fills up in the second page
  EXPECT_FALSE(pool.Store(file));
  EXPECT_TRUE(pool.error());
}

// Unscrambles a literal stream of `text` through pages of N bytes.
template <size_t N>
std::string ReadLiterals(const std::string& text) {
  MemoryFile file;
  std::vector<uint8_t> scrambled;
  for (const char c : text) scrambled.push_back(static_cast<uint8_t>(c ^ kLiteralScrambleByte));
  AppendStream(file.bytes(), scrambled);
  file.Seek(0);
  decoding_mem_alloc_and_read_pool_w_file_handle<uint8_t, N, 2> literals(file);
  std::string out(text.size() + 3, '\0');
  out.resize(literals.Take(reinterpret_cast<uint8_t*>(out.data()), out.size()));
  return out;
}

TEST(ReadPool, LiteralsUnscrambleWhateverThePageAndTheTail) {
  // Pages are unscrambled several bytes a step with the rest one by one:
  // every byte must come out once, on whole pages, short ones and the last.
  const std::string text = "literal bytes of a delta record, 44 of them!";
  EXPECT_EQ(ReadLiterals<1>(text), text);
  EXPECT_EQ(ReadLiterals<8>(text), text);
  EXPECT_EQ(ReadLiterals<13>(text), text);
  EXPECT_EQ(ReadLiterals<64>(text), text);
}

TEST(ReadPool, RoundTripAcrossPagesWithFourPoolsInterleaved) {
  // Small pages so that every pool refills several times.
  _encoding_mem_alloc_and_store_pool_<uint8_t, 5, 1> bytes;
  _encoding_mem_alloc_and_store_pool_<uint32_t, 3, 1> offsets;
  _encoding_mem_alloc_and_store_pool_<uint64_t, 2, 1> words;
  for (uint32_t i = 0; i < 23; ++i) {
    bytes.Append(static_cast<uint8_t>(i * 7));
    offsets.Append(i * 100003u);
    words.Append(uint64_t{i} << 40 | i);
  }
  MemoryFile file;
  AppendStream(file.bytes(), {'h' ^ kLiteralScrambleByte, 'i' ^ kLiteralScrambleByte, '!' ^ kLiteralScrambleByte});
  file.Seek(file.bytes().size());
  ASSERT_TRUE(bytes.Store(file) && offsets.Store(file) && words.Store(file));
  file.Write("tail", 4);

  file.Seek(0);
  decoding_mem_alloc_and_read_pool_w_file_handle<uint8_t, 2, 2> literals(file);
  decoding_mem_alloc_and_read_pool_w_file_handle<uint8_t, 5, 1> b(file);
  decoding_mem_alloc_and_read_pool_w_file_handle<uint32_t, 3, 1> o(file);
  decoding_mem_alloc_and_read_pool_w_file_handle<uint64_t, 2, 1> w(file);
  char tail[4];
  ASSERT_TRUE(file.ReadExactly(tail, 4));  // the pools left the file after the last stream
  EXPECT_EQ(std::string(tail, 4), "tail");

  EXPECT_EQ(literals.Next(), 'h');
  for (uint32_t i = 0; i < 23; ++i) {
    // A different order on every round.
    if (i % 2) {
      EXPECT_EQ(w.Next(), uint64_t{i} << 40 | i);
    }
    EXPECT_EQ(o.Next(), i * 100003u);
    if (i % 2 == 0) {
      EXPECT_EQ(w.Next(), uint64_t{i} << 40 | i);
    }
    EXPECT_EQ(b.Next(), static_cast<uint8_t>(i * 7));
  }
  uint8_t rest[4];
  EXPECT_EQ(literals.Take(rest, 4), 2u);
  EXPECT_EQ(rest[0], 'i');
  EXPECT_EQ(rest[1], '!');
  EXPECT_EQ(b.Next(), 0xFF);  // used up: all ones
  EXPECT_EQ(o.Next(), 0xFFFFFFFFu);
  EXPECT_EQ(w.Next(), ~uint64_t{0});
  EXPECT_TRUE(literals.ended() && b.ended() && o.ended() && w.ended());
  EXPECT_FALSE(literals.error() || b.error() || o.error() || w.error());
}

TEST(ReadPool, TrailingBytesThatFillNoElementAreIgnored) {
  MemoryFile file;
  AppendStream(file.bytes(), {1, 0, 0, 0, 2, 0, 0, 0, 9, 9});  // two u32 and two stray bytes
  AppendStream(file.bytes(), {0xAB});
  decoding_mem_alloc_and_read_pool_w_file_handle<uint32_t, 1, 1> first(file);
  decoding_mem_alloc_and_read_pool_w_file_handle<uint8_t, 16, 1> second(file);
  EXPECT_EQ(first.Next(), 1u);
  EXPECT_EQ(first.Next(), 2u);
  EXPECT_EQ(first.Next(), 0xFFFFFFFFu);
  EXPECT_TRUE(first.ended());
  EXPECT_FALSE(first.error());
  EXPECT_EQ(second.Next(), 0xAB);
}

TEST(ReadPool, ALengthPastTheEndOfTheFileIsAnErrorBeforeAnyRead) {
  MemoryFile file;
  AppendStream(file.bytes(), {1, 2, 3});
  file.bytes()[0] = 0xFF;  // announces 255 bytes, 3 present
  file.bytes()[3] = 0x7F;  // and a huge length that must not be allocated
  decoding_mem_alloc_and_read_pool_w_file_handle<uint8_t, 0x100000, 1> pool(file);
  EXPECT_TRUE(pool.error());
  EXPECT_TRUE(pool.ended());
  EXPECT_EQ(pool.Next(), 0xFF);

  MemoryFile no_length({1, 2});
  decoding_mem_alloc_and_read_pool_w_file_handle<uint8_t, 16, 1> cut(no_length);
  EXPECT_TRUE(cut.error());
}

}  // namespace
}  // namespace bw
