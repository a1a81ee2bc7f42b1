// Paths of a project: its file name and extension, the folder it lives in,
// and creating the folders a project writes into (project, archive and
// installer folders are only made when first written to).
#pragma once

#include <string>
#include <string_view>

namespace bw::builder {

inline constexpr std::u16string_view kProjectExtension = u".brambleworth_project";

// The file name without its extension (the text from its last dot on, unless
// the name starts with that dot): the project's name.
std::u16string ProjectNameOf(std::u16string_view path);
// The folder part of `path` with one final backslash; empty for a bare file
// name.
std::u16string ProjectFolderOf(std::u16string_view path);
// `path` with its file name's extension replaced by ".brambleworth_project",
// or that extension added when there is none; a name already ending in it
// (in any letter case) gets it exactly once.
std::u16string WithProjectExtension(std::u16string_view path);
// Without a final ".brambleworth_project" (any letter case); anything else
// unchanged, dots included.
std::u16string_view WithoutProjectExtension(std::u16string_view name);

// Creates `path` and each missing folder on the way to it, ignoring failures
// on the way (a parent that exists but cannot be listed is normal); true when
// the path is a folder afterwards (a link to one counts). Both separators
// count; a drive ("C:\") or the POSIX root is never created.
bool CreateFolderPath(std::u16string_view path);

}  // namespace bw::builder
