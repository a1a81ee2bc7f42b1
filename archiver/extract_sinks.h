// Where decoded data goes: split over the listed files on disk, or only
// counted when an archive is tested.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "archiver/archive_format.h"
#include "archiver/block_decoder.h"
#include "archiver/console.h"
#include "core/platform/file.h"

namespace bw::archiver {

// Gives each entry, in list order, exactly its recorded size. Entries whose
// paths would leave the extraction folder are refused and their bytes
// dropped; a file that cannot be created or written stops the run.
class ExtractSink final : public DataSink {
 public:
  ExtractSink(const FileList& list, std::string folder, Console& console);
  ~ExtractSink() override;
  ExtractSink(const ExtractSink&) = delete;
  ExtractSink& operator=(const ExtractSink&) = delete;

  bool Consume(const uint8_t* data, size_t size) override;

  // Closes up after the decoding. A file left incomplete is removed and, when
  // `archive_ended` (the data simply ran out), the early end is reported.
  // True when every file was written.
  bool Finish(bool archive_ended);

 private:
  bool StartEntry(const StoredEntry& entry);
  bool PrepareFolders(const std::vector<std::string>& parts, std::string* target);
  bool Fatal(const char* what, const std::string& path);

  const FileList& list_;
  std::string folder_;
  Console& console_;
  size_t index_ = 0;
  uint32_t offset_ = 0;
  bool started_ = false;
  bool skipping_ = false;
  std::unique_ptr<bw::platform::File> file_;
  std::string file_path_;
  int created_ = 0;
  bool folder_ready_ = false;
  bool errors_ = false;
  bool stopped_ = false;
};

// Counts the data of a test run, announcing each ring-full as a block.
class TestSink final : public DataSink {
 public:
  explicit TestSink(Console& console) : console_(console) {}
  bool Consume(const uint8_t* data, size_t size) override;
  uint64_t bytes() const { return bytes_; }

 private:
  Console& console_;
  uint64_t bytes_ = 0;
  int calls_ = 0;
};

}  // namespace bw::archiver
