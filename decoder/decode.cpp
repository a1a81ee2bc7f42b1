/*
 * Runs one decode from the package front to its result. It takes the options, backup root and
 * signature check from the front, then reads the four lists and checks every path and the block
 * structure before any write. After the target is locked, CheckBeforeWriting does the checks that
 * look at the folder, and only then does the in-place staging, folder creation and block loop run.
 * Each step returns a result code, and the first one that is not kOk ends the run. A loop that
 * stops early undoes its staging, and a full loop hands its state to FinishDecode.
 */
#include "decoder/decode.h"

#include <ctime>
#include <unordered_map>

#include "brambleworth_decoder.h"
#include "core/narration/narration.h"
#include "core/platform/clock.h"
#include "core/platform/fs.h"
#include "core/text/path.h"
#include "core/text/utf16.h"
#include "decoder/block_loop.h"
#include "decoder/decoder_constants.h"
#include "decoder/disk.h"
#include "decoder/delta_decoder.h"
#include "decoder/finishing.h"
#include "decoder/kind_change_steps.h"
#include "decoder/landing.h"
#include "decoder/precheck.h"
#include "decoder/target_guard.h"
#include "decoder/rollback.h"
#include "package/lanternhollow_header.h"
#include "package/lists_section.h"
#include "package/package_check.h"
#include "package/path_lists.h"
#if defined(BW_HAVE_SIGNATURE)
#include "decoder/signature/package_signature.h"
#endif

namespace bw::decoder {
namespace {

// An override counts only when the package allows overrides and the caller gave 0 or 1; -1 takes
// the package's byte. For example, allowed with override 0 gives false even when the package says
// 1, and not allowed with override 1 and package 0 gives false.
bool Resolve(int8_t override_value, uint8_t package_value, bool allowed) {
  if (allowed && override_value != -1) return override_value != 0;
  return package_value != 0;
}

ResolvedOptions ResolveOptions(const OptionsRecord& record, const Overrides& o, bool in_place) {
  ResolvedOptions r;
  r.overrides_allowed = record.overrides_allowed != 0;
  const bool allowed = r.overrides_allowed;
  // Rollback needs an in-place update: for a separate NEW folder it stays off whatever the package
  // or the override says.
  r.rollback = in_place && Resolve(o.rollback, record.rollback, allowed);
  r.event_log = Resolve(o.event_log, record.create_event_log, allowed);
  r.backup = Resolve(o.backup, record.create_backups, allowed);
  r.delete_legacy_files = Resolve(o.delete_legacy_files, record.delete_legacy_files, allowed);
  r.create_empty_folders = Resolve(o.create_empty_folders, record.create_empty_folders, allowed);
  r.create_zero_sized_files = Resolve(o.create_zero_sized_files, record.create_zero_sized_files, allowed);
  r.verify_crc = Resolve(o.always_verify_crc, record.always_verify_crc, allowed);
  return r;
}

std::u16string TodayText() {
  std::tm local{};
  // If the local time cannot be read, the backup folder gets this all-zero date instead of failing
  // the run.
  if (!platform::LocalTimeNow(&local)) return u"00.00.00";
  // Keeps the first eight units of the clock stamp, the same width as the fallback.
  return ClockStamp(local).substr(0, 8);
}

// A signed flag with any other digest kind counts as unsigned, so RunDecode then goes on, or
// refuses if the caller requires a signature.
bool IsSignedForCheck(const package::LanternhollowRecord& header) {
  return header.signed_flag != 0 &&
         (header.digest_kind == package::kDigestMd5 || header.digest_kind == package::kDigestSha256);
}

uint32_t ValidateSignature(DecodeContext& context, const DecodeArguments& arguments) {
  context.Log(32);
  context.Progress(kProgressSignature);
#if defined(BW_HAVE_SIGNATURE)
  const auto record = package::SerializeLanternhollowRecord(context.header);
  // The serialized header record and the options' metadata size are passed so that the check
  // covers the exact bytes the package was signed over.
  const uint32_t result = signature::ValidatePackageSignature(
      arguments.package_path, arguments.package_start, context.options_record.metadata_size, record.data(),
      arguments.key_folder, (arguments.flags & BW_DECODE_FLAG_REQUIRE_SIGNATURE) != 0);
#else
  (void)arguments;
  // A build without signature support treats every signed package as having a bad signature.
  Print(u"\n\n This decoder cannot check signatures. Aborting!\n\n");
  const uint32_t result = 1;
#endif
  // Every nonzero result from the check becomes the single code kSignatureInvalid.
  if (result != 0) {
    context.Log(14);
    return kSignatureInvalid;
  }
  context.Log(15);
  return kOk;
}

// The section is read whole first, then decoded in a fixed order: OLD list, NEW list, empty
// folders, zero-size files. Each failure has its own log line and result code.
uint32_t ReadLists(DecodeContext& context, package::ByteSource& in) {
  context.Progress(kProgressReadingLists);
  context.Log(17);
  package::ListsSection lists;
  if (package::ReadListsSection(in, lists) != 0) {
    context.Log(18);
    return kListsSectionFailed;
  }
  context.Log(24);
  context.Progress(kProgressOldList);
  // A list that decodes but carries the wrong kind is refused like one that does not decode, so
  // swapped OLD and NEW lists cannot pass.
  if (package::DecodeFileList(lists.old_files, context.old_list) != 0 ||
      context.old_list.kind != package::ListKind::kOld) {
    context.Log(26);
    return kOldListFailed;
  }
  context.Log(25);
  context.Progress(kProgressNewList);
  if (package::DecodeFileList(lists.new_files, context.new_list) != 0 ||
      context.new_list.kind != package::ListKind::kNew) {
    context.Log(27);
    return kNewListFailed;
  }
  context.Log(19);
  context.Progress(kProgressEmptyFolderList);
  if (package::DecodeEmptyFolderList(lists.empty_folders, context.empty_folders) != 0) {
    context.Log(20);
    return kEmptyFolderListFailed;
  }
  context.Log(28);
  context.Progress(kProgressZeroSizeList);
  if (package::DecodeZeroSizeFileList(lists.zero_size_files, context.zero_size_files) != 0) {
    context.Log(29);
    return kZeroSizeListFailed;
  }
  return kOk;
}

// A package cut short by a download, or whose blocks do not add up to its
// trailer, is refused before anything is written. Only the block headers are
// read (seeks); the data is checked as it is used, and what fails there does
// not land either.
uint32_t CheckBlockStructure(const DecodeContext& context, const DecodeArguments& arguments, package::ByteSource& in,
                             const package::PackageFront& front) {
  // ReadLists leaves the source at the first block, so that position is saved and restored after
  // the header scan for the block loop.
  const uint64_t blocks_start = in.Position();
  const std::optional<package::IntegrityFault> fault =
      package::CheckPackageStructure(in, front);
  // A failed seek back is reported as a short package before any fault is looked at, because the
  // loop could not start from the right place.
  if (!in.Seek(blocks_start)) return kPackageEndedEarly;
  if (!fault) return kOk;
  const std::u16string name(SplitPath(arguments.package_path).name);
  context.Report(Format(u"the package '%s' is damaged at block %d (%s); download it again. Nothing was changed.",
                        name, fault->block, fault->what),
                 kPackageDamaged);
  return kPackageDamaged;
}

// Every path the package names, checked before any of them touches the disk.
uint32_t CheckPaths(const DecodeContext& context) {
  // The lists are searched in order and only the first unsafe path is reported; later lists are
  // not searched once one is found.
  std::optional<std::u16string> bad = package::FindUnsafePath(context.old_list);
  if (!bad) bad = package::FindUnsafePath(context.new_list);
  if (!bad) bad = package::FindUnsafePath(context.empty_folders);
  if (!bad) bad = package::FindUnsafePath(context.zero_size_files);
  if (!bad) return kOk;
  context.Report(Format(u"the package names an unsafe path '%s'. Nothing was changed.", *bad), kUnsafePath);
  return kUnsafePath;
}

uint32_t CheckDiskSpace(const DecodeContext& context) {
  context.Log(30);
  // Every file the update writes is staged whole beside its place before any
  // OLD file goes, so the staged files need room all at once; in place, an
  // unchanged file is not written. Backups are moves and take no room.
  uint64_t needed = 0;
  // It counts from requested_in_place, because this runs before any rollback redirect clears
  // in_place. For example, NEW files of 100 bytes (kSame) and 50 bytes need 50 bytes in place and
  // 150 bytes otherwise.
  for (const FileEntry& entry : context.new_list.files)
    if (!(context.requested_in_place && entry.action == ActionType::kSame)) needed += entry.size;
  if (needed == 0) {
    context.Log(38);
    return kOk;
  }
  auto free_bytes = platform::FreeDiskSpace(context.target_folder);
  if (!free_bytes) {
    // Neither proves nor disproves enough space: say so and go on.
    Print(u"\n Free disk space could not be determined; going on.\n");
    return kOk;
  }
  // The comparison is strict, so needing exactly the free space fails with a shortfall of 0.
  // Needing 150 bytes with 100 free gives a shortfall of 50.
  if (needed < *free_bytes) {
    Print(u"\n All Ok!\n");
    context.Log(38);
    return kOk;
  }
  const uint64_t shortfall = needed - *free_bytes;
  Print(u"\n ERROR: Not enough disk space, %lld bytes more needed!\n\n", shortfall);
  context.Log(31, context.target_folder);
  Print(u" Failed! Not enough diskspace for %lld bytes!\n", shortfall);
  context.Progress(kProgressErrorDetail,
                   Format(u"not enough free disk space for the update in '%s': it stages %lld bytes before "
                          u"replacing anything, %lld more than are free. Nothing was changed.",
                          context.target_folder, static_cast<int64_t>(needed), static_cast<int64_t>(shortfall)),
                   kNotEnoughDiskSpace);
  return kNotEnoughDiskSpace;
}

// In place, a NEW file whose path the OLD version filled with other content of
// the same size cannot be told from that old file by its size.
void MarkSizeAmbiguous(DecodeContext& context) {
  const auto& files = context.new_list.files;
  // Sized to the NEW list on every run, so lookups by index stay in range; it stays all false when
  // not in place.
  context.size_ambiguous.assign(files.size(), false);
  if (!context.requested_in_place) return;
  // OLD files are keyed by PathKey, so with ignore_case a respelled path still matches. emplace
  // keeps the first OLD entry of a duplicate key.
  std::unordered_map<std::u16string, size_t> old_by_path;
  for (size_t i = 0; i < context.old_list.files.size(); ++i)
    old_by_path.emplace(context.PathKey(context.OldRelative(i)), i);
  for (size_t i = 0; i < files.size(); ++i) {
    auto it = old_by_path.find(context.PathKey(context.NewRelative(i)));
    if (it == old_by_path.end()) continue;
    const FileEntry& old_entry = context.old_list.files[it->second];
    // For example, an OLD and a NEW a.txt both of 10 bytes with different CRCs is ambiguous. The
    // same CRC means the content is already right, and a different size settles the question by
    // size alone.
    context.size_ambiguous[i] = old_entry.size == files[i].size && old_entry.crc != files[i].crc;
  }
}

// A folder the update cannot write to says so before anything else is tried,
// in the words a customer can act on.
uint32_t CheckWritable(const DecodeContext& context) {
  // Each block case reports its own sentence; every case other than kNone ends in
  // kCannotCreateNewFile.
  switch (platform::FolderWriteBlock(context.target_folder)) {
    case platform::WriteBlock::kNone:
      return kOk;
    case platform::WriteBlock::kReadOnlyFileSystem:
      context.Report(Format(u"'%s' is on a read-only file system, so the update cannot change it; make it writable "
                            u"(remount it read-write) and run the update again. Nothing was changed.",
                            context.target_folder),
                     kCannotCreateNewFile);
      break;
    case platform::WriteBlock::kReadOnlyFolder:
      context.Report(Format(u"the folder '%s' is read-only for this user, so the update cannot change it; run the "
                            u"update as a user who may write there. Nothing was changed.",
                            context.target_folder),
                     kCannotCreateNewFile);
      break;
  }
  return kCannotCreateNewFile;
}

// Everything that may refuse the update, before the first byte is written.
uint32_t CheckBeforeWriting(DecodeContext& context) {
  if (const uint32_t result = CheckWritable(context); result != kOk) return result;
  if (!context.follow_links) {
    if (const uint32_t result = CheckNoLinks(context); result != kOk) return result;
  }
  // The journal is made before recovery, which reads it to learn which work files an interrupted
  // run left behind.
  context.journal = std::make_unique<Journal>(context.target_folder, ListedPaths(context));
  // Finish what an interrupted run left (only what its journal names), then
  // make sure this is the folder the package updates before writing to it.
  RecoverInterruptedRun(context);
  if (const uint32_t result = CheckStartingPoint(context); result != kOk) return result;
  // Kind changes are worked out before the space check, and the rollback redirect comes last so
  // that a refusal above leaves no rollback folder.
  if (const uint32_t result = PrepareKindChanges(context); result != kOk) return result;
  if (const uint32_t result = CheckDiskSpace(context); result != kOk) return result;
  if (context.options.rollback && !RedirectForRollback(context)) return kUpdateErrors;
  return kOk;
}

}  // namespace

std::u16string BackupRoot(std::u16string_view new_folder, std::u16string_view backup_text,
                          std::u16string_view date) {
  std::u16string root(new_folder);
  if (backup_text.empty()) {
    root += kBackupFolderPrefix;
    root += u"[";
    root += date;
    root += u"]";
  }
  root += backup_text;
  // A trailing backslash is added only when missing, so the result ends in exactly one; an empty
  // root becomes a lone backslash.
  if (root.empty() || root.back() != u'\\') root += u'\\';
  return root;
}

uint32_t RunDecode(DecodeContext& context, const DecodeArguments& arguments, package::ByteSource& in,
                   const package::PackageFront& front) {
  // Counters start at zero on each call, so a context reused for a second decode does not add to
  // the last summary.
  context.counters = {};
  if (arguments.package_path.empty()) return kNoPackagePath;
  context.Progress(kProgressStarting);
  context.Progress(kProgressPackageOpened);

  const package::OptionsBlock& options = front.options;
  context.options_record = options.record;
  const auto& v = front.preamble.old_version;
  // The four preamble numbers joined by dots, used only in messages.
  context.old_version = Format(u"%d.%d.%d.%d", v[0], v[1], v[2], v[3]);
  context.Log(options.record.overrides_allowed != 0 ? 120 : 121);
  context.block_buffer_size = options.block_buffer_size;
  // The package's buffer size must be from 1 to kMaxBlockBufferSize; both bounds are checked
  // before any list is read.
  if (context.block_buffer_size == 0) {
    context.Log(122);
    return kZeroBlockBufferSize;
  }
  if (context.block_buffer_size > kMaxBlockBufferSize) {
    context.Log(122);
    Print(u"\n ERROR: block buffer size %lld is beyond what this decoder accepts.\n", context.block_buffer_size);
    return kBlockBufferTooLarge;
  }
  context.Progress(kProgressOptionsRead);

  // ResolveOptions would replace the event-log choice with the package or override value, so the
  // run frame's choice is saved and put back.
  const bool event_log = context.options.event_log;  // decided by the run frame
  context.options = ResolveOptions(options.record, arguments.overrides, context.in_place);
  context.options.event_log = event_log;

  // The backup text is checked for safety before it becomes part of a path, and is only used when
  // an in-place update makes backups.
  if (context.in_place && context.options.backup) {
    const std::u16string_view text = FromUnits(options.record.backup_folder);
    context.Log(11, text);
    if (!package::IsSafeBackupText(text)) {
      context.Report(Format(u"the package names an unsafe backup folder '%s'. Nothing was changed.", text),
                     kUnsafePath);
      return kUnsafePath;
    }
    context.backup_root = BackupRoot(context.new_folder, WithBackslashes(text), TodayText());
  }

  context.Log(12);
  context.Progress(kProgressReadingHeader);
  context.header = front.header;
  // Signed packages are always checked. An unsigned one is refused only when the caller requires
  // signatures and goes on otherwise.
  if (IsSignedForCheck(context.header)) {
    if (const uint32_t result = ValidateSignature(context, arguments); result != kOk) return result;
  } else if ((arguments.flags & BW_DECODE_FLAG_REQUIRE_SIGNATURE) != 0) {
    context.Report(u"the package is not signed, and this update accepts signed packages only. "
                   u"Nothing was changed.", kUnsignedRefused);
    return kUnsignedRefused;
  }

  if (const uint32_t result = ReadLists(context, in); result != kOk) return result;
  if (const uint32_t result = CheckPaths(context); result != kOk) return result;
  // The structure check runs after ReadLists because it starts at the position the lists leave.
  if (const uint32_t result = CheckBlockStructure(context, arguments, in, front); result != kOk) return result;
  // The per-entry vectors are sized only now that the lists are known: held follows the OLD list,
  // and the others follow the NEW list.
  context.kept_at_target.assign(context.new_list.files.size(), false);
  context.held.assign(context.old_list.files.size(), {});
  context.verified.assign(context.new_list.files.size(), false);
  // Only in place can an OLD and a NEW path name one item.
  context.ignore_case = context.requested_in_place && platform::FolderIgnoresCase(context.target_folder);
  MarkSizeAmbiguous(context);

  // One update of a folder at a time, from the first look at it to the result.
  auto lock = LockTarget(context, (arguments.flags & BW_DECODE_FLAG_NO_WAIT) == 0);
  if (!lock.ok()) return kTargetBusy;
  context.follow_links = (arguments.flags & BW_DECODE_FLAG_FOLLOW_LINKS) != 0;
  if (const uint32_t result = CheckBeforeWriting(context); result != kOk) {
    // A refusal before writing also removes a lock file this run created, if it is still empty.
    lock->RemoveIfCreatedAndEmpty();
    return result;
  }
  if (context.in_place) {
    // OLD contents that this decode will overwrite before copying them are held first, before the
    // kind changes move anything aside.
    HoldOverwrittenCopySources(context);
    if (!SetAsideReplacedKinds(context)) {
      // The message names the first kind change as an example, not necessarily the one that
      // failed.
      const std::u16string path = context.target_folder + context.kind_changes.front().path;
      AbandonStaged(context);
      context.Report(Format(u"the old items where the new version changes a file into a folder or back (such as "
                            u"'%s') could not be set aside. Nothing was changed.",
                            path),
                     kUpdateErrors);
      return kUpdateErrors;
    }
  }
  CreateFolders(context);

  BlockLoopState loop = RunBlockLoop(context, in);
  if (loop.stop_result != kOk) {
    Print(u"\n\n Decoding stopped early (result %d).\n", static_cast<int32_t>(loop.stop_result));
    // Nothing of an update that stopped early lands.
    if (context.options.rollback) {
      RemoveRollbackFolder(context);
      RemoveWorkFiles(context);
    } else {
      AbandonStaged(context);
    }
    ReportNotLanded(context, arguments, loop, loop.stop_result);
    return loop.stop_result;
  }
  // Only a loop that ran to the end reaches the finishing steps.
  return FinishDecode(context, arguments, in, loop);
}

}  // namespace bw::decoder
