// The seam between the main window and the analysis, build and deploy jobs.
// The window owns one RoadRunner and calls it for Analyze, Build, Deploy and
// Stop; a runner reports back only through the callbacks it was given, and
// calls them on the window's thread (a worker posts them with CallAfter), so
// no worker ever touches a widget.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "brambleworth_encoder.h"
#include "package/file_lists.h"

namespace bw::builder::ui {

// The lists one analysis leaves; the analysis list model points into them,
// so the window keeps them for as long as the list shows them.
struct AnalysisData {
  FileList new_files;
  FileList old_files;
  FolderList folders;
  ZeroSizeFileList zero_size_files;
  ExclusionSet exclusions;
  OldPathIndex old_paths;
  OldCrcIndex old_crcs;
  std::u16string source_root;  // OLD
  std::u16string target_root;  // NEW
};

struct AnalysisOutcome {
  uint32_t code = 0;          // 0: done; else the library's result code
  std::u16string message;     // for the message bar and the output pane
  std::unique_ptr<AnalysisData> data;  // on success
};

class RoadRunner {
 public:
  using Line = std::function<void(const std::u16string&)>;
  using AnalysisDone = std::function<void(AnalysisOutcome)>;

  virtual ~RoadRunner() = default;

  // Analyses OLD `source` against NEW `target` (system paths). `line` gets
  // the narration for the Analysis output tab; `done` is called once.
  virtual void StartAnalysis(const std::u16string& source, const std::u16string& target, Line line,
                             AnalysisDone done) = 0;
  // Asks a running job to stop; its `done` still comes.
  virtual void Stop() = 0;
  virtual bool running() const = 0;
};

// Scans the two folders with the encoder's own classification, on the
// caller's thread. It stands in until the workflow library's worker-thread
// jobs are bound, and is what the tests and the screenshot script use.
std::unique_ptr<RoadRunner> MakeInlineRoadRunner();

}  // namespace bw::builder::ui
