/*
 * Checks the OLD folder before decoding. StartingPoint indexes the OLD files by path key and
 * collects the work paths of an earlier run's held copies from the journal. Run then walks the NEW
 * list and checks the source of each UPD delta and in-range CPY1 copy, plus each SAME file. Each
 * check returns at the first place holding the expected size and CRC, and failures become
 * Problems. CheckStartingPoint turns the first Problem into one report, counts the rest and
 * returns kWrongFolder.
 */
#include "decoder/precheck.h"

#include <unordered_map>
#include <vector>

#include "core/narration/narration.h"
#include "decoder/decoder_constants.h"

namespace bw::decoder {
namespace {

struct Problem {
  std::u16string path;  // relative to the OLD folder
  const char16_t* why;
  // The file is there at its size with other content: edited since the
  // version was installed, not a wrong folder.
  bool edited = false;
};

class StartingPoint {
 public:
  explicit StartingPoint(DecodeContext& context) : context_(context) {
    // Built once, so OldIndexFor is a map lookup per NEW file instead of a scan of the OLD list.
    for (size_t i = 0; i < context.old_list.files.size(); ++i) old_by_path_.emplace(context.PathKey(context.OldRelative(i)), i);
    // Only kHold records count; several holds for one final path all stay as candidates.
    for (const JournalRecord& record : context.journal->Earlier())
      if (record.kind == WorkKind::kHold) holds_[context.PathKey(record.final)].push_back(context.journal->root() + record.work);
  }

  std::vector<Problem> Run() {
    const auto& files = context_.new_list.files;
    for (size_t i = 0; i < files.size(); ++i) {
      const FileEntry& entry = files[i];
      switch (entry.action) {
        case ActionType::kUpd:
          CheckSource(i, OldIndexFor(i));
          break;
        case ActionType::kCpy1: {
          // Read as uint32_t first, so a negative value becomes large and fails the range check;
          // an out-of-range CPY1 source is skipped, not reported.
          const size_t source = static_cast<size_t>(static_cast<uint32_t>(entry.matched_index));
          if (source < context_.old_list.files.size()) CheckSource(i, source);
          break;
        }
        case ActionType::kSame:
          CheckUnchanged(i);
          break;
        default:
          break;
      }
    }
    return std::move(problems_);
  }

 private:
  // A delta starts from the OLD file at the NEW file's own path.
  size_t OldIndexFor(size_t new_index) const {
    auto it = old_by_path_.find(context_.PathKey(context_.NewRelative(new_index)));
    // Not found yields the OLD list size, which CheckSource takes as absent from the old version.
    return it != old_by_path_.end() ? it->second : context_.old_list.files.size();
  }

  bool HoldsNew(size_t new_index) {
    const FileEntry& entry = context_.new_list.files[new_index];
    return context_.Holds(context_.TargetPath(new_index), entry.size, entry.crc, true);
  }

  void CheckSource(size_t new_index, size_t old_index) {
    // Checked first, so a rerun whose target already holds the new content passes even when the
    // OLD source is gone.
    if (HoldsNew(new_index)) return;
    if (old_index >= context_.old_list.files.size()) {
      // No OLD entry to name, so the NEW relative path is reported.
      problems_.push_back({context_.NewRelative(new_index), u"is not in the version this update applies to"});
      return;
    }
    const FileEntry& old_entry = context_.old_list.files[old_index];
    const std::u16string relative = context_.OldRelative(old_index);
    if (context_.Holds(context_.OldPath(old_index), old_entry.size, old_entry.crc, true)) return;
    // Kept aside by an interrupted run: a backup, a held copy.
    if (!context_.backup_root.empty() &&
        context_.Holds(context_.backup_root + context_.NewRelative(new_index), old_entry.size, old_entry.crc, true))
      return;
    for (const auto& hold : holds_[context_.PathKey(relative)])
      if (context_.Holds(hold, old_entry.size, old_entry.crc, true)) return;
    // Wording follows the disk: not a regular file means missing; a size that differs means
    // another size; the same size means other content, flagged as edited.
    const auto& fact = context_.Fact(context_.OldPath(old_index), false);
    const bool edited = fact.regular && fact.size == old_entry.size;
    problems_.push_back({relative, !fact.regular ? u"is missing" : !edited ? u"has another size" : u"has other content",
                         edited});
  }

  void CheckUnchanged(size_t new_index) {
    const FileEntry& entry = context_.new_list.files[new_index];
    const std::u16string relative = context_.NewRelative(new_index);
    // Only when not requested in place can the target already holding the file pass; otherwise the
    // file is judged at the OLD folder path below.
    if (!context_.requested_in_place && context_.Holds(context_.TargetPath(new_index), entry.size, entry.crc, true))
      return;
    // The update does not carry an unchanged file, so its content is checked
    // too: a same-size local edit would otherwise survive the update (in
    // place) or be copied into the new version.
    const std::u16string path = context_.old_folder + relative;
    // A SAME file keeps its path, so the NEW relative path is also its OLD path.
    if (context_.Holds(path, entry.size, entry.crc, true)) return;
    const auto& fact = context_.Fact(path, false);
    const bool edited = fact.regular && fact.size == entry.size;
    problems_.push_back({relative,
                         !fact.regular ? u"is missing (it is unchanged in the new version, so the update does not "
                                         u"carry it and cannot restore it)"
                         : !edited     ? u"has another size"
                                       : u"has other content",
                         edited});
  }

  DecodeContext& context_;
  std::unordered_map<std::u16string, size_t> old_by_path_;
  std::unordered_map<std::u16string, std::vector<std::u16string>> holds_;
  std::vector<Problem> problems_;
};

}  // namespace

uint32_t CheckStartingPoint(DecodeContext& context) {
  const std::vector<Problem> problems = StartingPoint(context).Run();
  if (problems.empty()) return kOk;
  const Problem& first = problems.front();
  // A package built without versions names none.
  const bool versioned = !context.old_version.empty() && context.old_version != u"0.0.0.0";
  const std::u16string version = versioned ? u"version " + context.old_version : u"the version this update applies to";
  // An edited first file gets restore advice; any other first problem gets the wrong-folder
  // sentence.
  std::u16string sentence =
      first.edited ? Format(u"'%s' was changed since %s was installed; restore it (reinstall %s) or install the "
                            u"new version in full",
                            first.path, version, versioned ? context.old_version : u"that version")
                   : Format(u"the folder '%s' does not hold the version this update applies to: '%s' %s",
                            context.old_folder, first.path, first.why);
  // Example: three problems add " (and 2 other file(s) differ)".
  if (problems.size() > 1)
    sentence += Format(u" (and %lld other file(s) differ)", static_cast<int64_t>(problems.size() - 1));
  sentence += u". Nothing was changed.";
  context.Report(sentence, kWrongFolder);
  return kWrongFolder;
}

}  // namespace bw::decoder
