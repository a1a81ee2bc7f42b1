// The files, folders and console the archiver works with, on top of the
// system's platform layer. Paths here are UTF-8 strings in the form this OS
// writes them ('\' between names on Windows, '/' elsewhere), as the user typed
// them and as they are shown back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/platform/file.h"
#include "core/platform/native_path.h"

namespace bw::archiver::host {

extern const char kSeparator;

// Whether a first character starts an option rather than a path.
bool IsOptionStart(char c);

std::string Join(const std::string& folder, const std::string& name);

// Follows symbolic links: what the user named on the command line.
bool IsFolder(const std::string& path);
bool IsFile(const std::string& path);

// What is at a path itself, without following a link there.
enum class Kind { kMissing, kFile, kFolder, kLink, kOther };
Kind KindOf(const std::string& path);

struct FolderItem {
  std::string name;
  bool is_folder = false;
  uint64_t size = 0;
};

// Files (links to files are read through) and folders (links to folders are
// not entered, so a link cannot make the scan loop or leave the tree), in the
// byte order of the names' UTF-8 so that two scans of one tree agree. False,
// with `error` saying why, when the folder cannot be listed (it is gone, it
// may not be read, or it holds a name the system cannot represent).
bool ListFolder(const std::string& path, std::vector<FolderItem>* items, std::string* error);

using File = std::unique_ptr<bw::platform::File>;
File OpenForReading(const std::string& path);  // null on failure
File OpenForWriting(const std::string& path);  // created or truncated; null on failure

bool CreateFolder(const std::string& path);   // one level
bool CreateFolders(const std::string& path);  // every missing level
bool RemoveFile(const std::string& path);
// Puts `from` in the place of `to`, replacing a file there (same volume).
bool RenameReplacing(const std::string& from, const std::string& to);
// True when the folder holds any entry at all (hidden ones and links too).
bool FolderHasEntries(const std::string& path);

// The path as the operating system takes it, for what must work without the
// platform layer's help (removing a file from an interrupt handler).
bw::platform::NativePath NativeForm(const std::string& path);

// Whether standard output is a terminal, where a line may redraw itself.
bool OutputIsTerminal();

// The program's arguments after its name, as UTF-8.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

}  // namespace bw::archiver::host
