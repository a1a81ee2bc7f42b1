// apply: drive the decoder library through its export with one DecodeRequest
// and the progress callback, as an installer does.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "brambleworth_decoder.h"
#include "cli/command_paths.h"
#include "cli/commands.h"
#include "cli/interrupt.h"
#include "cli/output_options.h"
#include "cli/progress_display.h"
#include "core/platform/file.h"
#include "core/platform/fs.h"
#include "core/text/path.h"
#include "core/text/utf16.h"
#include "decoder/decoder_constants.h"
#include "package/file_source.h"
#include "package/package_front.h"

namespace bw::cli {
namespace {

struct ApplyArguments {
  std::string package;
  std::string old_folder;
  std::string new_folder;
  uint32_t offset = 0;
  std::string key_folder;
  // The overrides: -1 leaves the package's choice.
  int rollback = -1;
  int backup = -1;
  int delete_legacy = -1;
  int verify = -1;
  int empty_folders = -1;
  int zero_size_files = -1;
  std::string event_log_folder;
  std::string metadata_out;
  bool print_metadata = false;
  OutputArguments output;
  bool allow_unsigned = false;
  bool follow_links = false;
  bool no_wait = false;
};

struct ApplyProgress {
  explicit ApplyProgress(bool bar) : display(bar) {}
  ProgressDisplay display;
  uint64_t files = 0;
  std::string detail;                       // the library's own sentence for a failure
  std::map<std::string, uint64_t> counts;  // "written", "copied", "deleted", "unchanged"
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
    case BW_DECODE_PROGRESS_COUNT:
      if (message->text != nullptr) state.counts[Utf16ToUtf8(message->text)] = static_cast<uint64_t>(message->value);
      break;
    default: break;
  }
  return 0;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// A sentence for each result a user may meet, ending with what to do next.
std::string Explain(uint32_t code, const ApplyArguments& a) {
  const std::string package = Quoted(a.package);
  const std::string again = "; run the same command again once the cause is fixed";
  switch (code) {
    case BW_DECODE_BLOCK_COUNT_MISMATCH:
      return "the update finished, but the block count of " + package +
             " does not match: the package may be damaged; build or download it again";
    case BW_RESULT_OUT_OF_MEMORY: return "out of memory; close other programs and run the same command again";
    case BW_DECODE_SIGNATURE_INVALID:
      return "the signature of " + package +
             " does not verify with the key in the key folder, or its options or header were changed after "
             "signing; nothing was changed; get the package from the publisher again";
    case BW_DECODE_BLOCK_CRC_MISMATCH: return "a block of new-file data in " + package + " is damaged (checksum mismatch); build or download it again";
    case BW_DECODE_CANNOT_OPEN_PACKAGE: return "cannot open the package " + package + "; check the path and that it is readable";
    case BW_DECODE_HEADER_FAILED:
      return "the header of " + package +
             " is damaged, or needs the publisher's key file; give the folder holding Brambleworth_public_key.bin "
             "with --key-folder, or get the package again";
    case BW_DECODE_LISTS_SECTION_FAILED:
    case BW_DECODE_OLD_LIST_FAILED:
    case BW_DECODE_NEW_LIST_FAILED:
    case BW_DECODE_EMPTY_FOLDER_LIST_FAILED:
    case BW_DECODE_ZERO_SIZE_LIST_FAILED: return "the file lists of " + package + " are damaged; build or download the package again";
    case BW_DECODE_PRE_INITIAL_FAILED:
    case BW_DECODE_OPTIONS_FAILED:
    case BW_DECODE_PRE_READ_FAILED:
      return package + " is not an update package, or its start is damaged; give --offset where the package "
                       "starts, or get it again";
    case BW_DECODE_ZERO_BLOCK_BUFFER_SIZE: return "the block size of " + package + " is zero; build the package again";
    case BW_DECODE_NOT_ENOUGH_DISK_SPACE: return "there is not enough free disk space for the update; free some space" + again;
    case BW_DECODE_REPLACE_FAILED:
      return "a rebuilt file could not take the place of the old one; close the programs using the folder and "
             "check that its files are writable" + again;
    case BW_DECODE_BAD_BLOCK_INDEX: return "a delta record of " + package + " names a file outside its lists; build the package again";
    case BW_DECODE_UNSAFE_PATH:
      return package + " names a path outside the target folder or otherwise unsafe; nothing was changed; do "
                       "not use this package";
    case BW_DECODE_BLOCK_BUFFER_TOO_LARGE:
      return "the block size of " + package + " is beyond any encoder's; nothing was changed; build it again";
    case BW_DECODE_BLOCK_TOO_LARGE:
      return "a block of new-file data in " + package + " is larger than its block size; build it again";
    case BW_DECODE_UPDATE_ERRORS:
      return "some files could not be updated (named above); the others were" + again;
    case BW_DECODE_ROLLBACK_SWAP_FAILED:
      return "the new version could not be swapped in, and the folder keeps the previous version; close the "
             "programs using it" + again;
    case BW_DECODE_WRONG_FOLDER:
      return "the folder does not hold the version this update applies to (the file is named above); nothing "
             "was changed; name the folder of the version the package was built from";
    case BW_DECODE_RESULT_UNVERIFIED:
      return "the update did not complete: the files named above are not as the new version has them" + again;
    case BW_DECODE_NEEDS_LEGACY_DELETION:
      return "a path is a file in the installed version and a folder in the new one (or the reverse), and "
             "replacing it needs legacy deletion; nothing was changed; add --delete-legacy";
    case BW_DECODE_UNSIGNED_REFUSED:
      return package + " is not signed, and a key folder was given; nothing was changed; add --allow-unsigned "
                       "to accept it";
    case BW_DECODE_LINK_IN_PATH:
      return "a path of " + package +
             " passes through a folder link inside the target; nothing was changed; add --follow-links to "
             "allow it";
    case BW_DECODE_TARGET_BUSY:
      return "another update holds the target folder; nothing was changed; run the same command again when "
             "it has finished";
    case BW_DECODE_PACKAGE_ENDED_EARLY: return package + " ends early: it is truncated or damaged; download or build it again";
    default: return "the update with " + package + " failed; run it again with -v to see where";
  }
}

// The package's options as the decoder will read them; absent when the
// package cannot be read that far (the decoder then says why).
struct PackageOptions {
  bool read = false;
  OptionsRecord record{};
  std::vector<uint8_t> metadata;
};

PackageOptions ReadPackageOptions(platform::File& file, uint32_t offset) {
  PackageOptions out;
  package::FileSource in(&file, offset);
  package::PackageFront front;
  if (!package::ReadPackageFront(in, nullptr, front, package::FrontExtent::kThroughOptions).ok()) return out;
  out.read = true;
  out.record = front.options.record;
  out.metadata = std::move(front.options.metadata);
  return out;
}

bool Resolve(int override_value, uint8_t package_value, bool allowed) {
  if (allowed && override_value != -1) return override_value != 0;
  return package_value != 0;
}

// Where the decoder kept the files it replaced: the package's backup folder
// inside the target, or, when it names none, the newest dated folder the
// decoder makes there. Empty when there is none.
std::u16string FindBackupFolder(const std::u16string& target, const OptionsRecord& options) {
  const std::u16string_view text = FromUnits(options.backup_folder);
  if (!text.empty()) {
    const std::u16string path = JoinPath(target, WithBackslashes(text));
    return platform::IsDirectory(path) ? path : std::u16string();
  }
  auto entries = platform::ListDirectory(target);
  if (!entries.ok()) return {};
  const std::u16string prefix = decoder::kBackupFolderPrefix;
  std::u16string newest;
  uint64_t newest_time = 0;
  for (const platform::ListedEntry& e : *entries) {
    if (e.info.kind != platform::EntryKind::kDirectory || !e.name.starts_with(prefix)) continue;
    if (newest.empty() || e.info.write_time >= newest_time) {
      newest = e.name;
      newest_time = e.info.write_time;
    }
  }
  return newest.empty() ? std::u16string() : JoinPath(target, newest);
}

// The folder the decode runs in. The decoder writes its event log into the
// current folder and deletes a log it finds there at every run, so the
// decode never runs in the user's folder: it runs in the folder named with
// --event-log, or in a private temporary folder removed afterwards.
class DecodeFolder {
 public:
  ~DecodeFolder() {
    if (!previous_.empty()) platform::SetCurrentDirectory(previous_);
    if (own_) platform::RemoveTree(folder_);
  }

  // False after reporting why the folder cannot be used.
  bool Prepare(const std::string& event_log_folder) {
    auto cwd = platform::CurrentDirectory();
    if (!cwd.ok()) {
      ReportFailure("cannot read the current folder (" + cwd.status().message() + "); run from another folder");
      return false;
    }
    user_folder_ = *cwd;
    if (!event_log_folder.empty()) {
      folder_ = SystemPath(event_log_folder);
      if (const platform::Status made = platform::CreateDirectories(folder_); !made.ok()) {
        ReportFailure("cannot create the event-log folder '" + event_log_folder + "' (" + made.message() +
                      "); name a folder you can write to");
        return false;
      }
      return true;
    }
    auto temp = platform::TempDirectory();
    auto made = temp.ok() ? platform::CreatePrivateDirectory(*temp, u"brambleworth-apply-")
                          : platform::Result<std::u16string>(temp.status());
    if (!made.ok()) {
      ReportFailure("cannot create a temporary folder (" + made.status().message() +
                    "); check the temporary folder (TMPDIR)");
      return false;
    }
    folder_ = *made;
    own_ = true;
    return true;
  }

  bool Enter() {
    if (!platform::SetCurrentDirectory(folder_).ok()) return false;
    previous_ = user_folder_;
    return true;
  }
  void Leave() {
    if (!previous_.empty()) platform::SetCurrentDirectory(previous_);
    previous_.clear();
  }

  const std::u16string& user_folder() const { return user_folder_; }
  const std::u16string& folder() const { return folder_; }
  bool own() const { return own_; }
  std::u16string EventLogPath() const { return JoinPath(folder_, decoder::kEventLogFileName); }

 private:
  std::u16string user_folder_;
  std::u16string folder_;
  std::u16string previous_;
  bool own_ = false;
};

void PrintApplySummary(const ApplyArguments& a, const ApplyProgress& progress, double seconds) {
  const std::string target = Quoted(a.new_folder.empty() ? a.old_folder : a.new_folder);
  const auto count = [&](const char* name) {
    const auto it = progress.counts.find(name);
    return it == progress.counts.end() ? uint64_t{0} : it->second;
  };
  if (progress.counts.empty()) {
    std::printf("Updated %s with %s in %.2f s.\n", target.c_str(), Quoted(a.package).c_str(), seconds);
    return;
  }
  const uint64_t written = count("written"), copied = count("copied"), deleted = count("deleted");
  const uint64_t unchanged = count("unchanged");
  if (written + copied + deleted == 0) {
    std::printf("%s was already up to date (%" PRIu64 " files unchanged); checked in %.2f s.\n", target.c_str(),
                unchanged, seconds);
    return;
  }
  std::printf("Updated %s with %s in %.2f s: %" PRIu64 " files written, %" PRIu64 " copied, %" PRIu64
              " deleted, %" PRIu64 " unchanged.\n",
              target.c_str(), Quoted(a.package).c_str(), seconds, written, copied, deleted, unchanged);
}

int RunApply(const ApplyArguments& a) {
  const auto start = std::chrono::steady_clock::now();
  auto request = std::make_unique<DecodeRequest>();
  *request = DecodeRequest{};
  const std::u16string package = SystemPath(a.package);
  const std::u16string old_folder = SystemPath(a.old_folder);
  const std::u16string new_folder = a.new_folder.empty() ? old_folder : SystemPath(a.new_folder);
  if (!ToUnits(package, request->package_path) || !ToUnits(old_folder, request->old_folder) ||
      !ToUnits(new_folder, request->new_folder))
    return ReportUsage("a path is longer than 319 characters");

  // Open it once here: a folder, a FIFO or a device is named for what it
  // is, and an offset past the end is said plainly.
  if (const std::string why = NotAFileReason(a.package); !why.empty())
    return ReportError(BW_DECODE_CANNOT_OPEN_PACKAGE,
                       "the package " + Quoted(a.package) + " " + why + "; name the package file");
  auto opened = platform::OpenFile(package, platform::OpenMode::kRead);
  if (!opened.ok()) {
    return ReportError(BW_DECODE_CANNOT_OPEN_PACKAGE,
                       "cannot " + opened.status().message() + "; check that it is readable");
  }
  uint64_t size = 0;
  if ((*opened)->Size(&size) && a.offset >= size) {
    return ReportFailure("the offset " + std::to_string(a.offset) + " is past the end of " + Quoted(a.package) +
                         " (" + std::to_string(size) + " bytes); give the offset where the package starts");
  }
  const PackageOptions options = ReadPackageOptions(**opened, a.offset);
  opened->reset();

  if (!platform::IsDirectory(old_folder)) {
    const std::string what = platform::Exists(old_folder) ? " is not a folder" : " does not exist";
    return ReportFailure("the folder " + Quoted(a.old_folder) + what + "; name the installed folder to update");
  }

  DecodeFolder decode_folder;
  if (!decode_folder.Prepare(a.event_log_folder)) return kExitFailed;
  // The decoder's default key folder is the current one, which the decode
  // does not run in: the user's current folder is named instead.
  const std::u16string key_folder = a.key_folder.empty() ? decode_folder.user_folder() : SystemPath(a.key_folder);
  if (!ToUnits(key_folder, request->key_folder)) return ReportUsage("the key folder path is too long");
  if (!a.metadata_out.empty()) {
    if (!ToUnits(SystemPath(a.metadata_out), request->metadata_output_path))
      return ReportUsage("the --metadata-out path is too long");
    request->save_metadata = 1;
  }
  request->rollback = static_cast<int8_t>(a.rollback);
  request->backup = static_cast<int8_t>(a.backup);
  request->delete_legacy_files = static_cast<int8_t>(a.delete_legacy);
  request->always_verify_crc = static_cast<int8_t>(a.verify);
  request->create_empty_folders = static_cast<int8_t>(a.empty_folders);
  request->create_zero_sized_files = static_cast<int8_t>(a.zero_size_files);
  // The event log is written when asked for, into the folder asked for.
  request->event_log = a.event_log_folder.empty() ? 0 : 1;
  request->package_start = a.offset;
  // A key folder means the caller expects the publisher's signature.
  if (!a.key_folder.empty() && !a.allow_unsigned) request->flags |= BW_DECODE_FLAG_REQUIRE_SIGNATURE;
  if (a.follow_links) request->flags |= BW_DECODE_FLAG_FOLLOW_LINKS;
  if (a.no_wait) request->flags |= BW_DECODE_FLAG_NO_WAIT;

  ApplyProgress progress(a.output.ProgressBar());
  request->progress_enabled = 1;
  request->callback = &OnProgress;
  request->user_data = reinterpret_cast<uint64_t>(&progress);

  NarrationRoute route;
  if (!StartNarration(a.output, route)) return kExitFailed;
  // Ctrl-C ends the process at once (see cli/interrupt.h): every step of the
  // decoder is safe to interrupt, and the next run finishes the update.
  InterruptGuard guard("interrupted; run the same command again to finish");
  if (decode_folder.own()) guard.RemoveOnInterrupt(Native(decode_folder.EventLogPath()), Native(decode_folder.folder()));
  if (!decode_folder.Enter())
    return ReportFailure("cannot enter the folder '" + Native(decode_folder.folder()) + "'; check its permissions");
  const uint32_t result = Main_Delta_Folders_Decode_Main_(request.get());
  decode_folder.Leave();
  progress.display.Finish();
  route.Close();

  const bool forced_log = decode_folder.own() && platform::Exists(decode_folder.EventLogPath());
  if (!a.output.quiet && a.event_log_folder.empty() && options.read && (forced_log || options.record.create_event_log))
    ReportNote("the package asks for an event log; add --event-log FOLDER to keep it");
  if (result != 0) return ReportError(result, progress.detail.empty() ? Explain(result, a) : progress.detail);

  if (a.print_metadata && options.read && options.record.metadata_present != 0) {
    std::fwrite(options.metadata.data(), 1, options.metadata.size(), stdout);
    if (!options.metadata.empty() && options.metadata.back() != '\n') std::fputc('\n', stdout);
  }
  if (a.output.quiet) return kExitOk;
  PrintApplySummary(a, progress, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  const bool in_place = new_folder == old_folder;
  if (in_place && options.read &&
      Resolve(a.backup, options.record.create_backups, options.record.overrides_allowed != 0)) {
    const std::u16string backups = FindBackupFolder(new_folder, options.record);
    if (backups.empty())
      std::printf("Backups are on; no file needed one.\n");
    else
      std::printf("Backups of the replaced files are in '%s'.\n", Native(backups).c_str());
  }
  return kExitOk;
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
  apply->add_option("--event-log", a->event_log_folder,
                    "write the decoder's event log, Brambleworth_logfile.log, into this folder");
  apply->add_option("--metadata-out", a->metadata_out, "save the package's metadata file here");
  apply->add_flag("--print-metadata", a->print_metadata, "print the package's metadata on standard output");
  AddOutputOptions(*apply, a->output);
  apply->footer(
      "The package's own options apply unless overridden, and overrides count only where the package\n"
      "allows them. Exit status: 0 updated (or already up to date); 1 the update failed (an error\n"
      "says why, with its code; files already updated stay so, and running again finishes); 2 bad\n"
      "usage; 130 interrupted (running the same command again finishes).\n");
  apply->callback([a, &exit_code] { exit_code = RunApply(*a); });
}

}  // namespace bw::cli
