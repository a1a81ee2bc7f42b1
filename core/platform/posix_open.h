// POSIX backend only: opening a path that must be a regular file, without
// the surprises other kinds of entries hold (a FIFO that blocks the open
// until a writer comes, a device, a socket, a folder).
#pragma once

#include <sys/types.h>

#include <string_view>

#include "core/platform/native_path.h"
#include "core/platform/status.h"

namespace bw::platform {

// What an entry of mode `mode` is, for messages: "is a folder", "is a FIFO"...
const char* DescribeNonRegular(mode_t mode);

// The refusal of `path` for being what `mode` says instead of a regular file:
// "<operation> '<path>': is a FIFO". kIsADirectory for a folder, kNotAFile
// for anything else.
Status NotARegularFile(mode_t mode, std::string_view operation, std::u16string_view path);

// Opens `native` with `flags` (plus O_NONBLOCK while opening, O_NOCTTY and
// O_CLOEXEC) and returns the descriptor once it is known to be a regular
// file, in blocking mode again. Anything else is refused, named by its kind;
// with O_NOFOLLOW in `flags` a link at the path is refused as a link.
Result<int> OpenRegularFile(const NativePath& native, int flags, mode_t create_mode, std::string_view operation,
                            std::u16string_view path);

}  // namespace bw::platform
