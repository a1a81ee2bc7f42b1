// Stored paths: relative, '\' between components. A path read from an
// archive is untrusted and is checked before it comes near the disk.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bw::archiver {

// True for a path that stays inside the folder it is extracted to: the
// system's containment rule (IsContainedRelativePath in core/text/path.h).
// Names are stored as this OS has them, so an archive may carry "a:b" or a
// name with a control character on Linux; only a path that would leave the
// folder is refused.
bool StoredPathIsSafe(std::string_view path);

std::vector<std::string> SplitStoredPath(std::string_view path);

// The stored form of a single file given on the command line: a drive
// prefix or leading separators and "." components dropped, '\' between the
// rest. The result still has to pass StoredPathIsSafe (".." is kept).
std::string StoredPathOfFile(std::string_view path);

// Extension for ordering: the text after the last dot of the name, in ASCII
// lower case; empty without a dot.
std::string SortExtension(std::string_view file_name);

// The two columns of the listing: the last component, and the folder part
// without its trailing separator or a drive prefix.
std::string_view LastComponent(std::string_view path);
std::string_view FolderPart(std::string_view path);

}  // namespace bw::archiver
