// The few operating-system services the archiver needs. Paths are UTF-8
// strings in the native form; this unit is the only one a port replaces.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace bw::archiver::platform {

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
// not entered, so a link cannot make the scan loop or leave the tree), in
// name order so that two scans of one tree agree.
std::vector<FolderItem> ListFolder(const std::string& path);

std::FILE* OpenForReading(const std::string& path);
std::FILE* OpenForWriting(const std::string& path);  // created or truncated
bool SizeOfOpenFile(std::FILE* file, uint64_t* size);

bool CreateFolder(const std::string& path);   // one level
bool CreateFolders(const std::string& path);  // every missing level
bool RemoveFile(const std::string& path);
// Puts `from` in the place of `to`, replacing a file there (same volume).
bool RenameReplacing(const std::string& from, const std::string& to);
// True when the folder holds any entry at all (hidden ones and links too).
bool FolderHasEntries(const std::string& path);

// Whether a stream is a terminal, where a line may redraw itself.
bool IsTerminal(std::FILE* stream);

// The program's arguments after its name, as UTF-8.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Until ClearInterruptCleanup, Ctrl-C (SIGINT) and SIGTERM delete the file
// at `path`, write `message` on standard error and end the process with
// status 130, so an unfinished archive never stays behind.
void RemoveOnInterrupt(const std::string& path, const std::string& message);
void ClearInterruptCleanup();

}  // namespace bw::archiver::platform
