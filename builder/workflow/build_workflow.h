// The analysis and build workflow: the Analyze and Build commands, and the
// two runs they start on a worker thread. The workflow keeps what the
// analysis view keeps (the folders, the results of the last analysis, the
// analysis stamps, the last built archive) and the list model over the
// results; it asks and shows through its WorkflowHost and draws nothing, so a
// window, a command line and a test drive the same code.
//
// Threads (see workflow_host.h for the host's side): commands, Start*, Wait
// and the accessors belong to the host thread; Stop may come from any thread.
// While running() the results and the model belong to the worker, which
// fills the model before OnRunFinished, so the host reads them once it has
// received OnRunFinished (or after Wait). One run at a time: a command or
// Start* during a run does nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "brambleworth_encoder.h"
#include "builder/project/project_variables.h"
#include "builder/workflow/analysis_list_model.h"
#include "builder/workflow/engine_libraries.h"
#include "builder/workflow/workflow_host.h"
#include "package/file_lists.h"

namespace bw::builder {

// Result codes of the runs beyond the encoder's.
inline constexpr uint32_t kRunCanceled = 4160;              // the publisher pressed Stop
inline constexpr uint32_t kOutputFolderNotCreated = 4104;   // the archive folder could not be created
inline constexpr uint32_t kAnalysisExportMissing = 1;
inline constexpr uint32_t kBuildExportMissing = 18;
// The run was refused before the library was called (its message says why).
inline constexpr uint32_t kRunRefused = 0xFFFFFFFFu;

// Command links and answers of the workflow's questions.
inline constexpr int32_t kStartAnalysisLink = 301;
inline constexpr int32_t kStartBuildLink = 302;
inline constexpr int32_t kCloseLink = 303;
inline constexpr int32_t kExcludeUncheckedLink = 100;
inline constexpr int32_t kIncludeAllLink = 101;
inline constexpr int32_t kCancelBuildLink = 102;

inline constexpr std::u16string_view kSelectFoldersQuestion =
    u"Please set Source and Target Folders first!\nPress 'Yes' for a shortcut to select both folders...";
inline constexpr std::u16string_view kAnalysisCanceledText = u"Folder Scanning Process has been canceled by user!";
inline constexpr std::u16string_view kAnalysisFailedText = u"Folders Scan has returned an unexpected error!";
inline constexpr std::u16string_view kBuildCanceledText = u"Build Process has been canceled by user!";
inline constexpr std::u16string_view kOutputFolderText =
    u"Build Process Error: Brambleworth Output path could not be created! Please check destination folder!";
inline constexpr std::u16string_view kStatusLinePrefix = u"Currently processing item: ";

// The seven result containers of an analysis, in the order the library takes them.
struct AnalysisContainers {
  FileList new_files;
  FileList old_files;
  FolderList folders;
  ZeroSizeFileList zero_size_files;
  ExclusionSet exclusions;
  OldPathIndex old_paths;
  OldCrcIndex old_crcs;

  void Clear();
};

// What a command did, beyond what the host was asked and shown.
enum class CommandResult : uint8_t {
  kNothing,          // closed, cancelled or declined
  kSelectFolders,    // a folder was not set and the publisher asked for the folder selection dialog
  kRefused,          // the folder pair was refused (the host was shown why)
  kAnalysisStarted,
  kBuildStarted,
  kBusy,             // a run is in progress
};

class BuildWorkflow {
 public:
  // All three must outlive the workflow.
  BuildWorkflow(const EngineExports& exports, ProjectVariables& variables, WorkflowHost& host);
  // Stops a run and waits for it.
  ~BuildWorkflow();
  BuildWorkflow(const BuildWorkflow&) = delete;
  BuildWorkflow& operator=(const BuildWorkflow&) = delete;

  // The folders the commands work on (from the folder views or the project);
  // kept as given until a command accepts them, then in workflow form.
  void SetFolders(std::u16string_view source, std::u16string_view target);
  const std::u16string& source_folder() const { return source_; }
  const std::u16string& target_folder() const { return target_; }

  // The Analyze command: asks for the folders when one is missing, checks
  // the pair, and asks whether to analyse (offered only when not
  // AlreadyAnalyzed()), build, or close.
  CommandResult AnalyzeCommand();
  // The Build command: asks for the folders when one is missing, checks the
  // pair, opens the build preparation, writes the archive name and folder it
  // returns into the project, and asks about unchecked items when there are
  // any (excluding them, including everything, or cancelling).
  CommandResult BuildCommand();

  // Start a run on a new thread with the current folders and a copy of the
  // project's settings taken now; false when one is running, when called from
  // inside OnRunFinished, or when no thread could be started. A build with
  // `include_all` false leaves out the items unchecked in the list.
  bool StartAnalysis();
  bool StartBuild(bool include_all);
  // Asks the running library to stop at its next progress report; the run
  // then ends with kRunCanceled. Any thread.
  void Stop();
  // Waits until the run's thread has ended (after OnRunFinished).
  void Wait();
  bool running() const { return running_.load(std::memory_order_acquire); }

  // The rule of the Analyze command: the current folders are those of the
  // last successful analysis, and it ran with the current
  // "$PROCESS_EMPTY_FOLDERS$" and "$PROCESS_ZERO_SIZED_FILES$".
  bool AlreadyAnalyzed() const;
  // The rule of the Build command: the stamps of both current folders are
  // equal and set, and the last analysis succeeded.
  bool AnalyzedForBuild() const;
  // The tick (milliseconds since system start) at which the last successful
  // analysis of the folder started; 0 when none did.
  uint64_t AnalysisStamp(std::u16string_view folder) const;
  uint32_t last_analysis_result() const { return last_analysis_result_; }
  const std::u16string& analyzed_source() const { return analyzed_source_; }
  const std::u16string& analyzed_target() const { return analyzed_target_; }
  // The package of the last successful build, which deployment needs; empty
  // until one succeeded.
  const std::u16string& last_built_archive() const { return last_built_archive_; }

  // Items whose check box the publisher cleared, counted in the results when
  // they belong to the current folders; otherwise 0.
  size_t UncheckedItemCount() const;

  AnalysisListModel& model() { return model_; }
  const AnalysisListModel& model() const { return model_; }
  const AnalysisContainers& results() const { return results_; }

  // The questions as the commands ask them.
  static HostQuestion SelectFoldersQuestion();
  HostQuestion AnalyzeQuestion() const;
  HostQuestion ExclusionQuestion(size_t unchecked) const;
  BuildPreparation Preparation() const;

 private:
  struct Run;

  // Whether the results were made from the current folders by an analysis
  // that succeeded, so a build may start from them.
  bool ResultsMatchFolders() const;
  // Folders missing: the question, then kSelectFolders or kNothing. Present:
  // the pair check; refusals are shown. True when accepted.
  bool FoldersReady(CommandResult& result);
  bool Launch(std::unique_ptr<Run> run);

  // On the worker thread.
  void Execute(Run& run);
  RunOutcome RunAnalysis(Run& run);
  RunOutcome RunBuild(Run& run);
  static int OnLibraryProgress(const ProgressMessage* message, uint64_t user_data);

  const EngineExports& exports_;
  ProjectVariables& variables_;
  WorkflowHost& host_;

  std::u16string source_;
  std::u16string target_;
  std::u16string analyzed_source_;
  std::u16string analyzed_target_;
  std::unordered_map<std::u16string, uint64_t> stamps_;
  uint32_t last_analysis_result_ = 0;
  int32_t analyzed_empty_folders_ = -1;
  int32_t analyzed_zero_sized_files_ = -1;
  std::u16string last_built_archive_;
  AnalysisContainers results_;
  AnalysisListModel model_;

  std::thread worker_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stop_{false};
};

}  // namespace bw::builder
