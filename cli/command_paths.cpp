#include "cli/command_paths.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string_view>
#include <vector>

#include "core/platform/fs.h"
#include "core/platform/native_path.h"
#include "core/text/path.h"

namespace bw::cli {
namespace {

bool IsAbsoluteSystemPath(std::u16string_view p) {
  return (!p.empty() && p[0] == kPathSeparator) || (p.size() >= 3 && p[1] == u':' && p[2] == kPathSeparator);
}

}  // namespace

std::u16string SystemPath(const std::string& native) {
  std::u16string path = WithBackslashes(platform::FromNativePath(native));
  if (!IsAbsoluteSystemPath(path)) {
    auto cwd = platform::CurrentDirectory();
    if (cwd.ok()) path = JoinPath(*cwd, path);
  }
  std::u16string prefix;
  size_t start = 0;
  if (path.size() >= 2 && path[1] == u':') {
    prefix = path.substr(0, 2);
    start = 2;
  }
  std::vector<std::u16string> parts;
  for (size_t i = start; i <= path.size();) {
    const size_t end = std::min(path.find(kPathSeparator, i), path.size());
    std::u16string part = path.substr(i, end - i);
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(std::move(part));
    }
    i = end + 1;
  }
  std::u16string out = prefix;
  for (const auto& part : parts) out += kPathSeparator + part;
  return out.empty() || out == prefix ? prefix + u"\\" : out;
}

std::string ForDisplay(std::string sentence) {
#if !defined(_WIN32)
  std::replace(sentence.begin(), sentence.end(), '\\', '/');
#endif
  return sentence;
}

int ReportError(uint32_t code, const std::string& sentence) {
  std::fprintf(stderr, "brambleworth: error %" PRIu32 ": %s\n", code, ForDisplay(sentence).c_str());
  return 1;
}

}  // namespace bw::cli
