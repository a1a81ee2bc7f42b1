// Compares libdeflate's zlib-format compression (level 6) and decompression
// with zlib's compress2/uncompress on 1 MiB buffers shaped like what a package
// carries: text, machine code and data that is already compressed.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr size_t kBufferSize = size_t{1} << 20;  // the builder's block buffer size
constexpr int kLevel = 6;

// Words drawn with a Zipf-like skew, with punctuation and line breaks: reads
// like prose or documentation to a compressor.
std::vector<uint8_t> MakeText() {
  // The more common words come first, since the index below favours low positions.
  static constexpr std::string_view kWords[] = {
      "the", "of", "and", "to", "a", "in", "is", "file", "folder", "update", "package", "that",
      "for", "it", "with", "as", "version", "on", "be", "this", "by", "are", "new", "old",
      "delta", "block", "from", "or", "checksum", "size", "which", "path", "list", "when",
      "each", "options", "record", "header", "decoder", "encoder", "installer", "application",
      "customer", "machine", "stream", "compressed", "bytes", "length", "written", "read"};
  std::mt19937 rng(1);
  std::vector<uint8_t> out;
  out.reserve(kBufferSize);
  size_t in_line = 0;
  while (out.size() < kBufferSize) {
    // Squaring a uniform value favours the first words strongly.
    const double u = std::generate_canonical<double, 32>(rng);
    // With u uniform in [0, 1), u*u falls below 0.25 whenever u is below 0.5, so the first quarter
    // of the table gets half of all draws.
    const auto& w = kWords[static_cast<size_t>(u * u * std::size(kWords))];
    out.insert(out.end(), w.begin(), w.end());
    // Counts the word plus one separator; commas and periods are left out of the line length.
    in_line += w.size() + 1;
    // About 6% of words get a comma and 4% a period.
    const auto r = static_cast<uint32_t>(rng() % 100);
    if (r < 6) out.push_back(',');
    if (r >= 96) out.push_back('.');
    // A line breaks once it passes 72 characters.
    if (in_line > 72) {
      out.push_back('\n');
      in_line = 0;
    } else {
      out.push_back(' ');
    }
  }
  // The last word can overshoot, so the buffer is cut to exactly 1 MiB.
  out.resize(kBufferSize);
  return out;
}

// Machine-code-like bytes: recurring instruction patterns with varying
// operands, tables of increasing addresses and zero-filled alignment.
std::vector<uint8_t> MakeBinary() {
  static constexpr uint8_t kPatterns[][6] = {
      {0x48, 0x8B, 0x45, 0x00, 0, 0}, {0x48, 0x89, 0xC7, 0xE8, 0, 0}, {0x0F, 0x84, 0, 0, 0, 0},
      {0x83, 0xF8, 0x00, 0x75, 0, 0}, {0x48, 0x83, 0xC4, 0x28, 0xC3, 0}, {0x55, 0x48, 0x89, 0xE5, 0, 0},
      {0x8B, 0x4C, 0x24, 0x00, 0, 0}, {0x31, 0xC0, 0x5D, 0xC3, 0, 0}};
  std::mt19937 rng(2);
  std::vector<uint8_t> out;
  // The last pass can overshoot by up to 255 bytes, which the extra reserve absorbs.
  out.reserve(kBufferSize + 4096);
  uint32_t address = 0x401000;
  while (out.size() < kBufferSize) {
    // About 80% instruction patterns, 15% address tables and 5% zero runs.
    const auto kind = static_cast<uint32_t>(rng() % 100);
    if (kind < 80) {
      const auto& p = kPatterns[rng() % std::size(kPatterns)];
      for (uint8_t b : p)
        if (b != 0) out.push_back(b);
      // An operand byte from 0 to 63, sometimes followed by one fully random byte.
      out.push_back(static_cast<uint8_t>(rng() & 0x3F));
      if (rng() % 3 == 0) out.push_back(static_cast<uint8_t>(rng()));
    } else if (kind < 95) {
      for (int i = 0; i < 16; ++i) {
        // Each of the 16 little-endian addresses lies 8 to 71 above the previous one.
        address += static_cast<uint32_t>(8 + rng() % 64);
        for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(address >> (8 * b)));
      }
    } else {
      // 16 to 255 zero bytes, since rng() % 240 ranges over 0 to 239.
      out.insert(out.end(), 16 + rng() % 240, 0);
    }
  }
  out.resize(kBufferSize);
  return out;
}

// What a compressor sees inside archives and media files: deflate output.
std::vector<uint8_t> MakeCompressed() {
  // Joins 2 MiB of binary and text, and flips one byte in every 64 so the input has fewer long
  // exact repeats.
  std::vector<uint8_t> source = MakeBinary();
  const std::vector<uint8_t> text = MakeText();
  source.insert(source.end(), text.begin(), text.end());
  std::mt19937 rng(3);
  for (size_t i = 0; i < source.size(); i += 64) source[i] ^= static_cast<uint8_t>(rng());
  std::vector<uint8_t> out;
  // Packed with libdeflate at level 9, then the packed stream is repeated to fill 1 MiB.
  libdeflate_compressor* c = libdeflate_alloc_compressor(9);
  std::vector<uint8_t> packed(libdeflate_zlib_compress_bound(c, source.size()));
  packed.resize(libdeflate_zlib_compress(c, source.data(), source.size(), packed.data(), packed.size()));
  libdeflate_free_compressor(c);
  while (out.size() < kBufferSize) out.insert(out.end(), packed.begin(), packed.end());
  out.resize(kBufferSize);
  return out;
}

// Built on first use and kept. Index 0 is text, 1 binary and 2 compressed, matching kNames and
// DenseRange(0, 2).
const std::vector<uint8_t>& Buffer(int which) {
  static const std::vector<uint8_t> buffers[] = {MakeText(), MakeBinary(), MakeCompressed()};
  return buffers[which];
}

constexpr const char* kNames[] = {"text", "binary", "compressed"};

std::vector<uint8_t> ZlibPack(const std::vector<uint8_t>& input) {
  // compressBound sizes the buffer, and compress2 writes the actual length back into size.
  uLongf size = compressBound(static_cast<uLong>(input.size()));
  std::vector<uint8_t> out(size);
  compress2(out.data(), &size, input.data(), static_cast<uLong>(input.size()), kLevel);
  out.resize(size);
  return out;
}

void CompressLibdeflate(benchmark::State& state) {
  const auto& input = Buffer(static_cast<int>(state.range(0)));
  // The compressor is allocated outside the timed loop, so only compression itself is measured.
  libdeflate_compressor* c = libdeflate_alloc_compressor(kLevel);
  std::vector<uint8_t> out(libdeflate_zlib_compress_bound(c, input.size()));
  size_t packed = 0;
  for (auto _ : state) {
    packed = libdeflate_zlib_compress(c, input.data(), input.size(), out.data(), out.size());
    benchmark::DoNotOptimize(packed);
  }
  libdeflate_free_compressor(c);
  state.SetLabel(kNames[state.range(0)]);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
  // Taken from the last iteration: 300 KiB of output from 1 MiB of input gives about 29.3.
  state.counters["stored_percent"] = 100.0 * static_cast<double>(packed) / static_cast<double>(input.size());
}

void CompressZlib(benchmark::State& state) {
  const auto& input = Buffer(static_cast<int>(state.range(0)));
  std::vector<uint8_t> out(compressBound(static_cast<uLong>(input.size())));
  uLongf packed = 0;
  for (auto _ : state) {
    // Reset every pass because compress2 reads this as capacity and overwrites it with the output
    // length.
    packed = static_cast<uLongf>(out.size());
    compress2(out.data(), &packed, input.data(), static_cast<uLong>(input.size()), kLevel);
    benchmark::DoNotOptimize(packed);
  }
  state.SetLabel(kNames[state.range(0)]);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
  state.counters["stored_percent"] = 100.0 * static_cast<double>(packed) / static_cast<double>(input.size());
}

// Both decompressors read the same zlib-made stream, as a decoder reads
// whatever the encoder wrote.
void DecompressLibdeflate(benchmark::State& state) {
  const auto& input = Buffer(static_cast<int>(state.range(0)));
  const std::vector<uint8_t> packed = ZlibPack(input);
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  std::vector<uint8_t> out(input.size());
  for (auto _ : state) {
    size_t produced = 0;
    const auto r = libdeflate_zlib_decompress(d, packed.data(), packed.size(), out.data(), out.size(), &produced);
    // A success status with a short output also counts as a failure.
    if (r != LIBDEFLATE_SUCCESS || produced != input.size()) state.SkipWithError("inflate failed");
    benchmark::DoNotOptimize(out.data());
  }
  libdeflate_free_decompressor(d);
  state.SetLabel(kNames[state.range(0)]);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

void DecompressZlib(benchmark::State& state) {
  const auto& input = Buffer(static_cast<int>(state.range(0)));
  const std::vector<uint8_t> packed = ZlibPack(input);
  std::vector<uint8_t> out(input.size());
  for (auto _ : state) {
    // Reset every pass, as uncompress uses it both as capacity and as the length it produced.
    uLongf produced = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &produced, packed.data(), static_cast<uLong>(packed.size())) != Z_OK)
      state.SkipWithError("uncompress failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(kNames[state.range(0)]);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

// Each benchmark runs once for each of the three buffers.
BENCHMARK(CompressLibdeflate)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(CompressZlib)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(DecompressLibdeflate)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(DecompressZlib)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main, which runs every registered benchmark.
BENCHMARK_MAIN();
