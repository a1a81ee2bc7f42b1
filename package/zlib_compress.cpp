// The deflating half of zlib_codec.h, in a unit of its own: a program that
// only reads packages (the installer) leaves it out, and with it the whole
// compressor of the deflate library, which a Windows link cannot drop once
// it is named.
#include <libdeflate.h>

#include <memory>

#include "package/zlib_codec.h"

namespace bw::package {
namespace {

struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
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

}  // namespace bw::package
