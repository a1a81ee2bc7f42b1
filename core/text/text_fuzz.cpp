// Texts from files nobody vouches for: names decoded from UTF-8, relative paths
// checked before they reach the disk, and the formatter fed any format at all.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/text/format.h"
#include "core/text/path.h"
#include "core/text/utf16.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (std::optional<std::u16string> wide = bw::DecodeUtf8(bytes)) {
    // What decodes strictly encodes back to the same bytes.
    if (bw::EncodeUtf8(*wide) != std::string(bytes)) std::abort();
  }
  std::u16string units(size / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  if (bw::IsSafeRelativePath(units)) {
    // A safe path stays below any root it is joined to.
    const std::u16string root = u"C:\\root\\";
    if (bw::RelativePath(root + units, root) != units) std::abort();
  }
  bw::Utf16ToUtf8(units);
  bw::Format(units, 42, u"text", 3.5, "narrow", int64_t{-1});
  return 0;
}
