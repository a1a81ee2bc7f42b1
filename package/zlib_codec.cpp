#include "package/zlib_codec.h"

#include <libdeflate.h>

#include <memory>

namespace bw::package {
namespace {

struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

}  // namespace

std::vector<uint8_t> ZlibCompress(std::span<const uint8_t> input, int level) {
  std::unique_ptr<libdeflate_compressor, CompressorDeleter> c(libdeflate_alloc_compressor(level));
  if (!c) return {};
  std::vector<uint8_t> out(libdeflate_zlib_compress_bound(c.get(), input.size()));
  const size_t n = libdeflate_zlib_compress(c.get(), input.data(), input.size(), out.data(), out.size());
  out.resize(n);
  return out;
}

bool ZlibDecompress(std::span<const uint8_t> stream, std::span<uint8_t> output) {
  std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> d(libdeflate_alloc_decompressor());
  if (!d) return false;
  size_t produced = 0;
  const libdeflate_result r = libdeflate_zlib_decompress(d.get(), stream.data(), stream.size(),
                                                         output.data(), output.size(), &produced);
  return r == LIBDEFLATE_SUCCESS && produced == output.size();
}

}  // namespace bw::package
