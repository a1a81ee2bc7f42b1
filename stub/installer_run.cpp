/*
 * Runs the installer from its command line. It parses the arguments, opens its own file, locates
 * the settings and package behind the stub, and picks the target folder and a public-key folder.
 * It then either prints the --info report or checks that the run can proceed, asks, and hands a
 * DecodeRequest to the decoder under an interrupt guard. The InstallerUi receives every message
 * through Show, Stop, Begin, Ask, Apply and Done. The progress bar doubles as the decoder's
 * callback target and holds the counts and failure detail read back after decoding.
 */
#include "stub/installer_run.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "brambleworth_decoder.h"
#include "core/text/result_code.h"
#include "core/narration/narration.h"
#include "core/platform/file.h"
#include "core/platform/fs.h"
#include "core/platform/interrupt.h"
#include "core/platform/native_path.h"
#include "core/platform/process.h"
#include "core/platform/system_path.h"
#include "core/platform/terminal.h"
#include "core/text/path.h"
#include "core/text/utf16.h"
#include "decoder/run_frame.h"
#include "decoder/signature/signature_constants.h"
#include "stub/crypto_on_demand.h"
#include "stub/installer_texts.h"
#include "stub/package_summary.h"
#include "stub/payload.h"
#include "stub/progress_bar.h"

namespace bw::installer {
namespace {

// Printed after Usage() for --help. The key-file paragraph ends differently on Windows, which
// checks with CNG, than elsewhere, where libcrypto has to be present.
constexpr char kUsageText[] =
    "\n"
    "Updates the folder this installer is in (or DIR) to the new version it\n"
    "carries. Files the update does not name are left alone, and nothing is\n"
    "changed unless the folder holds the version the update was made for.\n"
    "\n"
    "  --target DIR  update DIR instead of the installer's own folder\n"
    "  --yes         apply without asking first (needed when no one can be\n"
    "                asked: without a terminal the installer refuses)\n"
    "  --info        print the installer's settings and what the update\n"
    "                carries, and change nothing\n"
    "  --verbose     print the decoder's own account of every step\n"
    "  --version     print the installer program's version\n"
    "  --help        print this text\n"
    "\n"
    "A signed update is checked with the public-key file\n"
    "Brambleworth_public_key.bin beside the installer or in the target folder"
#if defined(_WIN32)
    ".\n"
#else
    ";\nchecking needs libcrypto.so.3 (OpenSSL 3).\n"
#endif
    "When the installer's settings ask for a log, Brambleworth_logfile.log is\n"
    "written in the current folder.\n"
    "\n"
    "Exit status: 0 updated; 1 the update failed or was refused; 2 bad\n"
    "arguments or target, or no terminal to ask on and no --yes; 3 the\n"
    "installer file is damaged (download it again); 4 declined; 130\n"
    "interrupted (running the installer again finishes the update).\n";

struct Arguments {
  bool help = false;
  bool info = false;
  bool yes = false;
  bool verbose = false;
  bool version = false;
  std::optional<std::string> target;
};

// Flags may repeat and come in any order, and the last --target wins. "--target" takes the next
// argument whatever it is, so "--target --yes" names a folder called "--yes". Empty values from
// either form are refused after the loop.
std::optional<Arguments> ParseArguments(const std::vector<std::string>& args, std::string& error) {
  Arguments a;
  const size_t argc = args.size();
  for (size_t i = 0; i < argc; ++i) {
    const std::string_view arg(args[i]);
    if (arg == "--help" || arg == "-h") {
      a.help = true;
    } else if (arg == "--info") {
      a.info = true;
    } else if (arg == "--yes" || arg == "-y") {
      a.yes = true;
    } else if (arg == "--verbose") {
      a.verbose = true;
    } else if (arg == "--version") {
      a.version = true;
    } else if (arg == "--target") {
      // A lone --target as the last argument has no folder to take.
      if (i + 1 >= argc) {
        error = "--target needs a folder";
        return std::nullopt;
      }
      a.target = args[++i];
    } else if (arg.starts_with("--target=")) {
      // 9 is the length of "--target=", so "--target=out" gives "out".
      a.target = std::string(arg.substr(9));
    } else {
      error = "unknown argument '" + std::string(arg) + "'";
      return std::nullopt;
    }
  }
  if (a.target && a.target->empty()) {
    error = "--target needs a folder";
    return std::nullopt;
  }
  return a;
}

const char* OnOff(uint8_t flag) { return flag != 0 ? "on" : "off"; }

// Where FindKeyFolder looks, for a sentence.
std::string KeyPlaces(std::u16string_view installer_folder, std::u16string_view target) {
  // The views are compared as text, so one folder spelled two ways is named twice in the sentence.
  if (installer_folder == target) return "'" + ShownPath(target) + "' (the installer's folder and the target)";
  return "'" + ShownPath(installer_folder) + "' (beside the installer) or '" + ShownPath(target) + "' (the target)";
}

// The installer's folder is tried first, so a key file there wins over one in the target. The
// folder is returned rather than the file, because the decode request takes a folder.
std::optional<std::u16string> FindKeyFolder(std::u16string_view installer_folder, std::u16string_view target) {
  for (const std::u16string_view folder : {installer_folder, target}) {
    if (platform::IsRegularFile(JoinPath(folder, signature::kPublicKeyFileName))) return std::u16string(folder);
  }
  return std::nullopt;
}

// Writes decoder narration to stderr only under --verbose and drops it otherwise, leaving stdout
// to the progress bar and the final message.
class Narration final : public NarrationSink {
 public:
  explicit Narration(bool shown) : shown_(shown) {}
  void Write(std::string_view utf8) override {
    if (shown_) std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  }

 private:
  bool shown_;
};

// The file stays open for the whole run, because LocatePayload and ReadPackageSummary both read
// from it.
struct Installer {
  std::u16string path;    // the installer's own file
  std::u16string folder;  // the folder it is in
  std::unique_ptr<platform::File> file;
  Payload payload;
};

// The four lines in the record's order, each with whether the settings show it.
struct ShownLine {
  InstallerText text;
  uint8_t shown;
  const char* label;
};

// The array's order is the banner's line order. Banner indexes this array by the banner's own
// positions, so BannerLines must not have more than four entries.
std::array<ShownLine, 4> Lines(const InstallerSettingsRecord& r) {
  return {{{InstallerText::kProductName, r.show_product_name, "Product name:"},
           {InstallerText::kCompanyName, r.show_company_name, "Company name:"},
           {InstallerText::kPurchaseLink, r.show_purchase_link, "Purchase link:"},
           {InstallerText::kCopyright, r.show_copyright, "Copyright:"}}};
}

// Lines whose shown flag is 0 keep the value BannerLines gives them by default.
BannerLines Banner(const InstallerSettingsRecord& r, std::u16string_view target) {
  BannerLines banner;
  const std::array<ShownLine, 4> lines = Lines(r);
  for (size_t i = 0; i < banner.size(); ++i) {
    if (lines[i].shown != 0) banner[i] = ExpandedText(r, lines[i].text, target);
  }
  return banner;
}

// A version the publisher set, or nothing.
std::optional<std::string> ShownVersion(const PackageSummary& s, const std::array<uint16_t, 4>& version) {
  // Nothing when the package's start could not be read or the version is a placeholder, so callers
  // print "(not set)" or leave the version out.
  if (!s.front_read || IsPlaceholderVersion(version)) return std::nullopt;
  return VersionText(version);
}

#if defined(__MINGW32__)
#define BW_PRINTF_STYLE __MINGW_PRINTF_FORMAT
#else
#define BW_PRINTF_STYLE printf
#endif

// printf into a string.
__attribute__((format(BW_PRINTF_STYLE, 2, 3))) void Append(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The length is measured on a copy because one vsnprintf call uses up a va_list and the real
  // write still needs the arguments.
  va_list measure;
  va_copy(measure, args);
  const int n = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (n > 0) {
    const size_t at = out.size();
    // Grows by n + 1 because vsnprintf always writes a terminating zero, then trims that byte off.
    // An n of 0 or a negative error leaves out as it was.
    out.resize(at + static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data() + at, static_cast<size_t>(n) + 1, format, args);
    out.resize(at + static_cast<size_t>(n));
  }
  va_end(args);
}

// Builds the --info report. It lists all four texts even when the settings hide them, marking
// those "(not shown)". It returns early when the package's start or header cannot be read, and the
// header's reason depends on whether a key file was found.
std::string InfoText(const Installer& in, const PackageSummary& s, std::u16string_view target,
                     const std::optional<std::u16string>& key_folder) {
  std::string out;
  const InstallerSettingsRecord& r = in.payload.record;
  Append(out, "Installer:      %s\n", ShownPath(in.path).c_str());
  Append(out, "                stub %" PRIu64 " bytes, settings checked, update package %" PRIu64
              " bytes from offset %" PRIu64 "\n",
              in.payload.stub_size, in.payload.package_size, in.payload.package_start);
  // Each time field packs two 16-bit halves: the year is the low half of time_month_year and the
  // month its high half; the day is the high half of time_day_hour and the hour its low half; the
  // minute is high and the second low.
  Append(out, "Built:          %04u-%02u-%02u %02u:%02u:%02u UTC\n", r.time_month_year & 0xFFFFu,
              r.time_month_year >> 16, r.time_day_hour >> 16, r.time_day_hour & 0xFFFFu, r.time_minute_second >> 16,
              r.time_minute_second & 0xFFFFu);
  for (const ShownLine& line : Lines(r)) {
    const std::string text = ExpandedText(r, line.text, target);
    if (text.empty()) {
      Append(out, "%-15s not set\n", line.label);
    } else {
      Append(out, "%-15s \"%s\"%s\n", line.label, text.c_str(), line.shown != 0 ? "" : " (not shown)");
    }
  }
  Append(out, "Switches:       backup %s, log %s, rollback %s, threading %s, choosing the folder %s\n",
              OnOff(r.create_backup), OnOff(r.create_log), OnOff(r.rollback), OnOff(r.threading),
              OnOff(r.allow_browse));
  Append(out, "Target folder:  %s\n", ShownPath(target).c_str());
  if (key_folder) {
    Append(out, "Public key:     %s\n", ShownPath(JoinPath(*key_folder, signature::kPublicKeyFileName)).c_str());
  } else {
    Append(out, "Public key:     none (no Brambleworth_public_key.bin in %s)\n", KeyPlaces(in.folder, target).c_str());
  }
  if (!s.front_read) {
    Append(out, "Update:         its start cannot be read (damaged)\n");
    return out;
  }
  Append(out, "Update:         version %s to %s\n", ShownVersion(s, s.old_version).value_or("(not set)").c_str(),
              ShownVersion(s, s.new_version).value_or("(not set)").c_str());
  const OptionsRecord& o = s.options;
  Append(out, "Its options:    backup %s, rollback %s, legacy deletion %s, always verify %s, log %s, "
              "the installer may change them: %s\n",
              OnOff(o.create_backups), OnOff(o.rollback), OnOff(o.delete_legacy_files), OnOff(o.always_verify_crc),
              OnOff(o.create_event_log), o.overrides_allowed != 0 ? "yes" : "no");
  if (!s.header_read) {
    // With a key present, an unreadable header is either damage or keyed to another key; without
    // one, it may just need the key file.
    Append(out, "Contents:       the header cannot be read%s\n",
                key_folder ? " (damaged, or keyed to another public key)" : " (it may need the public-key file)");
    return out;
  }
  const auto& h = s.header;
  using H = package::LanternhollowRecord;
  // The two copy counts are added and shown as one "copied" figure.
  Append(out, "Contents:       %u new, %u updated, %u copied, %u unchanged files; %u empty folders, "
              "%u zero-size files\n",
              h.action_counts[H::kCountNew], h.action_counts[H::kCountUpd],
              h.action_counts[H::kCountCpy1] + h.action_counts[H::kCountCpy2], h.action_counts[H::kCountSame],
              h.empty_folder_count, h.zero_size_count);
  Append(out, "                %" PRIu64 " bytes before, %" PRIu64 " bytes after\n", h.old_total_bytes,
              h.new_total_bytes);
  // Only digest kinds 16 and 17 have names; any other value prints "unknown digest".
  const char* digest = h.digest_kind == 16 ? "MD5" : h.digest_kind == 17 ? "SHA-256" : "unknown digest";
  if (h.signed_flag != 0) {
    Append(out, "Signed:         yes (%s)\n", digest);
  } else {
    Append(out, "Signed:         no\n");
  }
  return out;
}

// Falls back to "the new version" when the product name expands to nothing, and adds the version
// only when ShownVersion gives one.
std::string Question(const InstallerSettingsRecord& r, const PackageSummary& s, std::u16string_view target) {
  std::string what = ExpandedText(r, InstallerText::kProductName, target);
  if (what.empty()) what = "the new version";
  if (const auto version = ShownVersion(s, s.new_version)) what += " " + *version;
  return "Update '" + ShownPath(target) + "' to " + what + "?";
}

// Lets each early failure report and return its status in a single statement.
int Stop(InstallerUi& ui, int status, const std::string& sentence) {
  ui.Stop(sentence);
  return status;
}

std::string Usage() {
  return "Usage: installer [--yes] [--target DIR] [--info] [--verbose] [--version] [--help]\n";
}

}  // namespace

// Needs no parsing, so it answers even for argument lists that ParseArguments would refuse.
bool WantsUnattended(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(), [](const std::string& a) { return a == "--yes" || a == "-y"; });
}

int RunInstaller(const std::vector<std::string>& args, InstallerUi& ui) {
  std::string error;
  const std::optional<Arguments> arguments = ParseArguments(args, error);
  // Argument errors print the reason followed by the usage line and end with status 2 before the
  // installer's own file is touched.
  if (!arguments) {
    ui.Stop(error + "\n" + Usage());
    return kExitUsage;
  }
  const Arguments& a = *arguments;
  // --help is checked before --version, so with both given only the help is printed; both end with
  // status 0.
  if (a.help) {
    ui.Show(Usage() + kUsageText);
    return kExitUpdated;
  }
  if (a.version) {
    ui.Show(std::string("Brambleworth installer ") + BW_PROGRAM_VERSION + "\n");
    return kExitUpdated;
  }

  Installer in;
  auto own_path = platform::ExecutablePath();
  // Not finding or not opening the installer's own file counts as a damaged installer, status 3.
  if (!own_path.ok()) return Stop(ui, kExitDamaged, "cannot find the installer's own file");
  in.path = WithBackslashes(*own_path);
  in.folder = std::u16string(ParentPath(in.path));
  auto opened = platform::OpenFile(in.path, platform::OpenMode::kRead);
  if (!opened.ok()) return Stop(ui, kExitDamaged, "cannot read the installer's own file '" + ShownPath(in.path) + "'");
  in.file = std::move(*opened);
  const LocatedPayload located = LocatePayload(*in.file);
  if (located.status != PayloadStatus::kOk) {
    // A read error points at permissions; any other status means the bytes are wrong, so the
    // advice is to download again.
    const char* next = located.status == PayloadStatus::kReadError ? " Check that it is readable."
                                                                    : " Download the installer again.";
    return Stop(ui, kExitDamaged, "'" + ShownPath(in.path) + "': " + DescribePayloadStatus(located.status) + "." +
                                      next + " Nothing was changed.");
  }
  in.payload = located.payload;
  const InstallerSettingsRecord& record = in.payload.record;

  // A given --target is converted to native and system form; without one, the installer's own
  // folder is updated. Either way it must be an existing folder, or the run ends with status 2.
  const std::u16string target =
      a.target ? platform::SystemPath(platform::ToNativePath(Utf8ToUtf16(*a.target))) : in.folder;
  if (!platform::IsDirectory(target)) {
    return Stop(ui, kExitUsage, "the folder '" + ShownPath(target) + "' does not exist. Nothing was changed.");
  }
  const std::optional<std::u16string> key_folder = FindKeyFolder(in.folder, target);
  // Passes an empty folder when no key was found. The summary is read before --info, which reports
  // from it.
  const PackageSummary summary = ReadPackageSummary(*in.file, in.payload.package_start, key_folder.value_or(u""));

  // Runs before every check below, so --info reports even a damaged or unsigned package, and still
  // ends with status 0.
  if (a.info) {
    ui.Show(InfoText(in, summary, target, key_folder));
    return kExitUpdated;
  }

  // What stops the run before anything is asked or changed.
  if (!summary.front_read || (!summary.header_read && !summary.header_keyed)) {
    return Stop(ui, kExitDamaged,
                "'" + ShownPath(in.path) + "' is damaged: the start of the update it carries does not read. Download "
                "the installer again and run the new copy. Nothing was changed.");
  }
  // When the header could not be read, header_keyed stands in for whether the update is signed.
  const bool needs_key = summary.header_read ? IsSignedForCheck(summary.header) : summary.header_keyed;
  if (needs_key && !key_folder) {
    return Stop(ui, kExitFailed,
                std::string(summary.header_read ? "the update is signed"
                                                : "the update's header is locked with the publisher's key") +
                    ", and no public-key file Brambleworth_public_key.bin was found in " +
                    KeyPlaces(in.folder, target) +
                    "; put the publisher's key file there and run the installer again. Nothing was changed.");
  }
  // A found key always turns on the signature requirement below, so the cryptography must load
  // even for an unsigned package. CryptoAvailable writes its reason into error.
  if (key_folder && !CryptoAvailable(error)) {
    return Stop(ui, kExitFailed, "the update is to be checked with the public key in '" + ShownPath(*key_folder) +
                                     "', but " + error + ". Nothing was changed.");
  }
  // Checked before Begin, so nothing is shown when nobody can answer; with --yes no terminal is
  // needed.
  if (!a.yes && !ui.CanAsk()) {
    return Stop(ui, kExitUsage,
                "there is no terminal to ask whether to update '" + ShownPath(target) +
                    "'; run with --yes to update without asking. Nothing was changed.");
  }

  ui.Begin(record, Banner(record, target));
  // Declining ends with status 4 before any request is built.
  if (!a.yes && !ui.Ask(Question(record, summary, target))) {
    ui.Done(false, "Nothing was changed.");
    return kExitDeclined;
  }

  auto request = std::make_unique<DecodeRequest>();
  *request = DecodeRequest{};
  // Without a key file beside the installer or in the target the decoder
  // would look in the current folder; the installer's folder is where one
  // would have been put.
  if (!ToUnits(in.path, request->package_path) || !ToUnits(target, request->old_folder) ||
      !ToUnits(target, request->new_folder) || !ToUnits(key_folder.value_or(in.folder), request->key_folder)) {
    // Every path has to fit into the request's buffers; if one does not, the run stops before
    // decoding and ends with status 2.
    ui.Done(false, "A path is longer than 319 characters; nothing was changed.");
    return kExitUsage;
  }
  // The decoder takes the package's offset as a 32-bit value.
  request->package_start = static_cast<uint32_t>(in.payload.package_start);
  // With a key file found, the signature is required, so an unsigned package is refused rather
  // than applied.
  if (key_folder) request->flags |= BW_DECODE_FLAG_REQUIRE_SIGNATURE;
  // Any nonzero switch in the settings becomes 1.
  request->backup = record.create_backup != 0 ? 1 : 0;
  request->event_log = record.create_log != 0 ? 1 : 0;
  request->rollback = record.rollback != 0 ? 1 : 0;
  // The decoder applies one file at a time, so the threading switch has
  // nothing to change; the rest follows the package.
  request->delete_legacy_files = -1;
  request->always_verify_crc = -1;
  request->create_empty_folders = -1;
  request->create_zero_sized_files = -1;

  const bool terminal = platform::IsTerminal(platform::StandardStream::kOutput);
  // The bar is drawn only when stdout is a terminal and narration is off. The callback is
  // installed regardless, so the counts and the detail are collected either way.
  ProgressBar bar(stdout, terminal && !a.verbose);
  request->progress_enabled = 1;
  request->callback = &ProgressBar::Callback;
  // The bar's address travels as a 64-bit integer. The bar is a local that lives until this
  // function returns, so it outlives the decode.
  request->user_data = reinterpret_cast<uint64_t>(&bar);
  const bool verbose = a.verbose;
  // Ctrl-C or SIGTERM ends the process at once: the decoder names every work
  // file in its journal before it makes it, so the next run over the folder
  // finishes the update (or undoes it) from any step.
  platform::InterruptGuard interrupted(
      "\ninstaller: the update was interrupted; run the installer again to finish it\n", kExitInterrupted);
  // The narration sink is installed only for the span of DecodeMain, inside whatever Apply runs it
  // in.
  const uint32_t result = ui.Apply(bar, [&request, verbose] {
    Narration narration(verbose);
    ScopedNarrationSink scoped(narration);
    return decoder::DecodeMain(*request);
  });
  // The guard's message and status 130 cover only the decode.
  interrupted.Disarm();
  bar.Finish();

  if (result != 0) {
    ResultFacts facts;
    // The sentence the bar collected from the decoder's callbacks becomes the detail that
    // DescribeResult prefers to its own texts.
    facts.detail = ForDisplay(bar.detail());
    if (key_folder) facts.key_file = ShownPath(JoinPath(*key_folder, signature::kPublicKeyFileName));
    facts.keyed_header = summary.header_keyed;
    const Outcome outcome = DescribeResult(result, facts);
    std::string message;
    // The outcome's sentence has no final full stop, so one is added: "Update failed (error X):
    // some files could not be updated; ... fixed."
    Append(message, "Update failed (error %s): %s.", ResultCodeText(result).c_str(), outcome.sentence.c_str());
    ui.Done(false, message);
    return outcome.status;
  }
  const DecodeCounts& c = bar.counts();
  std::string message = "Updated '" + ShownPath(target) + "'";
  if (const auto version = ShownVersion(summary, summary.new_version)) message += " to version " + *version;
  // Counts are added only when the decoder reported them; otherwise the message ends after the
  // folder and version.
  if (c.reported) {
    Append(message, " (%" PRId64 " written, %" PRId64 " copied, %" PRId64 " deleted, %" PRId64 " unchanged)", c.written,
           c.copied, c.deleted, c.unchanged);
  }
  message += ".";
  ui.Done(true, message);
  return kExitUpdated;
}

}  // namespace bw::installer
