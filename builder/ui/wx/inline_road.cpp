/*
 * Runs a folder analysis synchronously on the caller's thread. The runner turns the two folder
 * paths into a parameter block and passes it, with the seven result containers of a fresh
 * AnalysisData, to encoder::ParseFolders. It reports the outcome through the done callback.
 * Progress lines go to the optional line callback before and after the parse. running() is true
 * only while ParseFolders runs, and Stop does nothing.
 */
#include <utility>

#include "builder/ui/wx/road.h"
#include "core/text/utf16.h"
#include "encoder/build_run.h"

namespace bw::builder::ui {
namespace {

class InlineRoadRunner : public RoadRunner {
 public:
  void StartAnalysis(const std::u16string& source, const std::u16string& target, Line line,
                     AnalysisDone done) override {
    auto data = std::make_unique<AnalysisData>();
    data->source_root = source;
    data->target_root = target;
    BuildParameters p{};
    AnalysisOutcome outcome;
    // If either path fails to convert, the call ends with code 4165 and no data, and done is still
    // called once.
    if (!ToUnits(source, p.old_folder) || !ToUnits(target, p.new_folder)) {
      outcome.code = 4165;
      outcome.message = u"A folder path is too long to analyse.";
      done(std::move(outcome));
      return;
    }
    p.buffer_size = 0x100000;
    p.package_format = 1;
    p.worker_threads = 2;
    p.scan_on_two_threads = 1;
    p.options.create_empty_folders = 1;
    p.options.create_zero_sized_files = 1;
    if (line) line(u"Analysing " + source + u" against " + target + u"...");
    running_ = true;
    const encoder::CallerContainers c{&data->new_files,       &data->old_files,  &data->folders,
                                      &data->zero_size_files, &data->exclusions, &data->old_paths,
                                      &data->old_crcs};
    outcome.code = encoder::ParseFolders(&p, c);
    running_ = false;
    if (outcome.code == 0) {
      // On success the outcome carries the filled AnalysisData; on failure the data is dropped and
      // only the code and message go back.
      outcome.message = u"Analysis done: " + U16(std::to_string(data->new_files.size())) + u" file(s) in the target folder.";
      outcome.data = std::move(data);
    } else {
      outcome.message = u"The analysis failed with code " + U16(std::to_string(outcome.code)) + u".";
    }
    if (line) line(outcome.message);
    done(std::move(outcome));
  }
  void Stop() override {}
  bool running() const override { return running_; }

 private:
  bool running_ = false;
};

}  // namespace

std::unique_ptr<RoadRunner> MakeInlineRoadRunner() { return std::make_unique<InlineRoadRunner>(); }

}  // namespace bw::builder::ui
