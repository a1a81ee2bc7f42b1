/*
 * Runs the Analyze and Build commands of a project. Each command checks the folder pair through
 * the host, asks its questions, and then starts one run on a worker thread. A run copies the
 * folders and project settings into a Run record and calls the library's parse_folders or
 * compute_delta2 export with that record and the seven result containers. It reports each progress
 * message and the final outcome back to the host. A successful analysis fills results_ and model_;
 * its folders, options and start tick decide whether an analysis is offered again and whether a
 * build may start from those lists. Launch joins the previous thread before it starts the next
 * one.
 */
#include "builder/workflow/build_workflow.h"

#include <system_error>
#include <utility>

#include "builder/project/project_paths.h"
#include "builder/project/variable_names.h"
#include "builder/workflow/folder_pair_check.h"
#include "builder/workflow/project_build_record.h"
#include "core/platform/clock.h"
#include "core/text/format.h"
#include "core/text/utf16.h"

namespace bw::builder {

namespace {

// Room reserved before an analysis, so a usual project fills the lists
// without moving them.
constexpr size_t kReservedRecords = 1000;

constexpr std::u16string_view kTutorialArchiveSuffix = u"tutorial_brambleworth.archive";
constexpr std::u16string_view kAnalyzedStatus =
    u"Source and Target Folders have been analyzed! Press Build to continue building the Brambleworth archive!";
constexpr std::u16string_view kNotAnalyzedStatus = u"Source and Target Folders have not been analyzed!";
constexpr std::u16string_view kTimeConsumingNote =
    u"Please note, depending on many factors, this operation may be time consuming.";

HostMessage Warning(std::u16string_view text, std::u16string_view caption) {
  return {std::u16string(text), std::u16string(caption), MessageIcon::kWarning};
}

// Counts the items the publisher unchecked across three of the containers. For new files only the
// low eight bits of remove_mark count, so a mark whose low byte is zero is not counted. Folders
// and zero-size files count any non-zero mark.
size_t CountMarked(const AnalysisContainers& results) {
  size_t count = 0;
  for (const FileEntry& f : results.new_files) count += (f.remove_mark & 0xFF) != 0 ? 1 : 0;
  for (const FolderEntry& f : results.folders) count += f.remove_mark != 0 ? 1 : 0;
  for (const ZeroSizeFileEntry& f : results.zero_size_files) count += f.remove_mark != 0 ? 1 : 0;
  return count;
}

// Why a run cannot start with these folders, before the library is asked.
HostMessage RefusalOf(const std::u16string& source, const std::u16string& target) {
  // The checks run in this order and only the first failure is reported. An empty folder is
  // reported before identical ones, so two empty strings get the select-folders warning rather
  // than the identical-folders one.
  if (source.empty() || target.empty())
    return Warning(u"Please select the two folders first, Source and Target!", u"Source and Target Folders not set!");
  if (source == target) return Warning(u"Please select two different folders", u"Folders are identical");
  if (IsDriveRootFolder(source) || IsDriveRootFolder(target))
    return Warning(u"Folders cannot be logical disk drives!", u"Folders seem to be too big in size!");
  if (OnDifferentDrives(source, target))
    return Warning(u"Folders seem to be from two different logical drives. They may be too different!",
                   u"Folders seem to be too different!");
  // The record holds 319 units of a path; a cut path would name another folder.
  for (const std::u16string* folder : {&source, &target})
    if (folder->size() >= BW_PATH_UNITS)
      return Warning(Format(u"The folder '%s' is longer than %d characters.", *folder, BW_PATH_UNITS - 1),
                     kProgramCaption);
  // An empty message means no refusal; both runs test it with empty().
  return {};
}

}  // namespace

// Empties all seven containers. It is called before an analysis and again after a failed one, so
// results_ never keeps rows from an earlier pair.
void AnalysisContainers::Clear() {
  new_files.clear();
  old_files.clear();
  folders.clear();
  zero_size_files.clear();
  exclusions.clear();
  old_paths.clear();
  old_crcs.clear();
}

// One run: what the host thread took from the project when it started, and
// what the progress callback needs.
struct BuildWorkflow::Run {
  RunKind kind = RunKind::kAnalysis;
  BuildWorkflow* workflow = nullptr;
  // Owned by the Run, so the library's parameter record lives as long as the worker lambda that
  // holds the Run.
  std::unique_ptr<BuildParameters> record = std::make_unique<BuildParameters>();
  std::u16string source;
  std::u16string target;
  // The defaults of 1 match the default used when the variables are read.
  int32_t empty_folders = 1;  // the process options of an analysis
  int32_t zero_sized_files = 1;
  std::u16string archive_folder;  // of a build
  std::u16string output_path;
  bool use_results = false;  // the build starts from the analysed lists
  // What the progress said: the last reason the library gave before
  // failing, the warnings. The library calls the callback from one thread at
  // a time.
  ProgressTally tally;
};

BuildWorkflow::BuildWorkflow(const EngineExports& exports, ProjectVariables& variables, WorkflowHost& host)
    : exports_(exports), variables_(variables), host_(host) {}

// Stop comes first so a running library returns at its next progress report; Wait then joins. When
// the destructor runs on the worker thread itself, Wait does nothing.
BuildWorkflow::~BuildWorkflow() {
  Stop();
  Wait();
}

void BuildWorkflow::SetFolders(std::u16string_view source, std::u16string_view target) {
  source_ = source;
  target_ = target;
}

// ---- Rules -------------------------------------------------------------------------

bool BuildWorkflow::AlreadyAnalyzed() const {
  // Compares against the workflow form of the current folders, because analyzed_source_ is stored
  // in that form. The two option variables are read again on each call, so changing one makes this
  // false without a new analysis. Example: after an analysis with zero-sized files at 1, writing 0
  // makes the last comparison fail.
  return !analyzed_source_.empty() && analyzed_source_ == WorkflowFolder(source_) &&
         analyzed_target_ == WorkflowFolder(target_) &&
         analyzed_empty_folders_ == variables_.ReadNumber(var::kProcessEmptyFolders, 1) &&
         analyzed_zero_sized_files_ == variables_.ReadNumber(var::kProcessZeroSizedFiles, 1);
}

uint64_t BuildWorkflow::AnalysisStamp(std::u16string_view folder) const {
  const auto it = stamps_.find(WorkflowFolder(folder));
  // An unknown folder gives 0, which AnalyzedForBuild treats as never analysed.
  return it == stamps_.end() ? 0 : it->second;
}

bool BuildWorkflow::AnalyzedForBuild() const {
  const uint64_t source_stamp = AnalysisStamp(source_);
  // One successful analysis gives both folders the same start tick, so equal stamps mean they were
  // last analysed together. Example: analysing A with B at tick 1000 and then A with C at 2000
  // leaves A at 2000 and B at 1000. The pair A, B then no longer counts as analysed.
  return source_stamp != 0 && source_stamp == AnalysisStamp(target_) && last_analysis_result_ == 0;
}

bool BuildWorkflow::ResultsMatchFolders() const {
  // Unlike AlreadyAnalyzed, this ignores the option variables, so a build may still use lists made
  // under other options.
  return last_analysis_result_ == 0 && !analyzed_source_.empty() && analyzed_source_ == WorkflowFolder(source_) &&
         analyzed_target_ == WorkflowFolder(target_);
}

// Only lists of the current pair are counted; otherwise BuildCommand never asks the
// unchecked-items question.
size_t BuildWorkflow::UncheckedItemCount() const { return ResultsMatchFolders() ? CountMarked(results_) : 0; }

// ---- Questions ---------------------------------------------------------------------

HostQuestion BuildWorkflow::SelectFoldersQuestion() {
  HostQuestion q;
  q.title = kProgramCaption;
  q.instruction = kSelectFoldersQuestion;
  q.icon = MessageIcon::kInformation;
  q.buttons = QuestionButtons::kYesNo;
  return q;
}

HostQuestion BuildWorkflow::AnalyzeQuestion() const {
  HostQuestion q;
  q.title = u"Analyze Folders Content!";
  q.instruction = Format(u"You are about to analyze the files from:\n\n %s\n %s", source_, target_);
  q.content = u"Files will be analyzed and each file will be categorized and inserted into the list below! ";
  q.icon = MessageIcon::kInformation;
  q.width = 300;
  q.footer_icon = MessageIcon::kWarning;
  q.footer = std::u16string(kTimeConsumingNote) +
             u"\nIf no file reviews are necessary then please skip this step and select 'Start Build!'!";
  // When the folders are already analysed, the analysis link is shown disabled under another label
  // but stays the default.
  const bool analyzed = AlreadyAnalyzed();
  q.links = {{kStartAnalysisLink, analyzed ? u"Folders already analyzed!" : u"Start Analysis!", !analyzed},
             {kStartBuildLink, u"Start Build!", true},
             {kCloseLink, u"Close!", true}};
  q.default_id = kStartAnalysisLink;
  return q;
}

HostQuestion BuildWorkflow::ExclusionQuestion(size_t unchecked) const {
  HostQuestion q;
  q.title = u"Unselected item(s) found in list!";
  q.instruction = Format(u"Detected %d unchecked item(s) from:\n\n%s", unchecked, target_);
  q.content = Format(u"The %d item(s) will not be included into the build process! ", unchecked);
  q.icon = MessageIcon::kWarning;
  q.width = 300;
  q.footer_icon = MessageIcon::kWarning;
  q.footer = kTimeConsumingNote;
  q.expanded_text =
      u"Press 'Exclude all ...' to exclude all unchecked items and continue with the build without processing "
      u"them!\n\nPress 'Include all ...' to continue with the build and include all items regardless of current "
      u"selection.\n\nPress 'Cancel!' to close this dialog without any further action!\n";
  q.collapsed_label = u"Click for more information.";
  q.expanded_label = u"Click to hide extra information.";
  // After a failed or cancelled analysis the exclude link is disabled and labelled unavailable.
  // BuildCommand checks last_analysis_result_ again before excluding.
  const bool failed = last_analysis_result_ != 0;
  q.links = {{kExcludeUncheckedLink,
              failed ? u"Yes! Exclude unchecked items! [N/A: Failed or Canceled Analysis]"
                     : u"Yes! Exclude unchecked items!",
              !failed},
             {kIncludeAllLink, u"No! Include all items into the build!", true},
             {kCancelBuildLink, u"Cancel!", true}};
  q.default_id = kExcludeUncheckedLink;
  return q;
}

BuildPreparation BuildWorkflow::Preparation() const {
  BuildPreparation p;
  p.archive_name = variables_.ReadText(var::kBrambleworthArchiveName);
  p.archive_folder = variables_.ReadText(var::kBrambleworthArchivePath);
  p.analyzed = AnalyzedForBuild();
  // With a usable analysis the preparation shows the analysed folders; otherwise it shows the
  // current folders as held.
  p.source_folder = p.analyzed ? analyzed_source_ : source_;
  p.target_folder = p.analyzed ? analyzed_target_ : target_;
  // True only when the archive name ends with the tutorial suffix.
  p.names_fixed = p.archive_name.ends_with(kTutorialArchiveSuffix);
  p.status_line = p.analyzed ? kAnalyzedStatus : kNotAnalyzedStatus;
  return p;
}

// ---- Commands ----------------------------------------------------------------------

bool BuildWorkflow::FoldersReady(CommandResult& result) {
  // A missing folder ends the command here. A Yes answer tells the caller to open the folder
  // selection; any other answer gives kNothing.
  if (source_.empty() || target_.empty()) {
    result = host_.Ask(SelectFoldersQuestion()) == kAnswerYes ? CommandResult::kSelectFolders
                                                              : CommandResult::kNothing;
    return false;
  }
  FolderPairVerdict verdict = CheckFolderPair(source_, target_);
  if (!verdict.accepted()) {
    host_.ShowMessage(verdict.refusal, kFolderPairCaption, MessageIcon::kNone);
    result = CommandResult::kRefused;
    return false;
  }
  // The verdict carries the accepted folders in workflow form, and these replace the ones given to
  // SetFolders.
  source_ = std::move(verdict.source);
  target_ = std::move(verdict.target);
  return true;
}

CommandResult BuildWorkflow::AnalyzeCommand() {
  if (running()) return CommandResult::kBusy;
  CommandResult result = CommandResult::kNothing;
  if (!FoldersReady(result)) return result;
  const int32_t answer = host_.Ask(AnalyzeQuestion());
  // Choosing the analysis link when the folders are already analysed falls through to kNothing,
  // matching the disabled link.
  if (answer == kStartAnalysisLink && !AlreadyAnalyzed())
    return StartAnalysis() ? CommandResult::kAnalysisStarted : CommandResult::kBusy;
  // Start Build hands over to BuildCommand, which checks the folders and asks again.
  if (answer == kStartBuildLink) return BuildCommand();
  return CommandResult::kNothing;
}

CommandResult BuildWorkflow::BuildCommand() {
  if (running()) return CommandResult::kBusy;
  CommandResult result = CommandResult::kNothing;
  if (!FoldersReady(result)) return result;
  const BuildPreparationAnswer answer = host_.PrepareBuild(Preparation());
  // The preparation can turn into an analysis. A build choice with an empty archive name is
  // treated like a cancel.
  if (answer.choice == PreparationChoice::kAnalyze)
    return StartAnalysis() ? CommandResult::kAnalysisStarted : CommandResult::kBusy;
  if (answer.choice != PreparationChoice::kBuild || answer.archive_name.empty()) return CommandResult::kNothing;
  // The names are written before the exclusion question, so they stay in the project even if that
  // question is cancelled.
  variables_.WriteText(var::kBrambleworthArchiveName, answer.archive_name);
  variables_.WriteText(var::kBrambleworthArchivePath, answer.archive_folder);

  bool include_all = true;
  // Without unchecked items everything is included without asking. Excluding needs a successful
  // last analysis; any answer other than exclude or include-all cancels the build.
  if (const size_t unchecked = UncheckedItemCount(); unchecked != 0) {
    const int32_t choice = host_.Ask(ExclusionQuestion(unchecked));
    if (choice == kExcludeUncheckedLink && last_analysis_result_ == 0)
      include_all = false;
    else if (choice != kIncludeAllLink)
      return CommandResult::kNothing;
  }
  return StartBuild(include_all) ? CommandResult::kBuildStarted : CommandResult::kBusy;
}

// ---- Runs ----------------------------------------------------------------------------

bool BuildWorkflow::StartAnalysis() {
  if (running()) return false;
  // The Run takes its own copies of the folders and options now, so a later SetFolders or variable
  // change does not reach the running analysis. The options are kept so they can be recorded as
  // analysed on success.
  auto run = std::make_unique<Run>();
  run->kind = RunKind::kAnalysis;
  run->source = WorkflowFolder(source_);
  run->target = WorkflowFolder(target_);
  run->empty_folders = variables_.ReadNumber(var::kProcessEmptyFolders, 1);
  run->zero_sized_files = variables_.ReadNumber(var::kProcessZeroSizedFiles, 1);
  FillAnalysisParameters(variables_, run->source, run->target, *run->record);
  return Launch(std::move(run));
}

bool BuildWorkflow::StartBuild(bool include_all) {
  if (running()) return false;
  auto run = std::make_unique<Run>();
  run->kind = RunKind::kBuild;
  run->source = WorkflowFolder(source_);
  run->target = WorkflowFolder(target_);
  run->archive_folder = ArchiveFolder(variables_);
  run->output_path = ArchivePath(variables_);
  // Decided at start: the build reuses the analysed lists only when a successful analysis made
  // them from these folders.
  run->use_results = ResultsMatchFolders();
  FillBuildParameters(variables_, run->source, run->target, run->output_path, include_all, *run->record);
  return Launch(std::move(run));
}

bool BuildWorkflow::Launch(std::unique_ptr<Run> run) {
  // From inside OnRunFinished the old thread is still this one and cannot
  // be waited for.
  if (worker_.joinable() && worker_.get_id() == std::this_thread::get_id()) return false;
  // Joins an earlier, finished thread so worker_ can be reassigned; assigning to a joinable
  // std::thread calls std::terminate.
  Wait();
  run->workflow = this;
  // stop_ is reset so a Stop meant for an earlier run does not cancel this one. running_ is set
  // before the thread exists, so running() is already true when Launch returns.
  stop_.store(false);
  running_.store(true, std::memory_order_release);
  try {
    // The lambda owns the Run, so the pointer handed to the library as user_data stays valid until
    // Execute returns. A thread that cannot start is reported as std::system_error, and running_
    // is then put back.
    worker_ = std::thread([this, run = std::move(run)] { Execute(*run); });
  } catch (const std::system_error&) {
    running_.store(false, std::memory_order_release);
    return false;
  }
  return true;
}

void BuildWorkflow::Stop() { stop_.store(true); }

void BuildWorkflow::Wait() {
  // Skipped on the worker thread itself, because a thread joining itself throws.
  if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

void BuildWorkflow::Execute(Run& run) {
  // The fields taken from the Run are filled for both kinds; detail comes from the tally only when
  // the result fails.
  RunOutcome outcome = run.kind == RunKind::kAnalysis ? RunAnalysis(run) : RunBuild(run);
  outcome.run = run.kind;
  outcome.source_folder = run.source;
  outcome.target_folder = run.target;
  if (!outcome.ok()) outcome.detail = run.tally.error_detail();
  outcome.warnings = run.tally.warnings();
  outcome.skipped = run.tally.skipped();
  // The results are the host's again before it hears of the end, so it may
  // start the next run from OnRunFinished's message.
  running_.store(false, std::memory_order_release);
  host_.OnRunFinished(outcome);
}

int BuildWorkflow::OnLibraryProgress(const ProgressMessage* message, uint64_t user_data) {
  // user_data is the address of the Run, set by RunAnalysis or RunBuild before the library call.
  Run& run = *reinterpret_cast<Run*>(user_data);
  ProgressReport report;
  report.run = run.kind;
  report.code = message->code;
  report.value = message->value;
  // A null text leaves report.text empty, so the status line is just the prefix.
  if (message->text != nullptr) report.text = message->text;
  report.status_line = std::u16string(kStatusLinePrefix) + report.text;
  report.meaning = run.tally.TakeEncoder(*message);
  run.workflow->host_.OnProgress(report);
  // A non-zero return asks the library to stop. kRunCanceled is the code that RunAnalysis and
  // RunBuild turn into the cancelled messages.
  return run.workflow->stop_.load() ? static_cast<int>(kRunCanceled) : 0;
}

RunOutcome BuildWorkflow::RunAnalysis(Run& run) {
  RunOutcome outcome;
  // Refusals are decided on the worker from the Run's folders and return before any container is
  // touched. The results and last_analysis_result_ of an earlier analysis therefore survive a
  // refused one.
  outcome.message = RefusalOf(run.source, run.target);
  if (!outcome.message.empty()) {
    outcome.result = kRunRefused;
    return outcome;
  }
  // The tick is taken before the scan, so the stamp marks when the analysis started.
  const uint64_t started = platform::TickCountMs();
  BuildParameters& record = *run.record;
  record.progress_enabled = 1;
  record.callback_address = reinterpret_cast<uint64_t>(&OnLibraryProgress);
  record.user_data = reinterpret_cast<uint64_t>(&run);

  // Clearing happens before the export check, so a missing export also leaves the lists and the
  // model empty.
  results_.Clear();
  model_.Clear();
  results_.new_files.reserve(kReservedRecords);
  results_.old_files.reserve(kReservedRecords);
  results_.folders.reserve(kReservedRecords);
  results_.zero_size_files.reserve(kReservedRecords);
  results_.exclusions.reserve(kReservedRecords);
  results_.old_paths.reserve(kReservedRecords);
  results_.old_crcs.reserve(kReservedRecords);

  // Stays kAnalysisExportMissing when the export is absent, and OnRunStarted is then not called.
  uint32_t result = kAnalysisExportMissing;
  if (exports_.parse_folders == nullptr) {
    outcome.message = {std::u16string(kFunctionPointerNotFound), std::u16string(kProgramCaption), MessageIcon::kError};
  } else {
    host_.OnRunStarted(RunKind::kAnalysis);
    AnalysisContainers& r = results_;
    result = exports_.parse_folders(&record, &r.new_files, &r.old_files, &r.folders, &r.zero_size_files,
                                    &r.exclusions, &r.old_paths, &r.old_crcs);
  }
  // Stored for every result, cancellation included, which blocks AnalyzedForBuild and
  // ResultsMatchFolders until a later success.
  last_analysis_result_ = result;
  outcome.result = result;
  if (result != 0) {
    // A failed or cancelled scan may have partly filled the lists. Clearing them and the analysed
    // folders keeps AlreadyAnalyzed false.
    results_.Clear();
    model_.Clear();
    analyzed_source_.clear();
    analyzed_target_.clear();
    // The missing-export error is kept; other failures get the cancelled or failed warning.
    if (outcome.message.empty())
      outcome.message = Warning(result == kRunCanceled ? kAnalysisCanceledText : kAnalysisFailedText, kProgramCaption);
    return outcome;
  }
  analyzed_source_ = run.source;
  analyzed_target_ = run.target;
  stamps_[run.source] = started;
  stamps_[run.target] = started;
  analyzed_empty_folders_ = run.empty_folders;
  analyzed_zero_sized_files_ = run.zero_sized_files;
  // The model is filled on the worker before Execute clears running_, so the host sees complete
  // rows when it is told the run ended.
  model_.Fill({&results_.new_files, &results_.old_files, &results_.folders, &results_.zero_size_files, run.source,
               run.target});
  return outcome;
}

RunOutcome BuildWorkflow::RunBuild(Run& run) {
  RunOutcome outcome;
  outcome.message = RefusalOf(run.source, run.target);
  // The archive path is checked only when the folders pass, so a folder refusal takes precedence.
  if (outcome.message.empty() && run.output_path.size() >= BW_PATH_UNITS)
    outcome.message = Warning(Format(u"The archive path '%s' is longer than %d characters.", run.output_path,
                                     BW_PATH_UNITS - 1),
                              kProgramCaption);
  if (!outcome.message.empty()) {
    outcome.result = kRunRefused;
    return outcome;
  }
  // The archive folder is created before the export check, so it exists even when the build cannot
  // call the library.
  if (!CreateFolderPath(run.archive_folder)) {
    outcome.result = kOutputFolderNotCreated;
    outcome.message = {std::u16string(kOutputFolderText), std::u16string(kProgramCaption), MessageIcon::kError};
    return outcome;
  }
  if (exports_.compute_delta2 == nullptr) {
    outcome.result = kBuildExportMissing;
    outcome.message = {std::u16string(kFunctionPointerNotFound), std::u16string(kProgramCaption), MessageIcon::kError};
    return outcome;
  }
  BuildParameters& record = *run.record;
  record.progress_enabled = 1;
  record.callback_address = reinterpret_cast<uint64_t>(&OnLibraryProgress);
  record.user_data = reinterpret_cast<uint64_t>(&run);

  // Lists analysed from other folders must not reach this build: empty
  // lists make the library scan the folders itself.
  AnalysisContainers fresh;
  AnalysisContainers& lists = run.use_results ? results_ : fresh;
  host_.OnRunStarted(RunKind::kBuild);
  // With use_results false, the library gets the empty local containers, which are destroyed when
  // RunBuild returns.
  outcome.result = exports_.compute_delta2(&record, &lists.new_files, &lists.old_files, &lists.folders,
                                           &lists.zero_size_files, &lists.exclusions, &lists.old_paths,
                                           &lists.old_crcs);
  if (outcome.result == kRunCanceled) {
    outcome.message = Warning(kBuildCanceledText, kProgramCaption);
  } else if (outcome.result != 0) {
    outcome.message = {Format(u"Build Process Error! Following error has been returned: %d", outcome.result),
                       std::u16string(kProgramCaption), MessageIcon::kNone};
  } else {
    // Only success sets last_built_archive_, so a failed build keeps the previous package path.
    last_built_archive_ = run.output_path;
    outcome.archive_path = run.output_path;
  }
  return outcome;
}

}  // namespace bw::builder
