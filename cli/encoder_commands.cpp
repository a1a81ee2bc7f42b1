// build and analyze: drive the encoder library through its exports with one
// BuildParameters record and the progress callback, as the builder does. The
// defaults are the builder's project defaults, so both make the same package
// from the same folders.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "brambleworth_encoder.h"
#include "cli/command_paths.h"
#include "cli/commands.h"
#include "cli/progress_display.h"
#include "core/platform/file.h"
#include "core/platform/fs.h"
#include "core/platform/native_path.h"
#include "core/text/path.h"
#include "core/text/utf16.h"
#include "decoder/signature/package_signer.h"
#include "package/file_entry.h"
#include "package/file_source.h"
#include "package/lanternhollow_header.h"
#include "package/options_block.h"
#include "package/pre_initial_header.h"

namespace bw::cli {
namespace {

constexpr uint32_t kBuilderBufferSize = 0x100000;

// ---- Paths -------------------------------------------------------------------

std::string Native(std::u16string_view path) { return platform::ToNativePath(path); }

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

int Fail(uint32_t code, const std::string& sentence) { return ReportError(code, sentence); }

int Usage(const std::string& sentence) {
  std::fprintf(stderr, "brambleworth: %s\n", sentence.c_str());
  return 2;
}

// ---- Progress ------------------------------------------------------------------

// Shared with the library's callback; the two scanning threads may report at
// once.
struct ProgressState {
  explicit ProgressState(bool bar) : display(bar) {}
  ProgressDisplay display;
  std::mutex mutex;
  enum class Step { kNone, kScan, kChecksum, kClassify, kPack, kDelta, kFinish } step = Step::kNone;
  uint64_t files_found = 0;
  std::string error_detail;
  std::vector<std::string> warnings;
  // Items left out, by BW_WARNING_* kind.
  std::map<int64_t, uint64_t> skipped;

  void Enter(Step next, const char* label, uint64_t total) {
    if (step == next) return;
    step = next;
    display.Phase(label, total);
  }
};

int OnProgress(const ProgressMessage* message, uint64_t user_data) {
  auto& s = *reinterpret_cast<ProgressState*>(user_data);
  std::lock_guard lock(s.mutex);
  using Step = ProgressState::Step;
  const std::u16string_view text = message->text != nullptr ? std::u16string_view(message->text) : u"";
  switch (message->code) {
    case 256:
      s.Enter(Step::kScan, "Scanning", 0);
      s.display.Advance(1);
      break;
    case 512: s.files_found += static_cast<uint64_t>(message->value); break;
    case 272: s.Enter(Step::kChecksum, "Checksumming", s.files_found); break;
    case 273:
    case 274: s.display.Advance(1); break;
    case 352: s.Enter(Step::kClassify, "Classifying", 0); break;
    case 261: s.display.Advance(1); break;
    case 288: s.Enter(Step::kPack, "Packing new files", 0); break;
    case 290: s.display.Advance(0, static_cast<uint64_t>(message->value) >> 32); break;
    case 320: s.Enter(Step::kDelta, "Computing deltas", 0); break;
    case 322: s.display.Advance(1); break;
    case 368: s.Enter(Step::kFinish, "Writing header", 0); break;
    case BW_PROGRESS_WARNING:
      s.warnings.push_back(Utf16ToUtf8(text));
      // A path that changes kind is carried; it is a warning, not a skip.
      if (message->value != BW_WARNING_KIND_CHANGE) ++s.skipped[message->value];
      break;
    case BW_PROGRESS_ERROR_DETAIL: s.error_detail = Utf16ToUtf8(text); break;
    default: break;
  }
  return 0;
}

// ---- Options shared by build and analyze -----------------------------------------

struct FolderArguments {
  std::string old_folder;
  std::string new_folder;
  unsigned threads = 0;
  bool no_empty_folders = false;
  bool no_zero_size_files = false;
  std::vector<std::string> exclusions;
  bool verbose = false;
  std::string log_file;
};

void AddFolderOptions(CLI::App& command, FolderArguments& a) {
  command.add_option("OLD_DIR", a.old_folder, "the version customers have")->required();
  command.add_option("NEW_DIR", a.new_folder, "the version to ship")->required();
  command.add_option("--threads", a.threads, "worker threads (0 = one per core; 1 = the one-thread run)")
      ->capture_default_str();
  command.add_flag("--no-empty-folders", a.no_empty_folders, "do not record empty NEW folders");
  command.add_flag("--no-zero-size-files", a.no_zero_size_files, "do not record zero-length NEW files");
  command.add_option("--exclude", a.exclusions, "leave out a NEW file, by its path relative to NEW_DIR (repeatable)");
  command.add_flag("-v,--verbose", a.verbose, "show the library's narration instead of a progress bar");
  command.add_option("--log", a.log_file, "write the library's narration to this file");
}

struct PreparedParameters {
  BuildParameters p{};
  std::vector<uint8_t> exclusion_buffer;
  std::u16string old_root;
  std::u16string new_root;
};

// Fills the record with the builder's project defaults and the folder options.
std::string FillParameters(const FolderArguments& a, PreparedParameters& out) {
  BuildParameters& p = out.p;
  p = BuildParameters{};
  out.old_root = SystemPath(a.old_folder);
  out.new_root = SystemPath(a.new_folder);
  if (!ToUnits(out.old_root, p.old_folder) || !ToUnits(out.new_root, p.new_folder))
    return "a folder path is longer than 319 characters";
  p.scan_on_two_threads = a.threads == 1 ? 0 : 1;
  p.worker_threads = static_cast<uint8_t>(std::min(a.threads, 255u));
  p.buffer_size = kBuilderBufferSize;
  p.package_format = 1;
  const uint16_t versions[4] = {1, 10, 100, 1000};
  std::copy(versions, versions + 4, p.target_version);
  std::copy(versions, versions + 4, p.source_version);
  OptionsRecord& o = p.options;
  o.format_word[0] = 1;
  o.always_verify_crc = 1;
  o.overrides_allowed = 1;
  o.create_empty_folders = a.no_empty_folders ? 0 : 1;
  o.create_zero_sized_files = a.no_zero_size_files ? 0 : 1;

  if (!a.exclusions.empty()) {
    if (a.exclusions.size() > 0xFFFF) return "too many --exclude items (at most 65535)";
    std::vector<uint8_t>& buffer = out.exclusion_buffer;
    buffer = {static_cast<uint8_t>(a.exclusions.size()), static_cast<uint8_t>(a.exclusions.size() >> 8)};
    for (const std::string& item : a.exclusions) {
      std::u16string path = WithBackslashes(Utf8ToUtf16(item));
      while (!path.empty() && path.front() == kPathSeparator) path.erase(path.begin());
      if (path.empty() || path.size() > 255) return "an --exclude path must have 1 to 255 characters: '" + item + "'";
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
  return {};
}

void ConnectProgress(BuildParameters& p, ProgressState& state) {
  p.progress_enabled = 1;
  p.callback_address = reinterpret_cast<uint64_t>(&OnProgress);
  p.user_data = reinterpret_cast<uint64_t>(&state);
}

// A sentence for a result code the library sent no sentence for.
std::string Explain(uint32_t code, const PreparedParameters& pp, const std::string& package) {
  const std::string old_folder = Native(pp.old_root);
  const std::string new_folder = Native(pp.new_root);
  switch (code) {
    case 4097: {
      const std::string& missing = platform::IsDirectory(pp.old_root) ? new_folder : old_folder;
      return "the folder '" + missing + "' does not exist or is not a folder";
    }
    case 4098: return "OLD and NEW are the same folder '" + old_folder + "'";
    case 4099: return "a drive or file-system root cannot be OLD or NEW ('" + old_folder + "', '" + new_folder + "')";
    case 4100: return "OLD '" + old_folder + "' and NEW '" + new_folder + "' are on different drives";
    case 4101: return "one folder lies inside the other ('" + old_folder + "', '" + new_folder + "')";
    case 4102: return "cannot create the package file '" + package + "'";
    case 4103: return "cannot write the start of the package file '" + package + "'";
    case 4104: return "no package file was named";
    case 4118: return "cannot write the final header of '" + package + "'";
    case 4165: return "a folder to scan was not named";
    case 4167: return "the OLD folder '" + old_folder + "' holds no files";
    case 1:
    case 4168: return "the NEW folder '" + new_folder + "' holds no files";
    case 4183:
    case 105: return "out of memory while building '" + package + "'";
    default: return "the build of '" + package + "' stopped";
  }
}

void PrintWarnings(const ProgressState& state) {
  for (const std::string& w : state.warnings) std::fprintf(stderr, "brambleworth: warning: %s\n", ForDisplay(w).c_str());
}

std::string Skipped(const ProgressState& state, int64_t kind) {
  const auto it = state.skipped.find(kind);
  return std::to_string(it == state.skipped.end() ? uint64_t{0} : it->second);
}

// How many items the package leaves out, so the publisher sees it even when
// the warnings scrolled by: the total, then by kind.
std::string SkippedCounts(const ProgressState& state) {
  uint64_t total = 0;
  for (const auto& [kind, n] : state.skipped) total += n;
  return std::to_string(total) + " (symbolic links: " + Skipped(state, BW_WARNING_SKIPPED_LINK) +
         "; FIFOs, sockets and devices: " + Skipped(state, BW_WARNING_SKIPPED_SPECIAL) +
         "; unreadable OLD files: " + Skipped(state, BW_WARNING_UNREADABLE_OLD) + ")";
}

// Narration goes to the screen (--verbose), to the named log, or (no log
// named) to `default_log`; an empty default discards it.
bool StartNarration(const FolderArguments& a, const std::string& default_log, NarrationLog& log) {
  if (a.verbose && a.log_file.empty()) return true;
  std::string target = !a.log_file.empty() ? a.log_file : default_log;
  if (target.empty()) target = NarrationLog::NullDevice();
  std::string error;
  if (!log.Open(target, error)) {
    Usage(error);
    return false;
  }
  return true;
}

// ---- build --------------------------------------------------------------------------

struct BuildArguments {
  FolderArguments folders;
  std::string package;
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
};

void PrintSummary(const std::string& package, const std::u16string& package_path) {
  auto file = platform::OpenFile(package_path, platform::OpenMode::kRead);
  if (!file.ok()) return;
  uint64_t size = 0;
  (*file)->Size(&size);
  package::FileSource in(file->get(), 0);
  package::PreInitialHeader pre;
  package::OptionsBlock options;
  package::LanternhollowRecord header;
  if (package::ReadPreInitialHeader(in, pre) != 0 || package::ReadOptionsBlock(in, options) != 0 ||
      package::ReadLanternhollowHeader(in, nullptr, header) != 0)
    return;
  const auto& c = header.action_counts;
  std::printf("Package '%s': %" PRIu64 " bytes. NEW %u, UPD %u, SAME %u, CPY1 %u, CPY2 %u; %u zero-size files, %u empty folders.\n",
              package.c_str(), size, unsigned{c[0]}, unsigned{c[2]}, unsigned{c[1]}, unsigned{c[3]}, unsigned{c[4]},
              unsigned{header.zero_size_count}, unsigned{header.empty_folder_count});
}

int RunBuild(const BuildArguments& a) {
  PreparedParameters pp;
  if (std::string e = FillParameters(a.folders, pp); !e.empty()) return Usage(e);
  BuildParameters& p = pp.p;
  const std::u16string package_path = SystemPath(a.package);
  if (!ToUnits(package_path, p.output_path)) return Usage("the package path is longer than 319 characters");
  if (a.method != "normal" && a.method != "sable") return Usage("--method must be 'normal' or 'sable'");
  p.delta_method = a.method == "sable" ? 1 : 0;
  if (a.buffer_size == 0) return Usage("--buffer-size must be above 0");
  p.buffer_size = a.buffer_size;
  if (!ParseVersion(a.new_version, p.target_version) || !ParseVersion(a.old_version, p.source_version))
    return Usage("versions are four numbers below 65536 separated by dots, e.g. 1.10.100.1000");
  p.verbose_block_log = a.block_log ? 1 : 0;
  OptionsRecord& o = p.options;
  if (!a.metadata.empty()) {
    const std::u16string metadata = SystemPath(a.metadata);
    if (!platform::IsRegularFile(metadata)) return Usage("the metadata file '" + a.metadata + "' does not exist");
    o.metadata_present = 1;
    o.metadata_coded = a.compress_metadata ? 1 : 0;
    if (!ToUnits(metadata, o.metadata_file_name)) return Usage("the metadata path is longer than 639 characters");
  }
  o.create_event_log = a.event_log ? 1 : 0;
  if (!a.backup_folder.empty()) {
    o.create_backups = 1;
    if (!ToUnits(Utf8ToUtf16(a.backup_folder), o.backup_folder)) return Usage("the backup folder is too long");
  }
  o.rollback = a.rollback ? 1 : 0;
  o.delete_legacy_files = a.delete_legacy ? 1 : 0;
  o.always_verify_crc = a.no_verify ? 0 : 1;
  o.overrides_allowed = a.no_overrides ? 0 : 1;
  if (!a.close_app.empty()) {
    o.close_application = 1;
    if (!ToUnits(Utf8ToUtf16(a.close_app), o.application_title)) return Usage("the application title is too long");
  }
  uint8_t digest = 0;
  if (!a.sign_key.empty()) {
    if (a.digest != "sha256" && a.digest != "md5") return Usage("--digest must be 'sha256' or 'md5'");
    digest = a.digest == "md5" ? 16 : 17;
  }
  if (a.signing_ready || !a.sign_key.empty()) p.package_layout = BW_LAYOUT_SIGNING_READY;

  ProgressState state(!a.folders.verbose && StandardErrorIsTerminal());
  ConnectProgress(p, state);
  NarrationLog log;
  if (!StartNarration(a.folders, a.package + ".log", log)) return 2;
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
  log.Close();
  PrintWarnings(state);
  if (result != 0)
    return Fail(result, state.error_detail.empty() ? Explain(result, pp, a.package) : state.error_detail);

  if (!a.sign_key.empty()) {
    const signing::SignResult signed_result =
        signing::SignPackageFile(package_path, 0, SystemPath(a.sign_key), digest);
    if (signed_result.code != signing::kSignOk) return Fail(signed_result.code, signed_result.message);
  }
  PrintSummary(a.package, package_path);
  std::printf("Skipped items: %s.\n", SkippedCounts(state).c_str());
  return 0;
}

// ---- analyze ----------------------------------------------------------------------

std::string JsonString(std::u16string_view text) {
  const std::string utf8 = Utf16ToUtf8(text);
  std::string out = "\"";
  for (unsigned char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

struct AnalyzeArguments {
  FolderArguments folders;
  bool json = false;
};

int RunAnalyze(const AnalyzeArguments& a) {
  PreparedParameters pp;
  if (std::string e = FillParameters(a.folders, pp); !e.empty()) return Usage(e);
  ProgressState state(!a.folders.verbose && StandardErrorIsTerminal());
  ConnectProgress(pp.p, state);
  NarrationLog log;
  if (!StartNarration(a.folders, "", log)) return 2;
  FileList new_files, old_files;
  FolderList folders;
  ZeroSizeFileList zero_size_files;
  ExclusionSet exclusions;
  OldPathIndex old_paths;
  OldCrcIndex old_crcs;
  const uint32_t result = Main_Delta_Folders_Encode_Main_Parse_Folders(
      &pp.p, &new_files, &old_files, &folders, &zero_size_files, &exclusions, &old_paths, &old_crcs);
  state.display.Finish();
  log.Close();
  PrintWarnings(state);
  if (result != 0)
    return Fail(result, state.error_detail.empty() ? Explain(result, pp, std::string()) : state.error_detail);

  struct Totals {
    uint64_t files = 0;
    uint64_t bytes = 0;
  };
  const char16_t* const kOrder[] = {u"NEW", u"UPD", u"SAME", u"CPY1", u"CPY2"};
  std::map<std::u16string, Totals> totals;
  for (const FileEntry& f : new_files) {
    Totals& t = totals[ActionLabel(f.action)];
    ++t.files;
    t.bytes += f.size;
  }
  auto relative_new = [&](const FileEntry& f) { return std::u16string(RelativePath(f.FullPath(), pp.new_root + u"\\")); };
  auto relative_old = [&](const FileEntry& f) { return std::u16string(RelativePath(f.FullPath(), pp.old_root + u"\\")); };

  if (!a.json) {
    std::printf("OLD %s: %zu files\nNEW %s: %zu files\n\n%-6s %8s %16s\n", Native(pp.old_root).c_str(),
                old_files.size(), Native(pp.new_root).c_str(), new_files.size(), "action", "files", "bytes");
    for (const char16_t* label : kOrder) {
      const Totals t = totals[label];
      std::printf("%-6s %8" PRIu64 " %16" PRIu64 "\n", Utf16ToUtf8(label).c_str(), t.files, t.bytes);
    }
    if (const Totals none = totals[u""]; none.files != 0)
      std::printf("%-6s %8" PRIu64 " %16" PRIu64 "\n", "(none)", none.files, none.bytes);
    std::printf("\nzero-size files: %zu\nempty folders:   %zu\nskipped items:   %s\n", zero_size_files.size(),
                folders.size(), SkippedCounts(state).c_str());
    return 0;
  }

  std::string out = "{\n  \"old_folder\": " + JsonString(Utf8ToUtf16(Native(pp.old_root))) +
                    ",\n  \"new_folder\": " + JsonString(Utf8ToUtf16(Native(pp.new_root))) + ",\n  \"totals\": {";
  bool first = true;
  for (const char16_t* label : kOrder) {
    const Totals t = totals[label];
    out += std::string(first ? "\n" : ",\n") + "    " + JsonString(label) + ": {\"files\": " +
           std::to_string(t.files) + ", \"bytes\": " + std::to_string(t.bytes) + "}";
    first = false;
  }
  out += "\n  },\n  \"files\": [";
  first = true;
  for (const FileEntry& f : new_files) {
    char crc[16];
    std::snprintf(crc, sizeof crc, "0x%08" PRIX32, f.crc);
    std::u16string label = ActionLabel(f.action);
    out += std::string(first ? "\n" : ",\n") + "    {\"path\": " + JsonString(relative_new(f)) +
           ", \"action\": " + JsonString(label.empty() ? u"none" : label) + ", \"size\": " + std::to_string(f.size) +
           ", \"crc32c\": \"" + crc + "\"";
    const auto m = static_cast<size_t>(f.matched_index);
    if ((f.action == ActionType::kSame || f.action == ActionType::kUpd || f.action == ActionType::kCpy1) &&
        m < old_files.size())
      out += ", \"source\": " + JsonString(relative_old(old_files[m]));
    else if (f.action == ActionType::kCpy2 && m < new_files.size())
      out += ", \"source_new\": " + JsonString(relative_new(new_files[m]));
    out += "}";
    first = false;
  }
  out += "\n  ],\n  \"zero_size_files\": [";
  first = true;
  for (const ZeroSizeFileEntry& z : zero_size_files) {
    out += std::string(first ? "" : ", ") + JsonString(RelativePath(z.FullPath(), pp.new_root + u"\\"));
    first = false;
  }
  out += "],\n  \"empty_folders\": [";
  first = true;
  for (const FolderEntry& f : folders) {
    out += std::string(first ? "" : ", ") + JsonString(f.relative_path);
    first = false;
  }
  out += "],\n  \"skipped\": {\"symbolic_links\": " + Skipped(state, BW_WARNING_SKIPPED_LINK) +
         ", \"special_files\": " + Skipped(state, BW_WARNING_SKIPPED_SPECIAL) +
         ", \"unreadable_old_files\": " + Skipped(state, BW_WARNING_UNREADABLE_OLD) + "}\n}\n";
  std::fputs(out.c_str(), stdout);
  return 0;
}

}  // namespace

void RegisterEncoderCommands(CLI::App& app, int& exit_code) {
  auto build_args = std::make_shared<BuildArguments>();
  CLI::App* build = app.add_subcommand("build", "write an update package that turns OLD_DIR into NEW_DIR");
  AddFolderOptions(*build, build_args->folders);
  build->add_option("-o,--output", build_args->package, "the package file to write")->required();
  build->add_option("--method", build_args->method, "delta method: normal or sable (may copy within NEW files)")
      ->capture_default_str();
  build->add_option("--buffer-size", build_args->buffer_size, "bytes per block of new-file data")
      ->capture_default_str();
  build->add_option("--metadata", build_args->metadata, "a file to carry in the package as its metadata");
  build->add_flag("--compress-metadata", build_args->compress_metadata, "store the metadata entropy-coded");
  build->add_option("--new-version", build_args->new_version, "version of NEW_DIR, four numbers")->capture_default_str();
  build->add_option("--old-version", build_args->old_version, "version of OLD_DIR, four numbers")->capture_default_str();
  build->add_flag("--event-log", build_args->event_log, "have the decoder write its event log");
  build->add_option("--backup-folder", build_args->backup_folder, "have the decoder back up replaced files there");
  build->add_flag("--rollback", build_args->rollback, "have the decoder undo a failed update");
  build->add_flag("--delete-legacy", build_args->delete_legacy, "have the decoder delete files NEW no longer has");
  build->add_flag("--no-verify", build_args->no_verify, "do not ask the decoder to verify every written file");
  build->add_flag("--no-overrides", build_args->no_overrides, "do not let the decoder's caller override the options");
  build->add_option("--close-app", build_args->close_app, "title of an application window to close before updating");
  build->add_option("--sign", build_args->sign_key, "sign the package with this PEM private key");
  build->add_option("--digest", build_args->digest, "digest for --sign: sha256 or md5")->capture_default_str();
  build->add_flag("--signing-ready", build_args->signing_ready,
                  "lay the package out so that 'brambleworth sign' can sign it later");
  build->add_flag("--block-log", build_args->block_log, "narrate every block of new-file data");
  build->callback([build_args, &exit_code] { exit_code = RunBuild(*build_args); });

  auto analyze_args = std::make_shared<AnalyzeArguments>();
  CLI::App* analyze = app.add_subcommand("analyze", "show how a package would reproduce every NEW file");
  AddFolderOptions(*analyze, analyze_args->folders);
  analyze->add_flag("--json", analyze_args->json, "print every entry as JSON");
  analyze->callback([analyze_args, &exit_code] { exit_code = RunAnalyze(*analyze_args); });
}

}  // namespace bw::cli
