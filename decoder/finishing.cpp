#include "decoder/finishing.h"

#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "core/narration/narration.h"
#include "core/platform/fs.h"
#include "core/text/format.h"
#include "core/text/path.h"
#include "decoder/copy_file.h"
#include "decoder/copy_pipeline.h"
#include "decoder/decoder_constants.h"
#include "decoder/disk.h"
#include "decoder/kind_change_steps.h"
#include "decoder/landing.h"
#include "decoder/name_case.h"
#include "decoder/result_check.h"
#include "decoder/rollback.h"
#include "package/block_stream.h"

namespace bw::decoder {
namespace {

void CreateEmptyFolders(DecodeContext& context, const std::u16string& root) {
  Print(u"\n Creating empty folders {%lld items}\n", context.empty_folders.size());
  uint32_t failures = 0;
  for (const FolderEntry& folder : context.empty_folders) {
    const std::u16string path = root + folder.relative_path;
    if (platform::IsDirectory(path)) {
      Print(u"\n Skipping empty folder. Already exists: %-60s", path);
      continue;
    }
    if (!disk::CreateDirectories(path).ok()) {
      ++failures;
      context.Log(41, path);
      Print(u"\n Unable to create empty folder: %-60s [res = %d]", path, failures);
      ++context.counters.empty_folder_warnings;
      continue;
    }
    context.Log(40, path);
    Print(u"\n Creating empty folder: %-60s [res = %d]", path, failures);
  }
  Print(u"\n Done, res = %d\n", failures);
}

// Folder times go on last: creating or deleting anything inside a folder
// changes its time. An interrupted run may also have left a folder without
// its attributes.
void SetEmptyFolderTimes(DecodeContext& context, const std::u16string& root) {
  for (const FolderEntry& folder : context.empty_folders) {
    const std::u16string path = root + folder.relative_path;
    if (!platform::IsDirectory(path)) continue;
    Print(u"\n Setting <folder> attribute to 0x%08X", folder.attributes);
    disk::EnsureAttributesAndTime(path, folder.attributes, WriteTime(folder.write_time_low, folder.write_time_high));
  }
}

void CreateZeroSizedFiles(DecodeContext& context, const std::u16string& root) {
  context.Log(44);
  Print(u"\n Creating zero-sized files {%lld items}\n", context.zero_size_files.size());
  uint32_t failures = 0;
  for (const ZeroSizeFileEntry& file : context.zero_size_files) {
    const std::u16string relative = file.FullPath();
    const std::u16string path = root + relative;
    const uint64_t time = WriteTime(file.write_time_low, file.write_time_high);
    context.Touch(relative);
    // A file that had content in the old version must become empty too.
    auto info = platform::GetFileInfo(path);
    if (info.ok() && info->kind == platform::EntryKind::kFile && info->size == 0) {
      Print(u"\n ALREADY UPDATED (0-sized file exists)");
      disk::EnsureAttributesAndTime(path, file.attributes, time);
      continue;
    }
    if (!platform::IsDirectory(ParentPath(path))) disk::CreateDirectories(ParentPath(path));
    if (!disk::CreateEmptyFile(path).ok()) {
      ++failures;
      context.Log(46, path);
      ++context.counters.zero_size_warnings;
      Print(u" :: Unsuccessful to create zero-sized file!");
      continue;
    }
    context.Log(45, path);
    disk::SetAttributesAndTime(path, file.attributes, time);
  }
  Print(u"\n\n Done, res = %d\n", failures);
}

bool SameSize(std::u16string_view path, const FileEntry& entry) {
  auto info = platform::GetFileInfo(path);
  return info.ok() && info->kind == platform::EntryKind::kFile && info->size == entry.size;
}

// Narration of one file of a copy pass: printed at once, or kept in `kept`
// while copies before it are still in flight.
class Say {
 public:
  explicit Say(std::u16string* kept) : kept_(kept) {}
  template <typename... Args>
  void operator()(std::u16string_view format, const Args&... args) const {
    if (kept_ == nullptr) {
      Print(format, args...);
    } else {
      *kept_ += Format(format, args...);
    }
  }

 private:
  std::u16string* kept_;
};

// The destination is left alone when it already has the entry's size (and,
// with verify or a size that settles nothing, its CRC-32C).
bool DestinationIsRight(DecodeContext& context, std::u16string_view path, size_t index, const Say& say) {
  const FileEntry& entry = context.new_list.files[index];
  // The check before writing found nothing there, and only this entry's own
  // copy puts a file at its place: no need to look again. (A fact that
  // found a file is not trusted: the file may have changed since.)
  if (const auto* fact = context.KnownFact(std::u16string(path)); fact != nullptr && !fact->regular) return false;
  if (!SameSize(path, entry)) return false;
  if (!context.CheckCrc(index)) return true;
  say(u"\n Checking CRC32-C :: ");
  uint32_t crc = 0;
  const bool match = disk::FileCrc32c(path, &crc) && crc == entry.crc;
  say(match ? u"Checked!" : u"Not Checked!");
  context.Log(match ? 73 : 74);
  return match;
}

struct CopyOrder {
  std::u16string source;
  std::u16string destination;
};

// Everything a copy pass decides for entry `i` before any byte moves: the
// copy to make, or none when the entry is already right or has no source.
std::optional<CopyOrder> DecideCopy(DecodeContext& context, ActionType action, size_t i, const Say& say) {
  const auto& files = context.new_list.files;
  const FileEntry& entry = files[i];
  const std::u16string relative = context.NewRelative(i);
  context.Touch(relative);
  const size_t matched = static_cast<size_t>(static_cast<uint32_t>(entry.matched_index));
  std::u16string source;
  if (action == ActionType::kSame) {
    source = context.old_folder + relative;
  } else if (action == ActionType::kCpy1) {
    if (matched >= context.old_list.files.size()) return std::nullopt;
    source = context.OldSourcePath(matched);
  } else {
    if (matched >= files.size()) return std::nullopt;
    source = context.BuiltPath(matched);
    // Built by this run and still waiting for its name: read where it is.
    if (const std::u16string_view work = context.commits.WorkFor(source); !work.empty()) source = work;
  }
  std::u16string destination = context.NewPath(i);
  if (context.redirected() && context.Holds(context.TargetPath(i), entry.size, entry.crc, true)) {
    context.kept_at_target[i] = true;
    ++context.counters.files_unchanged;
    return std::nullopt;
  }
  if (DestinationIsRight(context, destination, i, say)) {
    context.verified[i] = context.CheckCrc(i);
    ++context.counters.files_unchanged;
    disk::EnsureAttributesAndTime(destination, entry.attributes, WriteTime(entry));
    return std::nullopt;
  }
  if (action == ActionType::kSame) {
    say(u"\n\n Copying file { attrib: %d } : %-20s\nfrom OLD: %-10s\n  to NEW: %-10s\n",
        static_cast<int32_t>(action), entry.name, source, destination);
  } else if (action == ActionType::kCpy1) {
    say(u"\n\n Copying file { attrib: %d OldIndx: %3d } : %-20s", static_cast<int32_t>(action), matched,
        entry.name);
    say(u"\n from OLD: %s\n to   NEW: %s\n", source, destination);
  } else {
    say(u"\n\n Copying file { attrib: %d | Copy from indx: %3d } : %-20s ", static_cast<int32_t>(action), matched,
        entry.name);
    say(u"\n from NEW: %s\n   to NEW: %s\n", source, destination);
  }
  return CopyOrder{std::move(source), std::move(destination)};
}

void CountCopy(DecodeContext& context, size_t i, uint32_t result) {
  if (result != kOk) {
    ++context.counters.copy_warnings;
    if (context.first_unwritten.empty()) context.first_unwritten = context.NewRelative(i);
  } else {
    context.verified[i] = true;  // the copy compared its bytes with the list
    ++context.counters.files_copied;
  }
}

// A pass copies on two threads when it lists at least this many files with
// content: below it, starting the worker (about 30 us) and handing files
// over cost about what sharing a few copies saves.
constexpr size_t kTwoThreadCopyFiles = 8;
// Copies in flight at once, each holding its work file open.
constexpr size_t kCopyWindow = 32;

bool CopyOnTwoThreads(const DecodeContext& context, ActionType action) {
  // A fault hook counts steps: they must come in the same order every run.
  if (disk::FaultHookSet()) return false;
  size_t with_content = 0;
  for (const FileEntry& entry : context.new_list.files)
    if (entry.action == action && entry.size > 0 && ++with_content >= kTwoThreadCopyFiles) return true;
  return false;
}

void FinishCopy(DecodeContext& context, StagedCopy& copy) {
  if (copy.begun()) CountCopy(context, copy.index, copy.Finish(&context.commits));
  if (!copy.narration.empty()) NarrateText(copy.narration);
}

// The byte work of the copies runs on this thread and a worker; decisions,
// work files, checks, commits, counters and narration stay here, in file
// order, one window of copies ahead of the oldest unfinished one.
void CopyPassOnTwoThreads(DecodeContext& context, ActionType action) {
  const auto& files = context.new_list.files;
  CopyPipeline pipeline(kCopyWindow);
  std::unordered_set<std::u16string> known_folders;
  const auto finish_all = [&] {
    while (auto copy = pipeline.Pop()) FinishCopy(context, *copy);
  };
  for (size_t i = 0; i < files.size(); ++i) {
    const FileEntry& entry = files[i];
    if (entry.action != action) continue;
    // A copy of a file copied earlier in this pass reads its work file,
    // known once that copy is committed.
    const size_t matched = static_cast<size_t>(static_cast<uint32_t>(entry.matched_index));
    if (action == ActionType::kCpy2 && matched < files.size() && pipeline.Writes(context.BuiltPath(matched)))
      finish_all();
    auto copy = std::make_unique<StagedCopy>();
    copy->index = i;
    const Say say(&copy->narration);
    const std::optional<CopyOrder> order = DecideCopy(context, action, i, say);
    if (order) {
      const auto* seen = context.KnownFact(order->source);
      copy->source_seen = seen != nullptr && seen->regular;
      copy->known_folders = &known_folders;
      copy->Begin(order->source, order->destination, CopyTargetOf(entry), context.CheckCrc(i),
                  context.JournalFor(order->destination));
    } else if (copy->narration.empty()) {
      continue;
    }
    pipeline.Push(std::move(copy));
    while (pipeline.full()) FinishCopy(context, *pipeline.Pop());
  }
  finish_all();
}

void CopyPass(DecodeContext& context, ActionType action, uint32_t progress) {
  context.Progress(progress);
  Print(u"\n\n Copying files with attribute { 0x%02X } : ", static_cast<int32_t>(action));
  if (CopyOnTwoThreads(context, action)) {
    CopyPassOnTwoThreads(context, action);
    return;
  }
  const auto& files = context.new_list.files;
  const Say say(nullptr);
  for (size_t i = 0; i < files.size(); ++i) {
    const FileEntry& entry = files[i];
    if (entry.action != action) continue;
    const std::optional<CopyOrder> order = DecideCopy(context, action, i, say);
    if (!order) continue;
    CountCopy(context, i,
              CopyFileChecked(order->source, order->destination, CopyTargetOf(entry), context.CheckCrc(i),
                              context.JournalFor(order->destination), &context.commits));
  }
}

// Lands the files the block loop and the copy passes wrote, made durable by
// one sync: a file of `loop_files` that fails to land is an update error, a
// copy a warning.
void LandFiles(DecodeContext& context, const std::vector<std::u16string>& loop_files) {
  const std::unordered_set<std::u16string> from_loop(loop_files.begin(), loop_files.end());
  for (const auto& failed : context.redirected() ? context.FlushCommits() : LandStaged(context)) {
    if (from_loop.contains(failed)) {
      ++context.counters.update_errors;
    } else {
      ++context.counters.copy_warnings;
    }
  }
}

// In place, unchanged files are not copied, but their attributes and time
// may have changed.
void RefreshUnchangedFiles(DecodeContext& context) {
  const auto& files = context.new_list.files;
  for (size_t i = 0; i < files.size(); ++i) {
    if (files[i].action != ActionType::kSame) continue;
    context.Touch(context.NewRelative(i));
    const std::u16string path = context.NewPath(i);
    if (SameSize(path, files[i])) disk::EnsureAttributesAndTime(path, files[i].attributes, WriteTime(files[i]));
    ++context.counters.files_unchanged;
  }
}


void PrintSummary(const Counters& c) {
  const uint32_t total =
      c.copy_warnings + c.backup_warnings + c.zero_size_warnings + c.folder_warnings + c.empty_folder_warnings;
  Print(u"\n\n %d WARNINGs!", total);
  if (total == 0) return;
  if (c.copy_warnings > 0)
    Print(u"\n %d COPY WARNING(s): Some files did not copy successfuly!\n", c.copy_warnings);
  if (c.backup_warnings > 0)
    Print(u"\n %d BACKUP WARNING(s): Some files did not backup successfuly!\n", c.backup_warnings);
  if (c.zero_size_warnings > 0)
    Print(u"\n %d ZERO-Sized File WARNING(s): Some empty files could not be created successfuly!\n",
          c.zero_size_warnings);
  if (c.folder_warnings > 0)
    Print(u"\n %d Creating Folder WARNING(s): Some folders could not be created successfuly!\n",
          c.folder_warnings);
  if (c.empty_folder_warnings > 0)
    Print(u"\n %d Creating Empty Folders WARNING(s): Some empty folders could not be created successfuly!\n",
          c.empty_folder_warnings);
}

}  // namespace

void HoldOverwrittenCopySources(DecodeContext& context) {
  const auto& old_files = context.old_list.files;
  const auto& new_files = context.new_list.files;
  context.held.assign(old_files.size(), {});
  // Paths the decode writes: every NEW file except those left as they are,
  // and every zero-sized file (a file that had content may become empty).
  std::unordered_set<std::u16string> written;
  for (size_t i = 0; i < new_files.size(); ++i)
    if (new_files[i].action != ActionType::kSame) written.insert(context.PathKey(context.NewRelative(i)));
  for (const auto& file : context.zero_size_files) written.insert(context.PathKey(file.FullPath()));
  for (const auto& file : FilesRemovedByKindChanges(context)) written.insert(context.PathKey(file));

  // Copies held by an interrupted run, by the OLD path they hold.
  std::unordered_map<std::u16string, std::vector<std::u16string>> earlier;
  for (const JournalRecord& record : context.journal->Earlier())
    if (record.kind == WorkKind::kHold)
      earlier[context.PathKey(record.final)].push_back(context.journal->root() + record.work);

  for (const FileEntry& entry : new_files) {
    if (entry.action != ActionType::kCpy1) continue;
    const size_t source = static_cast<size_t>(static_cast<uint32_t>(entry.matched_index));
    if (source >= old_files.size() || !context.held[source].empty()) continue;
    const std::u16string relative = context.PathKey(context.OldRelative(source));
    const FileEntry& old_entry = old_files[source];
    // A copy an interrupted run held serves whether or not this run still
    // overwrites the source: that run may already have.
    bool reused = false;
    for (const std::u16string& hold : earlier[relative]) {
      if (context.Holds(hold, old_entry.size, old_entry.crc, true)) {
        context.held[source] = hold;
        reused = true;
        break;
      }
    }
    if (reused || !written.contains(relative)) continue;
    // Only the OLD content may be held; a file already replaced by an
    // interrupted run cannot serve, and its copies fall back to the file.
    const std::u16string path = context.OldPath(source);
    if (!context.Holds(path, old_entry.size, old_entry.crc, true)) continue;
    // In the root: the source's own folder may be one the update removes.
    auto hold = context.journal->Reserve(WorkKind::kHold, path, WithoutTrailingSeparators(context.target_folder));
    if (!hold.ok()) continue;
    Print(u"\n Holding copy source %s", path);
    if (CopyFileChecked(path, *hold, CopyTargetOf(old_entry), true, context.journal.get(), &context.commits) == kOk)
      context.held[source] = *hold;
  }
  // The holds must be in place before anything they protect is overwritten.
  for (const auto& failed : context.FlushCommits()) {
    for (auto& held : context.held)
      if (held == failed) held.clear();
  }
}

void ReportNotLanded(const DecodeContext& context, const DecodeArguments& arguments, const BlockLoopState& loop,
                     uint32_t result) {
  const std::u16string_view kept =
      context.options.rollback ? u"The folder keeps the previous version." : u"Nothing was changed.";
  if (loop.damaged_block != 0) {
    const std::u16string name(SplitPath(arguments.package_path).name);
    context.Report(Format(u"the package '%s' is damaged at block %d (%s); download it again. %s", name,
                          loop.damaged_block, loop.damage, kept),
                   result);
  } else if (!context.first_unwritten.empty()) {
    context.Report(Format(u"'%s' could not be made in '%s' (result %d), so the update did not complete. %s",
                          context.first_unwritten, context.target_folder, static_cast<int32_t>(result), kept),
                   result);
  } else {
    context.Report(Format(u"the update could not be completed (result %d). %s", static_cast<int32_t>(result), kept),
                   result);
  }
}

uint32_t FinishDecode(DecodeContext& context, const DecodeArguments& arguments, package::ByteSource& package,
                      const BlockLoopState& loop) {
  if (!loop.ended_at_trailer)
    Print(u"\n\n Unknown Block MARKER %d at pos: %lld\n\n", loop.end_tag, package.Position());
  if (loop.crc_failures > 0) Print(u"\n %d CRC Not Checked files!", loop.crc_failures);

  uint32_t result = kOk;
  bool errors = context.counters.update_errors > 0 || loop.last_block_result != kOk;
  // Without rollback everything is staged beside its place and lands at once
  // (with rollback, in the rollback folder, which the swap brings in).
  const bool staged = !context.redirected();
  bool landed = false;
  if (!errors) {
    const std::vector<std::u16string> loop_files = context.commits.PendingFinals();
    if (context.requested_in_place && staged) {
      context.Progress(kProgressCopySame);
    } else {
      CopyPass(context, ActionType::kSame, kProgressCopySame);
    }
    CopyPass(context, ActionType::kCpy1, kProgressCopyCpy1);
    CopyPass(context, ActionType::kCpy2, kProgressCopyCpy2);
    // A copy that failed would leave the new version incomplete: in place,
    // nothing lands then.
    if (!staged || context.counters.copy_warnings == 0) {
      LandFiles(context, loop_files);
      landed = true;
    }
    errors = context.counters.update_errors > 0 || context.counters.copy_warnings > 0;
    if (landed && staged) {
      // After the landing: a zero-sized file may take the name of an OLD file
      // that had content, and unchanged files get their attributes and time.
      if (context.options.create_empty_folders) CreateEmptyFolders(context, context.new_folder);
      if (context.options.create_zero_sized_files) CreateZeroSizedFiles(context, context.new_folder);
      if (context.requested_in_place) RefreshUnchangedFiles(context);
    }
  }
  if (errors && staged && !landed) AbandonStaged(context);
  if (errors) {
    Print(u"\n\n UPDATE Errors present!");
    // A decode whose last block went well still failed somewhere: say so.
    result = loop.damaged_block != 0               ? kPackageDamaged
             : loop.last_block_result != kOk ? loop.last_block_result
                                             : kUpdateErrors;
  } else {
    PrintSummary(context.counters);

    context.Progress(kProgressTrailer);
    uint32_t count = 0;
    if (loop.ended_at_trailer && package::ReadTrailerCount(package, count) == 0)
      result = count == loop.blocks_counted ? kOk : kBlockCountMismatch;

    if (context.options.rollback) {
      const SwapResult swap = SwapIntoTarget(context);
      if (!swap.committed && swap.stranded.empty()) {
        result = kRollbackSwapFailed;
      } else if (!swap.committed) {
        // The previous version was not fully given back: never claim it was.
        std::vector<Shortfall> stranded;
        for (const auto& path : swap.stranded)
          stranded.push_back({path, u"set aside and not yet given back; running the update again restores it"});
        result = kResultUnverified;
        ReportShortfalls(context, stranded, u"the new version could not be put in place, and the previous one "
                                            u"not restored", result);
      } else {
        if (context.options.create_empty_folders) CreateEmptyFolders(context, context.target_folder);
        if (context.options.create_zero_sized_files) CreateZeroSizedFiles(context, context.target_folder);
        if (context.requested_in_place && context.options.delete_legacy_files) DeleteLegacyFiles(context);
        if (context.options.create_empty_folders) SetEmptyFolderTimes(context, context.target_folder);
      }
    } else if (context.options.create_empty_folders) {
      SetEmptyFolderTimes(context, context.new_folder);
    }
  }
  if (context.options.rollback) RemoveRollbackFolder(context);

  // Success is claimed only for what is really there. With rollback and an
  // error, or an update that did not land, the target was never changed and
  // keeps the previous version.
  const bool target_changed =
      staged ? landed : !context.options.rollback || (result != kRollbackSwapFailed && !errors);
  if (!target_changed && errors) ReportNotLanded(context, arguments, loop, result);
  std::vector<Shortfall> respelling;
  if (target_changed) respelling = ApplyNewNameCase(context);
  if (target_changed && result != kResultUnverified) {
    std::vector<Shortfall> shortfalls = CheckResult(context);
    shortfalls.insert(shortfalls.end(), respelling.begin(), respelling.end());
    if (!shortfalls.empty()) {
      if (result == kOk || result == kBlockCountMismatch) result = kResultUnverified;
      ReportShortfalls(context, shortfalls, u"the update did not complete", result);
    }
  }
  if ((result == kOk || result == kBlockCountMismatch) && !RemoveWorkFiles(context)) {
    Print(u"; running the update again removes it.\n");
    result = kResultUnverified;
  } else if (context.options.rollback && result != kResultUnverified) {
    // A rollback that kept the previous version leaves nothing of its own
    // behind: no journal, no work file.
    RemoveWorkFiles(context);
  }
  const Counters& c = context.counters;
  context.Progress(kProgressCount, u"written", c.files_written);
  context.Progress(kProgressCount, u"copied", c.files_copied);
  context.Progress(kProgressCount, u"deleted", c.files_deleted);
  context.Progress(kProgressCount, u"unchanged", c.files_unchanged);
  context.Progress(kProgressFinished, {}, result);
  return result;
}

}  // namespace bw::decoder
