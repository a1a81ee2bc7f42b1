// apply: drive the decoder library through its export with one DecodeRequest
// and the progress callback, as an installer does.
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "brambleworth_decoder.h"
#include "cli/command_paths.h"
#include "cli/commands.h"
#include "cli/progress_display.h"
#include "core/platform/file.h"
#include "core/platform/fs.h"
#include "core/platform/native_path.h"
#include "core/text/path.h"
#include "core/text/utf16.h"

namespace bw::cli {
namespace {

struct ApplyArguments {
  std::string package;
  std::string old_folder;
  std::string new_folder;
  uint32_t offset = 0;
  std::string key_folder;
  // The seven overrides: -1 leaves the package's choice.
  int rollback = -1;
  int backup = -1;
  int delete_legacy = -1;
  int verify = -1;
  int empty_folders = -1;
  int zero_size_files = -1;
  int event_log = -1;
  std::string metadata_out;
  bool print_metadata = false;
  bool verbose = false;
  std::string log_file;
  bool allow_unsigned = false;
  bool follow_links = false;
  bool no_wait = false;
};

struct ApplyProgress {
  explicit ApplyProgress(bool bar) : display(bar) {}
  ProgressDisplay display;
  uint64_t files = 0;
  std::string detail;  // the library's own sentence for a failure
};

int OnProgress(const ProgressMessage* message, uint64_t user_data) {
  auto& state = *reinterpret_cast<ApplyProgress*>(user_data);
  switch (message->code) {
    case 768: state.display.Phase("Reading package", 0); break;
    case 820: state.files = static_cast<uint64_t>(message->value); break;
    case 801: state.display.Phase("Updating files", state.files); break;
    case 803: state.display.Advance(1); break;
    case 850: state.display.Phase("Copying files", 0); break;
    case 865: state.display.Phase("Swapping in the new version", 0); break;
    case BW_DECODE_PROGRESS_ERROR_DETAIL:
      if (message->text != nullptr) state.detail = Utf16ToUtf8(message->text);
      break;
    default: break;
  }
  return 0;
}

// A sentence for each result a user may meet.
std::string Explain(uint32_t code, const ApplyArguments& a) {
  switch (code) {
    case 1: return "the update finished, but the package's block count does not match: it may be damaged";
    case 105: return "out of memory";
    case 700:
      return "the package's signature does not verify with the key in the key folder, or its options or header "
             "were changed after signing; nothing was changed";
    case 4120: return "a block of new-file data is damaged (checksum mismatch)";
    case 4128: return "cannot open the package '" + a.package + "'";
    case 4130: return "the package header is damaged, or needs a key file that is missing";
    case 4133:
    case 4134:
    case 4135:
    case 4136:
    case 4137: return "the package's file lists are damaged";
    case 4144:
    case 4145:
    case 4146: return "'" + a.package + "' is not an update package, or its start is damaged (check --offset)";
    case 4151: return "the package's block size is zero";
    case 4247: return "not enough free disk space for the update";
    case 4250: return "a rebuilt file could not take the place of the old one (is it in use or read-only?)";
    case 4354: return "a delta record names a file outside the package's lists";
    case BW_DECODE_UNSAFE_PATH:
      return "the package names a path outside the target folder or otherwise unsafe; nothing was changed";
    case BW_DECODE_BLOCK_BUFFER_TOO_LARGE: return "the package's block size is beyond any encoder's; nothing was changed";
    case BW_DECODE_BLOCK_TOO_LARGE: return "a block of new-file data is larger than the package's block size";
    case BW_DECODE_UPDATE_ERRORS:
      return "some files could not be updated (named above); the others were. Run the update again once the "
             "cause is fixed";
    case BW_DECODE_ROLLBACK_SWAP_FAILED:
      return "the new version could not be swapped in; the folder keeps the previous version";
    case BW_DECODE_WRONG_FOLDER:
      return "the folder does not hold the version this update applies to (the file is named above); nothing "
             "was changed";
    case BW_DECODE_RESULT_UNVERIFIED:
      return "the update did not complete: the files named above are not as the new version has them. Run the "
             "update again once the cause is fixed";
    case BW_DECODE_UNSIGNED_REFUSED:
      return "the package is not signed, and a key folder was given; nothing was changed (--allow-unsigned "
             "accepts it)";
    case BW_DECODE_LINK_IN_PATH:
      return "a path of the package passes through a folder link inside the target; nothing was changed "
             "(--follow-links allows it)";
    case BW_DECODE_TARGET_BUSY: return "another update holds the target folder; nothing was changed";
    case 0xFFFFFFF7u: return "the package ends early: it is truncated or damaged";
    default: return "the update failed";
  }
}

int RunApply(const ApplyArguments& a) {
  auto request = std::make_unique<DecodeRequest>();
  *request = DecodeRequest{};
  const std::u16string package = SystemPath(a.package);
  const std::u16string old_folder = SystemPath(a.old_folder);
  const std::u16string new_folder = a.new_folder.empty() ? old_folder : SystemPath(a.new_folder);
  if (!ToUnits(package, request->package_path) || !ToUnits(old_folder, request->old_folder) ||
      !ToUnits(new_folder, request->new_folder)) {
    std::fprintf(stderr, "brambleworth: a path is longer than 319 characters\n");
    return 2;
  }
  {
    // Open it once here: a folder, a FIFO or a device is named for what it
    // is, and an offset past the end is said plainly.
    auto opened = platform::OpenFile(package, platform::OpenMode::kRead);
    if (!opened.ok()) {
      if (!platform::Exists(package)) return ReportError(4128, "the package '" + a.package + "' does not exist");
      return ReportError(4128, "cannot " + ForDisplay(opened.status().message()));
    }
    uint64_t size = 0;
    if ((*opened)->Size(&size) && a.offset >= size) {
      std::fprintf(stderr, "brambleworth: the offset %u is past the end of '%s' (%llu bytes)\n", a.offset,
                   a.package.c_str(), static_cast<unsigned long long>(size));
      return 2;
    }
  }
  if (!platform::IsDirectory(old_folder)) {
    std::fprintf(stderr, "brambleworth: the folder '%s' does not exist\n", a.old_folder.c_str());
    return 2;
  }
  if (!a.key_folder.empty() && !ToUnits(SystemPath(a.key_folder), request->key_folder)) {
    std::fprintf(stderr, "brambleworth: the key folder path is too long\n");
    return 2;
  }
  if (!a.metadata_out.empty()) {
    ToUnits(SystemPath(a.metadata_out), request->metadata_output_path);
    request->save_metadata = 1;
  }
  request->print_metadata = a.print_metadata ? 1 : 0;
  request->rollback = static_cast<int8_t>(a.rollback);
  request->backup = static_cast<int8_t>(a.backup);
  request->delete_legacy_files = static_cast<int8_t>(a.delete_legacy);
  request->always_verify_crc = static_cast<int8_t>(a.verify);
  request->create_empty_folders = static_cast<int8_t>(a.empty_folders);
  request->create_zero_sized_files = static_cast<int8_t>(a.zero_size_files);
  request->event_log = static_cast<int8_t>(a.event_log);
  request->package_start = a.offset;
  // A key folder means the caller expects the publisher's signature.
  if (!a.key_folder.empty() && !a.allow_unsigned) request->flags |= BW_DECODE_FLAG_REQUIRE_SIGNATURE;
  if (a.follow_links) request->flags |= BW_DECODE_FLAG_FOLLOW_LINKS;
  if (a.no_wait) request->flags |= BW_DECODE_FLAG_NO_WAIT;

  ApplyProgress progress(!a.verbose && StandardErrorIsTerminal());
  request->progress_enabled = 1;
  request->callback = &OnProgress;
  request->user_data = reinterpret_cast<uint64_t>(&progress);

  // The library narrates on standard output: to the screen with --verbose,
  // else to the log named, else nowhere.
  NarrationLog log;
  if (!a.verbose || !a.log_file.empty()) {
    const std::string target = !a.log_file.empty() ? a.log_file : NarrationLog::NullDevice();
    std::string error;
    if (!log.Open(target, error)) {
      std::fprintf(stderr, "brambleworth: %s\n", error.c_str());
      return 2;
    }
  }
  const uint32_t result = Main_Delta_Folders_Decode_Main_(request.get());
  progress.display.Finish();
  log.Close();
  if (result != 0) {
    return ReportError(result, progress.detail.empty() ? Explain(result, a) : ForDisplay(progress.detail));
  }
  std::printf("Updated '%s' with '%s'.\n", a.new_folder.empty() ? a.old_folder.c_str() : a.new_folder.c_str(),
              a.package.c_str());
  return 0;
}

// --NAME and --no-NAME; neither leaves the package's choice.
void AddOverride(CLI::App& command, const std::string& name, int& value, const std::string& what) {
  auto* on = command.add_flag_callback("--" + name, [&value] { value = 1; }, what);
  auto* off = command.add_flag_callback("--no-" + name, [&value] { value = 0; }, "do not " + what);
  on->excludes(off);
}

}  // namespace

void RegisterDecoderCommands(CLI::App& app, int& exit_code) {
  auto a = std::make_shared<ApplyArguments>();
  CLI::App* apply = app.add_subcommand(
      "apply", "update OLD_DIR with PACKAGE, in place or into NEW_DIR; run again after an interruption to finish");
  apply->add_option("PACKAGE", a->package, "the update package, or an installer that carries one")->required();
  apply->add_option("OLD_DIR", a->old_folder, "the installed version")->required();
  apply->add_option("NEW_DIR", a->new_folder, "where the new version goes (default: OLD_DIR, updated in place)");
  apply->add_option("--offset", a->offset, "byte position where the package starts inside PACKAGE")
      ->capture_default_str();
  apply->add_option("--key-folder", a->key_folder,
                    "folder holding the publisher's public-key file; the package must then be signed");
  apply->add_flag("--allow-unsigned", a->allow_unsigned, "with --key-folder, accept an unsigned package too");
  apply->add_flag("--follow-links", a->follow_links,
                  "let the package's paths pass through folder links inside the target");
  apply->add_flag("--no-wait", a->no_wait, "fail at once when another update holds the target folder");
  AddOverride(*apply, "rollback", a->rollback, "build the new version aside and swap it in when complete");
  AddOverride(*apply, "backup", a->backup, "back up every file a delta replaces");
  AddOverride(*apply, "delete-legacy", a->delete_legacy, "delete files the new version dropped (with rollback)");
  AddOverride(*apply, "verify", a->verify, "check the CRC-32C of every file written");
  AddOverride(*apply, "empty-folders", a->empty_folders, "create the empty folders the package lists");
  AddOverride(*apply, "zero-size-files", a->zero_size_files, "create the zero-length files the package lists");
  AddOverride(*apply, "event-log", a->event_log, "write Brambleworth_logfile.log in the current folder");
  apply->add_option("--metadata-out", a->metadata_out, "save the package's metadata file here");
  apply->add_flag("--print-metadata", a->print_metadata, "print the package's metadata (with --metadata-out)");
  apply->add_flag("-v,--verbose", a->verbose, "show the library's narration instead of a progress bar");
  apply->add_option("--log", a->log_file, "write the library's narration to this file");
  apply->footer(
      "The package's own options apply unless overridden, and overrides count only where the package\n"
      "allows them. Exit status: 0 updated; 1 the update failed (an error number and a sentence say\n"
      "why; files already updated stay so, and running again finishes); 2 bad usage.\n");
  apply->callback([a, &exit_code] { exit_code = RunApply(*a); });
}

}  // namespace bw::cli
