// One decode: preparation, the block loop and the finishing steps, run on an
// already built DecodeContext (the run frame builds it from the request).
#pragma once

#include <cstdint>
#include <string>

#include "decoder/decode_context.h"
#include "package/byte_source.h"
#include "package/package_front.h"

namespace bw::decoder {

struct DecodeArguments {
  std::u16string package_path;
  std::u16string key_folder;  // empty: the current directory
  Overrides overrides;
  uint64_t package_start = 0;
  uint8_t flags = 0;  // BW_DECODE_FLAG_* of the request
};

// Decodes the package into the context's folders and returns the result code.
// `front` is the package's front as the run frame read it from `in`, which
// stands right after the header. Nothing in the target folders changes before
// every header, list and path of the package has been read and checked.
uint32_t RunDecode(DecodeContext& context, const DecodeArguments& arguments, package::ByteSource& in,
                   const package::PackageFront& front);

// The backup root for an in-place update with backups: the NEW folder, the
// package's backup folder text (or "Brambleworth_Backup_[MM.DD.YY]" when it is
// empty) and a backslash. `date` is the local date as MM.DD.YY.
std::u16string BackupRoot(std::u16string_view new_folder, std::u16string_view backup_text,
                          std::u16string_view date);

}  // namespace bw::decoder
