// build and analyze: drive the encoder library through its exports with one
// BuildParameters record and the progress callback, as the builder does. The
// record is filled by the builder's own code from project variables: a
// project named with --project, or the command line's defaults, with every
// option given on the command line written over the project's value. So the
// builder and this tool make the same package from the same settings. analyze runs the build itself into a private
// temporary folder and stops it once the lists are written, so the preview
// holds exactly what the package would: same options, same checks, same
// classification.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "brambleworth_encoder.h"
#include "builder/project/project_variables.h"
#include "builder/project/variable_names.h"
#include "builder/workflow/package_contents.h"
#include "builder/workflow/progress_codes.h"
#include "builder/workflow/project_build_record.h"
#include "builder/workflow/report.h"
#include "builder/workflow/result_sentences.h"
#include "builder/workflow/version_text.h"
#include "cli/command_paths.h"
#include "cli/commands.h"
#include "cli/interrupt.h"
#include "cli/output_options.h"
#include "cli/progress_display.h"
#include "cli/project_support.h"
#include "core/platform/file.h"
#include "core/platform/fs.h"
#include "core/text/path.h"
#include "core/text/utf16.h"
#include "package/file_entry.h"
#include "package/file_lists.h"
#include "package/file_source.h"
#include "package/format_constants.h"
#include "package/lanternhollow_header.h"
#include "package/package_front.h"
#include "signer/package_signer.h"

namespace bw::cli {
namespace {

using builder::ActionCount;
using builder::ActionName;
using builder::CountAction;
using builder::DisplayPath;
using builder::kActionNames;
using builder::PackageContents;
using builder::ReadPackageContents;
using builder::Report;
using builder::ReportCounts;
using builder::ReportLists;
using builder::SourcePath;
using builder::kBuilderBufferSize;
namespace var = builder::var;
// The progress answer that stops a preview once the lists are written.
constexpr int kStopPreview = 1;

bool ParseVersion(const std::string& text, uint16_t (&out)[4]) {
  unsigned v[4];
  char tail;
  if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &v[0], &v[1], &v[2], &v[3], &tail) != 4) return false;
  for (int i = 0; i < 4; ++i) {
    if (v[i] > 0xFFFF) return false;
    out[i] = static_cast<uint16_t>(v[i]);
  }
  return true;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// ---- Progress ------------------------------------------------------------------

// Fed by the library's callback, which the library serialises (the two
// scanning threads never report at once); the display takes its own lock.
struct ProgressState {
  explicit ProgressState(bool bar) : display(bar) {}
  ProgressDisplay display;
  builder::ProgressTally tally;
  builder::ProgressPhase phase = builder::ProgressPhase::kNone;
  // A preview stops at the first block or delta record, after the lists.
  bool preview = false;
  bool stopped = false;
  bool deltas_ahead = false;  // the thorough method computed them before the records
  uint64_t raw_seen = 0;     // new-file bytes in the blocks written before the stop
  uint64_t stored_seen = 0;  // and what they took in the package

  void Enter(builder::ProgressPhase next) {
    using P = builder::ProgressPhase;
    if (phase == next) return;
    phase = next;
    switch (next) {
      case P::kScan: display.Phase("Scanning", 0); break;
      case P::kChecksum: display.Phase("Checksumming", tally.file_count()); break;
      case P::kClassify: display.Phase("Classifying", 0); break;
      case P::kPrepareDeltas:
        deltas_ahead = true;
        display.Phase("Computing deltas", 0);
        break;
      case P::kPack: display.Phase("Packing new files", 0); break;
      case P::kDelta: display.Phase(deltas_ahead ? "Writing deltas" : "Computing deltas", 0); break;
      case P::kHeader: display.Phase("Writing header", 0); break;
      default: break;
    }
  }
};

int OnProgress(const ProgressMessage* message, uint64_t user_data) {
  auto& s = *reinterpret_cast<ProgressState*>(user_data);
  const builder::ProgressMeaning m = s.tally.TakeEncoder(*message);
  if (m.starts != builder::ProgressPhase::kNone) s.Enter(m.starts);
  if (m.total_items != 0 || m.total_bytes != 0) s.display.Totals(m.total_items, m.total_bytes);
  if (m.block_written) {
    s.display.Advance(0, m.raw_bytes);
    if (s.preview) {
      s.raw_seen += m.raw_bytes;
      s.stored_seen += m.stored_bytes;
      s.stopped = true;
      return kStopPreview;
    }
  }
  if (m.item_of == builder::ProgressPhase::kDelta && s.preview) {
    s.stopped = true;
    return kStopPreview;
  }
  if (m.item_of != builder::ProgressPhase::kNone) s.display.Advance(1);
  return 0;
}

// ---- Options shared by build and analyze ------------------------------------------

struct BuildArguments {
  // The command, to tell an option given from its default: with a project,
  // only the options given are written over the project's values.
  CLI::App* command = nullptr;
  std::string project;
  std::string old_folder;
  std::string new_folder;
  unsigned threads = 0;
  bool no_empty_folders = false;
  bool no_zero_size_files = false;
  std::vector<std::string> exclusions;
  std::string method = "normal";
  uint32_t buffer_size = kBuilderBufferSize;
  std::string metadata;
  bool compress_metadata = false;
  std::string new_version = "1.10.100.1000";
  std::string old_version = "1.10.100.1000";
  bool event_log = false;
  std::string backup_folder;
  bool rollback = false;
  bool delete_legacy = false;
  bool no_verify = false;
  bool no_overrides = false;
  std::string close_app;
  std::string sign_key;
  std::string digest = "sha256";
  bool signing_ready = false;
  bool block_log = false;
  OutputArguments output;
  // build
  std::string package;
  bool force = false;
  // analyze
  bool json = false;
  bool list = false;
};

// Every option that shapes the package; analyze takes them all, so a build
// command line becomes its preview by changing the command word.
void AddBuildOptions(CLI::App& command, BuildArguments& a) {
  a.command = &command;
  command.add_option("OLD_DIR", a.old_folder, "the version customers have (with --project: its source folder)");
  command.add_option("NEW_DIR", a.new_folder, "the version to ship (with --project: its target folder)");
  command.add_option("--project", a.project,
                     "take folders, options, versions, metadata and the package's name and folder from this\n"
                     "builder project; options given here win");
  command.add_option("--threads", a.threads, "worker threads (0 = one per core; 1 = the one-thread run)")
      ->capture_default_str();
  command.add_flag("--no-empty-folders", a.no_empty_folders, "do not record empty NEW folders");
  command.add_flag("--no-zero-size-files", a.no_zero_size_files, "do not record zero-length NEW files");
  // One value per use, so that the folders after it stay the folders.
  command.add_option("--exclude", a.exclusions, "leave out a NEW file, by its path relative to NEW_DIR (repeatable)")
      ->allow_extra_args(false);
  command
      .add_option("--method", a.method,
                  "delta method: normal, sable (may copy within NEW files) or thorough (smallest package, slower "
                  "build; any decoder applies it)")
      ->capture_default_str();
  command.add_option("--buffer-size", a.buffer_size, "bytes per block of new-file data")->capture_default_str();
  command.add_option("--metadata", a.metadata, "a file to carry in the package as its metadata");
  command.add_flag("--compress-metadata", a.compress_metadata, "store the metadata entropy-coded");
  command.add_option("--new-version", a.new_version, "version of NEW_DIR, four numbers")->capture_default_str();
  command.add_option("--old-version", a.old_version, "version of OLD_DIR, four numbers")->capture_default_str();
  command.add_flag("--event-log,!--no-event-log", a.event_log, "have the decoder write its event log (or not)");
  command.add_option("--backup-folder", a.backup_folder,
                     "have the decoder back up replaced files there (relative to the updated folder)");
  command.add_flag("--rollback,!--no-rollback", a.rollback, "have the decoder undo a failed update (or not)");
  command.add_flag("--delete-legacy,!--no-delete-legacy", a.delete_legacy,
                   "have the decoder delete files NEW no longer has (or not)");
  command.add_flag("--no-verify,!--verify", a.no_verify, "do not ask the decoder to verify every written file");
  command.add_flag("--no-overrides,!--overrides", a.no_overrides,
                   "do not let the decoder's caller override the options");
  command.add_option("--close-app", a.close_app, "title of an application window to close before updating");
  command.add_option("--sign", a.sign_key, "sign the package with this PEM private key");
  command.add_option("--digest", a.digest, "digest for --sign: sha256 or md5")->capture_default_str();
  command.add_flag("--signing-ready", a.signing_ready,
                   "lay the package out so that 'brambleworth sign' can sign it later");
  command.add_flag("--block-log", a.block_log, "narrate every block of new-file data");
  AddOutputOptions(command, a.output);
}

struct PreparedParameters {
  BuildParameters p{};
  std::vector<uint8_t> exclusion_buffer;
  std::u16string old_root;
  std::u16string new_root;
  // The package to write (build only): from -o, else from the project.
  std::u16string package_path;
  std::string package;  // as messages show it
  bool package_from_project = false;
  uint8_t digest = 0;
};

// Whether an option's value goes into the variables: every option without a
// project (its default included), only the options given with one.
bool Given(const BuildArguments& a, const char* option) {
  return a.project.empty() || a.command->count(option) > 0;
}

constexpr char kDefaultVersion[] = "1.10.100.1000";

// The command line's settings written into the project variables the record
// is filled from. Returns -1, else the exit status after the report.
int WriteOptionsInto(const BuildArguments& a, builder::ProjectVariables& v) {
  if (Given(a, "--no-empty-folders")) v.WriteNumber(var::kProcessEmptyFolders, a.no_empty_folders ? 0 : 1);
  if (Given(a, "--no-zero-size-files")) v.WriteNumber(var::kProcessZeroSizedFiles, a.no_zero_size_files ? 0 : 1);
  const bool new_given = Given(a, "--new-version");
  const bool old_given = Given(a, "--old-version");
  if (new_given || old_given) {
    uint16_t parsed[4];
    if ((new_given && !ParseVersion(a.new_version, parsed)) || (old_given && !ParseVersion(a.old_version, parsed)))
      return ReportUsage("versions are four numbers below 65536 separated by dots, e.g. 1.10.100.1000");
    // A project without versions gets the library's default for the one not given.
    const bool had_versions = v.ReadNumber(var::kUseVersioning) == 1;
    v.WriteNumber(var::kUseVersioning, 1);
    if (new_given || !had_versions)
      v.WriteText(var::kTargetFolderVersion, Utf8ToUtf16(new_given ? a.new_version : kDefaultVersion));
    if (old_given || !had_versions)
      v.WriteText(var::kSourceFolderVersion, Utf8ToUtf16(old_given ? a.old_version : kDefaultVersion));
  }
  if (Given(a, "--metadata")) {
    v.WriteNumber(var::kUseMetadataFile, a.metadata.empty() ? 0 : 1);
    v.WriteText(var::kMetadataFileName, a.metadata.empty() ? std::u16string() : SystemPath(a.metadata));
  }
  if (Given(a, "--event-log")) v.WriteNumber(var::kCreateLogFile, a.event_log ? 1 : 0);
  if (a.project.empty()) v.WriteText(var::kLogFileName, u"");  // the decoder's own name
  if (Given(a, "--backup-folder")) {
    v.WriteNumber(var::kCreateBackupFile, a.backup_folder.empty() ? 0 : 1);
    v.WriteText(var::kBackupFolder, Utf8ToUtf16(a.backup_folder));
  }
  if (Given(a, "--rollback")) v.WriteNumber(var::kEnableRoolbackSupport, a.rollback ? 1 : 0);
  if (Given(a, "--delete-legacy")) v.WriteNumber(var::kDeleteLegacyFiles, a.delete_legacy ? 1 : 0);
  if (Given(a, "--no-verify")) v.WriteNumber(var::kAlwaysPerformCrcCheck, a.no_verify ? 0 : 1);
  if (Given(a, "--no-overrides")) v.WriteNumber(var::kUsersMayOverrideOptions, a.no_overrides ? 0 : 1);
  if (Given(a, "--close-app")) {
    v.WriteNumber(var::kRequestAppToClose, a.close_app.empty() ? 0 : 1);
    v.WriteText(var::kRequestAppNameToClose, Utf8ToUtf16(a.close_app));
  }
  return -1;
}

// A folder from the command line, else from the project.
std::u16string FolderFrom(const std::string& typed, const builder::ProjectVariables& v, std::u16string_view name) {
  if (!typed.empty()) return SystemPath(typed);
  return std::u16string(WithoutTrailingSeparators(ProjectPath(v.ReadText(name))));
}

// Fills the record with the builder's code from the project (or the command
// line's defaults) and the options. Returns -1 when the record is ready, else
// the exit status after the report.
int Prepare(const BuildArguments& a, PreparedParameters& out, bool needs_package) {
  builder::ProjectVariables variables;
  if (!a.project.empty())
    if (const int status = LoadProjectInto(a.project, variables); status >= 0) return status;
  if (const int status = WriteOptionsInto(a, variables); status >= 0) return status;

  out.old_root = FolderFrom(a.old_folder, variables, var::kSourceFolder);
  out.new_root = FolderFrom(a.new_folder, variables, var::kTargetFolder);
  if (out.old_root.empty() || out.new_root.empty())
    return ReportUsage(a.project.empty() ? "OLD_DIR and NEW_DIR are required"
                                         : "name OLD_DIR and NEW_DIR, or set $SOURCE_FOLDER$ and $TARGET_FOLDER$ in '" +
                                               a.project + "'");
  BuildParameters& p = out.p;
  if (out.old_root.size() >= std::size(p.old_folder) || out.new_root.size() >= std::size(p.new_folder))
    return ReportUsage("a folder path is longer than 319 characters");
  if (needs_package) {
    if (!a.package.empty()) {
      out.package = a.package;
      out.package_path = SystemPath(a.package);
    } else if (!a.project.empty() && !variables.ReadText(var::kBrambleworthArchiveName).empty()) {
      out.package_path = ProjectPath(builder::ArchivePath(variables));
      out.package = ShownPath(out.package_path);
      out.package_from_project = true;
    } else {
      return ReportUsage(a.project.empty() ? "--output is required"
                                           : "--output is required: '" + a.project + "' names no package");
    }
  }
  // The record as the builder fills it: the same defaults, the deployment
  // settings and versions from the variables, every item included (this tool
  // leaves items out with --exclude). The output path follows in the command.
  builder::FillBuildParameters(variables, out.old_root, out.new_root, u"", /*include_all=*/true, p);
  // The build goes on: a downgrade can be meant, but mostly it is two swapped folders.
  if (!a.output.quiet)
    if (const std::string warning = builder::VersionOrderWarning(p.source_version, p.target_version);
        !warning.empty())
      ReportWarning(warning);

  p.scan_on_two_threads = a.threads == 1 ? 0 : 1;
  p.worker_threads = static_cast<uint8_t>(std::min(a.threads, 255u));
  if (a.method == "normal") {
    p.delta_method = BW_METHOD_NORMAL;
  } else if (a.method == "sable") {
    p.delta_method = BW_METHOD_SABLE;
  } else if (a.method == "thorough") {
    p.delta_method = BW_METHOD_THOROUGH;
  } else {
    return ReportUsage("--method must be 'normal', 'sable' or 'thorough'");
  }
  if (a.buffer_size == 0) return ReportUsage("--buffer-size must be above 0");
  p.buffer_size = a.buffer_size;
  p.verbose_block_log = a.block_log ? 1 : 0;

  OptionsRecord& o = p.options;
  // The record's text fields are cut to fit; a cut text would name another
  // folder, file or window, so it is refused.
  const auto too_long = [&](std::u16string_view name, size_t capacity) {
    return variables.ReadText(name).size() >= capacity;
  };
  if (too_long(var::kBackupFolder, std::size(o.backup_folder))) return ReportUsage("the backup folder is too long");
  if (too_long(var::kRequestAppNameToClose, std::size(o.application_title)))
    return ReportUsage("the application title is too long");
  if (o.metadata_present != 0 && too_long(var::kMetadataFileName, std::size(o.metadata_file_name)))
    return ReportUsage("the metadata path is longer than 639 characters");
  if (o.metadata_present != 0) {
    const std::string metadata =
        a.metadata.empty() ? ArgumentText(o.metadata_file_name) : a.metadata;
    if (metadata.empty())
      return ReportFailure("'" + a.project + "' uses a metadata file but names none; set $METADATA_FILE_NAME$ in it");
    if (const std::string why = NotAFileReason(metadata); !why.empty())
      return ReportFailure("the metadata file '" + metadata + "' " + why +
                           (a.metadata.empty() ? "; set $METADATA_FILE_NAME$ in the project or name the file with "
                                                 "--metadata"
                                               : "; name the file with --metadata"));
    o.metadata_coded = a.compress_metadata ? 1 : 0;
  }
  if (!a.sign_key.empty()) {
    if (a.digest != "sha256" && a.digest != "md5") return ReportUsage("--digest must be 'sha256' or 'md5'");
    out.digest = a.digest == "md5" ? 16 : 17;
    if (const std::string why = NotAFileReason(a.sign_key); !why.empty())
      return ReportFailure("the private key " + Quoted(a.sign_key) + " " + why + "; name the PEM file with --sign");
  }
  if (a.signing_ready || !a.sign_key.empty()) p.package_layout = BW_LAYOUT_SIGNING_READY;

  if (!a.exclusions.empty()) {
    if (a.exclusions.size() > 0xFFFF) return ReportUsage("too many --exclude items (at most 65535)");
    std::vector<uint8_t>& buffer = out.exclusion_buffer;
    buffer = {static_cast<uint8_t>(a.exclusions.size()), static_cast<uint8_t>(a.exclusions.size() >> 8)};
    for (const std::string& item : a.exclusions) {
      std::u16string path = WithBackslashes(Utf8ToUtf16(item));
      while (!path.empty() && path.front() == kPathSeparator) path.erase(path.begin());
      if (path.empty() || path.size() > 255)
        return ReportUsage("an --exclude path must have 1 to 255 characters: '" + item + "'");
      buffer.push_back(static_cast<uint8_t>(path.size()));
      for (char16_t c : path) {
        buffer.push_back(static_cast<uint8_t>(c));
        buffer.push_back(static_cast<uint8_t>(c >> 8));
      }
    }
    p.exclusion_count = static_cast<uint32_t>(a.exclusions.size());
    p.exclusion_length = static_cast<uint32_t>(buffer.size());
    p.exclusion_address = reinterpret_cast<uint64_t>(buffer.data());
  }
  return -1;
}

// How many items the package leaves out, so the publisher sees it even when
// the warnings scrolled by: the total, then by kind.
std::string SkippedCounts(const builder::SkippedItems& skipped) {
  return std::to_string(skipped.total()) + " (symbolic links: " + std::to_string(skipped.links) +
         "; FIFOs, sockets and devices: " + std::to_string(skipped.special_files) +
         "; unreadable OLD files: " + std::to_string(skipped.unreadable_old) + ")";
}

// Runs the encoder on `pp` into `package_path` with the narration, the
// progress and the warnings handled as `output` asks. Returns the library's
// result; nonzero with `narration_failed` when the narration could not start.
uint32_t RunEncoder(PreparedParameters& pp, const OutputArguments& output, ProgressState& state,
                    bool& narration_failed) {
  BuildParameters& p = pp.p;
  p.progress_enabled = 1;
  p.callback_address = reinterpret_cast<uint64_t>(&OnProgress);
  p.user_data = reinterpret_cast<uint64_t>(&state);
  NarrationRoute route;
  narration_failed = !StartNarration(output, route);
  if (narration_failed) return 1;
  FileList new_files, old_files;
  FolderList folders;
  ZeroSizeFileList zero_size_files;
  ExclusionSet exclusions;
  OldPathIndex old_paths;
  OldCrcIndex old_crcs;
  // Empty lists: the library scans the folders itself.
  const uint32_t result = Main_Delta_Folders_Encode_Main_ComputeDelta2(
      &p, &new_files, &old_files, &folders, &zero_size_files, &exclusions, &old_paths, &old_crcs);
  state.display.Finish();
  route.Close();
  if (!output.quiet)
    for (const std::u16string& w : state.tally.warnings()) ReportWarning(Utf16ToUtf8(w));
  return result;
}

// ---- build --------------------------------------------------------------------------

struct PackageFacts {
  uint64_t size = 0;
  package::LanternhollowRecord header;
};

bool ReadPackageFacts(const std::u16string& path, PackageFacts& facts) {
  auto file = platform::OpenFile(path, platform::OpenMode::kRead);
  if (!file.ok() || !(*file)->Size(&facts.size)) return false;
  package::FileSource in(file->get(), 0);
  package::PackageFront front;
  if (!package::ReadPackageFront(in, nullptr, front).ok()) return false;
  facts.header = front.header;
  return true;
}

void PrintBuildSummary(const PreparedParameters& pp, double seconds, const ProgressState& state) {
  const std::u16string& package_path = pp.package_path;
  PackageFacts facts;
  if (!ReadPackageFacts(package_path, facts)) {
    std::printf("Wrote %s in %.2f s.\n", Quoted(pp.package).c_str(), seconds);
    return;
  }
  const package::LanternhollowRecord& h = facts.header;
  std::string share;
  if (h.new_total_bytes > 0) {
    char text[96];
    std::snprintf(text, sizeof text, ", %.1f%% of the %s in NEW",
                  100.0 * static_cast<double>(facts.size) / static_cast<double>(h.new_total_bytes),
                  HumanBytes(h.new_total_bytes).c_str());
    share = text;
  }
  std::printf("Wrote %s: %s (%" PRIu64 " bytes)%s, in %.2f s.\n", Quoted(pp.package).c_str(),
              HumanBytes(facts.size).c_str(), facts.size, share.c_str(), seconds);
  const auto& c = h.action_counts;
  std::printf("NEW %u, UPD %u, SAME %u, CPY1 %u, CPY2 %u; %u zero-size files, %u empty folders.\n", unsigned{c[0]},
              unsigned{c[2]}, unsigned{c[1]}, unsigned{c[3]}, unsigned{c[4]}, unsigned{h.zero_size_count},
              unsigned{h.empty_folder_count});
  std::printf("Skipped items: %s.\n", SkippedCounts(state.tally.skipped()).c_str());
  if (pp.p.options.create_backups != 0) {
    std::printf("Backups: an update in place keeps the files it replaces in '%s' inside the updated folder.\n",
                ForDisplay(Utf16ToUtf8(pp.p.options.backup_folder)).c_str());
  }
}

int RunBuild(const BuildArguments& a) {
  const auto start = std::chrono::steady_clock::now();
  PreparedParameters pp;
  if (const int status = Prepare(a, pp, /*needs_package=*/true); status >= 0) return status;
  BuildParameters& p = pp.p;

  // The package is written under NAME.partial and renamed when complete, so
  // the final name never holds a package cut short.
  const std::u16string& final_path = pp.package_path;
  const std::string& package = pp.package;
  if (platform::Exists(final_path)) {
    if (const std::string why = NotAFileReason(package); !why.empty())
      return ReportFailure("the package path " + Quoted(package) + " " + why + "; name a file with -o");
    if (!a.force) return ReportFailure(Quoted(package) + " already exists; add --force to replace it");
  }
  // The project's archive folder is made on the first build into it, as the
  // builder makes it.
  if (pp.package_from_project) {
    const std::u16string folder(SplitPath(final_path).directory);
    if (!folder.empty() && !platform::IsDirectory(folder))
      if (const platform::Status made = platform::CreateDirectories(folder); !made.ok())
        return ReportError(4104, "cannot create the project's package folder " + Quoted(ShownPath(folder)) + " (" +
                                     made.message() + "); check the folder or name the package with -o");
  }
  const std::u16string partial_path = final_path + u".partial";
  if (!ToUnits(partial_path, p.output_path)) return ReportUsage("the package path is longer than 310 characters");

  InterruptGuard guard("interrupted; nothing written");
  guard.RemoveOnInterrupt(platform::ToNativePath(partial_path));
  const auto discard_partial = [&] { platform::DeleteFile(partial_path); };

  ProgressState state(a.output.ProgressBar());
  bool narration_failed = false;
  const uint32_t result = RunEncoder(pp, a.output, state, narration_failed);
  if (narration_failed) return kExitFailed;
  if (result != 0) {
    discard_partial();
    return ReportError(result, state.tally.error_detail().empty()
                                   ? builder::BuildResultSentence(result, {pp.old_root, pp.new_root, package})
                                   : Utf16ToUtf8(state.tally.error_detail()));
  }
  if (!a.sign_key.empty()) {
    const signing::SignResult signed_result =
        signing::SignPackageFile(partial_path, 0, SystemPath(a.sign_key), pp.digest);
    if (signed_result.code != signing::kSignOk) {
      discard_partial();
      return ReportError(signed_result.code, signed_result.message);
    }
  }
  guard.Disarm();
  if (const platform::Status moved = platform::MoveFile(partial_path, final_path, a.force); !moved.ok()) {
    discard_partial();
    return ReportFailure("cannot put the package in place as " + Quoted(package) + " (" + moved.message() +
                         "); check the folder's permissions");
  }
  if (!a.output.quiet) PrintBuildSummary(pp, SecondsSince(start), state);
  return kExitOk;
}

// ---- analyze ----------------------------------------------------------------------

// The lists of a package the preview wrote, read from its private folder.
bool ReadPreview(const std::u16string& path, PackageContents& contents, uint64_t& file_size, uint32_t& code,
                 std::string& why) {
  code = 4128;
  why = "the preview package could not be read back; run the analysis again with -v to see why";
  auto file = platform::OpenFile(path, platform::OpenMode::kRead);
  if (!file.ok() || !(*file)->Size(&file_size)) return false;
  package::FileSource in(file->get(), 0);
  package::PackageFront front;
  if (!package::ReadPackageFront(in, nullptr, front, package::FrontExtent::kThroughOptions).ok()) return false;
  // The header is final only at the end of a build; the lists follow its place.
  if (!in.Seek(front.header_position + package::kLanternhollowHeaderSize)) return false;
  code = ReadPackageContents(in, "the preview package", contents, why);
  return code == 0;
}

// What the package would take: exact when the preview ran to its end (no
// new-file data and no delta to compute); otherwise the bytes written so far,
// the new files compressed as well as the blocks already packed, and each
// changed file at its full size, which a delta rarely reaches.
uint64_t EstimatePackageSize(const PackageContents& contents, uint64_t written, const ProgressState& state) {
  if (!state.stopped) return written;
  const ActionCount fresh = CountAction(contents, "NEW");
  const ActionCount changed = CountAction(contents, "UPD");
  const double ratio = state.raw_seen > 0
                           ? static_cast<double>(state.stored_seen) / static_cast<double>(state.raw_seen)
                           : 1.0;
  return contents.end + static_cast<uint64_t>(static_cast<double>(fresh.bytes) * ratio) + changed.bytes;
}

void PrintAnalysisText(const PreparedParameters& pp, const PackageContents& contents, const ProgressState& state,
                       uint64_t estimate, bool list) {
  std::printf("OLD %s: %zu files\nNEW %s: %zu files\n\n%-6s %8s %16s\n", ShownPath(pp.old_root).c_str(),
              contents.old_list.files.size(), ShownPath(pp.new_root).c_str(), contents.new_list.files.size(), "action",
              "files", "bytes");
  for (const char* action : kActionNames) {
    const ActionCount c = CountAction(contents, action);
    std::printf("%-6s %8" PRIu64 " %16" PRIu64 "\n", action, c.files, c.bytes);
  }
  if (const ActionCount none = CountAction(contents, "none"); none.files != 0)
    std::printf("%-6s %8" PRIu64 " %16" PRIu64 "\n", "(none)", none.files, none.bytes);
  std::printf("\nzero-size files: %zu\nempty folders:   %zu\nskipped items:   %s\n", contents.zero_size_files.size(),
              contents.empty_folders.size(), SkippedCounts(state.tally.skipped()).c_str());
  if (state.stopped)
    std::printf("estimated package size: up to about %s (%" PRIu64 " bytes; changed files counted at full size)\n",
                HumanBytes(estimate).c_str(), estimate);
  else
    std::printf("package size: %s (%" PRIu64 " bytes)\n", HumanBytes(estimate).c_str(), estimate);
  if (!list) return;
  for (const char* action : kActionNames) {
    bool first = true;
    for (const FileEntry& f : contents.new_list.files) {
      if (ActionName(f.action) != action) continue;
      if (first) std::printf("\n%s:\n", action);
      first = false;
      const std::string source = SourcePath(contents, f);
      if (source.empty() || source == DisplayPath(f))
        std::printf("  %s\n", DisplayPath(f).c_str());
      else
        std::printf("  %s  <- %s\n", DisplayPath(f).c_str(), source.c_str());
    }
  }
  if (!contents.zero_size_files.empty()) std::printf("\nzero-size files:\n");
  for (const ZeroSizeFileEntry& f : contents.zero_size_files)
    std::printf("  %s\n", ForDisplay(Utf16ToUtf8(f.FullPath())).c_str());
  if (!contents.empty_folders.empty()) std::printf("\nempty folders:\n");
  for (const FolderEntry& f : contents.empty_folders)
    std::printf("  %s\n", ForDisplay(Utf16ToUtf8(f.relative_path)).c_str());
}

void PrintAnalysisJson(const PreparedParameters& pp, const PackageContents& contents, const ProgressState& state,
                       uint64_t estimate) {
  Report report(true);
  report.BeginObject("");
  report.Field("OLD folder", ShownPath(pp.old_root));
  report.Field("NEW folder", ShownPath(pp.new_root));
  ReportCounts(report, contents);
  report.BeginObject("skipped");
  const builder::SkippedItems& skipped = state.tally.skipped();
  report.Field("symbolic links", skipped.links);
  report.Field("special files", skipped.special_files);
  report.Field("unreadable OLD files", skipped.unreadable_old);
  report.End();
  report.Field("estimated package size", estimate);
  ReportLists(report, contents);
  const std::string text = report.Finish();
  std::fwrite(text.data(), 1, text.size(), stdout);
}

int RunAnalyze(const BuildArguments& a) {
  PreparedParameters pp;
  if (const int status = Prepare(a, pp, /*needs_package=*/false); status >= 0) return status;
  auto temp = platform::TempDirectory();
  auto folder = temp.ok() ? platform::CreatePrivateDirectory(*temp, u"brambleworth-analyze-")
                          : platform::Result<std::u16string>(temp.status());
  if (!folder.ok())
    return ReportFailure("cannot create a temporary folder for the preview (" + folder.status().message() +
                         "); check the temporary folder (TMPDIR)");
  const std::u16string preview_path = *folder + u"preview.bwp";
  ToUnits(preview_path, pp.p.output_path);
  InterruptGuard guard("interrupted");
  guard.RemoveOnInterrupt(platform::ToNativePath(preview_path), platform::ToNativePath(*folder));
  struct Cleanup {
    std::u16string folder;
    ~Cleanup() { platform::RemoveTree(folder); }
  } cleanup{*folder};

  ProgressState state(a.output.ProgressBar());
  state.preview = true;
  bool narration_failed = false;
  const uint32_t result = RunEncoder(pp, a.output, state, narration_failed);
  if (narration_failed) return kExitFailed;
  if (result != 0 && !state.stopped)
    return ReportError(result, state.tally.error_detail().empty()
                                   ? builder::BuildResultSentence(result, {pp.old_root, pp.new_root, "the preview"})
                                   : Utf16ToUtf8(state.tally.error_detail()));

  PackageContents contents;
  uint64_t written = 0;
  uint32_t code = 0;
  std::string why;
  if (!ReadPreview(preview_path, contents, written, code, why)) return ReportError(code, why);
  const uint64_t estimate = EstimatePackageSize(contents, written, state);
  if (a.output.quiet) return kExitOk;  // the exit status says whether the build would run
  if (a.json)
    PrintAnalysisJson(pp, contents, state, estimate);
  else
    PrintAnalysisText(pp, contents, state, estimate, a.list);
  return kExitOk;
}

}  // namespace

void RegisterEncoderCommands(CLI::App& app, int& exit_code) {
  auto build_args = std::make_shared<BuildArguments>();
  CLI::App* build = app.add_subcommand("build", "write an update package that turns OLD_DIR into NEW_DIR");
  AddBuildOptions(*build, *build_args);
  build->add_option("-o,--output", build_args->package,
                    "the package file to write (with --project: the project's archive by default)");
  build->add_flag("--force", build_args->force, "replace the package file if it exists");
  build->footer(
      "The package is written as PACKAGE.partial and renamed when complete; a failed or interrupted\n"
      "build removes it. Exit status: 0 written; 1 failed (an error says why, with the code); 2 bad\n"
      "usage; 130 interrupted.\n");
  build->callback([build_args, &exit_code] { exit_code = RunBuild(*build_args); });

  auto analyze_args = std::make_shared<BuildArguments>();
  CLI::App* analyze = app.add_subcommand(
      "analyze", "preview what 'build' would put in the package: the same options, the same counts");
  AddBuildOptions(*analyze, *analyze_args);
  analyze->add_flag("--json", analyze_args->json, "print every entry as JSON (the schema is in the README)");
  analyze->add_flag("--list", analyze_args->list, "list the files of each action");
  analyze->callback([analyze_args, &exit_code] { exit_code = RunAnalyze(*analyze_args); });
}

}  // namespace bw::cli
