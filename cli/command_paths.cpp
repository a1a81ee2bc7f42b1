/*
 * Formats every message the command-line tool prints on standard error, each starting with
 * "brambleworth:", and answers what a typed path is. The Report functions that end a command
 * return the exit status it should end with, so a command can simply return ReportError(...).
 * Typed paths go through SystemPath before the platform layer sees them.
 */
#include "cli/command_paths.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "core/platform/fs.h"
#include "core/text/path.h"
#include "core/text/result_code.h"
#include "core/text/utf16.h"

namespace bw::cli {
namespace {

// Library sentences end with a full stop; the code follows the last word.
std::string WithoutFullStop(std::string sentence) {
  // Strips every trailing full stop, space and newline, so "Cannot open it. \n" becomes "Cannot
  // open it" and the code text can follow the last word.
  while (!sentence.empty() && (sentence.back() == '.' || sentence.back() == ' ' || sentence.back() == '\n'))
    sentence.pop_back();
  return sentence;
}

}  // namespace

std::string CodeText(uint32_t code) { return "(code " + ResultCodeText(code) + ")"; }

int ReportError(uint32_t code, const std::string& sentence) {
  // ForDisplay turns a library sentence's paths into this OS's spelling before trimming;
  // ReportFailure skips that step, since its sentences are the tool's own.
  std::fprintf(stderr, "brambleworth: error: %s %s\n", WithoutFullStop(ForDisplay(sentence)).c_str(),
               CodeText(code).c_str());
  return kExitFailed;
}

int ReportFailure(const std::string& sentence) {
  std::fprintf(stderr, "brambleworth: error: %s\n", WithoutFullStop(sentence).c_str());
  return kExitFailed;
}

int ReportUsage(const std::string& sentence) {
  std::fprintf(stderr, "brambleworth: %s\nRun with --help for more information.\n", WithoutFullStop(sentence).c_str());
  return kExitUsage;
}

void ReportWarning(const std::string& sentence) {
  // Warnings keep their full stop, unlike errors, because nothing is appended after them.
  std::fprintf(stderr, "brambleworth: warning: %s\n", ForDisplay(sentence).c_str());
}

void ReportNote(const std::string& sentence) { std::fprintf(stderr, "brambleworth: note: %s\n", sentence.c_str()); }

std::string NotAFileReason(const std::string& native) {
  const std::u16string path = SystemPath(native);
  auto info = platform::GetFileInfo(path, true);
  // When the entry's info cannot be read, Exists decides between an entry that is there but
  // unreadable and one that is missing.
  if (!info.ok()) {
    return platform::Exists(path) ? "cannot be read (" + info.status().message() + ")" : "does not exist";
  }
  if (info->kind == platform::EntryKind::kFile) return {};
  // KindName supplies the word, so any kind other than a regular file yields "is a KIND, not a
  // file".
  return std::string("is a ") + platform::KindName(info->kind) + ", not a file";
}

std::string ArgumentText(std::u16string_view system_path) {
#if defined(_WIN32)
  return Utf16ToUtf8(system_path);
#else
  return platform::ToNativePath(system_path);
#endif
}

bool PathExists(const std::string& native) { return platform::Exists(SystemPath(native)); }

}  // namespace bw::cli
