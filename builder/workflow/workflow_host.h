// What the build workflow needs from the program around it. A window, a
// command-line tool and a test each implement WorkflowHost: the workflow
// describes every question and message as data, and the host shows it and
// returns the answer. Nothing here draws.
//
// Threads. The methods come from two threads, and each says which:
//   - host thread: the thread that calls the workflow's commands and Start*
//     (a window's own thread). Ask, PrepareBuild, ShowMessage and
//     ShowLibraryError are only ever called there, from inside those calls
//     or from EngineLibraries::Bind, so a window may open modal dialogs.
//   - worker thread: the thread a run starts. OnRunStarted, OnProgress and
//     OnRunFinished come from it (OnProgress also from the encoder's second
//     scanning thread, but never two calls at once). A window must not touch
//     its widgets there: it copies what it needs and posts it to its own
//     thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "builder/workflow/progress_codes.h"

namespace bw::builder {

// The program caption: title of the main window and caption of the workflow's
// messages.
inline constexpr std::u16string_view kProgramCaption = u"Brambleworth(R) v2.59.127c [Build 4107]";

enum class MessageIcon : uint8_t { kNone, kInformation, kWarning, kError };

// Answers that are no command link. The values are the Windows dialog
// results, so a Windows host returns what its dialog gave.
inline constexpr int32_t kAnswerOk = 1;
inline constexpr int32_t kAnswerCancel = 2;
inline constexpr int32_t kAnswerYes = 6;
inline constexpr int32_t kAnswerNo = 7;

// One message box with an OK button; empty text means there is none.
struct HostMessage {
  std::u16string text;
  std::u16string caption;
  MessageIcon icon = MessageIcon::kNone;

  bool empty() const { return text.empty(); }
  bool operator==(const HostMessage&) const = default;
};

struct CommandLink {
  int32_t id = 0;
  std::u16string text;
  bool enabled = true;
};

enum class QuestionButtons : uint8_t {
  kCancel,  // a task dialog: its command links and a Cancel button
  kYesNo,   // a message box: Yes and No, no links
};

// A task dialog (command links, footer, an expandable area) or a Yes/No
// message box. Ask returns the id of the chosen link, kAnswerYes or kAnswerNo,
// or kAnswerCancel when the dialog was closed.
struct HostQuestion {
  std::u16string title;        // the caption
  std::u16string instruction;  // the main instruction; a message box's text
  std::u16string content;
  std::u16string footer;
  MessageIcon icon = MessageIcon::kInformation;
  MessageIcon footer_icon = MessageIcon::kNone;
  std::u16string expanded_text;    // empty: no expandable area
  std::u16string collapsed_label;  // the expander while collapsed
  std::u16string expanded_label;   // and while expanded
  QuestionButtons buttons = QuestionButtons::kCancel;
  std::vector<CommandLink> links;
  int32_t default_id = 0;
  int32_t width = 0;  // dialog units; 0 lets the host choose
};

// A library that could not be loaded: the host shows the library error dialog
// (title, instruction, content, and the system's reason behind an expander).
struct LibraryErrorReport {
  std::u16string file_name;       // the library's file name
  std::u16string system_message;  // why the system could not load it, at most 256 units

  static constexpr std::u16string_view kTitle = u"FATAL ERROR!";
  static constexpr std::u16string_view kContent = u"DLL not found or an error occured while loading!";
  static constexpr std::u16string_view kCollapsedLabel = u"Click here for more information.";
  static constexpr std::u16string_view kExpandedLabel = u"Click here to hide the extra information.";
  static constexpr int32_t kWidth = 230;

  std::u16string Instruction() const { return u"Error Loading: \"" + file_name + u"\""; }
  std::u16string ExpandedText() const { return u"System reports: " + system_message; }
};

enum class RunKind : uint8_t { kAnalysis, kBuild };

// One progress report of the encoder. A window inserts a non-empty text at the
// top of the run's output list and shows the status line in its progress
// window and message bar.
struct ProgressReport {
  RunKind run = RunKind::kAnalysis;
  uint32_t code = 0;
  int64_t value = 0;
  std::u16string text;         // may be empty
  std::u16string status_line;  // "Currently processing item: " + text
  // What the code means: the phase it starts, the item it completes, whether
  // the text names a file, a warning.
  ProgressMeaning meaning;
};

// How a run ended. After a successful build a window shows the post-build
// dialog for archive_path, which deployment needs.
struct RunOutcome {
  RunKind run = RunKind::kAnalysis;
  uint32_t result = 0;  // 0, or the code that ended the run
  HostMessage message;  // what to show; empty after a successful run
  // Why the library stopped, naming the file, when it said so (a window may
  // show it below the message).
  std::u16string detail;
  // The library's warnings in the order they came (each a sentence naming
  // the path), and the items they left out of the package.
  std::vector<std::u16string> warnings;
  SkippedItems skipped;
  std::u16string archive_path;  // the package a build wrote; empty otherwise
  std::u16string source_folder;
  std::u16string target_folder;

  bool ok() const { return result == 0; }
};

// The build preparation dialog: what it shows, and what the publisher chose.
struct BuildPreparation {
  std::u16string archive_name;
  std::u16string archive_folder;
  std::u16string source_folder;
  std::u16string target_folder;
  bool analyzed = false;   // the Analyze button is hidden when true
  bool names_fixed = false;  // the tutorial's archive: name and folder cannot be edited
  std::u16string status_line;
};

enum class PreparationChoice : uint8_t { kBuild, kAnalyze, kClose };

struct BuildPreparationAnswer {
  PreparationChoice choice = PreparationChoice::kClose;
  // For kBuild: the name (not empty) and folder as the publisher left them.
  std::u16string archive_name;
  std::u16string archive_folder;
};

class WorkflowHost {
 public:
  virtual ~WorkflowHost() = default;

  // Host thread.
  virtual void ShowMessage(std::u16string_view text, std::u16string_view caption, MessageIcon icon) = 0;
  virtual void ShowLibraryError(const LibraryErrorReport& report) = 0;
  virtual int32_t Ask(const HostQuestion& question) = 0;
  virtual BuildPreparationAnswer PrepareBuild(const BuildPreparation& preparation) = 0;

  // Worker thread. OnRunStarted comes right before the library is called (a
  // window shows its progress window and disables its views);
  // OnRunFinished comes exactly once for every run started, also for one
  // refused before the library was called.
  virtual void OnRunStarted(RunKind run) = 0;
  virtual void OnProgress(const ProgressReport& report) = 0;
  virtual void OnRunFinished(const RunOutcome& outcome) = 0;
};

}  // namespace bw::builder
