/*
 * Implements the platform interface on POSIX with std::filesystem and libc. Filesystem calls use
 * error-code overloads, so failures become false, empty or kMissing results rather than
 * exceptions. Interrupt cleanup keeps its path and message in fixed static buffers. These are
 * filled only while SIGINT and SIGTERM are blocked, then read by a handler that makes only
 * async-signal-safe calls.
 */
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "archiver/platform.h"

namespace bw::archiver::platform {

namespace fs = std::filesystem;

const char kSeparator = '/';

// Absolute paths begin with '/', so only '-' can start an option here.
bool IsOptionStart(char c) { return c == '-'; }

// Join("a/", "b") and Join("a", "b") both give "a/b"; an empty folder returns the name unchanged.
std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == kSeparator) return folder + name;
  return folder + kSeparator + name;
}

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool IsFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// symlink_status does not follow a link, and any error counts as missing.
Kind KindOf(const std::string& path) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(path, ec);
  if (ec || st.type() == fs::file_type::not_found) return Kind::kMissing;
  switch (st.type()) {
    case fs::file_type::regular: return Kind::kFile;
    case fs::file_type::directory: return Kind::kFolder;
    case fs::file_type::symlink: return Kind::kLink;
    default: return Kind::kOther;
  }
}

std::vector<FolderItem> ListFolder(const std::string& path) {
  std::vector<FolderItem> items;
  std::error_code ec;
  fs::directory_iterator it(path, ec);
  // An error while listing ends the loop and keeps what was gathered; entries whose type or size
  // cannot be read are skipped.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    std::error_code item_ec;
    FolderItem item;
    item.name = entry.path().filename().string();
    if (entry.is_symlink(item_ec)) {
      // is_regular_file follows the link, so a link to a file is kept with its target's size and a
      // link to a folder is dropped.
      if (!entry.is_regular_file(item_ec)) continue;
    } else if (entry.is_directory(item_ec)) {
      item.is_folder = true;
      items.push_back(std::move(item));
      continue;
    } else if (!entry.is_regular_file(item_ec)) {
      continue;  // devices, pipes, sockets
    }
    item.size = entry.file_size(item_ec);
    if (item_ec) continue;
    items.push_back(std::move(item));
  }
  // std::string compares its chars as unsigned, so this is byte order of the UTF-8 names.
  std::sort(items.begin(), items.end(), [](const FolderItem& a, const FolderItem& b) { return a.name < b.name; });
  return items;
}

std::FILE* OpenForReading(const std::string& path) { return std::fopen(path.c_str(), "rb"); }

std::FILE* OpenForWriting(const std::string& path) { return std::fopen(path.c_str(), "wb"); }

bool SizeOfOpenFile(std::FILE* file, uint64_t* size) {
  struct stat st {};
  if (fstat(fileno(file), &st) != 0) return false;
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

// Succeeds only when a real folder, not a link, stands at the path afterwards, including one that
// was already there.
bool CreateFolder(const std::string& path) {
  std::error_code ec;
  fs::create_directory(path, ec);
  return !ec && KindOf(path) == Kind::kFolder;
}

bool CreateFolders(const std::string& path) {
  std::error_code ec;
  // The error is ignored; the result is judged by whether the path now leads to a folder, links
  // followed.
  fs::create_directories(path, ec);
  return IsFolder(path);
}

bool RemoveFile(const std::string& path) {
  std::error_code ec;
  // Returns false both on error and when nothing existed at the path.
  return fs::remove(path, ec);
}

bool RenameReplacing(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool FolderHasEntries(const std::string& path) {
  std::error_code ec;
  // The iterator skips "." and "..", so any first entry counts; an unreadable folder counts as
  // empty.
  fs::directory_iterator it(path, ec);
  return !ec && it != fs::directory_iterator();
}

bool IsTerminal(std::FILE* stream) { return stream != nullptr && ::isatty(fileno(stream)) != 0; }

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  // argv[0] is skipped when present; argc of 0 yields no arguments.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

namespace {

// Written only while the signals are blocked; read only by the handler.
char g_interrupt_path[4096];
// Longer text is cut to 255 bytes, just as the path is cut to 4095.
char g_interrupt_message[256];
// The previous actions are kept so ClearInterruptCleanup can put them back.
struct sigaction g_previous_int;
struct sigaction g_previous_term;
bool g_installed = false;

// Only async-signal-safe calls.
extern "C" void OnInterrupt(int) {
  // An empty path means cleanup was cleared but the handler still runs. _exit skips atexit
  // handlers and stdio flushing.
  if (g_interrupt_path[0] != '\0') ::unlink(g_interrupt_path);
  const ssize_t ignored = ::write(STDERR_FILENO, g_interrupt_message, std::strlen(g_interrupt_message));
  (void)ignored;
  ::_exit(130);
}

// Blocks SIGINT and SIGTERM for its scope so the handler never sees half-copied buffers; the
// destructor restores the earlier mask.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~SignalsBlocked() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_;
};

// Truncates to capacity - 1 bytes and always terminates, so capacity must be at least 1.
void CopyText(char* to, size_t capacity, const std::string& from) {
  const size_t n = std::min(from.size(), capacity - 1);
  std::memcpy(to, from.data(), n);
  to[n] = '\0';
}

}  // namespace

void RemoveOnInterrupt(const std::string& path, const std::string& message) {
  SignalsBlocked blocked;
  CopyText(g_interrupt_path, sizeof g_interrupt_path, path);
  CopyText(g_interrupt_message, sizeof g_interrupt_message, message);
  // The buffers are refreshed on every call, but the handler is installed only once.
  if (g_installed) return;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // Both signals stay blocked while the handler runs, so a second one cannot re-enter it.
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  ::sigaction(SIGINT, &action, &g_previous_int);
  ::sigaction(SIGTERM, &action, &g_previous_term);
  g_installed = true;
}

void ClearInterruptCleanup() {
  SignalsBlocked blocked;
  // Emptying the path first makes the handler delete nothing even if it is still installed; the
  // message is left in place.
  g_interrupt_path[0] = '\0';
  if (!g_installed) return;
  ::sigaction(SIGINT, &g_previous_int, nullptr);
  ::sigaction(SIGTERM, &g_previous_term, nullptr);
  g_installed = false;
}

}  // namespace bw::archiver::platform
