/*
 * Gives DecodeContext its messaging and its cache of file facts. Progress, Report and Log reach
 * the caller, the console and the event log, and each stays quiet when its channel is not set.
 * Fact and Holds read a path's kind, size and CRC-32C at most once per path until FlushCommits
 * forgets the paths a rename changed.
 */
#include "decoder/decode_context.h"

#include "core/platform/fs.h"
#include "decoder/decoder_constants.h"
#include "decoder/event_log.h"
#include "core/narration/narration.h"

namespace bw::decoder {

void DecodeContext::Progress(uint32_t code, std::u16string_view text, int64_t value) const {
  if (!progress_enabled || callback == nullptr) return;
  // The copy gives the callback a terminated string, which is valid only during the call.
  const std::u16string terminated(text);
  ProgressMessage message{code, terminated.c_str(), value};
  callback(&message, user_data);
}

void DecodeContext::Report(std::u16string_view sentence, uint32_t result) const {
  Print(u"\n ERROR: %s\n", sentence);
  // The result code travels as the message's value, next to the sentence.
  Progress(kProgressErrorDetail, sentence, result);
}

void DecodeContext::Log(uint32_t code, std::u16string_view argument) const {
  if (event_log != nullptr) event_log->Log(code, argument);
}

std::u16string DecodeContext::OldSourcePath(size_t index) const {
  // An OLD entry held in a work file is read from there; an index past held, or an empty slot,
  // falls back to the OLD folder.
  if (index < held.size() && !held[index].empty()) return held[index];
  return OldPath(index);
}

const DecodeContext::FileFact& DecodeContext::Fact(const std::u16string& path, bool need_crc) {
  auto [it, added] = facts.try_emplace(path);
  FileFact& fact = it->second;
  // Only the first look at a path goes to the disk; anything that is not a regular file is
  // recorded with size 0.
  if (added) {
    auto info = platform::GetFileInfo(path);
    fact.regular = info.ok() && info->kind == platform::EntryKind::kFile;
    fact.size = fact.regular ? info->size : 0;
  }
  if (need_crc && fact.regular && !fact.crc_known) {
    // It is marked known before the read, so a file that cannot be read is not tried again and
    // reports crc_readable false.
    fact.crc_known = true;
    std::optional<platform::MappedFile> mapping;
    fact.crc_readable = disk::FileCrc32c(path, &fact.crc, &mapping);
    if (mapping) {
      // The newest mapping replaces the one kept before, so at most one file stays mapped.
      kept_path = path;
      kept_mapping = std::move(mapping);
    }
  }
  return fact;
}

bool DecodeContext::Holds(const std::u16string& path, uint64_t size, uint32_t crc, bool check_crc) {
  // The size is compared first, and the CRC is read only when the sizes match and a check is asked
  // for.
  const FileFact& fact = Fact(path, false);
  if (!fact.regular || fact.size != size) return false;
  if (!check_crc) return true;
  const FileFact& read = Fact(path, true);
  return read.crc_readable && read.crc == crc;
}

std::vector<std::u16string> DecodeContext::FlushCommits() {
  std::vector<std::u16string> renamed;
  std::vector<std::u16string> failed = commits.Flush(&renamed);
  // A renamed or failed path no longer holds what its fact says, so the fact is dropped and the
  // next look reads the disk again.
  for (const auto& path : renamed) facts.erase(path);
  for (const auto& path : failed) {
    facts.erase(path);
    Print(u"\n ERROR: '%s' could not be put in place!", path);
  }
  return failed;
}

}  // namespace bw::decoder
