// info, keygen, sign and verify: the package tools that work on a package as
// a file rather than applying it.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "brambleworth_decoder.h"
#include "builder/workflow/package_contents.h"
#include "builder/workflow/report.h"
#include "cli/command_paths.h"
#include "cli/commands.h"
#include "cli/package_start.h"
#include "cli/progress_display.h"
#include "core/narration/narration.h"
#include "core/platform/crypto_library.h"
#include "core/platform/file.h"
#include "core/platform/fs.h"
#include "core/text/path.h"
#include "core/text/utf16.h"
#include "decoder/signature/package_signature.h"
#include "package/block_walk.h"
#include "package/byte_source.h"
#include "package/file_source.h"
#include "package/format_constants.h"
#include "package/front_binding.h"
#include "package/lanternhollow_header.h"
#include "package/package_check.h"
#include "package/package_front.h"
#include "signer/package_signer.h"

namespace bw::cli {
namespace {

using builder::IsoUtcTime;
using builder::PackageContents;
using builder::ReadPackageContents;
using builder::Report;
using builder::ReportCounts;
using builder::ReportLists;

// The decoder's result codes for the same failures, so a package refused by
// `info` or `verify` names the number `apply` would give.
constexpr uint32_t kCannotOpen = BW_DECODE_CANNOT_OPEN_PACKAGE;
// Used both when no package lies at the start offset and when the magic text does not match there.
constexpr uint32_t kBadPreamble = BW_DECODE_PRE_INITIAL_FAILED;
constexpr uint32_t kBadOptions = BW_DECODE_OPTIONS_FAILED;
constexpr uint32_t kZeroBlockSize = BW_DECODE_ZERO_BLOCK_BUFFER_SIZE;
constexpr uint32_t kBadHeader = BW_DECODE_HEADER_FAILED;
constexpr uint32_t kSignatureRefused = BW_DECODE_SIGNATURE_INVALID;

// Footer shared by sign and verify; verify puts it after kVerifyChecks.
constexpr char kSignatureCoverage[] =
    "A signature covers the package from P + 6993 + M to the end of the file (P the package "
    "offset, M the metadata size): in a package built with 'build --sign' that is every list "
    "and block, and a front binding the signer appends after the end marker. The binding holds "
    "a SHA-256 of the preamble, the options block, the metadata and the header record (all but "
    "the signature bytes), so changing any option of a signed package is caught too. Decoders "
    "that know nothing of the binding stop at the end marker and ignore it.\n";

constexpr char kVerifyChecks[] =
    "Every block is read: the new-file data is unpacked and checked against its CRC-32C, each delta "
    "record's header, streams and commands are checked as far as they can be without the OLD file, "
    "and the end marker's block count must match. A damaged package is named with the block where "
    "it goes wrong (exit status 1); an intact one exits with 0. PACKAGE may be a self-extracting "
    "installer: its package is found inside it, unless --offset says where it starts.\n\n";

// Help text for info and verify only. Sign uses its own help because it never searches an
// installer and takes 0 when no offset is given.
constexpr char kOffsetHelp[] =
    "Where the package starts inside the file (default: inside an installer, else 0)";

// Appended to the options and header failures in OpenPackage.
constexpr char kAgain[] = "; build or download the package again";

// The --offset value when it was given on the command line.
std::optional<uint64_t> OffsetGiven(const CLI::Option* option, uint64_t value) {
  // count() separates an explicit --offset 0 from the default 0. An explicit 0 therefore still
  // skips the installer search in FindPackageStart.
  return option->count() > 0 ? std::optional<uint64_t>(value) : std::nullopt;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// A package read up to and including its package-wide header.
struct OpenedPackage {
  std::string native_path;
  std::u16string path;
  // The package's absolute position in the file. The source reads relative to it, so every other
  // position here counts from the package, not the file.
  uint64_t start = 0;
  bool in_installer = false;  // the start was found inside a self-extracting installer
  // The size of the whole file, including any installer bytes before start.
  uint64_t file_size = 0;
  // `source` keeps a raw pointer to this file. Members are destroyed in reverse order, so `file`
  // outlives `source`; keep this declaration order.
  std::unique_ptr<platform::File> file;
  std::unique_ptr<package::FileSource> source;
  package::PackageFront front;
  // The header re-serialized after a successful read, for the signature routines that take raw
  // record bytes.
  std::array<uint8_t, package::kLanternhollowRecordSize> raw_record{};
  // Only changes the wording of a header failure when the header is keyed with a key file.
  bool key_loaded = false;

  // Relative to the package start. RunInfo adds `start` to show the absolute file position.
  uint64_t SignedStart() const { return signature::kSignedRangeBase + front.options.record.metadata_size; }
  // True when the header ends exactly where the signed range begins, with nothing stored between
  // them.
  bool SigningReady() const {
    return front.header_position + package::kLanternhollowHeaderSize == SignedStart();
  }
};

// Reads preamble, options and header, from `offset` or, without one, from
// where the package starts in the file (inside an installer, or at 0); on
// failure prints the error and returns the exit status through `exit_code`.
bool OpenPackage(const std::string& native_path, std::optional<uint64_t> offset, const std::string& key_folder,
                 OpenedPackage& out, int& exit_code) {
  out.native_path = native_path;
  out.path = SystemPath(native_path);
  const std::string name = Quoted(native_path);
  // A path that is not a plain file is refused with the decoder's open-failure code before any
  // installer search.
  if (const std::string why = NotAFileReason(native_path); !why.empty()) {
    exit_code = ReportError(kCannotOpen, "the package " + name + " " + why + "; name the package file");
    return false;
  }
  // On false, FindPackageStart has already printed the damaged-installer message and set
  // exit_code.
  if (!FindPackageStart(native_path, offset, out.start, out.in_installer, exit_code)) return false;
  const uint64_t start = out.start;
  // Opened again here because FindPackageStart returns true even when the file could not be
  // opened. The failure is reported here, naming the file as a package.
  auto opened = platform::OpenFile(out.path, platform::OpenMode::kRead);
  if (!opened) {
    exit_code = ReportError(kCannotOpen, "cannot open the package " + name + " (" + opened.status().message() +
                                             "); check that it is readable");
    return false;
  }
  out.file = std::move(*opened);
  out.file->Size(&out.file_size);
  // Reads through `source` start at `start`, so the front reader sees the package as if it began
  // at 0.
  out.source = std::make_unique<package::FileSource>(out.file.get(), start);
  package::KeyFileKey key{};
  // The loaded key is handed to the front reader so it can read a header keyed with the
  // publisher's public key.
  out.key_loaded = signature::LoadPublicKeyFileKeyBytes(SystemPath(key_folder), signature::kPublicKeyFileName,
                                                        key.data());
  // When start lies at or past the end of the file, nothing is read. The same branch then reports
  // that no package was found.
  const package::FrontRead read =
      start < out.file_size ? package::ReadPackageFront(*out.source, &key, out.front) : package::FrontRead{};
  // The checks follow the order the parts are read: preamble, magic, options, block size, header.
  // The first failing part decides the error code.
  if (start >= out.file_size || read.failed == package::FrontPart::kPreamble) {
    exit_code = ReportError(kBadPreamble, name + " holds no package at offset " + std::to_string(start) +
                                              " (the file has " + std::to_string(out.file_size) +
                                              " bytes); check --offset, or build the package again");
    return false;
  }
  if (read.failed == package::FrontPart::kMagic) {
    exit_code = ReportError(kBadPreamble, name + " is not a Brambleworth update package at offset " +
                                              std::to_string(start) +
                                              "; name a package, or give --offset where one starts in the file");
    return false;
  }
  if (read.failed == package::FrontPart::kOptions) {
    exit_code = ReportError(kBadOptions, "the options block of " + name + " is damaged" + kAgain);
    return false;
  }
  // Checked before the header failure. A zero block size is therefore reported even when the
  // header also failed to read.
  if (out.front.options.block_buffer_size == 0) {
    exit_code = ReportError(kZeroBlockSize, "the options block of " + name + " gives a block size of 0" + kAgain);
    return false;
  }
  if (read.failed == package::FrontPart::kHeader) {
    std::string why = "the package header of " + name + " is missing or damaged" + kAgain;
    // header_mode is an optional. Comparing an empty optional with a value yields false, so an
    // unread mode keeps the generic message.
    if (out.front.header_mode == package::kCipherModeKeyFile) {
      why = out.key_loaded ? "the package header of " + name +
                                 " is keyed with a public key other than the one in the key folder; give the "
                                 "publisher's key folder with --key-folder"
                           : "the package header of " + name +
                                 " is keyed with the publisher's public key, and no key file was found; give the "
                                 "folder holding Brambleworth_public_key.bin with --key-folder";
    }
    exit_code = ReportError(kBadHeader, why);
    return false;
  }
  // Serialized only after every check above has passed.
  out.raw_record = package::SerializeLanternhollowRecord(out.front.header);
  return true;
}

// Swallows every narration line while info builds its report.
class SilentSink final : public NarrationSink {
 public:
  void Write(std::string_view) override {}
};

std::string VersionText(const std::array<uint16_t, 4>& v) {
  return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
         std::to_string(v[3]);
}

// A kind that is neither MD5 nor SHA-256 is still shown, with its number: kind 9 gives "unknown
// (9)".
std::string DigestName(uint8_t kind) {
  if (kind == signature::kDigestMd5) return "MD5";
  if (kind == signature::kDigestSha256) return "SHA-256";
  return "unknown (" + std::to_string(kind) + ")";
}

// The build time the encoder stamps (UTC) in ISO 8601.
std::string BuildTime(const package::LanternhollowRecord& r) {
  // Each 32-bit field packs two 16-bit values. The date field passes its low half first, while
  // both time fields pass their high half first. For example, date_month_year 0x000C0005 passes 5,
  // then 12.
  return IsoUtcTime(r.date_month_year & 0xFFFF, r.date_month_year >> 16, r.time_day_hour >> 16,
                    r.time_day_hour & 0xFFFF, r.time_minute_second >> 16, r.time_minute_second & 0xFFFF);
}

struct BlockStatistics {
  // QTB1 counts sum the raw and stored lengths the block headers give, and `largest` tracks the
  // largest raw length.
  uint64_t qtb1_blocks = 0, qtb1_raw = 0, qtb1_stored = 0, qtb1_largest = 0;
  // QTB3 sizes are the whole record's span in the stream (end minus position), not a length from
  // its header.
  uint64_t qtb3_blocks = 0, qtb3_bytes = 0, qtb3_largest = 0;
  // Any block that is neither QTBE, QTB1 nor QTB3 is counted here, using its total_length.
  uint64_t qtb0_blocks = 0, qtb0_bytes = 0;
  bool trailer_found = false;
  uint32_t trailer_count = 0;
  // Filled in by RunInfo from the integrity check, never by WalkBlocks.
  std::string problem;  // why the package cannot be read whole; empty when it can
};

// Walks the block stream from the current position without unpacking it. The
// statistics say what was found; whether it is whole is the integrity check's.
BlockStatistics WalkBlocks(package::ByteSource& in) {
  BlockStatistics s;
  // Returns true for every block, so the walk never stops on this callback's account.
  const auto count = [&s](const package::WalkedBlock& block, package::ByteSource&) {
    const uint64_t size = block.end - block.position;
    if (block.tag == package::kTagQtbe) {
      s.trailer_found = true;
      s.trailer_count = block.trailer_count;
    } else if (block.tag == package::kTagQtb1) {
      ++s.qtb1_blocks;
      s.qtb1_raw += block.qtb1.raw_length;
      s.qtb1_stored += block.qtb1.stored_length;
      s.qtb1_largest = std::max<uint64_t>(s.qtb1_largest, block.qtb1.raw_length);
    } else if (block.tag == package::kTagQtb3) {
      ++s.qtb3_blocks;
      s.qtb3_bytes += size;
      s.qtb3_largest = std::max<uint64_t>(s.qtb3_largest, size);
    } else {
      ++s.qtb0_blocks;
      s.qtb0_bytes += block.qtb0.total_length;
    }
    return true;
  };
  package::WalkBlocks(in, count);
  return s;
}

// "block 3 at 70512: CAUSE", or "the lists at 6993: CAUSE".
std::string FaultText(const package::IntegrityFault& fault) {
  // Block 0 stands for the lists section. Any other number is shown as a block.
  const std::string where = fault.block == 0 ? "the lists" : "block " + std::to_string(fault.block);
  return where + " at " + std::to_string(fault.position) + ": " + Utf16ToUtf8(fault.what);
}

int RunInfo(const std::string& path, std::optional<uint64_t> offset, const std::string& key_folder, bool json,
            bool brief) {
  OpenedPackage p;
  int exit_code = 0;
  if (!OpenPackage(path, offset, key_folder, p, exit_code)) return exit_code;
  const std::string name = Quoted(path);
  package::ByteSource& in = *p.source;
  // The list readers narrate every entry for the decoder's log; the report
  // below says all of it in order.
  SilentSink silent;
  // The silencing lasts until `quiet` is destroyed at the end of RunInfo.
  ScopedNarrationSink quiet(silent);

  // What cannot be read is left out of the report, and what could be is
  // still shown before the error.
  PackageContents contents;
  std::string lists_why;
  // A nonzero result is a decoder result code, with its message in lists_why. The blocks are
  // walked only when the lists were read, because they follow the lists.
  const uint32_t lists_code = ReadPackageContents(in, name, contents, lists_why);
  BlockStatistics blocks;
  if (lists_code == 0) {
    // The walk moves the source past the blocks, so it must seek back to the end of the lists
    // before the integrity check reads them again.
    blocks = WalkBlocks(in);
    if (in.Seek(contents.end)) {
      // Uses a structure-depth check, where verify uses a full one. A fault is kept as text so the
      // report can still be printed first.
      if (const auto fault = package::CheckPackageIntegrity(in, p.front, package::CheckDepth::kStructure))
        blocks.problem = FaultText(*fault);
    } else {
      blocks.problem = "the blocks cannot be read";
    }
  }

  const OptionsRecord& o = p.front.options.record;
  const package::LanternhollowRecord& r = p.front.header;
  // The same calls produce either JSON or text, depending on `json`.
  Report report(json);
  report.BeginObject("");
  report.Field("package", path);
  // The absolute start, whether it came from --offset, the installer search, or 0.
  report.Field("offset", p.start);
  report.Field("file size", p.file_size);
  report.Field("installer", p.in_installer);

  report.BeginObject("preamble");
  report.Field("NEW version", VersionText(p.front.preamble.new_version));
  report.Field("OLD version", VersionText(p.front.preamble.old_version));
  // The braces turn each narrower field into uint64_t, so every numeric field goes through the
  // same overload.
  report.Field("format revision", uint64_t{p.front.preamble.revision});
  report.End();

  report.BeginObject("options");
  report.Field("block size", uint64_t{p.front.options.block_buffer_size});
  report.Field("coded options size", uint64_t{p.front.options.coded_size});
  report.Field("event log", o.create_event_log != 0);
  report.Field("backups", o.create_backups != 0);
  report.Field("backup folder", ForDisplay(Utf16ToUtf8(FromUnits(o.backup_folder))));
  report.Field("close application", o.close_application != 0);
  report.Field("application title", std::u16string(FromUnits(o.application_title)));
  report.Field("overrides allowed", o.overrides_allowed != 0);
  report.Field("rollback", o.rollback != 0);
  report.Field("delete legacy files", o.delete_legacy_files != 0);
  report.Field("always verify CRC", o.always_verify_crc != 0);
  report.Field("create empty folders", o.create_empty_folders != 0);
  report.Field("create zero-size files", o.create_zero_sized_files != 0);
  report.Field("metadata", o.metadata_present != 0);
  // The metadata name and sizes are reported only when the options say metadata is present.
  if (o.metadata_present != 0) {
    report.Field("metadata file", ForDisplay(Utf16ToUtf8(FromUnits(o.metadata_file_name))));
    report.Field("metadata size", uint64_t{o.metadata_size});
    report.Field("metadata stored size", uint64_t{o.metadata_stored_size});
  }
  report.End();

  report.BeginObject("header");
  report.Field("position", p.front.header_position);
  // Shows 0 when no cipher mode was read.
  report.Field("cipher mode", uint64_t{p.front.header_mode.value_or(0)});
  report.Field("built", BuildTime(r));
  report.Field("sable deltas", r.sable != 0);
  report.Field("OLD bytes", r.old_total_bytes);
  report.Field("NEW bytes", r.new_total_bytes);
  report.End();

  report.BeginObject("signature");
  // "signed" means the record asks for a check. A record with signed_flag set but a digest kind no
  // decoder checks shows signed false together with its digest, matching what verify refuses.
  const bool checked = signature::RecordRequestsCheck(p.raw_record.data());
  report.Field("signed", checked);
  if (r.signed_flag != 0) report.Field("digest", DigestName(r.digest_kind));
  // Made absolute by adding the package start, so it can be located in the file itself.
  report.Field("signed range start", p.start + p.SignedStart());
  report.Field("signing-ready layout", p.SigningReady());
  const package::FoundFrontBinding binding = package::FindFrontBinding(in);
  report.Field("front binding", binding.status == package::FrontBindingStatus::kPresent
                                    ? "present"
                                    : binding.status == package::FrontBindingStatus::kUnsupported
                                          ? "present, of an unknown version"
                                          : "absent");
  report.End();

  // When the lists could not be read, the report stops after the signature section. It is still
  // printed, then the error follows with the decoder's code.
  if (lists_code != 0) {
    const std::string text = report.Finish();
    std::fwrite(text.data(), 1, text.size(), stdout);
    return ReportError(lists_code, lists_why);
  }

  ReportCounts(report, contents);

  report.BeginObject("lists");
  report.Field("OLD file count", uint64_t{contents.old_list.files.size()});
  report.Field("NEW file count", uint64_t{contents.new_list.files.size()});
  report.Field("coded bytes", contents.coded_bytes);
  // The bytes between the end of the header plus the fixed lists prefix and the end of the lists.
  // For example, a header at 100 with lists ending at 1000 gives 900 minus both fixed sizes.
  report.Field("stored bytes", contents.end - p.front.header_position - package::kLanternhollowHeaderSize -
                                   package::kListsSectionFixedSize);
  report.End();

  report.BeginObject("blocks");
  report.Field("QTB1 blocks", blocks.qtb1_blocks);
  report.Field("QTB1 raw bytes", blocks.qtb1_raw);
  report.Field("QTB1 stored bytes", blocks.qtb1_stored);
  report.Field("QTB1 largest raw", blocks.qtb1_largest);
  report.Field("QTB3 records", blocks.qtb3_blocks);
  report.Field("QTB3 bytes", blocks.qtb3_bytes);
  report.Field("QTB3 largest", blocks.qtb3_largest);
  report.Field("QTB3 NEW bytes rebuilt", r.qtb3_new_bytes);
  // The QTB0 fields appear only when such blocks were found.
  if (blocks.qtb0_blocks > 0) {
    report.Field("QTB0 blocks", blocks.qtb0_blocks);
    report.Field("QTB0 bytes", blocks.qtb0_bytes);
  }
  report.Field("end marker", blocks.trailer_found);
  // The block count is shown only with the end marker, since it is read from that marker.
  if (blocks.trailer_found) report.Field("block count", uint64_t{blocks.trailer_count});
  if (!blocks.problem.empty()) report.Field("problem", blocks.problem);
  report.End();

  // --brief drops only the file and folder lists; counts and blocks stay.
  if (!brief) ReportLists(report, contents);
  const std::string text = report.Finish();
  std::fwrite(text.data(), 1, text.size(), stdout);
  // The full report has already been printed, so a damaged block stream still shows everything
  // readable before the failure and its nonzero status.
  if (!blocks.problem.empty()) {
    return ReportFailure("the package " + name + " cannot be read whole: " + blocks.problem +
                         "; build or download the package again");
  }
  return kExitOk;
}

int RunKeygen(const std::string& private_key, const std::string& public_key_file, bool quiet) {
  // The key folder usually does not exist yet the first time.
  for (const std::string* path : {&private_key, &public_key_file}) {
    // A bare file name has an empty parent, and no folder is created for it.
    const std::u16string folder(ParentPath(SystemPath(*path)));
    if (!folder.empty() && !platform::CreateDirectories(folder).ok())
      return ReportError(signing::kSignCannotWriteKey, "cannot create the folder '" + ShownPath(folder) +
                                                           "'; check that its parent is writable");
  }
  const signing::SignResult result = signing::GenerateKeyPair(SystemPath(private_key), SystemPath(public_key_file));
  // Signer errors keep their own result codes and messages.
  if (result.code != signing::kSignOk) return ReportError(result.code, result.message);
  if (!quiet) {
    std::printf(
        "Private key: %s (keep it secret; it signs packages)\n"
        "Public-key file: %s (ship it as Brambleworth_public_key.bin in the decoder's key folder)\n",
        private_key.c_str(), public_key_file.c_str());
  }
  return kExitOk;
}

int RunSign(const std::string& path, const std::string& private_key, const std::string& digest, uint64_t offset,
            bool quiet) {
  for (const std::string* file : {&path, &private_key}) {
    if (const std::string why = NotAFileReason(*file); !why.empty())
      return ReportFailure(Quoted(*file) + " " + why + "; check the path");
  }
  // Any value other than "md5" gives SHA-256. The option's check admits only these two.
  const uint8_t kind = digest == "md5" ? signature::kDigestMd5 : signature::kDigestSha256;
  // The offset is used exactly as given, with no installer search and no check of the file's
  // contents here.
  const signing::SignResult result =
      signing::SignPackageFile(SystemPath(path), offset, SystemPath(private_key), kind);
  if (result.code != signing::kSignOk) return ReportError(result.code, result.message);
  if (!quiet) {
    std::printf(
        "Signed %s with %s; the signature covers every list and block, and binds the options and header.\n",
        Quoted(path).c_str(), DigestName(kind).c_str());
  }
  return kExitOk;
}

// "'x.bwp' is intact: 4 blocks (3 of new-file data, 1 delta record), each checked".
std::string IntactText(const std::string& name, const package::IntegrityTally& t) {
  // For example, count(1, "block", "blocks") gives "1 block", and 4 gives "4 blocks".
  const auto count = [](uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  std::string text = name + " is intact: " + count(t.blocks, "block", "blocks") + " (" +
                     std::to_string(t.data_blocks) + " of new-file data, " +
                     count(t.delta_records, "delta record", "delta records");
  // Copy blocks are mentioned only when there are any, inside the same parenthesis.
  if (t.copy_blocks > 0) text += ", " + count(t.copy_blocks, "copy block", "copy blocks");
  text += "), each checked";
  if (t.keyed_records > 0) {
    text += "; " + count(t.keyed_records, "delta record is", "delta records are") +
            " keyed with a key file, so only its length was checked";
  }
  // A delta record carries its checksum over the file it builds, so the
  // bytes it adds are proven only against the installed version: say so,
  // rather than let "intact" promise more than was checked.
  if (t.delta_records > 0)
    text += ".\nThe bytes the delta records add are proven against the installed version when the update is "
            "applied, which lands nothing unless every rebuilt file checks out";
  return text + ".\n";
}

int RunVerify(const std::string& path, const std::string& key_folder, std::optional<uint64_t> offset, bool quiet) {
  OpenedPackage p;
  int exit_code = 0;
  if (!OpenPackage(path, offset, key_folder, p, exit_code)) return exit_code;
  const std::string name = Quoted(path);
  // Whole first: a signature check says only that something changed, this
  // says where.
  package::ByteSource& in = *p.source;
  // As in FaultText, block 0 means the lists section. Each fault ends the command through
  // ReportFailure.
  const auto damaged = [&name](const package::IntegrityFault& fault) {
    const std::string where = fault.block == 0 ? "in its lists" : "at block " + std::to_string(fault.block);
    return ReportFailure("the package " + name + " is damaged " + where + " (" + Utf16ToUtf8(fault.what) +
                         "); download it again");
  };
  // The lists section is checked before the full block check. A damaged list stops the command
  // before any block is read.
  if (const auto fault = package::CheckListsSection(in)) return damaged(*fault);
  package::IntegrityTally tally;
  // The full depth also fills `tally`, which feeds the intact message.
  if (const auto fault = package::CheckPackageIntegrity(in, p.front, package::CheckDepth::kFull, &tally))
    return damaged(*fault);
  // Printed before any signature check, so a refused signature still follows the line saying the
  // package is intact.
  if (!quiet) std::fputs(IntactText(name, tally).c_str(), stdout);
  // Without --key-folder, only integrity is checked.
  if (key_folder.empty()) return kExitOk;
  // False in two cases: the header is not signed, or it names a digest kind no decoder checks. The
  // message tells them apart by signed_flag.
  if (!signature::RecordRequestsCheck(p.raw_record.data())) {
    const std::string why = p.front.header.signed_flag == 0
                                ? " is not signed, so there is nothing to verify; sign it with 'brambleworth sign'"
                                : " names digest kind " + std::to_string(p.front.header.digest_kind) +
                                      ", which no decoder checks; sign it again with 'brambleworth sign'";
    return ReportError(kSignatureRefused, name + why);
  }
  // Checked before validation, so a missing cryptography library gets its own reason instead of a
  // generic mismatch.
  if (std::string why; !platform::CryptographyAvailable(why))
    return ReportError(kSignatureRefused, "the signature of " + name + " cannot be checked: " + why);
  const uint32_t code = signature::ValidatePackageSignature(
      p.path, p.start, p.front.options.record.metadata_size, p.raw_record.data(), SystemPath(key_folder), true);
  if (code != signature::kValid) {
    std::string why;
    // Each known result code gets its own advice. Every other code falls to the content-and-key
    // mismatch message.
    switch (code) {
      case signature::kKeyFileBad:
        why = "the key file Brambleworth_public_key.bin in " + Quoted(key_folder) +
              " is missing, shorter than 53 bytes or lacks its QSPK tag; give the folder that holds the "
              "publisher's public-key file";
        break;
      case signature::kDigestFailed:
        why = "the signed range of " + name + " could not be read; check that the file is complete";
        break;
      case signature::kNoPackageFile: why = "the package " + name + " cannot be opened; check the path"; break;
      case signature::kFrontChanged:
        why = "the signature of " + name +
              " is valid, but its options or header changed after signing; do not install it, and get the "
              "package from the publisher again";
        break;
      case signature::kFrontBindingMissing:
        why = name +
              " was signed by an older signer without a front binding, so its options and header are not "
              "covered; sign it again with 'brambleworth sign'";
        break;
      default:
        why = "the signature of " + name +
              " does not match its content and the public key; do not install it, and get the package from "
              "the publisher again";
        break;
    }
    return ReportError(kSignatureRefused, why);
  }
  if (!quiet) {
    // The digest name comes from the header, so it matches what was validated.
    std::printf("Signature of %s is valid (%s), and it binds the options and header.\n", name.c_str(),
                DigestName(p.front.header.digest_kind).c_str());
  }
  return kExitOk;
}

// -v sends the narration of the checks to standard error; -q leaves only errors.
struct Verbosity {
  bool verbose = false;
  bool quiet = false;
};

// keygen and sign pass false because they do not narrate: they get only -q, and -v is not accepted
// on them.
void AddVerbosity(CLI::App& command, Verbosity& v, bool narrates) {
  CLI::Option* quiet = command.add_flag("-q,--quiet", v.quiet, "print nothing but errors");
  if (narrates) {
    command.add_flag("-v,--verbose", v.verbose, "show the narration of the checks on standard error")
        ->excludes(quiet);
  }
}

// Runs `body` with the narration routed as `v` asks.
template <typename Body>
int WithNarration(const Verbosity& v, Body&& body) {
  // The route lives until body returns, so narration stays routed for the whole check. Without -v
  // it is never opened.
  NarrationRoute route;
  std::string error;
  // Narration goes to standard error with no log file. If the route cannot be opened, the command
  // fails before running.
  if (v.verbose && !route.Open(true, {}, error)) return ReportFailure(error);
  return body();
}

}  // namespace

void RegisterPackageToolCommands(CLI::App& app, int& exit_code) {
  struct Options {
    std::string package, key, key_folder, digest = "sha256", private_key, public_key_file;
    uint64_t offset = 0;
    bool json = false, brief = false;
    Verbosity verbosity;
  };
  // Held by shared_ptr so each callback's copy keeps the parsed values alive after registration
  // returns. All four subcommands write into this one struct.
  auto options = std::make_shared<Options>();

  CLI::App* info = app.add_subcommand("info", "Show what a package holds: versions, options, counts, lists, blocks");
  info->add_option("PACKAGE", options->package, "The package file, or an installer that carries one")->required();
  // The Option pointer is kept so the callback can tell a given --offset from the default.
  CLI::Option* info_offset = info->add_option("--offset", options->offset, kOffsetHelp);
  info->add_option("--key-folder", options->key_folder,
                   "Folder of Brambleworth_public_key.bin, for a header keyed with it");
  info->add_flag("--json", options->json, "Print JSON instead of text (the schema is in the README)");
  info->add_flag("--brief", options->brief, "Leave out the file and folder lists");
  info->footer(
      "PACKAGE may be a self-extracting installer; its package is found inside it. Exit status: 0 the\n"
      "package can be read whole; 1 it cannot (what could be read is still shown, then the error).\n");
  // exit_code is captured by reference, so it must outlive the parse that runs this callback.
  info->callback([options, info_offset, &exit_code] {
    exit_code = RunInfo(options->package, OffsetGiven(info_offset, options->offset), options->key_folder,
                        options->json, options->brief);
  });

  CLI::App* keygen = app.add_subcommand(
      "keygen", "Make a P-384 key pair: a PEM private key and the public-key file for the key folder");
  keygen->add_option("PRIVATE_KEY", options->private_key, "PEM private key to create (must not exist)")->required();
  keygen->add_option("PUBLIC_KEY_FILE", options->public_key_file, "Public-key file to write")->required();
  AddVerbosity(*keygen, options->verbosity, false);
  keygen->callback([options, &exit_code] {
    exit_code = RunKeygen(options->private_key, options->public_key_file, options->verbosity.quiet);
  });

  CLI::App* sign = app.add_subcommand("sign", "Sign a package in place with a P-384 private key");
  sign->footer(kSignatureCoverage);
  sign->add_option("PACKAGE", options->package, "The package file, built with 'build --sign'")->required();
  sign->add_option("--key", options->key, "PEM private key")->required();
  sign->add_option("--digest", options->digest, "Digest of the signed range")
      ->check(CLI::IsMember({"sha256", "md5"}));
  // Unlike info and verify, sign does not use OffsetGiven: the value, 0 by default, goes straight
  // to the signer.
  sign->add_option("--offset", options->offset, "Where the package starts inside the file (default 0)");
  AddVerbosity(*sign, options->verbosity, false);
  sign->callback([options, &exit_code] {
    exit_code = RunSign(options->package, options->key, options->digest, options->offset, options->verbosity.quiet);
  });

  CLI::App* verify = app.add_subcommand(
      "verify", "Check that a package is whole, and with --key-folder its signature, without applying it");
  // verify's footer is its checks followed by the signature coverage shared with sign.
  verify->footer(std::string(kVerifyChecks) + kSignatureCoverage);
  verify->add_option("PACKAGE", options->package, "The package file, or an installer that carries one")->required();
  verify->add_option("--key-folder", options->key_folder,
                     "Folder holding Brambleworth_public_key.bin: check the publisher's signature too");
  CLI::Option* verify_offset = verify->add_option("--offset", options->offset, kOffsetHelp);
  AddVerbosity(*verify, options->verbosity, true);
  verify->callback([options, verify_offset, &exit_code] {
    // Only verify runs through WithNarration, since it is the only subcommand here that accepts
    // -v.
    exit_code = WithNarration(options->verbosity, [&] {
      return RunVerify(options->package, options->key_folder, OffsetGiven(verify_offset, options->offset),
                       options->verbosity.quiet);
    });
  });
}

}  // namespace bw::cli
