// Whether a path is a symbolic link (or, on Windows, any reparse point). The
// folder walker reports a link to a file as that file; the encoder skips
// links instead, because a package must not carry bytes from outside the
// folder the publisher named.
#pragma once

#include <string_view>

namespace bw::encoder {

bool IsSymbolicLink(std::u16string_view path);

}  // namespace bw::encoder
