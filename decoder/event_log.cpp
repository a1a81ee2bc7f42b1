/*
 * Turns message codes into English texts through a table sorted by code, and appends each known
 * message to one log file as a line beginning with a local time stamp. EventLogText does the
 * lookup that Log relies on: a code it cannot find makes Log write nothing. Log opens the file on
 * its first entry, in append mode without following links, and keeps it open for later entries. A
 * failed open is remembered, so the warning is printed once and the open is never tried again.
 * Reset deletes the file at the stored path.
 */
#include "decoder/event_log.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <iterator>

#include "core/narration/narration.h"
#include "core/platform/clock.h"
#include "core/platform/file.h"
#include "core/platform/fs.h"
#include "core/text/format.h"
#include "core/text/utf16.h"

namespace bw::decoder {
namespace {

// Codes missing from the table, such as 23, 50 or 52, have no text, so EventLogText returns
// nullptr for them and Log drops them.
struct CatalogueEntry {
  uint32_t code;
  const char16_t* text;
};

// Sorted by code. Only English texts exist; the other language columns of the
// catalogue were placeholders and are not carried.
constexpr CatalogueEntry kCatalogue[] = {
    {1, u"%s is starting up..."},
    {2, u"Opening Brambleworth archive '%s'"},
    {3, u"Creating Brambleworth archive '%s'"},
    {4, u"Reading Brambleworth archive header..."},
    {5, u"Error while reading Brambleworth archive header"},
    {6, u"Preparing to decode Brambleworth(TM) archive..."},
    {7, u"Decoding Brambleworth archive complete!"},
    {8, u"Unable to open Brambleworth(TM) archive '%s'!"},
    {9, u"Unable to read Brambleworth(TM) pre-initial archive"},
    {10, u"Unable to read Brambleworth(TM) initial archive"},
    {11, u"Setting up Brambleworth backup path to '%s'"},
    {12, u"Decoding Brambleworth header..."},
    {13, u"Unable to decode Brambleworth header!"},
    {14, u"Brambleworth archive digital signature did not validate..."},
    {15, u"Digital signature successfuly validated!"},
    {16, u"Brambleworth decoding version mismatch!"},
    {17, u"Decompressing complete files list"},
    {18, u"Error while decompressing complete files list..."},
    {19, u"Reading empty files list"},
    {20, u"Error reading Brambleworth files list!"},
    {21, u"Reading sub-folders list"},
    {22, u"Reading zero-sized files list"},
    {24, u"Reading old files list"},
    {25, u"Reading new files list"},
    {26, u"Error reading Brambleworth files list!"},
    {27, u"Error reading Brambleworth files list!"},
    {28, u"Reading empty sub-folders list"},
    {29, u"Error reading Brambleworth files list!"},
    {30, u"Checking available disk space..."},
    {31, u"Checking available disk space has failed! Not enough free disk space on %s!"},
    {32, u"Brambleworth digital signature validation..."},
    {33, u"Buffer information has failed verification!"},
    {34, u"File is already updated!"},
    {35, u"File '%s' exists. Already updated?"},
    {36, u"Performing CRC32-C check on file"},
    {37, u"File '%s' exists but not already updated!"},
    {38, u"Disk space check OK!"},
    {39, u"Creating necessary folders..."},
    {40, u"Sub-folder '%s' successfuly created!"},
    {41, u"Unable to create required sub-folder '%s'!"},
    {42, u"All required sub-folders created successfully!"},
    {43, u"Some required sub-folders could not be created!"},
    {44, u"Preparing to create zero-sized files..."},
    {45, u"Empty file '%s' successfuly created!"},
    {46, u"Failed to create empty file '%s'!"},
    {47, u"Wrong decompression buffer size!"},
    {48, u"Quillstream Engine reported erroneous data!"},
    {49, u"Unspecified file indexes issue!"},
    {51, u"Creating backup file '%s'"},
    {53, u"Using source file '%s'"},
    {54, u"Using target file '%s'"},
    {60, u"Quillstream returned OK"},
    {61, u"Quillstream returned with ERRORS"},
    {62, u"Loading PublicKEY '%s' for archive validation"},
    {63, u"Preparing to validate signed Brambleworth archive '%s'"},
    {64, u"Failed to validate digitally signed Brambleworth archive!"},
    {65, u"Successfuly validated digitally signed Brambleworth archive!"},
    {70, u"Newly decompressed file exists '%s'"},
    {71, u"Newly decompressed file size checked OK!"},
    {72, u"Newly decompressed file size did not validate OK!"},
    {73, u"Newly decompressed file CRC32-C checked OK!"},
    {74, u"Newly decompressed file CRC32-C failed to validate!"},
    {75, u"Creating newly decompressed file '%s'!"},
    {76, u"Newly decompressed file CRC32-C OK!"},
    {77, u"Newly decompressed file failed CRC32-C verification!"},
    {120, u"User may override decoding options!"},
    {121, u"User may not override decoding options!"},
    {122, u"Invalid decoding buffer size!"},
};

}  // namespace

const char16_t* EventLogText(uint32_t code) {
  // The search only works because kCatalogue is sorted by code. It finds the first entry whose
  // code is not below the one asked for. For 23 that is entry 24.
  const auto* it = std::lower_bound(std::begin(kCatalogue), std::end(kCatalogue), code,
                                    [](const CatalogueEntry& e, uint32_t c) { return e.code < c; });
  // The search can land past the end, or on a larger code such as 24 for 23. Both cases give
  // nullptr, so only an exact match returns a text.
  return it != std::end(kCatalogue) && it->code == code ? it->text : nullptr;
}

EventLog::EventLog(std::u16string path) : path_(std::move(path)) {}

EventLog::~EventLog() = default;

void EventLog::Reset() {
  // A link stands for itself: its target's mode is never changed.
  if (platform::IsRegularFile(path_)) platform::SetAttributes(path_, platform::kAttributeNormal);
  // Its status is not checked, so Reset reports nothing when there is no earlier log or the file
  // cannot be deleted.
  platform::DeleteFile(path_);
}

void EventLog::Log(uint32_t code, std::u16string_view argument) {
  const char16_t* text = EventLogText(code);
  // Both early returns happen before writing_ is set. A nested call made while an entry is being
  // built or written finds writing_ true and is dropped.
  if (text == nullptr || writing_) return;
  writing_ = true;
  // If LocalTimeNow fails, no stamp is added and the entry starts with empty brackets.
  std::tm local{};
  // Each entry begins with its line break rather than ending with one. Every entry therefore
  // starts on a new line, and the file does not end with a line break.
  std::u16string entry = u"\n [";
  if (platform::LocalTimeNow(&local)) entry += ClockStamp(local);
  entry += u"] ";
  // Format puts `argument` in place of the text's %s. Texts without %s are written as they stand.
  entry += Format(text, argument);
  // The file is opened at most once: it stays in file_ after a success, and open_failed_ blocks
  // any retry after a failure.
  if (!file_ && !open_failed_) {
    auto file = platform::OpenFile(path_, platform::OpenMode::kAppendNoFollow);
    if (file.ok()) {
      file_ = std::move(file).value();
    } else {
      open_failed_ = true;
      // Once open_failed_ is set this branch is never reached again, so the failure is printed
      // only once per EventLog.
      Print(u"\n The event log '%s' cannot be written: %s", path_, file.status().message());
    }
  }
  if (file_) {
    // The entry is built in UTF-16 but stored on disk as UTF-8.
    const std::string utf8 = Utf16ToUtf8(entry);
    file_->WriteAll(utf8.data(), utf8.size());
  }
  // Cleared after the write, so the next top-level Log call can write again.
  writing_ = false;
}

}  // namespace bw::decoder
