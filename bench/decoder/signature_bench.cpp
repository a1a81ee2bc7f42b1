// How long a signed package's check adds to an update: the digest runs over
// every list and block, so it grows with the package; the verification is one
// fixed-cost P-384 operation.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/platform/file.h"
#include "core/platform/native_path.h"
#include "decoder/signature/p384.h"
#include "decoder/signature/package_signature.h"

namespace {

using namespace bw::signature;

// A fixed path, removed at exit by the static object below.
constexpr char kSamplePath[] = "/tmp/bw_signature_bench.bin";

struct RemoveSampleAtExit {
  ~RemoveSampleAtExit() { std::remove(kSamplePath); }
} remove_sample_at_exit;

// A package-sized file of varied bytes in the temporary folder.
const std::u16string& SampleFile(size_t size) {
  // Built once: calls after the first return the same path and ignore size.
  static std::u16string path;
  if (path.empty()) {
    const std::string native = kSamplePath;
    std::FILE* f = std::fopen(native.c_str(), "wb");
    std::vector<unsigned char> block(1 << 20);
    // Varied but repeatable bytes from a fixed formula, with no file reads needed to build them.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i * 2654435761u >> 13);
    // Written in whole 1 MiB blocks, so the file size is rounded up to a multiple of 1 MiB; 64 MiB
    // is exact.
    for (size_t written = 0; written < size; written += block.size()) std::fwrite(block.data(), 1, block.size(), f);
    std::fclose(f);
    path = bw::platform::FromNativePath(native);
  }
  return path;
}

void BM_SignedRangeDigest(benchmark::State& state) {
  const size_t size = 64u << 20;
  const std::u16string& path = SampleFile(size);
  // The argument selects the digest kind: MD5 or SHA-256.
  const auto kind = static_cast<uint8_t>(state.range(0));
  uint8_t value[kSignedValueSize];
  for (auto _ : state) {
    if (!ComputeSignedValue(path, kSignedRangeBase, kind, value)) state.SkipWithError("digest failed");
    benchmark::DoNotOptimize(value);
  }
  // The throughput counts the bytes from kSignedRangeBase to the end of the file.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (size - kSignedRangeBase)));
  state.SetLabel(kind == kDigestMd5 ? "MD5" : "SHA-256");
}
BENCHMARK(BM_SignedRangeDigest)->Arg(kDigestMd5)->Arg(kDigestSha256)->Unit(benchmark::kMillisecond);

void BM_VerifySignedValue(benchmark::State& state) {
  // Key generation and signing happen before the loop, so only verification is timed.
  PrivateKey key = GenerateP384Key();
  uint8_t value[kSignedValueSize] = {1, 2, 3};
  uint8_t signature[kSignatureSize];
  uint8_t public_key[kPublicKeySize];
  SignValue(key, value, signature);
  CompressedPublicKey(key, public_key);
  for (auto _ : state) benchmark::DoNotOptimize(VerifySignedValue(value, signature, public_key));
}
BENCHMARK(BM_VerifySignedValue)->Unit(benchmark::kMicrosecond);

}  // namespace
