/*
 * Works out where a package begins inside the file a command names. A given offset wins outright.
 * A file that opens with the package magic text starts at 0. Otherwise an installer scan looks for
 * an embedded package. Only a damaged installer is treated as an error here; every other outcome
 * returns true with a start of 0 or the found position.
 */
#include "cli/package_start.h"

#include <cstring>

#include "builder/workflow/installer/installer_reader.h"
#include "cli/command_paths.h"
#include "core/platform/file.h"
#include "package/format_constants.h"

namespace bw::cli {

bool FindPackageStart(const std::string& native_path, std::optional<uint64_t> offset, uint64_t& start,
                      bool& in_installer, int& exit_code) {
  start = offset.value_or(0);
  in_installer = false;
  // A given offset is taken as is, without opening or checking the file.
  if (offset) return true;
  // A path that is not a file, or that cannot be opened, falls back to 0 and true, so the caller's
  // own open names the failure as a package problem.
  if (!NotAFileReason(native_path).empty()) return true;
  auto file = platform::OpenFile(SystemPath(native_path), platform::OpenMode::kRead);
  if (!file.ok()) return true;
  // A package of its own starts with the magic text: no installer to look for.
  char magic[package::kMagicTextSize];
  if ((*file)->ReadAt(0, magic, sizeof magic) == sizeof magic &&
      std::memcmp(magic, package::kMagicText.data(), sizeof magic) == 0)
    return true;
  // Reached only when the first bytes are not the magic text, or the file is shorter than it.
  const builder::InstallerPackage found = builder::FindInstallerPackage(**file);
  switch (found.status) {
    case builder::InstallerStatus::kFound:
      start = found.package_start;
      in_installer = true;
      return true;
    case builder::InstallerStatus::kNotInstaller:
    case builder::InstallerStatus::kReadError:
      return true;
    // Any other status counts as damage: it is reported, the exit status is stored, and false
    // stops the command.
    default:
      exit_code = ReportFailure("the installer '" + native_path + "' is damaged: " +
                                builder::InstallerStatusText(found.status) +
                                "; download it again, or give --offset where its package starts");
      return false;
  }
}

}  // namespace bw::cli
