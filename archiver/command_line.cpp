#include "archiver/command_line.h"

#include <string_view>

#include "archiver/format_constants.h"
#include "archiver/host_files.h"

namespace bw::archiver {

ParseStatus ParseCommandLine(const std::vector<std::string>& all_args, CommandLine* out) {
  *out = CommandLine{};
  if (all_args.empty()) return ParseStatus::kUsage;
  // The long options may stand anywhere, also after the archive and folder.
  std::vector<std::string> args;
  for (const std::string& arg : all_args) {
    if (arg == "--help") return ParseStatus::kHelp;
    if (arg == "--version") return ParseStatus::kVersion;
    if (arg == "--force")
      out->force = true;
    else
      args.push_back(arg);
  }
  if (args.empty()) return ParseStatus::kUsage;
  const std::string& first = args[0];
  if (!first.empty()) {
    const char c = first[0];
    out->command = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  // A mistyped command must not pass for a run that did its work.
  if (out->command == 0 || std::string_view("edtl").find(out->command) == std::string_view::npos)
    return ParseStatus::kUnknownCommand;
  size_t i = 1;
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.empty() || !host::IsOptionStart(arg[0])) break;
    // Each option switches the trace off first, so only a trailing -v.. leaves it on.
    out->verbose = false;
    if (arg.size() < 3) continue;
    const auto value = static_cast<unsigned char>(arg[2]);
    switch (arg[1]) {
      case 'm':
        out->method = static_cast<int>(value) - '0';
        break;
      case 't':
        out->table_mb = value == '8' ? 8 : 4;
        break;
      case 'v':
        out->verbose = true;
        break;
      default:  // 'f' is accepted and, like any other letter, changes nothing
        break;
    }
  }
  if (i == args.size()) return ParseStatus::kUsage;
  out->archive = args[i];
  if (i + 1 < args.size()) {
    out->folder = args[i + 1];
    if (!out->folder.empty() && out->folder.back() == '"') out->folder.pop_back();
  }
  const int type_byte = out->method & 0xFF;
  if (type_byte == kStreamStored || type_byte == kStreamEmpty) return ParseStatus::kBadMethod;
  return ParseStatus::kOk;
}

}  // namespace bw::archiver
