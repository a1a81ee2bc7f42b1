/*
 * Reads the package front in a fixed order: seek to the start, read the preamble, check its magic
 * text, read the options block, then (for kThroughHeader) peek the cipher mode byte and read the
 * header. It returns at the first failing part with that part's reader code.
 */
#include "package/package_front.h"

#include "package/result_codes.h"

namespace bw::package {

FrontRead ReadPackageFront(ByteSource& in, const KeyFileKey* key_file, PackageFront& out, FrontExtent extent) {
  if (!in.Seek(0)) return {FrontPart::kPreamble, kNoPackage};
  if (const uint32_t code = ReadPreInitialHeader(in, out.preamble); code != kOk) return {FrontPart::kPreamble, code};
  if (!HasMagicText(out.preamble)) return {FrontPart::kMagic, kOk};
  if (const uint32_t code = ReadOptionsBlock(in, out.options); code != kOk) return {FrontPart::kOptions, code};
  out.header_position = in.Position();
  if (extent == FrontExtent::kThroughOptions) return {};
  // Five bytes are read past the options block and only the fifth is kept. The reader then seeks
  // back so the header reader starts exactly at header_position. A short read only leaves
  // header_mode empty.
  uint8_t tag_and_mode[5] = {};
  out.header_mode.reset();
  if (in.ReadExact(tag_and_mode, sizeof tag_and_mode)) out.header_mode = tag_and_mode[4];
  if (!in.Seek(out.header_position)) return {FrontPart::kHeader, kNoPackage};
  if (const uint32_t code = ReadLanternhollowHeader(in, key_file, out.header); code != kOk) {
    return {FrontPart::kHeader, code};
  }
  return {};
}

}  // namespace bw::package
