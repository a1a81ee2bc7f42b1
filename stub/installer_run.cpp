#include "stub/installer_run.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "brambleworth_decoder.h"
#include "core/narration/narration.h"
#include "core/platform/file.h"
#include "core/platform/fs.h"
#include "core/platform/native_path.h"
#include "core/platform/process.h"
#include "core/platform/system_path.h"
#include "core/platform/terminal.h"
#include "core/text/path.h"
#include "core/text/utf16.h"
#include "decoder/run_frame.h"
#include "decoder/signature/signature_constants.h"
#include "stub/crypto_on_demand.h"
#include "stub/package_summary.h"
#include "stub/payload.h"
#include "stub/progress_bar.h"

namespace bw::installer {
namespace {

constexpr char kUsageText[] =
    "\n"
    "Updates the folder this installer is in (or DIR) to the new version it\n"
    "carries. Files the update does not name are left alone, and nothing is\n"
    "changed unless the folder holds the version the update was made for.\n"
    "\n"
    "  --target DIR  update DIR instead of the installer's own folder\n"
    "  --yes         apply without asking first\n"
    "  --info        print the installer's settings and what the update\n"
    "                carries, and change nothing\n"
    "  --verbose     print the decoder's own account of every step\n"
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
    "Exit status: 0 updated, 1 the update failed or was refused, 2 bad\n"
    "arguments or target, 3 the installer file is damaged, 4 declined.\n";

struct Arguments {
  bool help = false;
  bool info = false;
  bool yes = false;
  bool verbose = false;
  std::optional<std::string> target;
};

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
    } else if (arg == "--target") {
      if (i + 1 >= argc) {
        error = "--target needs a folder";
        return std::nullopt;
      }
      a.target = args[++i];
    } else if (arg.starts_with("--target=")) {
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

// The record's texts may name one another ("(C) $COMPANY_NAME$"); the
// installer is where such references are filled in.
std::string Expand(std::u16string_view text, const InstallerSettingsRecord& r, std::u16string_view target) {
  const std::pair<std::u16string_view, std::u16string_view> names[] = {
      {u"$PRODUCT_NAME$", FromUnits(r.product_name)},   {u"$COMPANY_NAME$", FromUnits(r.company_name)},
      {u"$PURCHASE_LINK$", FromUnits(r.purchase_link)}, {u"$PRODUCT_COPYRIGHT$", FromUnits(r.copyright)},
      {u"$INSTALL_PATH$", target},
  };
  std::u16string out(text);
  // A few rounds fill in references inside references; a loop between texts
  // stops there.
  for (int round = 0; round < 3; ++round) {
    bool changed = false;
    for (const auto& [name, value] : names) {
      for (size_t at = out.find(name); at != std::u16string::npos; at = out.find(name, at + value.size())) {
        out.replace(at, name.size(), value);
        changed = true;
      }
    }
    if (!changed) break;
  }
  return Utf16ToUtf8(out);
}

const char* OnOff(uint8_t flag) { return flag != 0 ? "on" : "off"; }

// A sentence for each result a customer may meet.
std::string Explain(uint32_t code) {
  switch (code) {
    case BW_DECODE_BLOCK_COUNT_MISMATCH: return "the update finished, but the package's block count does not match: it may be damaged";
    case BW_RESULT_OUT_OF_MEMORY: return "out of memory";
    case BW_DECODE_SIGNATURE_INVALID:
      return "the update's signature does not verify with the public-key file, or the update was changed after "
             "signing; nothing was changed";
    case BW_DECODE_BLOCK_CRC_MISMATCH: return "the update's data is damaged (a block checksum does not match)";
    case BW_DECODE_CANNOT_OPEN_PACKAGE: return "the installer's own file could not be opened";
    case BW_DECODE_HEADER_FAILED: return "the update's header is damaged, or needs the public-key file, which is missing";
    case BW_DECODE_LISTS_SECTION_FAILED:
    case BW_DECODE_OLD_LIST_FAILED:
    case BW_DECODE_NEW_LIST_FAILED:
    case BW_DECODE_EMPTY_FOLDER_LIST_FAILED:
    case BW_DECODE_ZERO_SIZE_LIST_FAILED: return "the update's file lists are damaged";
    case BW_DECODE_PRE_INITIAL_FAILED:
    case BW_DECODE_OPTIONS_FAILED:
    case BW_DECODE_PRE_READ_FAILED: return "the update's start is damaged";
    case BW_DECODE_NOT_ENOUGH_DISK_SPACE: return "not enough free disk space";
    case BW_DECODE_REPLACE_FAILED: return "a file could not be replaced (is it in use or read-only?)";
    case BW_DECODE_UNSAFE_PATH: return "the update names a path outside the folder; nothing was changed";
    case BW_DECODE_UPDATE_ERRORS: return "some files could not be updated; run the installer again once the cause is fixed";
    case BW_DECODE_ROLLBACK_SWAP_FAILED: return "the new version could not be put in place; the folder keeps the previous one";
    case BW_DECODE_WRONG_FOLDER:
      return "the folder does not hold the version this update is for; nothing was changed";
    case BW_DECODE_RESULT_UNVERIFIED:
      return "the folder does not match the new version after the update; run the installer again";
    case BW_DECODE_UNSIGNED_REFUSED:
      return "a public-key file is present but the update is not signed; nothing was changed";
    case BW_DECODE_LINK_IN_PATH: return "a path of the update passes through a link inside the folder; nothing was changed";
    case BW_DECODE_TARGET_BUSY: return "another update is working on the folder; nothing was changed";
    case BW_DECODE_NEEDS_LEGACY_DELETION:
      return "the update would have to delete an item it may not delete; nothing was changed";
    case BW_DECODE_PACKAGE_ENDED_EARLY: return "the update ends early: the installer is cut short or damaged";
    default: return "the update failed";
  }
}

std::optional<std::u16string> FindKeyFolder(std::u16string_view installer_folder, std::u16string_view target) {
  for (const std::u16string_view folder : {installer_folder, target}) {
    if (platform::IsRegularFile(JoinPath(folder, signature::kPublicKeyFileName))) return std::u16string(folder);
  }
  return std::nullopt;
}

class Narration final : public NarrationSink {
 public:
  explicit Narration(bool shown) : shown_(shown) {}
  void Write(std::string_view utf8) override {
    if (shown_) std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  }

 private:
  bool shown_;
};

struct Installer {
  std::u16string path;    // the installer's own file
  std::u16string folder;  // the folder it is in
  std::unique_ptr<platform::File> file;
  Payload payload;
};

BannerLines Banner(const InstallerSettingsRecord& r, std::u16string_view target) {
  const std::pair<uint8_t, std::u16string_view> lines[] = {
      {r.show_product_name, FromUnits(r.product_name)},
      {r.show_company_name, FromUnits(r.company_name)},
      {r.show_purchase_link, FromUnits(r.purchase_link)},
      {r.show_copyright, FromUnits(r.copyright)},
  };
  BannerLines banner;
  for (size_t i = 0; i < banner.size(); ++i) {
    if (lines[i].first != 0) banner[i] = Expand(lines[i].second, r, target);
  }
  return banner;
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
  va_list measure;
  va_copy(measure, args);
  const int n = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (n > 0) {
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data() + at, static_cast<size_t>(n) + 1, format, args);
    out.resize(at + static_cast<size_t>(n));
  }
  va_end(args);
}

std::string InfoText(const Installer& in, const PackageSummary& s, std::u16string_view target,
                     const std::optional<std::u16string>& key_folder) {
  std::string out;
  const InstallerSettingsRecord& r = in.payload.record;
  Append(out, "Installer:      %s\n", ShownPath(in.path).c_str());
  Append(out, "                stub %" PRIu64 " bytes, settings checked, update package %" PRIu64
              " bytes from offset %" PRIu64 "\n",
              in.payload.stub_size, in.payload.package_size, in.payload.package_start);
  Append(out, "Built:          %04u-%02u-%02u %02u:%02u:%02u UTC\n", r.time_month_year & 0xFFFFu,
              r.time_month_year >> 16, r.time_day_hour >> 16, r.time_day_hour & 0xFFFFu, r.time_minute_second >> 16,
              r.time_minute_second & 0xFFFFu);
  const std::pair<const char*, std::pair<uint8_t, std::u16string_view>> texts[] = {
      {"Product name:", {r.show_product_name, FromUnits(r.product_name)}},
      {"Company name:", {r.show_company_name, FromUnits(r.company_name)}},
      {"Purchase link:", {r.show_purchase_link, FromUnits(r.purchase_link)}},
      {"Copyright:", {r.show_copyright, FromUnits(r.copyright)}},
  };
  for (const auto& [label, line] : texts) {
    Append(out, "%-15s \"%s\"%s\n", label, Utf16ToUtf8(line.second).c_str(), line.first != 0 ? "" : " (not shown)");
  }
  Append(out, "Switches:       backup %s, log %s, rollback %s, threading %s, choosing the folder %s\n",
              OnOff(r.create_backup), OnOff(r.create_log), OnOff(r.rollback), OnOff(r.threading),
              OnOff(r.allow_browse));
  Append(out, "Target folder:  %s\n", ShownPath(target).c_str());
  Append(out, "Public key:     %s\n",
              key_folder ? ShownPath(JoinPath(*key_folder, signature::kPublicKeyFileName)).c_str() : "none");
  if (!s.front_read) {
    Append(out, "Update:         its start cannot be read (damaged)\n");
    return out;
  }
  Append(out, "Update:         version %s to %s\n", VersionText(s.old_version).c_str(),
              VersionText(s.new_version).c_str());
  const OptionsRecord& o = s.options;
  Append(out, "Its options:    backup %s, rollback %s, legacy deletion %s, always verify %s, log %s, "
              "the installer may change them: %s\n",
              OnOff(o.create_backups), OnOff(o.rollback), OnOff(o.delete_legacy_files), OnOff(o.always_verify_crc),
              OnOff(o.create_event_log), o.overrides_allowed != 0 ? "yes" : "no");
  if (!s.header_read) {
    Append(out, "Contents:       the header cannot be read%s\n",
                key_folder ? " (damaged, or keyed to another public key)" : " (it may need the public-key file)");
    return out;
  }
  const auto& h = s.header;
  using H = package::LanternhollowRecord;
  Append(out, "Contents:       %u new, %u updated, %u copied, %u unchanged files; %u empty folders, "
              "%u zero-size files\n",
              h.action_counts[H::kCountNew], h.action_counts[H::kCountUpd],
              h.action_counts[H::kCountCpy1] + h.action_counts[H::kCountCpy2], h.action_counts[H::kCountSame],
              h.empty_folder_count, h.zero_size_count);
  Append(out, "                %" PRIu64 " bytes before, %" PRIu64 " bytes after\n", h.old_total_bytes,
              h.new_total_bytes);
  const char* digest = h.digest_kind == 16 ? "MD5" : h.digest_kind == 17 ? "SHA-256" : "unknown digest";
  if (h.signed_flag != 0) {
    Append(out, "Signed:         yes (%s)\n", digest);
  } else {
    Append(out, "Signed:         no\n");
  }
  return out;
}

std::string Question(const InstallerSettingsRecord& r, const PackageSummary& s, std::u16string_view target) {
  const std::u16string_view product = FromUnits(r.product_name);
  std::string what = product.empty() ? std::string("the new version") : Expand(product, r, target);
  if (s.front_read) what += " " + VersionText(s.new_version);
  return "Update '" + ShownPath(target) + "' to " + what + "?";
}

int Stop(InstallerUi& ui, int status, const std::string& sentence) {
  ui.Stop(sentence);
  return status;
}

std::string Usage() {
  return "Usage: installer [--yes] [--target DIR] [--info] [--verbose] [--help]\n";
}

}  // namespace

bool WantsUnattended(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(), [](const std::string& a) { return a == "--yes" || a == "-y"; });
}

int RunInstaller(const std::vector<std::string>& args, InstallerUi& ui) {
  std::string error;
  const std::optional<Arguments> arguments = ParseArguments(args, error);
  if (!arguments) {
    ui.Stop(error + "\n" + Usage());
    return kExitUsage;
  }
  const Arguments& a = *arguments;
  if (a.help) {
    ui.Show(Usage() + kUsageText);
    return kExitUpdated;
  }

  Installer in;
  auto own_path = platform::ExecutablePath();
  if (!own_path.ok()) return Stop(ui, kExitDamaged, "cannot find the installer's own file");
  in.path = WithBackslashes(*own_path);
  in.folder = std::u16string(ParentPath(in.path));
  auto opened = platform::OpenFile(in.path, platform::OpenMode::kRead);
  if (!opened.ok()) return Stop(ui, kExitDamaged, "cannot read the installer's own file '" + ShownPath(in.path) + "'");
  in.file = std::move(*opened);
  const LocatedPayload located = LocatePayload(*in.file);
  if (located.status != PayloadStatus::kOk) {
    return Stop(ui, kExitDamaged,
                "'" + ShownPath(in.path) + "': " + DescribePayloadStatus(located.status) + ". Nothing was changed.");
  }
  in.payload = located.payload;
  const InstallerSettingsRecord& record = in.payload.record;

  const std::u16string target =
      a.target ? platform::SystemPath(platform::ToNativePath(Utf8ToUtf16(*a.target))) : in.folder;
  if (!platform::IsDirectory(target)) {
    return Stop(ui, kExitUsage, "the folder '" + ShownPath(target) + "' does not exist. Nothing was changed.");
  }
  const std::optional<std::u16string> key_folder = FindKeyFolder(in.folder, target);
  const PackageSummary summary = ReadPackageSummary(*in.file, in.payload.package_start, key_folder.value_or(u""));

  if (a.info) {
    ui.Show(InfoText(in, summary, target, key_folder));
    return kExitUpdated;
  }

  ui.Begin(record, Banner(record, target));
  if (!a.yes && ui.CanAsk() && !ui.Ask(Question(record, summary, target))) {
    ui.Done(false, "Nothing was changed.");
    return kExitDeclined;
  }
  if (key_folder && !CryptoAvailable(error)) {
    ui.Done(false, "The update is to be checked with the public key in '" + ShownPath(*key_folder) + "', but " +
                       error + "; nothing was changed.");
    return kExitFailed;
  }

  auto request = std::make_unique<DecodeRequest>();
  *request = DecodeRequest{};
  // Without a key file beside the installer or in the target the decoder
  // would look in the current folder; the installer's folder is where one
  // would have been put.
  if (!ToUnits(in.path, request->package_path) || !ToUnits(target, request->old_folder) ||
      !ToUnits(target, request->new_folder) || !ToUnits(key_folder.value_or(in.folder), request->key_folder)) {
    ui.Done(false, "A path is longer than 319 characters; nothing was changed.");
    return kExitUsage;
  }
  request->package_start = static_cast<uint32_t>(in.payload.package_start);
  if (key_folder) request->flags |= BW_DECODE_FLAG_REQUIRE_SIGNATURE;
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
  ProgressBar bar(stdout, terminal && !a.verbose);
  request->progress_enabled = 1;
  request->callback = &ProgressBar::Callback;
  request->user_data = reinterpret_cast<uint64_t>(&bar);
  const bool verbose = a.verbose;
  const uint32_t result = ui.Apply(bar, [&request, verbose] {
    Narration narration(verbose);
    ScopedNarrationSink scoped(narration);
    return decoder::DecodeMain(*request);
  });
  bar.Finish();

  if (result != 0) {
    std::string sentence = bar.detail().empty() ? Explain(result) : ForDisplay(bar.detail());
    const bool key_may_help = result == BW_DECODE_SIGNATURE_INVALID || (summary.front_read && !summary.header_read);
    if (!key_folder && key_may_help) {
      sentence += " (no public-key file Brambleworth_public_key.bin was found beside the installer or in the "
                  "target folder)";
    }
    std::string message;
    Append(message, "Update failed (error %" PRIu32 "): %s", result, sentence.c_str());
    ui.Done(false, message);
    return kExitFailed;
  }
  const DecodeCounts& c = bar.counts();
  std::string message = "Updated '" + ShownPath(target) + "'";
  if (summary.front_read) message += " to version " + VersionText(summary.new_version);
  if (c.reported) {
    Append(message, " (%" PRId64 " written, %" PRId64 " copied, %" PRId64 " deleted, %" PRId64 " unchanged)", c.written,
           c.copied, c.deleted, c.unchanged);
  }
  message += ".";
  ui.Done(true, message);
  return kExitUpdated;
}

}  // namespace bw::installer
