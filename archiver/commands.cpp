#include "archiver/commands.h"

#include <chrono>
#include <memory>
#include <new>

#include "archiver/archive_format.h"
#include "archiver/block_decoder.h"
#include "archiver/command_line.h"
#include "archiver/compressor.h"
#include "archiver/console.h"
#include "archiver/extract_sinks.h"
#include "archiver/format_constants.h"
#include "archiver/path_rules.h"
#include "archiver/platform.h"
#include "archiver/source_files.h"

namespace bw::archiver {
namespace {

enum class Outcome { kSuccess, kFailure, kNoMemory };

constexpr const char* kUsage =
    "\n\n Comands: <e,d> archive_name.hrwb source_folder\n    <e> = compress    \n    <d> = decompress  \n\n"
    " Options: use -m1/m2/m3/m4 for different compression methods\n"
    "          use -t4/t8 for different table sizes [4/8Megs]\n\n"
    " Examples: Harrowbox e -m1 -t4 archive.harrowbox folder_source -- creates archive.harrowbox by compressing "
    "all files from folder_source\n"
    "           Harrowbox d archive.harrowbox extraction_folder -- creates folder extraction_folder with all "
    "decompressed files\n"
    "           Harrowbox t archive.harrowbox -- tests all blocks in memory. No files will be writen on disk. Use "
    "to test in-memory decompression speed\n"
    "           Harrowbox l archive.harrowbox -- lists all files in archive. Use this command to see global archive "
    "ratio\n\n\n";

void PrintBanner(Console& console) {
  console.Print("\n Harrowbox Ver 3.1 Beta\n");
  console.Print(" Solid archiver of the Brambleworth update system\n");
  console.Print(" (c) Vantu CORPORATION\n");
  console.Print(" One solid stream, 128 MB window, adaptive arithmetic coding\n");
  console.Print(" Single-threaded console edition\n");
}

// Opens an archive and reads its header and file list, with the messages a
// reader prints. Null (messages printed) when that fails.
std::unique_ptr<FileInput> OpenArchive(const CommandLine& cl, Console& console, bool report_missing,
                                       FileList* list, uint64_t* archive_size) {
  std::FILE* f = platform::OpenForReading(cl.archive);
  if (f == nullptr) {
    if (report_missing) console.Print("\n\n Error, file not found %s", cl.archive.c_str());
    return nullptr;
  }
  uint64_t size = 0;
  if (!platform::SizeOfOpenFile(f, &size)) {
    std::fclose(f);
    return nullptr;
  }
  auto in = std::make_unique<FileInput>(f, size);
  *archive_size = size;
  uint8_t header[kHeaderSize];
  const size_t got = in->Read(header, kHeaderSize);
  if (!HeaderIsValid(header, got)) {
    console.Print("\n  Error Retrieving Archive Header!");
    return nullptr;
  }
  console.Print(" Solid Archive Header... OK!\n");
  console.Print(" Retrieving File Headers...");
  const ListStatus status = ReadFileList(*in, list);
  if (status != ListStatus::kOk) {
    if (status == ListStatus::kShortRead) console.Print("\n Error on reading file name buffer...");
    console.Print("\n  Error Retrieving Solid Archive List of Files!");
    return nullptr;
  }
  console.Print(" OK!\n");
  return in;
}

bool WriteU32(OutputStream& out, uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
  return out.Write(b, 4);
}

Outcome Compress(const CommandLine& cl, Console& console, uint64_t* total) {
  std::FILE* f = platform::OpenForWriting(cl.archive);
  if (f == nullptr) return Outcome::kFailure;
  FileOutput out(f);

  std::vector<SourceFile> files = ScanSource(cl.folder, console);
  console.Print("\r Scanning complete, %d files and folders found\n", static_cast<int>(files.size()));
  if (files.empty() || !CheckArchivable(files, console)) return Outcome::kFailure;

  console.Print(" Sorting %d files... please wait!\r", static_cast<int>(files.size()));
  SortForArchive(&files);
  console.Print(" Sorting %d files... done!                \n", static_cast<int>(files.size()));
  const FileList list = ToFileList(files);
  *total = list.total_size;

  console.Print(" Compressing Archive Header...\r");
  uint8_t header[kHeaderSize];
  BuildHeader(header);
  if (!out.Write(header, kHeaderSize)) {
    console.Print("\n Error writting the archive header \n");
    return Outcome::kFailure;
  }
  console.Print("\n Writting Header...\n");
  std::vector<uint8_t> block;
  try {
    block = EncodeFileList(list);
  } catch (const std::bad_alloc&) {
    console.Print("\n Memory allocation failed... ");
    return Outcome::kFailure;
  }
  if (!WriteU32(out, static_cast<uint32_t>(block.size())) || !out.Write(block.data(), block.size())) {
    console.Print("\n Error writting the archive header \n");
    return Outcome::kFailure;
  }
  console.Print(" Compressing Archive Header...  Ok!");

  FileListSource source(files, console);
  const CompressStatus status = CompressSolid(source, out, cl.method, console);
  if (status == CompressStatus::kNoMemory) return Outcome::kNoMemory;
  const bool closed = out.Close();
  if (status != CompressStatus::kOk) return Outcome::kFailure;
  if (!closed) {
    console.Print("\n Error writing the archive!\n");
    return Outcome::kFailure;
  }
  return Outcome::kSuccess;
}

bool DecodeEndedCleanly(const DecodeReport& report) {
  return report.end == DecodeEnd::kLimitReached || report.end == DecodeEnd::kEndOfArchive;
}

Outcome Extract(const CommandLine& cl, Console& console, uint64_t* total) {
  FileList list;
  uint64_t archive_size = 0;
  const auto in = OpenArchive(cl, console, false, &list, &archive_size);
  if (!in) return Outcome::kFailure;
  *total = list.total_size;
  BlockDecoder decoder;
  ExtractSink sink(list, cl.folder, console);
  const DecodeReport report = decoder.Run(*in, list.total_size, sink, console);
  const bool files_ok = sink.Finish(report.end == DecodeEnd::kEndOfArchive);
  return files_ok && DecodeEndedCleanly(report) && !report.checksum_mismatch ? Outcome::kSuccess
                                                                              : Outcome::kFailure;
}

Outcome Test(const CommandLine& cl, Console& console, uint64_t* total) {
  FileList list;
  uint64_t archive_size = 0;
  const auto in = OpenArchive(cl, console, true, &list, &archive_size);
  if (!in) return Outcome::kFailure;
  *total = list.total_size;
  BlockDecoder decoder;
  TestSink sink(console);
  const DecodeReport report = decoder.Run(*in, list.total_size, sink, console);
  if (report.end == DecodeEnd::kEndOfArchive && report.produced < list.total_size)
    console.Print("\n Archive ends before all data was tested!");
  if (!DecodeEndedCleanly(report) || report.checksum_mismatch || report.produced < list.total_size)
    return Outcome::kFailure;
  console.Print("\n All OK!\n");
  return Outcome::kSuccess;
}

std::string Column(std::string_view text, size_t keep) {
  if (text.size() < keep) return Printable(text);
  return "..." + Printable(text.substr(text.size() - keep));
}

Outcome List(const CommandLine& cl, Console& console) {
  FileList list;
  uint64_t archive_size = 0;
  const auto in = OpenArchive(cl, console, false, &list, &archive_size);
  if (!in) return Outcome::kFailure;
  console.Print("\n File Name                         Folder                                         Original Size \n");
  console.Print(" ---------------------------------------------------------------------------------------------- \n");
  uint64_t original = 0;
  for (const StoredEntry& e : list.entries) {
    console.Print(" %-33s %-43s ", Column(LastComponent(e.path), 30).c_str(), Column(FolderPart(e.path), 40).c_str());
    console.Print("  %14lu", static_cast<unsigned long>(e.size));
    console.Print("\n");
    original += e.size;
  }
  console.Print(" ----------------------------------------------------------------------------- \n");
  uint64_t compressed = archive_size;
  uint64_t base = original;
  if (base > 1048576 || compressed > 1048576) {
    base /= 1024;
    compressed /= 1024;
  }
  if (base == 0) base = 1;
  const uint64_t ratio = compressed * 1000 / base;
  console.Print(" %d Files, Original %llu bytes, Compressed %llu bytes, Ratio %2d.%d%c\n",
                static_cast<int>(list.entries.size()), static_cast<unsigned long long>(original),
                static_cast<unsigned long long>(archive_size), static_cast<int>(ratio / 10),
                static_cast<int>(ratio % 10), '%');
  return Outcome::kSuccess;
}

Outcome RunCommand(const CommandLine& cl, Console& console, uint64_t* total) {
  switch (cl.command) {
    case 'e': return Compress(cl, console, total);
    case 'd': return Extract(cl, console, total);
    case 't': return Test(cl, console, total);
    case 'l': return List(cl, console);
    default: return Outcome::kSuccess;
  }
}

}  // namespace

int RunArchiver(const std::vector<std::string>& args, std::FILE* out) {
  Console console(out);
  CommandLine cl;
  const ParseStatus parsed = ParseCommandLine(args, &cl);
  if (parsed != ParseStatus::kOk) {
    PrintBanner(console);
    if (parsed == ParseStatus::kBadMethod)
      console.Print("\n Method %d cannot be used: its type byte marks stored or empty streams.\n", cl.method);
    console.Print("%s", kUsage);
    console.Flush();
    return 1;
  }
  console.set_verbose(cl.verbose);
  PrintBanner(console);
  console.Print("\n\n Using Compression Method %d [ %dMB Table]!\n", cl.method, cl.table_mb);

  const auto start = std::chrono::steady_clock::now();
  uint64_t total = 0;
  Outcome outcome = Outcome::kFailure;
  try {
    outcome = RunCommand(cl, console, &total);
  } catch (const std::bad_alloc&) {
    outcome = Outcome::kNoMemory;
  }
  if (outcome == Outcome::kNoMemory) {
    console.Print("\n\n Not enough memory!!");
    console.Flush();
    return 1;
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  const double seconds = static_cast<double>(ms.count()) / 1000.0;
  if (total != 0) {
    // A run under a millisecond would divide by zero; its rate is shown for a millisecond.
    const double rate = static_cast<double>(total >> 10) / (seconds > 0 ? seconds : 0.001);
    console.Print("\n Elapsed - %2.3f sec, %4.2fKb/s", seconds, rate);
  } else {
    console.Print("\n Elapsed - %2.3f sec.", seconds);
  }
  console.Print(outcome == Outcome::kSuccess ? "\n\n Done.\n\n" : "\n\n Done with errors!\n\n");
  console.Flush();
  return 0;
}

}  // namespace bw::archiver
