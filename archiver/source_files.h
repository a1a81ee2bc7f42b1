// The compression side of the file list: scanning the source, refusing what
// an archive cannot hold, ordering the files, and reading their contents as
// one solid stream.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archiver/archive_format.h"
#include "archiver/compressor.h"
#include "archiver/console.h"
#include "core/platform/file.h"

namespace bw::archiver {

struct SourceFile {
  std::string full_path;    // as found, for reading and messages
  std::string extension;    // for ordering only
  std::string stored_path;  // written to the archive
  uint64_t size = 0;
  bool storable = true;     // false when a name holds the stored separator
};

// A folder is scanned depth first, each folder entered where it is met; a
// file stands for itself. Zero-length files are left out. False, with the
// reason printed, when a folder of the tree cannot be listed: an archive
// silently missing part of the tree would look complete.
bool ScanSource(const std::string& source, Console& console, std::vector<SourceFile>* files);

// Prints why any file cannot go into an archive; true when all can.
bool CheckArchivable(const std::vector<SourceFile>& files, Console& console);

// By extension, case-insensitively, then smaller first; ties keep scan order.
void SortForArchive(std::vector<SourceFile>* files);

FileList ToFileList(const std::vector<SourceFile>& files);

// Reads the files in list order, each for exactly the size the scan found.
class FileListSource final : public SolidSource {
 public:
  FileListSource(const std::vector<SourceFile>& files, Console& console);
  ~FileListSource() override;
  FileListSource(const FileListSource&) = delete;
  FileListSource& operator=(const FileListSource&) = delete;

  bool Read(uint8_t* dst, size_t size, size_t* got) override;

 private:
  bool OpenNext();
  bool Changed();

  const std::vector<SourceFile>& files_;
  Console& console_;
  size_t next_ = 0;
  std::unique_ptr<bw::platform::File> current_;
  uint64_t left_ = 0;
};

}  // namespace bw::archiver
