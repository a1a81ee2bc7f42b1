// apply: drive the decoder library through its export with one DecodeRequest
// and the progress callback, as an installer does.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "brambleworth_decoder.h"
#include "builder/workflow/progress_codes.h"
#include "builder/workflow/result_sentences.h"
#include "cli/command_paths.h"
#include "cli/commands.h"
#include "cli/interrupt.h"
#include "cli/output_options.h"
#include "cli/package_start.h"
#include "cli/progress_display.h"
#include "core/platform/crypto_library.h"
#include "core/platform/file.h"
#include "core/platform/fs.h"
#include "core/text/path.h"
#include "core/text/utf16.h"
#include "decoder/decoder_constants.h"
#include "decoder/signature/signature_constants.h"
#include "package/file_source.h"
#include "package/package_front.h"

namespace bw::cli {
namespace {

struct ApplyArguments {
  std::string package;
  std::string old_folder;
  std::string new_folder;
  uint32_t offset = 0;
  bool offset_given = false;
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
  builder::ProgressTally tally;
};

int OnProgress(const ProgressMessage* message, uint64_t user_data) {
  using P = builder::ProgressPhase;
  auto& state = *reinterpret_cast<ApplyProgress*>(user_data);
  const builder::ProgressMeaning m = state.tally.TakeDecoder(*message);
  switch (m.starts) {
    case P::kReadPackage: state.display.Phase("Reading package", 0); break;
    case P::kUpdateFiles: state.display.Phase("Updating files", state.tally.file_count()); break;
    case P::kCopyFiles: state.display.Phase("Copying files", 0); break;
    case P::kSwap: state.display.Phase("Swapping in the new version", 0); break;
    default: break;
  }
  if (m.item_of != P::kNone) state.display.Advance(1);
  return 0;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// The package's options and header as the decoder will read them; absent
// when the package cannot be read that far (the decoder then says why).
struct PackageOptions {
  bool read = false;
  OptionsRecord record{};
  std::vector<uint8_t> metadata;
  bool header_read = false;
  bool header_keyed = false;  // locked with the publisher's key file: unreadable without it
  bool is_signed = false;     // the header asks for a signature check
};

// The header cipher's mode that takes its key from the public-key file.
constexpr uint8_t kKeyFileHeaderMode = 2;

PackageOptions ReadPackageOptions(platform::File& file, uint64_t offset) {
  PackageOptions out;
  package::FileSource in(&file, offset);
  package::PackageFront front;
  const package::FrontRead read = package::ReadPackageFront(in, nullptr, front);
  if (!read.options_read()) return out;
  out.read = true;
  out.record = front.options.record;
  out.metadata = std::move(front.options.metadata);
  out.header_read = read.ok();
  out.header_keyed = front.header_mode == kKeyFileHeaderMode;
  // As the decoder decides it: a digest kind it knows.
  out.is_signed = out.header_read && front.header.signed_flag != 0 &&
                  (front.header.digest_kind == package::kDigestMd5 || front.header.digest_kind == package::kDigestSha256);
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
// current folder, deleting the log of an earlier run it finds there, so a
// decode asked for a log runs in the folder named with --event-log. Without
// one the decoder is told to keep no log and leaves the current folder alone,
// so it stays in the user's folder: a private temporary folder made and
// removed for every apply would cost more than a small update's own writes.
class DecodeFolder {
 public:
  ~DecodeFolder() { Leave(); }

  // False after reporting why the folder cannot be used.
  bool Prepare(const std::string& event_log_folder) {
    auto cwd = platform::CurrentDirectory();
    if (!cwd.ok()) {
      ReportFailure("cannot read the current folder (" + cwd.status().message() + "); run from another folder");
      return false;
    }
    user_folder_ = *cwd;
    if (event_log_folder.empty()) return true;
    folder_ = SystemPath(event_log_folder);
    if (const platform::Status made = platform::CreateDirectories(folder_); !made.ok()) {
      ReportFailure("cannot create the event-log folder '" + event_log_folder + "' (" + made.message() +
                    "); name a folder you can write to");
      return false;
    }
    return true;
  }

  // Into the event-log folder, if one was named.
  bool Enter() {
    if (folder_.empty()) return true;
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

 private:
  std::u16string user_folder_;
  std::u16string folder_;  // empty: the user's own
  std::u16string previous_;
};

void PrintApplySummary(const ApplyArguments& a, const builder::DecodeCounts& counts, double seconds,
                       const std::string& key_note) {
  if (!key_note.empty()) std::printf("%s\n", key_note.c_str());
  const std::string target = Quoted(a.new_folder.empty() ? a.old_folder : a.new_folder);
  if (!counts.reported) {
    std::printf("Updated %s with %s in %.2f s.\n", target.c_str(), Quoted(a.package).c_str(), seconds);
    return;
  }
  if (counts.written + counts.copied + counts.deleted == 0) {
    std::printf("%s was already up to date (%" PRIu64 " files unchanged); checked in %.2f s.\n", target.c_str(),
                counts.unchanged, seconds);
    return;
  }
  std::printf("Updated %s with %s in %.2f s: %" PRIu64 " files written, %" PRIu64 " copied, %" PRIu64
              " deleted, %" PRIu64 " unchanged.\n",
              target.c_str(), Quoted(a.package).c_str(), seconds, counts.written, counts.copied, counts.deleted,
              counts.unchanged);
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
  // An installer carries its package after the stub and its settings.
  uint64_t package_start = 0;
  bool in_installer = false;
  if (int exit_code = 0; !FindPackageStart(a.package, a.offset_given ? std::optional<uint64_t>(a.offset) : std::nullopt,
                                           package_start, in_installer, exit_code))
    return exit_code;
  auto opened = platform::OpenFile(package, platform::OpenMode::kRead);
  if (!opened.ok()) {
    return ReportError(BW_DECODE_CANNOT_OPEN_PACKAGE,
                       "cannot " + opened.status().message() + "; check that it is readable");
  }
  uint64_t size = 0;
  if ((*opened)->Size(&size) && package_start >= size) {
    return ReportFailure("the offset " + std::to_string(package_start) + " is past the end of " + Quoted(a.package) +
                         " (" + std::to_string(size) + " bytes); give the offset where the package starts");
  }
  const PackageOptions options = ReadPackageOptions(**opened, package_start);
  opened->reset();

  // Legacy files go only once the new version is complete and swapped in;
  // without rollback the decoder never deletes them, so the flag would be a
  // silent no-op.
  if (a.delete_legacy == 1) {
    const bool in_place = new_folder == old_folder;
    const bool allowed = !options.read || options.record.overrides_allowed != 0;
    if (!allowed)
      return ReportUsage("the package does not let its options be overridden, so --delete-legacy would be ignored; "
                         "leave it out");
    const bool rollback = in_place && Resolve(a.rollback, options.read && options.record.rollback != 0, true);
    if (!rollback)
      return ReportUsage(std::string("--delete-legacy needs --rollback") + (in_place ? "" : " and an in-place update") +
                         ": legacy files are deleted only as part of a rollback-protected update");
  }

  if (!platform::IsDirectory(old_folder)) {
    const std::string what = platform::Exists(old_folder) ? " is not a folder" : " does not exist";
    return ReportFailure("the folder " + Quoted(a.old_folder) + what + "; name the installed folder to update");
  }

  DecodeFolder decode_folder;
  if (!decode_folder.Prepare(a.event_log_folder)) return kExitFailed;
  // The decoder's default key folder is the current one, which the decode
  // may not run in: the user's current folder is named instead.
  const std::u16string key_folder = a.key_folder.empty() ? decode_folder.user_folder() : SystemPath(a.key_folder);
  if (!ToUnits(key_folder, request->key_folder)) return ReportUsage("the key folder path is too long");
  // Say where the key is looked for before the decoder fails on its absence.
  const std::u16string key_file = JoinPath(key_folder, signature::kPublicKeyFileName);
  const bool needs_key = options.is_signed || (!options.header_read && options.header_keyed);
  if ((needs_key || !a.key_folder.empty()) && !platform::IsRegularFile(key_file)) {
    if (!a.key_folder.empty())
      return ReportFailure("no key file 'Brambleworth_public_key.bin' was found in the key folder " +
                           Quoted(a.key_folder) +
                           "; nothing was changed; pass --key-folder with the folder holding the publisher's key file");
    return ReportFailure(Quoted(a.package) + " is signed, and no key file 'Brambleworth_public_key.bin' was found in " +
                         Quoted(ShownPath(key_folder)) +
                         " (the current folder, where it is looked for without --key-folder); nothing was changed; "
                         "pass --key-folder with the folder holding the publisher's key file");
  }
  std::string key_note;
  if (options.is_signed) {
    key_note = "Signature checked with the key file " + Quoted(ShownPath(key_file)) +
               (a.key_folder.empty() ? " (from the current folder; --key-folder names another)." : ".");
  }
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
  request->package_start = static_cast<uint32_t>(package_start);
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
  if (!decode_folder.Enter())
    return ReportFailure("cannot enter the folder '" + ShownPath(decode_folder.folder()) + "'; check its permissions");
  const uint32_t result = Main_Delta_Folders_Decode_Main_(request.get());
  decode_folder.Leave();
  progress.display.Finish();
  route.Close();

  if (!a.output.quiet && a.event_log_folder.empty() && options.read && options.record.create_event_log)
    ReportNote("the package asks for an event log; add --event-log FOLDER to keep it");
  if (result != 0) {
    const std::u16string& detail = progress.tally.error_detail();
    std::string sentence = detail.empty() ? builder::DecodeResultSentence(result, a.package) : Utf16ToUtf8(detail);
    std::string no_crypto;
    if (result == BW_DECODE_SIGNATURE_INVALID && platform::CryptographyAvailable(no_crypto)) {
      sentence = "the signature of " + Quoted(a.package) + " does not verify with the key file " +
                 Quoted(ShownPath(key_file)) + (a.key_folder.empty() ? " (from the current folder)" : "") +
                 ": the key is another publisher's, or the package was changed after signing; nothing was changed; "
                 "pass --key-folder with the publisher's key, or get the package from the publisher again";
    }
    return ReportError(result, sentence);
  }

  if (a.print_metadata && options.read && options.record.metadata_present != 0) {
    std::fwrite(options.metadata.data(), 1, options.metadata.size(), stdout);
    if (!options.metadata.empty() && options.metadata.back() != '\n') std::fputc('\n', stdout);
  }
  if (a.output.quiet) return kExitOk;
  PrintApplySummary(a, progress.tally.counts(),
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), key_note);
  const bool in_place = new_folder == old_folder;
  if (in_place && options.read &&
      Resolve(a.backup, options.record.create_backups, options.record.overrides_allowed != 0)) {
    const std::u16string backups = FindBackupFolder(new_folder, options.record);
    if (backups.empty())
      std::printf("Backups are on; no file needed one.\n");
    else
      std::printf("Backups of the replaced files are in '%s'.\n", ShownPath(backups).c_str());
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
  CLI::Option* offset =
      apply->add_option("--offset", a->offset,
                        "byte position where the package starts inside PACKAGE (default: inside an installer, else 0)");
  apply->add_option("--key-folder", a->key_folder,
                    "folder holding the publisher's public-key file; the package must then be signed");
  apply->add_flag("--allow-unsigned", a->allow_unsigned, "with --key-folder, accept an unsigned package too");
  apply->add_flag("--follow-links", a->follow_links,
                  "let the package's paths pass through folder links inside the target");
  apply->add_flag("--no-wait", a->no_wait, "fail at once when another update holds the target folder");
  AddOverride(*apply, "rollback", a->rollback, "build the new version aside and swap it in when complete");
  AddOverride(*apply, "backup", a->backup, "back up every file a delta replaces");
  AddOverride(*apply, "delete-legacy", a->delete_legacy,
              "delete files the new version dropped (needs rollback: --rollback, or the package's own)");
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
  apply->callback([a, offset, &exit_code] {
    a->offset_given = offset->count() > 0;
    exit_code = RunApply(*a);
  });
}

}  // namespace bw::cli
