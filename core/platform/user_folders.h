// The per-user folders a desktop program keeps its documents and settings in.
// On POSIX they follow the XDG base-directory and user-directory conventions;
// on Windows they will come from the shell's known folders.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/platform/status.h"

namespace bw::platform {

// The user's documents folder, ending in one backslash; it may not exist. On
// POSIX: XDG_DOCUMENTS_DIR from user-dirs.dirs in the configuration folder
// (below), else $HOME/Documents. kNotFound when $HOME is not set.
Result<std::u16string> DocumentsFolder();

// The folder for per-user program settings, ending in one backslash; it may
// not exist. On POSIX: $XDG_CONFIG_HOME when it is an absolute path, else
// $HOME/.config. kNotFound when neither can be had.
Result<std::u16string> UserConfigFolder();

// XDG_DOCUMENTS_DIR as a user-dirs.dirs text sets it (the last valid line
// wins), with a leading "$HOME" replaced by `home`: a native path, or nullopt
// when the text sets no usable value. The file is a shell fragment written by
// xdg-user-dirs-update: a quoted value that is "$HOME/..." or absolute, with
// backslash escapes.
std::optional<std::string> XdgDocumentsDirFrom(std::string_view user_dirs, std::string_view home);

}  // namespace bw::platform
