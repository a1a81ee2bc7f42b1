/*
 * Exercises BuildWorkflow end to end against the real encoder and decoder libraries. A fixture
 * writes two small product versions into a scratch folder, together with a project whose archive
 * folder does not exist yet. ScriptedHost answers questions by title and records every message,
 * question, preparation, progress report and outcome. Each test binds the libraries, starts runs
 * directly or through the commands, and uses Finish to wait for the worker and take the single
 * outcome. The cases cover a missing or wrong encoder, when an analysis is offered again, leaving
 * an unchecked item out of a decoded package, and cancelling both kinds of run.
 */
#include "builder/workflow/build_workflow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "builder/project/variable_names.h"
#include "core/platform/file.h"
#include "core/platform/fs.h"
#include "core/platform/shared_library.h"
#include "core/platform/test_folder.h"
#include "core/text/utf16.h"
#include "package/file_source.h"
#include "package/package_front.h"

namespace bw::builder {
namespace {

// Answers as a script says and records what it was asked and told. The
// worker's calls are read only after BuildWorkflow::Wait.
class ScriptedHost : public WorkflowHost {
 public:
  void ShowMessage(std::u16string_view text, std::u16string_view caption, MessageIcon icon) override {
    messages.push_back({std::u16string(text), std::u16string(caption), icon});
  }
  void ShowLibraryError(const LibraryErrorReport& report) override { library_errors.push_back(report); }
  int32_t Ask(const HostQuestion& question) override {
    questions.push_back(question);
    const auto it = answers.find(question.title);
    // Unscripted titles get kAnswerCancel, so a question a test does not expect ends the command.
    return it == answers.end() ? kAnswerCancel : it->second;
  }
  BuildPreparationAnswer PrepareBuild(const BuildPreparation& preparation) override {
    preparations.push_back(preparation);
    // Echoes the proposed archive name and folder, so the build uses the project's own values.
    return {preparation_choice, preparation.archive_name, preparation.archive_folder};
  }
  // Counts only the runs that reached the library call.
  void OnRunStarted(RunKind) override { ++runs_started; }
  // The two scanning threads each report the files they find; a short pause
  // in the callback makes their reports meet unless the library serialises them.
  void OnProgress(const ProgressReport& report) override {
    // inside counts the callbacks in progress; a second entry while one is inside sets overlapped.
    if (inside.fetch_add(1) != 0) overlapped = true;
    ++progress_reports;
    if (report.code == 256) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Requests a stop on every report, so the library is cancelled at its first progress message.
    if (stop_on_progress != nullptr) stop_on_progress->Stop();
    inside.fetch_sub(1);
  }
  // Called on the worker thread; tests read the vector only after Wait.
  void OnRunFinished(const RunOutcome& outcome) override { outcomes.push_back(outcome); }

  std::map<std::u16string, int32_t> answers;  // by question title
  PreparationChoice preparation_choice = PreparationChoice::kBuild;
  BuildWorkflow* stop_on_progress = nullptr;

  std::vector<HostMessage> messages;
  std::vector<LibraryErrorReport> library_errors;
  std::vector<HostQuestion> questions;
  std::vector<BuildPreparation> preparations;
  std::vector<RunOutcome> outcomes;
  int runs_started = 0;
  int progress_reports = 0;
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
};

const std::u16string kEncoderPath = Utf8ToUtf16(BW_ENCODER_LIBRARY_PATH);
const std::u16string kDecoderPath = Utf8ToUtf16(BW_DECODER_LIBRARY_PATH);

void WriteFile(const std::u16string& path, std::string_view content) {
  auto file = platform::OpenFile(path, platform::OpenMode::kCreate);
  ASSERT_TRUE(file.ok()) << file.status().message();
  ASSERT_TRUE((*file)->WriteAll(content.data(), content.size()));
}

// Two small versions of a product and a project that builds from OLD to NEW
// into an archive folder that does not exist yet.
class BuildWorkflowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folders end with a separator, so file names are appended directly.
    ASSERT_TRUE(platform::CreateDirectories(old_folder).ok());
    ASSERT_TRUE(platform::CreateDirectories(new_folder + u"docs").ok());
    WriteFile(old_folder + u"same.txt", "unchanged content");
    // The two app.bin versions share a 3000-byte prefix and differ at the end; legacy.txt exists
    // only in the old version.
    WriteFile(old_folder + u"app.bin", std::string(3000, 'a') + "version one");
    WriteFile(old_folder + u"legacy.txt", "only in the old version");
    WriteFile(new_folder + u"same.txt", "unchanged content");
    WriteFile(new_folder + u"app.bin", std::string(3000, 'a') + "version two, a little longer");
    WriteFile(new_folder + u"docs\\fresh.txt", "new in this version");
    WriteFile(new_folder + u"docs\\drop.txt", "the publisher leaves this out");
    // A nested folder that does not exist yet, so RunBuild has to create it.
    variables.WriteText(var::kBrambleworthArchivePath, scratch / u"archives\\deep");
    variables.WriteText(var::kBrambleworthArchiveName, u"update.archive");
  }

  void Bind(std::u16string encoder = kEncoderPath) {
    // Only one candidate is given for each library.
    const std::u16string encoder_candidates[] = {std::move(encoder)};
    const std::u16string decoder_candidates[] = {kDecoderPath};
    libraries.Bind(host, encoder_candidates, decoder_candidates);
  }

  // The outcome of the run just started (the only one since the last Finish).
  RunOutcome Finish(BuildWorkflow& workflow) {
    workflow.Wait();
    EXPECT_EQ(host.outcomes.size(), 1u);
    RunOutcome outcome;
    // If no outcome arrived, the returned one keeps kRunRefused, so the callers' result checks do
    // not see a success.
    outcome.result = kRunRefused;
    if (!host.outcomes.empty()) outcome = host.outcomes.back();
    host.outcomes.clear();
    return outcome;
  }

  platform::TestFolder scratch;
  const std::u16string old_folder = scratch / u"old\\";
  const std::u16string new_folder = scratch / u"new\\";
  ProjectVariables variables;
  ScriptedHost host;
  EngineLibraries libraries;
};

TEST_F(BuildWorkflowTest, MissingEncoderIsReportedOnceAndEveryUseSaysSo) {
  const std::u16string file_name = platform::SharedLibraryFileName(kEncoderLibraryName);
  // The encoder is looked for in a folder that does not exist.
  Bind(scratch / u"nowhere\\" + file_name);
  ASSERT_EQ(host.library_errors.size(), 1u);
  EXPECT_EQ(host.library_errors[0].Instruction(), u"Error Loading: \"" + file_name + u"\"");
  EXPECT_FALSE(host.library_errors[0].system_message.empty());
  EXPECT_TRUE(host.messages.empty());
  // The decoder still binds, although the encoder failed.
  EXPECT_NE(libraries.exports().decode, nullptr);

  BuildWorkflow workflow(libraries.exports(), variables, host);
  workflow.SetFolders(old_folder, new_folder);
  ASSERT_TRUE(workflow.StartAnalysis());
  const RunOutcome analysis = Finish(workflow);
  // The run still starts and ends with the export-missing code rather than being refused at start.
  EXPECT_EQ(analysis.result, kAnalysisExportMissing);
  EXPECT_EQ(analysis.message.text, kFunctionPointerNotFound);
  ASSERT_TRUE(workflow.StartBuild(true));
  const RunOutcome build = Finish(workflow);
  EXPECT_EQ(build.result, kBuildExportMissing);
  EXPECT_EQ(build.message.text, kFunctionPointerNotFound);
  EXPECT_EQ(host.library_errors.size(), 1u);
  // No run reached OnRunStarted, because both runs return before the library call when the export
  // is missing.
  EXPECT_EQ(host.runs_started, 0);
}

TEST_F(BuildWorkflowTest, LibraryWithoutTheExportsIsReportedOnce) {
  Bind(kDecoderPath);  // loads, but exports nothing of the encoder's
  EXPECT_TRUE(host.library_errors.empty());
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, kExportNotFoundText);
  EXPECT_EQ(libraries.exports().parse_folders, nullptr);
  EXPECT_EQ(libraries.exports().compute_delta2, nullptr);
}

TEST_F(BuildWorkflowTest, AnalysedFoldersAreOfferedAgainOnlyWhenAnOptionChanged) {
  Bind();
  BuildWorkflow workflow(libraries.exports(), variables, host);
  workflow.SetFolders(old_folder, new_folder);
  host.answers[u"Analyze Folders Content!"] = kStartAnalysisLink;
  // The scripted answer picks the analysis link by the question's title.
  ASSERT_EQ(workflow.AnalyzeCommand(), CommandResult::kAnalysisStarted);
  ASSERT_TRUE(Finish(workflow).ok());
  EXPECT_TRUE(workflow.AlreadyAnalyzed());
  EXPECT_TRUE(workflow.AnalyzedForBuild());
  EXPECT_NE(workflow.AnalysisStamp(new_folder), 0u);

  // The same folders again: the analysis is not offered and does not run.
  EXPECT_EQ(workflow.AnalyzeCommand(), CommandResult::kNothing);
  EXPECT_EQ(host.questions.back().links[0].text, u"Folders already analyzed!");
  EXPECT_FALSE(host.questions.back().links[0].enabled);

  // Changing one option is enough to make the same folders count as not analysed.
  variables.WriteNumber(var::kProcessZeroSizedFiles, 0);
  EXPECT_FALSE(workflow.AlreadyAnalyzed());
  EXPECT_EQ(workflow.AnalyzeCommand(), CommandResult::kAnalysisStarted);
  EXPECT_EQ(host.questions.back().links[0].text, u"Start Analysis!");
  EXPECT_TRUE(host.questions.back().links[0].enabled);
  ASSERT_TRUE(Finish(workflow).ok());
  EXPECT_TRUE(workflow.AlreadyAnalyzed());
}

TEST_F(BuildWorkflowTest, UncheckedItemIsLeftOutOfThePackageWhichCarriesTheProjectOptions) {
  variables.WriteNumber(var::kEnableRoolbackSupport, 1);  // both against their defaults
  variables.WriteNumber(var::kDeleteLegacyFiles, 0);
  Bind();
  BuildWorkflow workflow(libraries.exports(), variables, host);
  workflow.SetFolders(old_folder, new_folder);
  ASSERT_TRUE(workflow.StartAnalysis());
  ASSERT_TRUE(Finish(workflow).ok());
  EXPECT_GT(host.progress_reports, 0);
  EXPECT_FALSE(host.overlapped) << "the progress callback was entered by two threads at once";

  const std::vector<AnalysisRow>& rows = workflow.model().rows();
  size_t drop = rows.size();
  // Finds the row by its target-name cell. drop stays at rows.size() when the file is absent,
  // which the assertion catches.
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].cells[column::kTargetName] == u"drop.txt") drop = i;
  ASSERT_LT(drop, rows.size());
  ASSERT_TRUE(workflow.model().SetChecked(drop, false));
  EXPECT_EQ(workflow.UncheckedItemCount(), 1u);

  host.answers[u"Unselected item(s) found in list!"] = kExcludeUncheckedLink;
  // The preparation answers with the default build choice, and the exclusion question is answered
  // by the script.
  ASSERT_EQ(workflow.BuildCommand(), CommandResult::kBuildStarted);
  ASSERT_EQ(host.preparations.size(), 1u);
  // The analysis counts for the build because both stamps are equal and the last result was 0.
  EXPECT_TRUE(host.preparations[0].analyzed);
  const RunOutcome build = Finish(workflow);
  ASSERT_TRUE(build.ok()) << build.result << " " << Utf16ToUtf8(build.detail);
  // The package lands in the nested folder that the build created.
  const std::u16string archive = scratch / u"archives\\deep\\update.archive";
  EXPECT_EQ(build.archive_path, archive);
  EXPECT_EQ(workflow.last_built_archive(), archive);

  {
    auto in = package::FileSource::Open(archive, 0);
    ASSERT_TRUE(in.ok());
    package::PackageFront front;
    // The package is read only as far as its options.
    ASSERT_TRUE(package::ReadPackageFront(**in, nullptr, front, package::FrontExtent::kThroughOptions).ok());
    EXPECT_EQ(front.options.record.rollback, 1);
    EXPECT_EQ(front.options.record.delete_legacy_files, 0);
  }

  // The customer's side: OLD plus the package gives NEW without the item.
  auto request = std::make_unique<DecodeRequest>();
  // The whole request is zeroed before the paths and options are written into it.
  std::memset(request.get(), 0, sizeof(DecodeRequest));
  std::memset(&request->create_empty_folders, 0xFF, 7);  // every option as the package says
  // ToUnits copies each path into the request's fixed field.
  ToUnits(archive, request->package_path);
  ToUnits(old_folder, request->old_folder);
  ToUnits(scratch / u"applied\\", request->new_folder);
  ASSERT_NE(libraries.exports().decode, nullptr);
  ASSERT_EQ(libraries.exports().decode(request.get()), 0u);
  EXPECT_TRUE(platform::IsRegularFile(scratch / u"applied\\docs\\fresh.txt"));
  EXPECT_TRUE(platform::IsRegularFile(scratch / u"applied\\app.bin"));
  // drop.txt is absent because it was excluded from the package.
  EXPECT_FALSE(platform::Exists(scratch / u"applied\\docs\\drop.txt"));
}

TEST_F(BuildWorkflowTest, StopCancelsAnalysisAndBuild) {
  Bind();
  BuildWorkflow workflow(libraries.exports(), variables, host);
  host.stop_on_progress = &workflow;
  workflow.SetFolders(old_folder, new_folder);

  // The host's callback calls Stop on the first report, so the analysis is cancelled.
  ASSERT_TRUE(workflow.StartAnalysis());
  const RunOutcome analysis = Finish(workflow);
  EXPECT_EQ(analysis.result, kRunCanceled);
  EXPECT_EQ(analysis.message.text, kAnalysisCanceledText);
  // A cancelled analysis leaves the model and the lists empty.
  EXPECT_TRUE(workflow.model().rows().empty());
  EXPECT_TRUE(workflow.results().new_files.empty());
  EXPECT_FALSE(workflow.AlreadyAnalyzed());

  // Launch resets stop_, and the callback sets it again, so the build is cancelled too. It scans
  // the folders itself because the cancelled analysis left no usable lists.
  ASSERT_TRUE(workflow.StartBuild(true));
  const RunOutcome build = Finish(workflow);
  EXPECT_EQ(build.result, kRunCanceled);
  EXPECT_EQ(build.message.text, kBuildCanceledText);
  // A cancelled build leaves no package path.
  EXPECT_TRUE(workflow.last_built_archive().empty());
}

}  // namespace
}  // namespace bw::builder
