/*
 * Builds a package from an OLD and a NEW folder, and can instead run only the analysis and hand
 * its lists to the caller. BuildRun keeps one run's state and works in a fixed order. It writes
 * the pre-initial header, the options block and a placeholder header, then scans or adopts
 * prepared lists, filters them, checks them and classifies each NEW file. It then writes the lists
 * section, the new-file blocks, the delta records and the trailer, and finally rewrites the
 * placeholder header with the totals. Each entry point wraps its run in Guarded, so exceptions
 * become result codes.
 */
#include "encoder/build_run.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <span>
#include <unordered_map>
#include <vector>

#include "core/checksum/adler32.h"
#include "core/narration/narration.h"
#include "core/platform/clock.h"
#include "core/platform/file.h"
#include "core/platform/fs.h"
#include "core/text/path.h"
#include "core/text/utf16.h"
#include "encoder/classifier.h"
#include "encoder/delta_records.h"
#include "encoder/encoder_result_codes.h"
#include "encoder/folder_scan.h"
#include "encoder/list_filters.h"
#include "encoder/new_file_blocks.h"
#include "encoder/ordered_parallel.h"
#include "package/block_stream.h"
#include "package/byte_io.h"
#include "package/file_source.h"
#include "package/lanternhollow_header.h"
#include "package/lists_section.h"
#include "package/options_block.h"
#include "package/kind_changes.h"
#include "package/path_lists.h"
#include "package/pre_initial_header.h"

namespace bw::encoder {

namespace {

// Used whenever the caller's buffer size is 0: 655360 bytes.
constexpr uint32_t kLibraryBufferSize = 0xA0000;

// Roots are lower-cased only where the file system ignores letter case: on
// POSIX a lower-cased path names another folder.
#if defined(_WIN32)
constexpr bool kFileSystemIgnoresCase = true;
#else
constexpr bool kFileSystemIgnoresCase = false;
#endif

// Backslashes only; an empty text stays empty. A root made only of separators, such as "//",
// becomes the single root "\".
std::u16string FolderRoot(std::u16string_view text) {
  std::u16string path = WithBackslashes(text);
  if (path.empty()) return path;
  if (std::all_of(path.begin(), path.end(), [](char16_t c) { return c == kPathSeparator; })) return u"\\";
  return AsFolderRoot(path);
}

// Lowers ASCII letters only; other characters pass unchanged.
std::u16string LowerCased(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return text;
}

// "X:\" on Windows; on POSIX the file-system root "/" plays that part.
bool IsDriveRoot(const std::u16string& root) { return (root.size() == 3 && HasDrivePrefix(root)) || root == u"\\"; }

bool IsExistingDirectory(const std::u16string& root) {
  // The platform's check does not follow links, also for a root that ends in
  // a separator: a linked folder is not one the publisher can name.
  return !root.empty() && platform::IsDirectory(root);
}

// A root too long to fit with its terminator leaves the field as it was.
void StoreRoot(const std::u16string& root, char16_t (&field)[BW_PATH_UNITS]) {
  if (root.size() < BW_PATH_UNITS) ToUnits(root, field);
}

// Needed only for prepared lists; a scan reports its own totals.
uint64_t SumSizes(const FileList& files) {
  uint64_t total = 0;
  for (const FileEntry& f : files) total += f.size;
  return total;
}

// Derives every filler and signature byte from the tick count `t`, truncated to 8 bits. The second
// byte of each filler pair stays zero.
void FillFiller(package::LanternhollowRecord& record, uint32_t t) {
  for (uint32_t i = 0; i < 12; ++i) record.filler[i] = static_cast<uint8_t>((t >> 16) * i * i);
  for (uint32_t i = 0; i < 32; ++i) {
    record.filler[12 + 2 * i] = static_cast<uint8_t>(t * i);
    record.filler[12 + 2 * i + 1] = 0;
    record.filler[76 + 2 * i] = static_cast<uint8_t>((t >> 8) * i);
    record.filler[76 + 2 * i + 1] = 0;
  }
  for (uint32_t i = 0; i < 96; ++i) record.signature[i] = static_cast<uint8_t>(t * i);
}

// Each field packs two values as high << 16 | low, so minute 5 and second 30 give 0x0005001E.
void StampBuildTime(package::LanternhollowRecord& record) {
  const platform::CalendarTime utc = platform::FileTimeToCalendar(platform::FileTimeNow());
  auto pack = [](int high, int low) { return static_cast<uint32_t>(high) << 16 | static_cast<uint32_t>(low); };
  record.time_minute_second = pack(utc.minute, utc.second);
  record.time_day_hour = pack(utc.day, utc.hour);
  record.date_month_year = pack(utc.month, utc.year);
}

class BuildRun {
 public:
  // The run works on its own copy of the parameters. A buffer size of 0 falls back to the library
  // default.
  explicit BuildRun(const BuildParameters& parameters)
      : params_(parameters),
        reporter_(parameters.progress_enabled != 0, parameters.callback_address, parameters.user_data) {
    output_path_ = WithBackslashes(FromUnits(params_.output_path));
    old_root_ = FolderRoot(FromUnits(params_.old_folder));
    new_root_ = FolderRoot(FromUnits(params_.new_folder));
    two_threads_ = params_.scan_on_two_threads != 0;
    folders_on_ = params_.options.create_empty_folders != 0;
    zero_on_ = params_.options.create_zero_sized_files != 0;
    buffer_size_ = params_.buffer_size != 0 ? params_.buffer_size : kLibraryBufferSize;
    threads_ = EffectiveThreads(params_.worker_threads);
  }

  // Writable, so the entry points can lower-case the roots before scanning.
  std::u16string& old_root() { return old_root_; }
  std::u16string& new_root() { return new_root_; }
  const std::u16string& output_path() const { return output_path_; }
  void ForceNormalMethod() { params_.delta_method = 0; }

  // Prints the sentence, forwards it with the code to the progress callback, and returns the code,
  // so callers can return Fail(...) directly.
  uint32_t Fail(uint32_t code, const std::u16string& text) {
    Print(u"\n Error %u: %s\n", code, text);
    reporter_.Send(kProgressErrorDetail, text, code);
    return code;
  }

  // Every exit goes through Hand, so the caller's containers receive whatever was gathered, even
  // on failure. The NEW list is coded only to obtain the folder table used to reduce the empty
  // folders; the coded bytes are discarded.
  uint32_t Parse(const CallerContainers& out) {
    if (uint32_t r = Scan(); r != kOk) return Hand(out, r);
    if (uint32_t r = RefuseUnreadableNew(); r != kOk) return Hand(out, r);
    AttachHashes(old_files_, hashes_);
    AttachHashes(new_files_, hashes_);
    MoveZeroLengthFiles(new_files_, zero_files_, zero_on_);
    if (uint32_t r = Classify(); r != kOk) return Hand(out, r);
    std::vector<uint8_t> coded;
    std::vector<std::u16string> table;
    if (uint32_t r = package::EncodeFileList(new_files_, new_root_, package::ListKind::kNew, coded, &table); r != 0)
      return Hand(out, Fail(r, u"Could not code the NEW file list of '" + new_root_ + u"'."));
    ReduceEmptyFolders(folders_, table, folders_on_);
    return Hand(out, kOk);
  }

  // The backup text is checked before the output file exists. The front of the package is then
  // written before any scan, so a scan failure leaves a partial package file behind.
  uint32_t Build(const CallerContainers* prepared) {
    if (uint32_t r = CheckBackupFolder(); r != kOk) return r;
    auto file = platform::OpenFile(output_path_, platform::OpenMode::kCreate);
    if (!file.ok())
      return Fail(kCreateOutputFailed, u"Could not create the package file '" + output_path_ + u"': " +
                                           Utf8ToUtf16(file.status().message()));
    out_ = std::move(file.value());
    if (uint32_t r = WriteFront(); r != kOk) return r;

    if (prepared != nullptr) {
      // Prepared lists are copied, so the caller's containers keep their content.
      old_files_ = *prepared->old_files;
      new_files_ = *prepared->new_files;
      folders_ = *prepared->new_folders;
      zero_files_ = *prepared->zero_size_files;
      exclusions_ = *prepared->exclusions;
      old_paths_ = *prepared->old_paths;
      old_crcs_ = *prepared->old_crcs;
      totals_.old_bytes = SumSizes(old_files_);
      totals_.new_bytes = SumSizes(new_files_);
      AdoptHashes(old_files_, hashes_);
      AdoptHashes(new_files_, hashes_);
    } else if (uint32_t r = Scan(); r != kOk) {
      return r;
    }

    reporter_.Send(kProgressListCheckStart);
    // Unreadable OLD entries are dropped rather than refused; their number is reported as a
    // warning at the end.
    if (uint32_t r = DropUnreadable(old_files_, true, reporter_, old_removed_); r != kOk) return r;
    reporter_.Send(kProgressListCheckEnd);
    if (params_.exclude_marked_items == 0) {
      // The exclusion buffer is used only when count, length and address are all non-zero;
      // otherwise it stays empty.
      std::span<const uint8_t> buffer;
      if (params_.exclusion_count != 0 && params_.exclusion_length != 0 && params_.exclusion_address != 0)
        buffer = {reinterpret_cast<const uint8_t*>(params_.exclusion_address), params_.exclusion_length};
      ApplyExclusions(new_files_, new_root_, buffer, params_.exclusion_count, exclusions_, reporter_, new_removed_);
    } else if (prepared != nullptr) {
      RemoveMarkedEntries(new_files_, folders_, zero_files_, folders_on_, zero_on_);
    }
    // After the exclusions: leaving an unreadable NEW file out on purpose is
    // the publisher's way past it.
    if (uint32_t r = RefuseUnreadableNew(); r != kOk) return r;
    // Runs again because exclusions and prepared lists may have changed which NEW files have zero
    // length.
    MoveZeroLengthFiles(new_files_, zero_files_, zero_on_);
    reporter_.Send(kProgressFilteringDone);
    // All refusals come before any list is written, so a refused name or size never reaches the
    // package.
    if (uint32_t r = CheckCapacity(); r != kOk) return r;
    if (uint32_t r = CheckNames(); r != kOk) return r;
    if (uint32_t r = Classify(); r != kOk) return r;
    const DeltaMethod method = Method();
    PrecomputedDeltas precomputed;
    // Runs before the lists because it can relist changed files as NEW.
    if (method == DeltaMethod::kThorough) PrecomputeThorough(precomputed);
    if (uint32_t r = WriteLists(); r != kOk) return r;

    for (const char16_t* name : {u"pszBufferOld_Initial", u"pszBufferNew_Initial"})
      Print(u"\n Allocating %d bytes. [%s]", static_cast<int32_t>(buffer_size_ + buffer_size_ / 5 + 8192), name);

    std::u16string error;
    BlockPhaseTotals blocks;
    // The block phase runs only when some NEW bytes exist; otherwise `blocks` keeps its initial
    // values.
    if (actions_.bytes[ActionTotals::kNew] > 0) {
      const BlockPhaseInput input{new_files_, buffer_size_, params_.verbose_block_log != 0, threads_, reporter_};
      if (uint32_t r = WriteNewFileBlocks(*out_, input, blocks, error); r != kOk) return FailIf(r, error);
    }
    reporter_.Send(kProgressDeltaPhaseStart);
    DeltaPhaseTotals deltas;
    const DeltaPhaseInput delta_input{new_files_, old_files_, method, threads_, reporter_, &precomputed};
    if (uint32_t r = WriteDeltaRecords(*out_, delta_input, deltas, error); r != kOk) return FailIf(r, error);
    reporter_.Send(kProgressDeltaPhaseEnd);

    reporter_.Send(kProgressFinalHeader);
    FillStatistics(blocks, deltas);
    reporter_.Send(kProgressStatisticsFilled);
    // The trailer receives the combined number of blocks and delta records.
    if (uint32_t r = WriteEnd(blocks.blocks + deltas.records); r != kOk) return r;

    if (old_removed_ > 0)
      Print(u"\n Warnings: %d items from OLD Folder could not have been processed. Removed!", old_removed_);
    if (new_removed_ > 0)
      Print(u"\n Warnings: %d items from NEW Folder could not have been processed. Removed!", new_removed_);
    return kOk;
  }

 private:
  // Failures that carry their own sentence; callback stops carry none.
  uint32_t FailIf(uint32_t code, const std::u16string& error) { return error.empty() ? code : Fail(code, error); }

  // Moves the lists out, so the run's own lists are empty afterwards. The exclusion set is always
  // handed back empty.
  uint32_t Hand(const CallerContainers& out, uint32_t result) {
    *out.old_files = std::move(old_files_);
    *out.new_files = std::move(new_files_);
    *out.new_folders = std::move(folders_);
    *out.zero_size_files = std::move(zero_files_);
    *out.exclusions = ExclusionSet{};
    *out.old_paths = std::move(old_paths_);
    *out.old_crcs = std::move(old_crcs_);
    return result;
  }

  // Warnings are forwarded and results adopted whatever the scan returned.
  uint32_t Scan() {
    ScanContext context{reporter_, hashes_, threads_, {}, {}, {}};
    ScanResult scan;
    const uint32_t r = ScanBothFolders(old_root_, new_root_, two_threads_, context, scan);
    for (const ScanWarning& warning : context.warnings) {
      Print(u"\n Warning: %s", warning.text);
      reporter_.Send(kProgressWarning, warning.text, warning.kind);
    }
    unreadable_new_ = std::move(context.unreadable_new);
    old_files_ = std::move(scan.old_files);
    new_files_ = std::move(scan.new_files);
    folders_ = std::move(scan.new_folders);
    old_paths_ = std::move(scan.old_paths);
    old_crcs_ = std::move(scan.old_crcs);
    totals_ = scan.totals;
    switch (r) {
      case kOk: return kOk;
      case kScanFailed: return Fail(r, context.error);
      case kEmptyRoot: return Fail(r, u"A folder to scan was not given.");
      case kNoOldFiles: return Fail(r, u"The OLD folder '" + old_root_ + u"' holds no files.");
      case kNoNewFiles:
      case kTwoThreadScanNoNewFiles:
        // A NEW list that is not empty returns the code without a sentence.
        if (new_files_.empty()) return Fail(r, u"The NEW folder '" + new_root_ + u"' holds no files.");
        return r;
      default: return r;  // the callback asked to stop
    }
  }

  // A NEW file the package left out would be missing after the update, and an
  // update that deletes legacy files would delete the customer's copy of it,
  // so one that could not be read ends the run instead of being dropped.
  uint32_t RefuseUnreadableNew() {
    // Stops at the first unreadable NEW file. The reason is the one the scan recorded, or a
    // general sentence when it recorded none.
    for (const FileEntry& f : new_files_) {
      if (f.action != ActionType::kOpenFailed) continue;
      const std::u16string path = f.FullPath();
      const auto reason = unreadable_new_.find(path);
      const std::u16string why = reason != unreadable_new_.end() ? reason->second : u"it could not be read when the "
                                                                                     u"folders were analysed";
      return Fail(kFileChanged, u"The NEW file '" + path + u"' could not be read (" + why +
                                    u"). A package without it would leave the customer's copy stale, or let legacy "
                                    u"deletion remove it; make it readable or exclude it.");
    }
    return kOk;
  }

  // The decoder refuses a package whose backup folder could lead outside the
  // folder it updates, so such a text is refused before the package file is
  // created. Whether backups are on does not matter: the decoder's caller may
  // turn them on.
  uint32_t CheckBackupFolder() {
    const std::u16string_view text = FromUnits(params_.options.backup_folder);
    if (package::IsSafeBackupText(text)) return kOk;
    return Fail(kUnsafeBackupFolder, u"The backup folder '" + std::u16string(text) +
                                         u"' must be a relative path below the updated folder, without a drive, a "
                                         u"leading separator or an empty, '.' or '..' part; the decoder would "
                                         u"refuse the package.");
  }

  DeltaMethod Method() const {
    switch (params_.delta_method) {
      case BW_METHOD_NORMAL: return DeltaMethod::kNormal;
      case BW_METHOD_THOROUGH: return DeltaMethod::kThorough;
      // Any value other than the two named ones selects the method that copies from the NEW file.
      default: return DeltaMethod::kSable;
    }
  }

  // Thorough builds compute the deltas before the lists are written, so a
  // changed file whose delta would be larger than its deflated bytes can be
  // listed as NEW and travel as new-file data instead.
  void PrecomputeThorough(PrecomputedDeltas& precomputed) {
    // Such a file is written over the customer's copy without a backup of it
    // (only files updated by a delta are backed up), so this is done only
    // when the package makes no backups or rolls back.
    const bool whole_files_allowed = params_.options.create_backups == 0 || params_.options.rollback != 0;
    const DeltaPhaseInput input{new_files_, old_files_, DeltaMethod::kThorough, threads_, reporter_};
    // When whole files are not allowed, the precomputed deltas are kept as they are and no file is
    // relisted.
    PrecomputeDeltas(input, whole_files_allowed, precomputed);
    if (!whole_files_allowed) return;
    for (auto it = precomputed.deltas.begin(); it != precomputed.deltas.end();) {
      const PreparedDelta& d = it->second.delta;
      // A file is relisted only when its delta succeeded and its deflated estimate is non-zero and
      // smaller: an estimate of 900 bytes against a 1200-byte record sends the file as NEW.
      if (d.status != kOk || d.new_file_estimate == 0 || d.new_file_estimate >= it->second.record_size) {
        ++it;
        continue;
      }
      FileEntry& f = new_files_[it->first];
      f.action = ActionType::kNew;
      f.matched_index = 0;
      // Moves the file's count and bytes from UPD to NEW, so the header statistics match the
      // lists.
      --actions_.count[ActionTotals::kUpd];
      actions_.bytes[ActionTotals::kUpd] -= f.size;
      ++actions_.count[ActionTotals::kNew];
      actions_.bytes[ActionTotals::kNew] += f.size;
      Print(u"\n Sending '%s' as new-file data: about %lld bytes instead of a %lld-byte delta.", f.FullPath(),
            static_cast<int64_t>(d.new_file_estimate), static_cast<int64_t>(it->second.record_size));
      // Erased so that the delta phase does not write a record for a file now sent as NEW.
      it = precomputed.deltas.erase(it);
    }
  }

  uint32_t Classify() {
    WarnKindChanges();
    const ClassifyInput input{old_files_, old_root_, new_root_, old_paths_, old_crcs_, zero_on_, reporter_, hashes_};
    return ClassifyNewFiles(new_files_, input, actions_);
  }

  // A customer can take such a change in place only with legacy deletion on:
  // the publisher hears of each before shipping.
  void WarnKindChanges() {
    // Paths are compared relative to their roots, so the same name under both roots matches.
    auto relative = [](const std::u16string& full, const std::u16string& root) {
      return std::u16string(RelativePath(full, root));
    };
    std::vector<std::u16string> old_files, new_files, new_folders;
    for (const FileEntry& f : old_files_) old_files.push_back(relative(f.FullPath(), old_root_));
    for (const FileEntry& f : new_files_) new_files.push_back(relative(f.FullPath(), new_root_));
    for (const ZeroSizeFileEntry& f : zero_files_) new_files.push_back(relative(f.FullPath(), new_root_));
    for (const FolderEntry& f : folders_) new_folders.push_back(f.relative_path);
    // The OLD folder list is passed empty, so only OLD files are compared against NEW files and
    // folders.
    for (const auto& change : package::FindKindChanges(old_files, {}, new_files, new_folders)) {
      const std::u16string text =
          Format(u"'%s' is a %s in OLD and a %s in NEW: customers can apply this update in place only with "
                 u"legacy deletion on.",
                 change.path, change.file_becomes_folder ? u"file" : u"folder",
                 change.file_becomes_folder ? u"folder" : u"file");
      Print(u"\n Warning: %s", text);
      reporter_.Send(kProgressWarning, text, BW_WARNING_KIND_CHANGE);
    }
  }

  // What the package's 32-bit sizes and 16-bit indexes cannot hold is refused
  // before any list or data is written.
  uint32_t CheckCapacity() {
    for (const FileEntry& f : new_files_) {
      // Strictly greater: a file exactly at the limit passes.
      if (f.size > kMaxFileSize)
        return Fail(kFileTooLarge, u"The NEW file '" + f.FullPath() +
                                       u"' is 4 GiB or larger; a package stores file sizes in 32 bits.");
    }
    // Each row refers to a root, which outlives the loop.
    const struct {
      size_t count;
      const char16_t* what;
      const std::u16string& root;
    } lists[] = {{old_files_.size(), u"files", old_root_},
                 {new_files_.size(), u"files", new_root_},
                 {zero_files_.size(), u"zero-length files", new_root_},
                 {folders_.size(), u"folders", new_root_}};
    for (const auto& list : lists) {
      if (list.count > kMaxListEntries)
        return Fail(kTooManyItems, Format(u"There are %zu %s under '%s'; a package can index at most 65535.",
                                          list.count, list.what, list.root));
    }
    return kOk;
  }

  // The decoder refuses a whole package that names a path a target system
  // cannot create (a ':' or control character, a Windows device name, a
  // trailing dot...), so such a name is refused here, naming it, rather than
  // shipped in a package no customer can apply.
  uint32_t CheckNames() {
    const auto refuse = [&](const char16_t* what, const std::u16string& path) {
      return Fail(kUnnameablePath, std::u16string(u"The ") + what + u" '" + path +
                                       u"' has a name that an updated system may not be able to create; "
                                       u"rename it or leave it out.");
    };
    // Files are checked by their path below the root, and folders by their stored relative path.
    for (const FileEntry& f : old_files_)
      if (!IsSafeRelativePath(RelativePath(f.FullPath(), old_root_))) return refuse(u"OLD file", f.FullPath());
    for (const FileEntry& f : new_files_)
      if (!IsSafeRelativePath(RelativePath(f.FullPath(), new_root_))) return refuse(u"NEW file", f.FullPath());
    for (const ZeroSizeFileEntry& f : zero_files_)
      if (!IsSafeRelativePath(RelativePath(f.FullPath(), new_root_))) return refuse(u"NEW file", f.FullPath());
    for (const FolderEntry& f : folders_)
      if (!IsSafeRelativePath(f.relative_path)) return refuse(u"NEW folder", new_root_ + f.relative_path);
    return kOk;
  }

  // A short write returns 1, and each caller turns that into its own code and sentence.
  uint32_t Write(const std::vector<uint8_t>& bytes) { return out_->WriteAll(bytes.data(), bytes.size()) ? kOk : 1; }

  uint32_t WriteFront() {
    package::PreInitialHeader pre;
    // The pre-initial header carries the format revision and both version fields as given.
    pre.revision = static_cast<uint8_t>(params_.package_format);
    std::copy(std::begin(params_.target_version), std::end(params_.target_version), pre.new_version.begin());
    std::copy(std::begin(params_.source_version), std::end(params_.source_version), pre.old_version.begin());
    std::vector<uint8_t> bytes;
    package::WritePreInitialHeader(pre, bytes);
    if (Write(bytes) != kOk)
      return Fail(kPreambleFailed, u"Could not write to the package file '" + output_path_ + u"'.");

    std::vector<uint8_t> metadata;
    if (uint32_t r = ReadMetadata(metadata); r != kOk) return r;
    OptionsRecord record = params_.options;
    const bool signing_ready = params_.package_layout == BW_LAYOUT_SIGNING_READY;
    // The signed range starts right behind the metadata, which only stays put
    // when the metadata is raw and the coded options have their fixed size.
    if (signing_ready) record.metadata_coded = 0;
    Print(u"\n Encoding w/Huff ");
    bytes.clear();
    if (package::WriteOptionsBlock(buffer_size_, record, metadata, bytes,
                                   signing_ready ? package::kMaxSignableOptionsCodedSize : 0) != 0)
      return Fail(kPreambleFailed, signing_ready ? u"The package options do not code into the fixed size a "
                                                   u"signing-ready package needs."
                                                 : u"The package options could not be coded.");
    if (Write(bytes) != kOk)
      return Fail(kPreambleFailed, u"Could not write to the package file '" + output_path_ + u"'.");

    // Informational: whether records may copy from the NEW file.
    header_.sable = params_.delta_method == BW_METHOD_THOROUGH ? 1 : params_.delta_method;
    header_.block_buffer_size = buffer_size_;
    // Recorded so that WriteEnd can rewrite the header in place at this position.
    header_.header_position = out_->Position();
    StampBuildTime(header_);
    FillFiller(header_, static_cast<uint32_t>(platform::TickCountMs()));
    bytes.clear();
    package::WriteLanternhollowPlaceholder(header_, bytes);
    if (Write(bytes) != kOk)
      return Fail(kPreambleFailed, u"Could not write to the package file '" + output_path_ + u"'.");
    return kOk;
  }

  // A missing name or file is not an error: the package is then built without metadata. On
  // failure, the inner code is printed and kPreambleFailed is returned.
  uint32_t ReadMetadata(std::vector<uint8_t>& metadata) {
    const OptionsRecord& record = params_.options;
    if (record.metadata_present == 0) return kOk;
    const std::u16string path(FromUnits(record.metadata_file_name));
    Print(u"\n User request metadata file processing...");
    Print(u"\n Preparing to process metadata file '%s'...", path);
    if (path.empty() || !platform::Exists(path)) return kOk;
    auto fail = [&](uint32_t inner, const char16_t* what) {
      Print(u"\n Done processing metadata. ret = %d", inner);
      return Fail(kPreambleFailed, std::u16string(what) + u" the metadata file '" + path + u"'.");
    };
    auto info = platform::GetFileInfo(path);
    if (!info.ok()) return fail(kMetadataSizeFailed, u"Could not read the size of");
    Print(u" %lld bytes to process!", static_cast<int64_t>(info->size));
    // Refused before reading, because the package stores sizes in 32 bits.
    if (info->size > kMaxFileSize) return fail(kMetadataFailed, u"A package cannot carry (4 GiB or larger)");
    auto file = platform::OpenFile(path, platform::OpenMode::kRead);
    if (!file.ok()) return fail(kMetadataOpenFailed, u"Could not open");
    metadata.resize(info->size);
    if (!(*file)->ReadExactly(metadata.data(), metadata.size())) return fail(kMetadataShortRead, u"Could not read");
    Print(u"\n Reading metadata file - %d bytes to process!", static_cast<int32_t>(metadata.size()));
    // Decides only the printed text; the coding itself follows `metadata_coded` in the options
    // block.
    const bool coded = record.metadata_coded != 0 && params_.package_layout != BW_LAYOUT_SIGNING_READY;
    if (coded) {
      Print(u"\n\n COMPRESSING Metadata file:");
      Print(u"\n Encoding w/Huff ");
    } else {
      Print(u"\n\n STORING Metadata file:");
    }
    Print(u"\n Done processing metadata. ret = %d", 0);
    return kOk;
  }

  uint32_t WriteLists() {
    package::ListsSection lists;
    std::vector<std::u16string> table;
    if (uint32_t r = package::EncodeFileList(old_files_, old_root_, package::ListKind::kOld, lists.old_files); r != 0)
      return Fail(r, u"Could not code the OLD file list of '" + old_root_ + u"'.");
    if (uint32_t r = package::EncodeFileList(new_files_, new_root_, package::ListKind::kNew, lists.new_files, &table);
        r != 0)
      return Fail(r, u"Could not code the NEW file list of '" + new_root_ + u"' (too many folders or too long a name).");
    ReduceEmptyFolders(folders_, table, folders_on_);
    // Checked after the reduction, because reducing can only shrink the folder list.
    if (folders_.size() > kMaxListEntries)
      return Fail(kTooManyItems, u"Too many empty folders under '" + new_root_ + u"'; a package can list at most 65535.");
    if (uint32_t r = package::WriteEmptyFolderList(folders_, folders_on_, lists.empty_folders); r != 0)
      return Fail(r, u"Could not code the empty folders of '" + new_root_ + u"'.");
    if (uint32_t r = package::WriteZeroSizeFileList(zero_files_, new_root_, zero_on_, lists.zero_size_files); r != 0)
      return Fail(r, u"Could not code the zero-length files of '" + new_root_ + u"'.");
    // Self-check: the two small lists read back.
    std::vector<FolderEntry> folders_back;
    std::vector<ZeroSizeFileEntry> zero_back;
    package::DecodeEmptyFolderList(lists.empty_folders, folders_back);
    package::DecodeZeroSizeFileList(lists.zero_size_files, zero_back);
    reporter_.Send(kProgressListsCoded);

    const size_t sizes[] = {lists.old_files.size(), lists.new_files.size(), lists.empty_folders.size(),
                            lists.zero_size_files.size()};
    const size_t joined = sizes[0] + sizes[1] + sizes[2] + sizes[3];
    Print(u"\n Compressing lists and write to output file...");
    Print(u"\n Adding old files list (size: %d)", static_cast<int32_t>(sizes[0]));
    Print(u"\n Adding new files list (size: %d)", static_cast<int32_t>(sizes[1]));
    Print(u"\n Adding empty folders list (size: %d)", static_cast<int32_t>(sizes[2]));
    Print(u"\n Adding zero-sized files list (size: %d)", static_cast<int32_t>(sizes[3]));
    Print(u"\n --> ZUD EntropCoder HUFFMAN Encoding buffer size: %d ", static_cast<int32_t>(joined));
    Print(u"\n Encoding w/Huff ");
    const uint64_t started = platform::TickCountMs();
    std::vector<uint8_t> section;
    if (uint32_t r = package::WriteListsSection(lists, section); r != 0)
      return Fail(kListsAllocationFailed, u"The file lists are too large for a package.");
    // The Adler-32 and the stored size are read from the coded section, for the printed lines
    // only.
    const uint32_t adler = package::LoadU32(section.data() + 20);
    const uint32_t stored = package::LoadU32(section.data() + 24);
    Print(u" -> %d bytes, %lld ms ", static_cast<int32_t>(stored),
          static_cast<int64_t>(platform::TickCountMs() - started));
    // A stored size equal to the joined size means the lists went uncompressed.
    if (stored == joined)
      Print(u"\n Storing %d bytes to output. ADLER32: 0x%08X", static_cast<int32_t>(stored), adler);
    else
      Print(u"\n Writting %d compressed bytes to output. ADLER32: 0x%08X", static_cast<int32_t>(stored), adler);
    if (Write(section) != kOk) {
      Print(u"\n Mismatch when writing to output file. Error %d.", kListsHeaderShortWrite);
      return Fail(kListsHeaderShortWrite, u"Could not write the file lists to the package '" + output_path_ + u"'.");
    }
    Print(u"\n Deallocating buffers.");
    Print(u" Done. res = %d.\n", 0);
    return kOk;
  }

  void FillStatistics(const BlockPhaseTotals& blocks, const DeltaPhaseTotals& deltas) {
    package::LanternhollowRecord& h = header_;
    using R = package::LanternhollowRecord;
    h.old_total_bytes = totals_.old_bytes;
    h.new_total_bytes = totals_.new_bytes;
    h.qtb1_raw_bytes = blocks.raw_bytes;
    h.qtb1_stored_bytes = blocks.stored_bytes;
    h.qtb3_new_bytes = deltas.new_bytes;
    h.qtb3_record_bytes = deltas.record_bytes;
    h.file_count_sum = actions_.Total();
    // Counts are zero when the feature is off. CheckCapacity and WriteLists keep these counts
    // within 16 bits.
    h.zero_size_count = static_cast<uint16_t>(zero_on_ ? zero_files_.size() : 0);
    h.empty_folder_count = static_cast<uint16_t>(folders_on_ ? folders_.size() : 0);
    const auto count = [&](int i) { return static_cast<uint16_t>(actions_.count[static_cast<size_t>(i)]); };
    const auto bytes = [&](int i) { return static_cast<uint32_t>(actions_.bytes[static_cast<size_t>(i)]); };
    h.action_counts[R::kCountNew] = count(ActionTotals::kNew);
    h.action_counts[R::kCountSame] = count(ActionTotals::kSame);
    h.action_counts[R::kCountUpd] = count(ActionTotals::kUpd);
    h.action_counts[R::kCountCpy1] = count(ActionTotals::kCpy1);
    h.action_counts[R::kCountCpy2] = count(ActionTotals::kCpy2);
    h.action_bytes[R::kBytesNew] = bytes(ActionTotals::kNew);
    h.action_bytes[R::kBytesUpd] = bytes(ActionTotals::kUpd);
    h.action_bytes[R::kBytesCpy1] = bytes(ActionTotals::kCpy1);
    h.action_bytes[R::kBytesCpy2] = bytes(ActionTotals::kCpy2);
    h.action_bytes[R::kBytesSame] = bytes(ActionTotals::kSame);
    // Taken before the trailer is appended, so it marks the end of the last record.
    h.last_record_end_biased = static_cast<uint32_t>(out_->Position() - package::kLastRecordPositionBias);
  }

  uint32_t WriteEnd(uint32_t block_count) {
    // The trailer is appended only when the seek succeeds.
    if (out_->SeekToEnd()) {
      Print(u"\n Updating FINAL Header at %lld\n", static_cast<int64_t>(out_->Position()));
      std::vector<uint8_t> trailer;
      package::WriteTrailer(block_count, trailer);
      Write(trailer);
    }
    Print(u"\n Updating Lanternhollow Header at position %lld\n", static_cast<int64_t>(header_.header_position));
    // The placeholder is overwritten with the filled statistics, then flushed. Resetting `out_`
    // closes the file.
    if (package::RewriteLanternhollowHeader(*out_, 0, header_, package::kCipherModeBuiltIn, nullptr) != 0 ||
        !out_->Flush())
      return Fail(kFinalHeaderFailed, u"Could not write the final header into the package '" + output_path_ + u"'.");
    out_.reset();
    return kOk;
  }

  BuildParameters params_;
  Reporter reporter_;
  ContentHashes hashes_;
  std::u16string output_path_;
  std::u16string old_root_;
  std::u16string new_root_;
  bool two_threads_ = false;
  bool folders_on_ = true;
  bool zero_on_ = true;
  uint32_t buffer_size_ = kLibraryBufferSize;
  unsigned threads_ = 1;
  FileList old_files_;
  FileList new_files_;
  FolderList folders_;
  ZeroSizeFileList zero_files_;
  ExclusionSet exclusions_;
  OldPathIndex old_paths_;
  OldCrcIndex old_crcs_;
  ScanTotals totals_;
  std::unordered_map<std::u16string, std::u16string> unreadable_new_;  // full path → why
  ActionTotals actions_;
  uint32_t old_removed_ = 0;
  uint32_t new_removed_ = 0;
  std::unique_ptr<platform::File> out_;
  package::LanternhollowRecord header_;
};

// No exception leaves an entry point. In fuzz builds (BW_FUZZING) nothing is
// caught: a thrown error is a finding and ends the run where it was thrown.
template <typename Body>
uint32_t Guarded(Body&& body) {
#if defined(BW_FUZZING)
  // In fuzz builds any exception propagates unchanged.
  return body();
#else
  try {
    return body();
  } catch (const std::bad_alloc&) {
    Print(u"\n Memory allocation error. Aborting!");
    return kAllocationFailed;
  } catch (const std::exception& e) {
    Print(u"\n Unexpected error: %s", std::string(e.what()));
    return kScanFailed;
  } catch (...) {
    return kScanFailed;
  }
#endif
}

// All seven containers are required, even for the parts one entry point does not fill.
bool ContainersGiven(const CallerContainers& c) {
  return c.new_files != nullptr && c.old_files != nullptr && c.new_folders != nullptr &&
         c.zero_size_files != nullptr && c.exclusions != nullptr && c.old_paths != nullptr && c.old_crcs != nullptr;
}

}  // namespace

uint32_t ParseFolders(BuildParameters* parameters, const CallerContainers& containers) {
  // A null parameter block or a missing container is reported as kFolderMissing.
  if (parameters == nullptr || !ContainersGiven(containers)) return kFolderMissing;
  return Guarded([&] {
    BuildRun run(*parameters);
    // Only four containers are cleared here; Hand overwrites all seven at the end.
    containers.new_files->clear();
    containers.old_files->clear();
    containers.new_folders->clear();
    containers.zero_size_files->clear();
    // The lists carry full paths, and a build from them strips its own roots
    // off those paths: both calls must see the roots in one form, or on
    // Windows a folder named with a capital letter ends every build from an
    // analysis as an unnameable path.
    if (kFileSystemIgnoresCase) {
      run.old_root() = LowerCased(run.old_root());
      run.new_root() = LowerCased(run.new_root());
    }
    // The existence check sees the roots after lower-casing.
    if (!IsExistingDirectory(run.old_root()) || !IsExistingDirectory(run.new_root())) return kFolderMissing;
    return run.Parse(containers);
  });
}

uint32_t ComputeDelta2(BuildParameters* parameters, const CallerContainers& containers) {
  if (parameters == nullptr || !ContainersGiven(containers)) return kFolderMissing;
  return Guarded([&]() -> uint32_t {
    BuildRun run(*parameters);
    if (run.output_path().empty()) return kOutputPathEmpty;
    std::u16string& old_root = run.old_root();
    std::u16string& new_root = run.new_root();
    if (kFileSystemIgnoresCase) {
      old_root = LowerCased(old_root);
      new_root = LowerCased(new_root);
    }
    // Equality, existence, drive roots, drive letters and nesting are checked in that order,
    // before any file is written.
    if (old_root == new_root) return kSameFolders;
    if (!IsExistingDirectory(old_root) || !IsExistingDirectory(new_root)) return kFolderMissing;
    if (IsDriveRoot(old_root) || IsDriveRoot(new_root)) return kDriveRoot;
    if (HasDrivePrefix(old_root) && HasDrivePrefix(new_root) && old_root[0] != new_root[0]) return kDifferentDrives;
    // A plain prefix comparison of the two roots: an OLD root of "C:\app\" and a NEW root of
    // "C:\app\v2\" give kNestedFolders.
    if (old_root.starts_with(new_root) || new_root.starts_with(old_root)) return kNestedFolders;
    // The normalised roots are written back into the caller's parameters.
    StoreRoot(old_root, parameters->old_folder);
    StoreRoot(new_root, parameters->new_folder);
    TimeStampedLine(u"Brambleworth Build Started!");
    // Prepared lists are used only when the NEW list is not empty; otherwise the run scans for
    // itself.
    return run.Build(containers.new_files->empty() ? nullptr : &containers);
  });
}

uint32_t ComputeDeltaFromFolders(BuildParameters* parameters) {
  if (parameters == nullptr) return kFolderMissing;
  return Guarded([&]() -> uint32_t {
    BuildRun run(*parameters);
    // Neither lower-casing nor the equality, drive and nesting checks of ComputeDelta2 happen
    // here; the run always scans.
    if (!IsExistingDirectory(run.old_root()) || !IsExistingDirectory(run.new_root())) {
      Print(u"\n\n Please supply two folders. Please check parameters!\n");
      return kFolderMissing;
    }
    TimeStampedLine(u"Build Started!");
    return run.Build(nullptr);
  });
}

uint32_t AnalyzeDelta(BuildParameters* parameters) {
  if (parameters == nullptr) return kFolderMissing;
  return Guarded([&]() -> uint32_t {
    BuildRun run(*parameters);
    // The delta method is set to 0 before the build.
    run.ForceNormalMethod();
    if (!IsExistingDirectory(run.old_root()) || !IsExistingDirectory(run.new_root())) return kFolderMissing;
    TimeStampedLine(u"Build Started!");
    return run.Build(nullptr);
  });
}

uint32_t GetVersions(ComponentVersions* versions) {
  // A null pointer returns kOk without writing anything.
  if (versions == nullptr) return kOk;
  for (const VersionSlot& v : kVersionSlots) versions->slot[v.slot] = {v.version_word, v.build};
  return kOk;
}

}  // namespace bw::encoder
