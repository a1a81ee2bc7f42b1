/*
 * Records in a journal file at the update root each work file and temp folder a decode reserves,
 * plus commit markers, so a later run can find what an interrupted one left behind. Earlier()
 * chooses the journal's name once, parses any lines a previous run wrote, and puts those records
 * ahead of this run's in records_. Reserve and the Record methods append lines through
 * OpenForAppend, which calls Earlier() first so old lines are read before new ones follow them.
 * Sync makes appended lines durable, and Remove deletes the file and clears both record lists.
 */
#include "decoder/journal.h"

#include <random>

#include "core/narration/narration.h"
#include "core/platform/fs.h"
#include "core/text/format.h"
#include "core/text/path.h"
#include "core/text/utf16.h"
#include "decoder/disk.h"

namespace bw::decoder {
namespace {

constexpr std::string_view kHeader = "brambleworth work journal 1\n";
constexpr char16_t kJournalName[] = u".brambleworth-journal";
// Work names: ".bw" + 12 letters/digits + ".tmp", 19 bytes whatever the final name.
constexpr std::u16string_view kWorkPrefix = u".bw";
constexpr std::u16string_view kWorkSuffix = u".tmp";
constexpr size_t kWorkRandom = 12;
constexpr char16_t kWorkAlphabet[] = u"abcdefghijklmnopqrstuvwxyz0123456789";
// A journal names each work file once or twice; no update comes near this.
constexpr uint64_t kMaxJournalBytes = 256ull << 20;

// Ours when it starts with the header, or holds the start of it (a run
// killed while creating the journal).
bool IsJournalFile(std::u16string_view path) {
  // A file that cannot be opened is treated as someone else's, so Earlier() skips its name.
  auto file = platform::OpenFile(path, platform::OpenMode::kRead);
  if (!file.ok()) return false;
  std::string head(kHeader.size(), '\0');
  // Only the bytes actually read are compared, so an empty file or one holding just the first 5
  // header bytes still counts as a journal.
  head.resize((*file)->Read(head.data(), head.size()));
  return kHeader.substr(0, head.size()) == head;
}

// A work record's own path must be a work name in the folder of its final path.
bool IsWellFormed(const JournalRecord& r) {
  // A kind value that matches no case also continues to the path checks below.
  switch (r.kind) {
    case WorkKind::kCommit:
      return true;
    case WorkKind::kTempFolder:
      return !r.work.empty();
    case WorkKind::kPartial:
    case WorkKind::kSetAside:
    case WorkKind::kHold:
      break;
  }
  if (!IsSafeRelativePath(r.work) || !IsSafeRelativePath(r.final)) return false;
  const SplitPathResult work = SplitPath(r.work);
  // Held copies may wait in the root, outside a folder the update removes.
  return Journal::IsWorkName(work.name) &&
         (work.directory == SplitPath(r.final).directory || (r.kind == WorkKind::kHold && work.directory.empty()));
}

std::vector<JournalRecord> Parse(std::string_view text) {
  std::vector<JournalRecord> records;
  // Text without the full header yields no records, so a foreign or truncated file adds nothing.
  if (text.substr(0, kHeader.size()) != kHeader) return records;
  text.remove_prefix(kHeader.size());
  for (;;) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) break;  // a line cut short by a kill
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (line.size() < 1) continue;
    JournalRecord r;
    // The first byte is cast to a kind without a range check, and IsWellFormed filters out bad
    // values.
    r.kind = static_cast<WorkKind>(line[0]);
    std::string_view rest = line.substr(1);
    // Each field is a tab followed by text up to the next tab or the end of the line. It gives
    // nullopt when no tab leads, and otherwise returns whatever DecodeUtf8 yields for the bytes.
    auto field = [&rest]() -> std::optional<std::u16string> {
      if (rest.empty() || rest[0] != '\t') return std::nullopt;
      rest.remove_prefix(1);
      const size_t tab = rest.find('\t');
      const std::string_view value = rest.substr(0, tab);
      rest.remove_prefix(tab == std::string_view::npos ? rest.size() : tab);
      return DecodeUtf8(value);
    };
    bool ok = true;
    // Commit lines carry no fields, temp-folder lines carry one, and every other kind carries two,
    // as in "P\twork\tfinal".
    if (r.kind != WorkKind::kCommit) {
      auto work = field();
      ok = work.has_value();
      if (ok) r.work = std::move(*work);
      if (ok && r.kind != WorkKind::kTempFolder) {
        auto final = field();
        ok = final.has_value();
        if (ok) r.final = std::move(*final);
      }
    }
    // A line with anything left over, such as a third tab field, is dropped rather than half-read.
    if (ok && rest.empty() && IsWellFormed(r)) records.push_back(std::move(r));
  }
  return records;
}

}  // namespace

Journal::Journal(std::u16string root, std::unordered_set<std::u16string> listed)
    : root_(std::move(root)), listed_(std::move(listed)) {}

Journal::~Journal() = default;

bool Journal::IsWorkName(std::u16string_view name) {
  // Work names are always 3 + 12 + 4 = 19 characters long, so any other length is rejected before
  // the content is checked.
  if (name.size() != kWorkPrefix.size() + kWorkRandom + kWorkSuffix.size()) return false;
  if (name.substr(0, kWorkPrefix.size()) != kWorkPrefix) return false;
  if (name.substr(name.size() - kWorkSuffix.size()) != kWorkSuffix) return false;
  for (char16_t c : name.substr(kWorkPrefix.size(), kWorkRandom))
    if (std::u16string_view(kWorkAlphabet).find(c) == std::u16string_view::npos) return false;
  return true;
}

const std::vector<JournalRecord>& Journal::Earlier() {
  // Only the first call chooses path_ and reads the file, and later calls return the cached list.
  if (read_) return earlier_;
  read_ = true;
  // The first name that is not listed by the package and not someone else's file.
  for (int n = 0; n < 100 && path_.empty(); ++n) {
    const std::u16string name = n == 0 ? std::u16string(kJournalName) : kJournalName + Format(u"-%d", n);
    if (listed_.contains(name)) continue;
    const std::u16string candidate = root_ + name;
    if (!platform::Exists(candidate) || IsJournalFile(candidate)) path_ = candidate;
  }
  if (path_.empty() || !platform::IsRegularFile(path_)) return earlier_;
  auto file = platform::OpenFile(path_, platform::OpenMode::kRead);
  uint64_t size = 0;
  // A journal over 256 MiB, or one whose size cannot be read, is ignored as a whole.
  if (!file.ok() || !(*file)->Size(&size) || size > kMaxJournalBytes) return earlier_;
  std::string text(static_cast<size_t>(size), '\0');
  text.resize((*file)->Read(text.data(), text.size()));
  earlier_ = Parse(text);
  records_.insert(records_.begin(), earlier_.begin(), earlier_.end());
  return earlier_;
}

std::u16string Journal::RandomWorkName() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  // std::size counts the terminating null, so subtracting 2 gives index 35, the last of the 36
  // real characters.
  std::uniform_int_distribution<size_t> pick(0, std::size(kWorkAlphabet) - 2);
  std::u16string name(kWorkPrefix);
  for (size_t i = 0; i < kWorkRandom; ++i) name += kWorkAlphabet[pick(generator)];
  name += kWorkSuffix;
  return name;
}

platform::Result<std::u16string> Journal::Reserve(WorkKind kind, std::u16string_view final_path,
                                                  std::u16string_view folder_override) {
  const std::u16string_view folder = folder_override.empty() ? ParentPath(final_path) : folder_override;
  // Draws random names until one has a relative path under the root, is not listed by the package
  // and does not exist. The loop has no bound.
  for (;;) {
    const std::u16string full = JoinPath(folder, RandomWorkName());
    const std::u16string relative(RelativePath(full, root_));
    if (relative.empty() || listed_.contains(relative) || platform::Exists(full)) continue;
    JournalRecord record{kind, relative, std::u16string(RelativePath(final_path, root_))};
    // The record is written before the caller creates the work file, so a kill after creation
    // still leaves the file named in the journal.
    if (auto status = Append(record); !status.ok()) return status;
    return full;
  }
}

void Journal::Settled(std::u16string_view work_path) {
  const std::u16string_view relative = RelativePath(work_path, root_);
  // Paths outside the root give an empty relative path and are not recorded.
  if (!relative.empty()) settled_.emplace(relative);
}

platform::Status Journal::RecordTempFolder(std::u16string_view folder) {
  return Append({WorkKind::kTempFolder, std::u16string(folder), {}});
}

platform::Status Journal::RecordCommit() { return Append({WorkKind::kCommit, {}, {}}); }

platform::Status Journal::OpenForAppend() {
  if (file_) return {};
  // Makes sure the name is chosen and any earlier lines are parsed before new lines are appended.
  Earlier();
  if (path_.empty())
    return platform::Status::Error(platform::ErrorKind::kAlreadyExists, 0, "no free name for the work journal");
  if (disk::Step()) return disk::InjectedFault(path_);
  auto file = platform::OpenFile(path_, platform::OpenMode::kAppendNoFollow);
  disk::Step();
  if (!file.ok()) return file.status();
  uint64_t size = 0;
  if (!(*file)->Size(&size)) return (*file)->status();
  // Whatever part of the header a killed run did not write.
  const std::string_view rest = size < kHeader.size() ? kHeader.substr(static_cast<size_t>(size)) : "";
  if (!rest.empty() && !(*file)->WriteAll(rest.data(), rest.size())) return (*file)->status();
  file_ = std::move(file).value();
  return {};
}

platform::Status Journal::Append(const JournalRecord& record) {
  if (auto status = OpenForAppend(); !status.ok()) return status;
  // Builds the line as the kind byte, a tab-led work path and a tab-led final path, then a
  // newline, which is the layout Parse reads.
  std::string line(1, static_cast<char>(record.kind));
  if (record.kind != WorkKind::kCommit) line += '\t' + Utf16ToUtf8(record.work);
  if (record.kind != WorkKind::kCommit && record.kind != WorkKind::kTempFolder)
    line += '\t' + Utf16ToUtf8(record.final);
  line += '\n';
  if (disk::Step()) return disk::InjectedFault(path_);
  const bool written = file_->WriteAll(line.data(), line.size());
  disk::Step();
  // Recorded even when the write fell short: the caller then creates nothing.
  records_.push_back(record);
  if (!written) {
    auto status = file_->status();
    // A short write with no error status is reported as out of space.
    return status.ok() ? platform::Status::Error(platform::ErrorKind::kNoSpace, 0, "short write") : status;
  }
  return {};
}

platform::Status Journal::Sync() {
  if (!file_) return {};
  if (!file_->Sync()) return file_->status();
  // A journal this run created is found after a power loss only once the
  // root's entry for it is on the disk too.
  if (!root_synced_) {
    // The root folder is synced only once per run, after the first successful file sync.
    if (auto status = platform::SyncDirectory(root_); !status.ok()) return status;
    root_synced_ = true;
  }
  return {};
}

bool Journal::Remove() {
  Earlier();
  // Closes the open handle before the delete is attempted.
  file_.reset();
  // A missing file counts as removed. On a failed delete, both record lists are kept and the
  // function returns false.
  if (!path_.empty() && platform::IsRegularFile(path_) && !disk::DeleteFile(path_).ok()) {
    Print(u"\n ERROR: the work journal '%s' could not be removed", path_);
    return false;
  }
  earlier_.clear();
  records_.clear();
  return true;
}

}  // namespace bw::decoder
