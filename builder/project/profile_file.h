// Profile documents on disk. A save never leaves a half-written file in the
// place of the old one: it writes a temporary file beside it and renames it
// over the original, so a crash mid-save keeps the previous file whole.
#pragma once

#include <cstdint>
#include <string_view>

#include "builder/project/profile_document.h"
#include "core/platform/status.h"

namespace bw::builder {

// A profile is a few kilobytes; a larger file is refused rather than read.
inline constexpr uint64_t kProfileFileLimit = 4u << 20;

// Reads and decodes the file. kNotFound when it does not exist; the message
// of any error names the file and the cause.
platform::Result<ProfileDocument> ReadProfileFile(std::u16string_view path);

// Writes the document as UTF-8 to a new file in the same folder, makes it
// durable and renames it over `path`. On failure the temporary file is
// removed and `path` is as it was.
platform::Status WriteProfileFile(std::u16string_view path, const ProfileDocument& document);

}  // namespace bw::builder
