/*
 * Inflates a whole zlib stream into a buffer the caller has sized, using a decompressor that is
 * made and freed on each call.
 */
#include "package/zlib_codec.h"

#include <libdeflate.h>

#include <memory>

namespace bw::package {
namespace {

struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

}  // namespace

bool ZlibDecompress(std::span<const uint8_t> stream, std::span<uint8_t> output) {
  std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> d(libdeflate_alloc_decompressor());
  if (!d) return false;
  size_t produced = 0;
  const libdeflate_result r = libdeflate_zlib_decompress(d.get(), stream.data(), stream.size(),
                                                         output.data(), output.size(), &produced);
  // With an actual-length pointer, libdeflate reports success for shorter output too, so the
  // produced count must also match.
  return r == LIBDEFLATE_SUCCESS && produced == output.size();
}

}  // namespace bw::package
