// info, keygen, sign and verify: the package tools that work on a package as
// a file rather than applying it.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_paths.h"
#include "cli/commands.h"
#include "core/narration/narration.h"
#include "core/platform/file.h"
#include "core/platform/fs.h"
#include "core/platform/native_path.h"
#include "core/text/path.h"
#include "core/text/utf16.h"
#include "decoder/signature/package_signature.h"
#include "decoder/signature/package_signer.h"
#include "package/block_stream.h"
#include "package/byte_io.h"
#include "package/byte_source.h"
#include "package/delta_record_format.h"
#include "package/file_entry.h"
#include "package/file_source.h"
#include "package/format_constants.h"
#include "package/front_binding.h"
#include "package/lanternhollow_header.h"
#include "package/lists_section.h"
#include "package/options_block.h"
#include "package/path_lists.h"
#include "package/pre_initial_header.h"

namespace bw::cli {
namespace {

// The decoder's result codes for the same failures, so a package refused by
// `info` or `verify` names the number `apply` would give.
constexpr uint32_t kCannotOpen = 4128;
constexpr uint32_t kBadPreamble = 4144;
constexpr uint32_t kBadOptions = 4145;
constexpr uint32_t kZeroBlockSize = 4151;
constexpr uint32_t kBadHeader = 4130;
constexpr uint32_t kSignatureRefused = 700;
constexpr uint32_t kBadLists = 4133;
constexpr uint32_t kBadOldList = 4134;
constexpr uint32_t kBadNewList = 4135;
constexpr uint32_t kBadEmptyFolders = 4136;
constexpr uint32_t kBadZeroSize = 4137;

constexpr char kSignatureCoverage[] =
    "A signature covers the package from P + 6993 + M to the end of the file (P the package "
    "offset, M the metadata size): in a package built with 'build --sign' that is every list "
    "and block, and a front binding the signer appends after the end marker. The binding holds "
    "a SHA-256 of the preamble, the options block, the metadata and the header record (all but "
    "the signature bytes), so changing any option of a signed package is caught too. Decoders "
    "that know nothing of the binding stop at the end marker and ignore it.\n";


int Fail(uint32_t code, const std::string& sentence) { return ReportError(code, sentence); }

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// A package read up to and including its package-wide header.
struct OpenedPackage {
  std::string native_path;
  std::u16string path;
  uint64_t start = 0;
  uint64_t file_size = 0;
  std::unique_ptr<platform::File> file;
  std::unique_ptr<package::FileSource> source;
  package::PreInitialHeader preamble;
  package::OptionsBlock options;
  uint64_t header_position = 0;
  uint8_t header_mode = 0;
  package::LanternhollowRecord record;
  std::array<uint8_t, package::kLanternhollowRecordSize> raw_record{};
  bool key_loaded = false;

  uint64_t SignedStart() const { return signature::kSignedRangeBase + options.record.metadata_size; }
  bool SigningReady() const { return header_position + package::kLanternhollowHeaderSize == SignedStart(); }
};

// Reads preamble, options and header; on failure prints the error and returns
// the exit status through `exit_code`.
bool OpenPackage(const std::string& native_path, uint64_t start, const std::string& key_folder,
                 OpenedPackage& out, int& exit_code) {
  out.native_path = native_path;
  out.path = SystemPath(native_path);
  out.start = start;
  const std::string name = Quoted(native_path);
  auto opened = platform::OpenFile(out.path, platform::OpenMode::kRead);
  if (!opened) {
    exit_code = Fail(kCannotOpen, "cannot open the package " + name + ": " + opened.status().message());
    return false;
  }
  out.file = std::move(*opened);
  out.file->Size(&out.file_size);
  out.source = std::make_unique<package::FileSource>(out.file.get(), start);
  package::ByteSource& in = *out.source;
  if (start >= out.file_size || !in.Seek(0) || package::ReadPreInitialHeader(in, out.preamble) != 0) {
    exit_code = Fail(kBadPreamble, name + " holds no package preamble at offset " + std::to_string(start) +
                                       " (the file has " + std::to_string(out.file_size) + " bytes)");
    return false;
  }
  if (!package::HasMagicText(out.preamble)) {
    exit_code = Fail(kBadPreamble, name + " is not a Brambleworth update package at offset " +
                                       std::to_string(start) + " (its first bytes are not the package tag)");
    return false;
  }
  if (const uint32_t code = package::ReadOptionsBlock(in, out.options); code != 0) {
    exit_code = Fail(kBadOptions, "the options block of " + name + " is damaged (reader code " +
                                      std::to_string(code) + ")");
    return false;
  }
  if (out.options.block_buffer_size == 0) {
    exit_code = Fail(kZeroBlockSize, "the options block of " + name + " gives a block size of 0");
    return false;
  }
  out.header_position = in.Position();
  package::KeyFileKey key{};
  out.key_loaded = signature::LoadPublicKeyFileKeyBytes(SystemPath(key_folder), signature::kPublicKeyFileName,
                                                        key.data());
  uint8_t tag_and_mode[5] = {};
  if (in.ReadExact(tag_and_mode, sizeof tag_and_mode)) out.header_mode = tag_and_mode[4];
  if (!in.Seek(out.header_position)) {
    exit_code = Fail(kBadHeader, "cannot seek in " + name);
    return false;
  }
  if (const uint32_t code = package::ReadLanternhollowHeader(in, &key, out.record); code != 0) {
    std::string why = "the package header of " + name + " is missing or damaged (reader code " +
                      std::to_string(code) + ")";
    if (out.header_mode == package::kCipherModeKeyFile) {
      why += out.key_loaded ? "; it is keyed with a public key other than the one in the key folder"
                            : "; it is keyed with the public key, and no key file was found (use --key-folder)";
    }
    exit_code = Fail(kBadHeader, why);
    return false;
  }
  out.raw_record = package::SerializeLanternhollowRecord(out.record);
  return true;
}

class SilentSink final : public NarrationSink {
 public:
  void Write(std::string_view) override {}
};

// ---- Report output: one tree of fields, shown as text or as JSON ----------

class Report {
 public:
  explicit Report(bool json) : json_(json) {}

  void BeginObject(const std::string& name) { Open(name, '{'); }
  void BeginArray(const std::string& name) { Open(name, '['); }
  void End() {
    const Level level = levels_.back();
    levels_.pop_back();
    if (json_) {
      if (level.count > 0) {
        out_ += '\n';
        Indent();
      }
      out_ += level.bracket == '{' ? '}' : ']';
    } else if (level.row) {
      out_ += '\n';
    }
  }
  void Field(const std::string& name, const std::string& value) {
    // Short labels line up in one-line rows.
    Put(name, Escape(value), InRow() && value.size() < 4 ? value + std::string(4 - value.size(), ' ') : value);
  }
  void Field(const std::string& name, const std::u16string& value) { Field(name, Utf16ToUtf8(value)); }
  void Field(const std::string& name, const char* value) { Field(name, std::string(value)); }
  void Field(const std::string& name, uint64_t value) {
    const std::string digits = std::to_string(value);
    Put(name, digits, InRow() && digits.size() < 12 ? std::string(12 - digits.size(), ' ') + digits : digits);
  }
  void Field(const std::string& name, bool value) { Put(name, value ? "true" : "false", value ? "yes" : "no"); }

  std::string Finish() {
    while (!levels_.empty()) End();
    if (json_) out_ += '\n';
    return out_;
  }

 private:
  struct Level {
    char bracket;
    size_t count = 0;
    bool row = false;  // text mode: an object inside an array, shown on one line
  };

  bool InArray() const { return !levels_.empty() && levels_.back().bracket == '['; }
  bool InRow() const { return !levels_.empty() && levels_.back().row; }

  // Text leaves the outermost object unindented; JSON indents its members.
  void Indent() { out_.append(2 * (json_ ? levels_.size() : Depth()), ' '); }
  size_t Depth() const { return levels_.empty() ? 0 : levels_.size() - 1; }

  void Open(const std::string& name, char bracket) {
    const bool row = !json_ && bracket == '{' && InArray();
    if (json_) {
      Separator();
      if (!levels_.empty() && !InArray()) out_ += Escape(JsonKey(name)) + ": ";
      out_ += bracket;
    } else if (row) {
      out_.append(2 * Depth(), ' ');
    } else if (!name.empty()) {
      out_.append(2 * Depth(), ' ');
      out_ += name + ":\n";
    }
    if (!levels_.empty()) ++levels_.back().count;
    levels_.push_back(Level{bracket, 0, row});
  }

  void Separator() {
    if (levels_.empty()) return;
    if (levels_.back().count > 0) out_ += ',';
    out_ += '\n';
    Indent();
  }

  void Put(const std::string& name, const std::string& json_value, const std::string& text_value) {
    if (json_) {
      Separator();
      if (!InArray()) out_ += Escape(JsonKey(name)) + ": ";
      out_ += json_value;
    } else if (InRow()) {
      if (levels_.back().count > 0) out_ += "  ";
      out_ += text_value;
    } else if (InArray()) {
      Indent();
      out_ += text_value + "\n";
    } else {
      Indent();
      out_ += name + ": " + text_value + "\n";
    }
    ++levels_.back().count;
  }

  // "NEW files (action, size)" becomes "new_files": the text titles as keys a
  // script can use.
  static std::string JsonKey(const std::string& name) {
    std::string key;
    for (const char c : name.substr(0, name.find(" ("))) {
      if (c >= 'A' && c <= 'Z') {
        key += static_cast<char>(c - 'A' + 'a');
      } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
        key += c;
      } else {
        key += '_';
      }
    }
    return key;
  }

  static std::string Escape(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
      const auto u = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        out += '\\';
        out += c;
      } else if (u < 0x20) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "\\u%04x", u);
        out += buffer;
      } else {
        out += c;
      }
    }
    return out + "\"";
  }

  bool json_;
  std::vector<Level> levels_;
  std::string out_;
};

std::string VersionText(const std::array<uint16_t, 4>& v) {
  return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
         std::to_string(v[3]);
}

std::string DigestName(uint8_t kind) {
  if (kind == signature::kDigestMd5) return "MD5";
  if (kind == signature::kDigestSha256) return "SHA-256";
  return "unknown (" + std::to_string(kind) + ")";
}

std::string BuildTime(const package::LanternhollowRecord& r) {
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u UTC", r.date_month_year & 0xFFFF,
                r.date_month_year >> 16, r.time_day_hour >> 16, r.time_day_hour & 0xFFFF,
                r.time_minute_second >> 16, r.time_minute_second & 0xFFFF);
  return text;
}

struct BlockStatistics {
  uint64_t qtb1_blocks = 0, qtb1_raw = 0, qtb1_stored = 0, qtb1_largest = 0;
  uint64_t qtb3_blocks = 0, qtb3_bytes = 0, qtb3_largest = 0;
  uint64_t qtb0_blocks = 0, qtb0_bytes = 0;
  bool trailer_found = false;
  uint32_t trailer_count = 0;
  std::string problem;  // why the walk stopped early; empty when it reached the trailer
};

// Walks the block stream from the current position without unpacking it.
BlockStatistics WalkBlocks(package::ByteSource& in) {
  BlockStatistics s;
  for (;;) {
    const uint64_t at = in.Position();
    uint32_t tag = 0;
    if (!package::ReadBlockTag(in, tag)) {
      s.problem = "the package ends at " + std::to_string(at) + " without its end marker";
      return s;
    }
    if (tag == package::kTagQtbe) {
      s.trailer_found = package::ReadTrailerCount(in, s.trailer_count) == 0;
      if (!s.trailer_found) s.problem = "the end marker lacks its block count";
      return s;
    }
    if (tag == package::kTagQtb1) {
      package::Qtb1Header header;
      if (package::ReadQtb1Header(in, header) != package::BlockStatus::kOk ||
          header.stored_length > in.Remaining() || !in.Seek(in.Position() + header.stored_length)) {
        s.problem = "the data block at " + std::to_string(at) + " is cut short";
        return s;
      }
      ++s.qtb1_blocks;
      s.qtb1_raw += header.raw_length;
      s.qtb1_stored += header.stored_length;
      s.qtb1_largest = std::max<uint64_t>(s.qtb1_largest, header.raw_length);
    } else if (tag == package::kTagQtb3) {
      uint8_t words[8];
      if (!in.ReadExact(words, sizeof words)) {
        s.problem = "the delta record at " + std::to_string(at) + " is cut short";
        return s;
      }
      const uint64_t end = package::LoadU32(words + 4);
      if (end <= at + package::kQtb3StreamsOffset || end - in.Position() > in.Remaining() || !in.Seek(end)) {
        s.problem = "the delta record at " + std::to_string(at) + " names an end outside the package";
        return s;
      }
      ++s.qtb3_blocks;
      s.qtb3_bytes += end - at;
      s.qtb3_largest = std::max<uint64_t>(s.qtb3_largest, end - at);
    } else if (tag == package::kTagQtb0) {
      package::Qtb0Header header;
      if (package::ReadQtb0Header(in, header) != package::BlockStatus::kOk) {
        s.problem = "the copy block at " + std::to_string(at) + " is cut short";
        return s;
      }
      ++s.qtb0_blocks;
      s.qtb0_bytes += header.total_length;
    } else {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%08X", tag);
      s.problem = std::string("unknown block tag ") + hex + " at " + std::to_string(at);
      return s;
    }
  }
}

std::string ActionName(ActionType action) {
  const char16_t* label = ActionLabel(action);
  const std::string text = Utf16ToUtf8(label == nullptr ? u"" : label);
  return text.empty() ? "-" : text;
}

int RunInfo(const std::string& path, uint64_t offset, const std::string& key_folder, bool json, bool brief) {
  OpenedPackage p;
  int exit_code = 0;
  if (!OpenPackage(path, offset, key_folder, p, exit_code)) return exit_code;
  const std::string name = Quoted(path);
  package::ByteSource& in = *p.source;
  // The list readers narrate every entry for the decoder's log; the report
  // below says all of it in order.
  SilentSink silent;
  ScopedNarrationSink quiet(silent);

  package::ListsSection lists;
  if (const uint32_t code = package::ReadListsSection(in, lists); code != 0) {
    return Fail(kBadLists, "the lists of " + name + " are damaged (reader code " + std::to_string(code) + ")");
  }
  package::DecodedFileList old_list, new_list;
  std::vector<FolderEntry> empty_folders;
  std::vector<ZeroSizeFileEntry> zero_size;
  if (package::DecodeFileList(lists.old_files, old_list) != 0) {
    return Fail(kBadOldList, "the OLD file list of " + name + " cannot be decoded");
  }
  if (package::DecodeFileList(lists.new_files, new_list) != 0) {
    return Fail(kBadNewList, "the NEW file list of " + name + " cannot be decoded");
  }
  if (package::DecodeEmptyFolderList(lists.empty_folders, empty_folders) != 0) {
    return Fail(kBadEmptyFolders, "the empty-folder list of " + name + " cannot be decoded");
  }
  if (package::DecodeZeroSizeFileList(lists.zero_size_files, zero_size) != 0) {
    return Fail(kBadZeroSize, "the zero-size file list of " + name + " cannot be decoded");
  }
  const uint64_t lists_end = in.Position();
  const BlockStatistics blocks = WalkBlocks(in);

  const OptionsRecord& o = p.options.record;
  const package::LanternhollowRecord& r = p.record;
  Report report(json);
  report.BeginObject("");
  report.Field("package", path);
  report.Field("offset", p.start);
  report.Field("file size", p.file_size);

  report.BeginObject("preamble");
  report.Field("NEW version", VersionText(p.preamble.new_version));
  report.Field("OLD version", VersionText(p.preamble.old_version));
  report.Field("format revision", uint64_t{p.preamble.revision});
  report.End();

  report.BeginObject("options");
  report.Field("block size", uint64_t{p.options.block_buffer_size});
  report.Field("coded options size", uint64_t{p.options.coded_size});
  report.Field("event log", o.create_event_log != 0);
  report.Field("backups", o.create_backups != 0);
  report.Field("backup folder", std::u16string(FromUnits(o.backup_folder)));
  report.Field("close application", o.close_application != 0);
  report.Field("application title", std::u16string(FromUnits(o.application_title)));
  report.Field("overrides allowed", o.overrides_allowed != 0);
  report.Field("rollback", o.rollback != 0);
  report.Field("delete legacy files", o.delete_legacy_files != 0);
  report.Field("always verify CRC", o.always_verify_crc != 0);
  report.Field("create empty folders", o.create_empty_folders != 0);
  report.Field("create zero-sized files", o.create_zero_sized_files != 0);
  report.Field("metadata", o.metadata_present != 0);
  if (o.metadata_present != 0) {
    report.Field("metadata file", std::u16string(FromUnits(o.metadata_file_name)));
    report.Field("metadata size", uint64_t{o.metadata_size});
    report.Field("metadata stored size", uint64_t{o.metadata_stored_size});
  }
  report.End();

  report.BeginObject("header");
  report.Field("position", p.header_position);
  report.Field("cipher mode", uint64_t{p.header_mode});
  report.Field("built", BuildTime(r));
  report.Field("sable deltas", r.sable != 0);
  report.Field("OLD bytes", r.old_total_bytes);
  report.Field("NEW bytes", r.new_total_bytes);
  report.End();

  report.BeginObject("signature");
  const bool checked = signature::RecordRequestsCheck(p.raw_record.data());
  report.Field("signed", checked);
  if (r.signed_flag != 0) report.Field("digest", DigestName(r.digest_kind));
  report.Field("signed range start", p.start + p.SignedStart());
  report.Field("signing-ready layout", p.SigningReady());
  const package::FoundFrontBinding binding = package::FindFrontBinding(in);
  report.Field("front binding", binding.status == package::FrontBindingStatus::kPresent
                                    ? "present"
                                    : binding.status == package::FrontBindingStatus::kUnsupported
                                          ? "present, of an unknown version"
                                          : "absent");
  report.End();

  static constexpr const char* kCountNames[] = {"NEW", "SAME", "UPD", "CPY1", "CPY2"};
  report.BeginObject("counts by action");
  for (size_t i = 0; i < 5; ++i) report.Field(kCountNames[i], uint64_t{r.action_counts[i]});
  report.Field("empty folders", uint64_t{r.empty_folder_count});
  report.Field("zero-sized files", uint64_t{r.zero_size_count});
  report.End();

  report.BeginObject("lists");
  report.Field("OLD files", uint64_t{old_list.files.size()});
  report.Field("NEW files", uint64_t{new_list.files.size()});
  report.Field("empty folders", uint64_t{empty_folders.size()});
  report.Field("zero-sized files", uint64_t{zero_size.size()});
  report.Field("coded bytes", uint64_t{lists.old_files.size() + lists.new_files.size() +
                                       lists.empty_folders.size() + lists.zero_size_files.size()});
  report.Field("stored bytes", lists_end - p.header_position - package::kLanternhollowHeaderSize -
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
  if (blocks.qtb0_blocks > 0) {
    report.Field("QTB0 blocks", blocks.qtb0_blocks);
    report.Field("QTB0 bytes", blocks.qtb0_bytes);
  }
  report.Field("end marker", blocks.trailer_found);
  if (blocks.trailer_found) report.Field("block count", uint64_t{blocks.trailer_count});
  if (!blocks.problem.empty()) report.Field("problem", blocks.problem);
  report.End();

  if (!brief) {
    report.BeginArray("NEW files (action, size, CRC-32C, path)");
    for (const FileEntry& f : new_list.files) {
      report.BeginObject("");
      report.Field("action", ActionName(f.action));
      report.Field("size", f.size);
      char crc[12];
      std::snprintf(crc, sizeof crc, "%08X", f.crc);
      report.Field("crc", crc);
      report.Field("path", f.FullPath());
      report.End();
    }
    report.End();
    report.BeginArray("OLD files (size, CRC-32C, path)");
    for (const FileEntry& f : old_list.files) {
      report.BeginObject("");
      report.Field("size", f.size);
      char crc[12];
      std::snprintf(crc, sizeof crc, "%08X", f.crc);
      report.Field("crc", crc);
      report.Field("path", f.FullPath());
      report.End();
    }
    report.End();
    report.BeginArray("empty folders");
    for (const FolderEntry& f : empty_folders) report.Field("path", f.relative_path);
    report.End();
    report.BeginArray("zero-sized files");
    for (const ZeroSizeFileEntry& f : zero_size) report.Field("path", f.FullPath());
    report.End();
  }
  const std::string text = report.Finish();
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (!blocks.problem.empty()) {
    std::fprintf(stderr, "brambleworth: warning: %s: %s\n", name.c_str(), blocks.problem.c_str());
    return 1;
  }
  return 0;
}

int RunKeygen(const std::string& private_key, const std::string& public_key_file) {
  // The key folder usually does not exist yet the first time.
  for (const std::string* path : {&private_key, &public_key_file}) {
    const std::u16string folder(ParentPath(SystemPath(*path)));
    if (!folder.empty() && !platform::CreateDirectories(folder).ok())
      return Fail(signing::kSignCannotWriteKey, "cannot create the folder '" + Utf16ToUtf8(folder) + "'");
  }
  const signing::SignResult result = signing::GenerateKeyPair(SystemPath(private_key), SystemPath(public_key_file));
  if (result.code != signing::kSignOk) return Fail(result.code, result.message);
  std::printf(
      "Private key: %s (keep it secret; it signs packages)\n"
      "Public-key file: %s (ship it as Brambleworth_public_key.bin in the decoder's key folder)\n",
      private_key.c_str(), public_key_file.c_str());
  return 0;
}

int RunSign(const std::string& path, const std::string& private_key, const std::string& digest, uint64_t offset) {
  const uint8_t kind = digest == "md5" ? signature::kDigestMd5 : signature::kDigestSha256;
  const signing::SignResult result =
      signing::SignPackageFile(SystemPath(path), offset, SystemPath(private_key), kind);
  if (result.code != signing::kSignOk) return Fail(result.code, result.message);
  std::printf(
      "Signed %s with %s; the signature covers every list and block, and binds the options and header.\n",
      Quoted(path).c_str(), DigestName(kind).c_str());
  return 0;
}

int RunVerify(const std::string& path, const std::string& key_folder, uint64_t offset) {
  OpenedPackage p;
  int exit_code = 0;
  if (!OpenPackage(path, offset, key_folder, p, exit_code)) return exit_code;
  const std::string name = Quoted(path);
  if (!signature::RecordRequestsCheck(p.raw_record.data())) {
    const std::string why = p.record.signed_flag == 0
                                ? " is not signed"
                                : " names digest kind " + std::to_string(p.record.digest_kind) +
                                      ", which no decoder checks";
    return Fail(kSignatureRefused, name + why + ": there is nothing to verify");
  }
  const uint32_t code = signature::ValidatePackageSignature(
      p.path, p.start, p.options.record.metadata_size, p.raw_record.data(), SystemPath(key_folder), true);
  NarrateNarrowText("\n");
  if (code != signature::kValid) {
    std::string why;
    switch (code) {
      case signature::kKeyFileBad:
        why = "the key file Brambleworth_public_key.bin in " + Quoted(key_folder) +
              " is missing, shorter than 53 bytes or lacks its QSPK tag";
        break;
      case signature::kDigestFailed: why = "the signed range of " + name + " could not be read"; break;
      case signature::kNoPackageFile: why = "the package " + name + " cannot be opened"; break;
      case signature::kFrontChanged:
        why = "the signature of " + name + " is valid, but its options or header changed after signing";
        break;
      case signature::kFrontBindingMissing:
        why = name + " was signed by an older signer without a front binding, so its options and header are "
                     "not covered; sign it again";
        break;
      default: why = "the signature of " + name + " does not match its content and the public key"; break;
    }
    return Fail(kSignatureRefused, why + " (check code " + std::to_string(code) + ")");
  }
  std::printf("Signature of %s is valid (%s), and it binds the options and header.\n", name.c_str(),
              DigestName(p.record.digest_kind).c_str());
  return 0;
}

}  // namespace

void RegisterPackageToolCommands(CLI::App& app, int& exit_code) {
  struct Options {
    std::string package, key, key_folder, digest = "sha256", private_key, public_key_file;
    uint64_t offset = 0;
    bool json = false, brief = false;
  };
  auto options = std::make_shared<Options>();

  CLI::App* info = app.add_subcommand("info", "Show what a package holds: versions, options, counts, lists, blocks");
  info->add_option("PACKAGE", options->package, "The package file")->required();
  info->add_option("--offset", options->offset, "Where the package starts inside the file (default 0)");
  info->add_option("--key-folder", options->key_folder,
                   "Folder of Brambleworth_public_key.bin, for a header keyed with it");
  info->add_flag("--json", options->json, "Print JSON instead of text");
  info->add_flag("--brief", options->brief, "Leave out the file and folder lists");
  info->callback([options, &exit_code] {
    exit_code = RunInfo(options->package, options->offset, options->key_folder, options->json, options->brief);
  });

  CLI::App* keygen = app.add_subcommand(
      "keygen", "Make a P-384 key pair: a PEM private key and the public-key file for the key folder");
  keygen->add_option("PRIVATE_KEY", options->private_key, "PEM private key to create (must not exist)")->required();
  keygen->add_option("PUBLIC_KEY_FILE", options->public_key_file, "Public-key file to write")->required();
  keygen->callback([options, &exit_code] { exit_code = RunKeygen(options->private_key, options->public_key_file); });

  CLI::App* sign = app.add_subcommand("sign", "Sign a package in place with a P-384 private key");
  sign->footer(kSignatureCoverage);
  sign->add_option("PACKAGE", options->package, "The package file, built with 'build --sign'")->required();
  sign->add_option("--key", options->key, "PEM private key")->required();
  sign->add_option("--digest", options->digest, "Digest of the signed range")
      ->check(CLI::IsMember({"sha256", "md5"}));
  sign->add_option("--offset", options->offset, "Where the package starts inside the file (default 0)");
  sign->callback([options, &exit_code] {
    exit_code = RunSign(options->package, options->key, options->digest, options->offset);
  });

  CLI::App* verify = app.add_subcommand("verify", "Check a package's signature without applying it");
  verify->footer(kSignatureCoverage);
  verify->add_option("PACKAGE", options->package, "The package file")->required();
  verify->add_option("--key-folder", options->key_folder, "Folder holding Brambleworth_public_key.bin")
      ->required();
  verify->add_option("--offset", options->offset, "Where the package starts inside the file (default 0)");
  verify->callback([options, &exit_code] {
    exit_code = RunVerify(options->package, options->key_folder, options->offset);
  });
}

}  // namespace bw::cli
