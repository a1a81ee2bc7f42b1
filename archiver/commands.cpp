/*
 * Runs the archiver from its command line. RunArchiver parses the arguments and answers help,
 * version and refused lines itself; otherwise RunCommand picks compress, extract, test or list by
 * the command letter. Each command fills a RunFacts with the original byte total and the archive
 * size, and RunArchiver then uses them for the elapsed time, rate and archive-size lines. Compress
 * writes the header, a 32-bit length, the encoded file list and then the solid stream into a
 * PartialArchive, which gets its final name only after the stream is closed. The three reading
 * commands share OpenArchive, which checks the header and reads the file list before a
 * BlockDecoder feeds an extract or test sink.
 */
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
#include "archiver/host_files.h"
#include "archiver/path_rules.h"
#include "archiver/source_files.h"
#include "core/platform/interrupt.h"

namespace bw::archiver {
namespace {

// kNoMemory skips the timing lines and gets its own closing message; both kNoMemory and kFailure
// give exit status 1.
enum class Outcome { kSuccess, kFailure, kNoMemory };

// Printed on standard output for --help, and on standard error after any command line the parser
// refuses.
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

// Shared by the banner and the --version line, so both always show the same text.
constexpr const char* kVersion = "3.1 Beta";

// Printed on standard output before the usage text for --help, before the errors of a refused line
// and at the start of every command; --version prints without it.
void PrintBanner(Console& console) {
  console.Print("\n Harrowbox Ver %s\n", kVersion);
  console.Print(" Solid archiver of the Brambleworth update system\n");
  console.Print(" (c) Vantu CORPORATION\n");
  console.Print(" One solid stream, 128 MB window, adaptive arithmetic coding\n");
  console.Print(" Single-threaded console edition\n");
}

// What a command learned for the closing lines.
struct RunFacts {
  // Stays zero when a command never learns it, and then the closing line leaves out the rate.
  uint64_t total = 0;         // original bytes, for the rate
  uint64_t archive_size = 0;  // bytes of the archive written or read
  // Set once a size is read from the archive file, even if its header then proves bad; the closing
  // line shows the size only when this is set.
  bool archive_known = false;
};

// Opens an archive and reads its header and file list, with the messages a
// reader prints. Null (messages printed) when that fails.
std::unique_ptr<FileInput> OpenArchive(const CommandLine& cl, Console& console, FileList* list, RunFacts* facts) {
  host::File f = host::OpenForReading(cl.archive);
  if (f == nullptr) {
    // The open failed, so the kind of the path picks the hint: a missing path, a folder, or
    // anything else that cannot be opened.
    const host::Kind kind = host::KindOf(cl.archive);
    const char* why = kind == host::Kind::kMissing  ? "does not exist; check the name"
                      : kind == host::Kind::kFolder ? "is a folder, not an archive; name the archive file"
                                                    : "cannot be opened; check its permissions";
    console.Error("\n\n Error, the archive '%s' %s\n", Printable(cl.archive).c_str(), why);
    return nullptr;
  }
  uint64_t size = 0;
  if (!f->Size(&size)) return nullptr;
  auto in = std::make_unique<FileInput>(std::move(f), size);
  // Recorded before the header is checked, so even an archive with a bad header shows its size in
  // the closing line.
  facts->archive_size = size;
  facts->archive_known = true;
  uint8_t header[kHeaderSize];
  const size_t got = in->Read(header, kHeaderSize);
  // HeaderIsValid gets the count actually read, so a file shorter than kHeaderSize, such as an
  // empty one, fails here.
  if (!HeaderIsValid(header, got)) {
    console.Error("\n  Error Retrieving Archive Header!");
    return nullptr;
  }
  console.Print(" Solid Archive Header... OK!\n");
  console.Print(" Retrieving File Headers...");
  const ListStatus status = ReadFileList(*in, list);
  if (status != ListStatus::kOk) {
    // A short read adds its own line before the general one; any other list error prints only the
    // general line.
    if (status == ListStatus::kShortRead) console.Error("\n Error on reading file name buffer...");
    console.Error("\n  Error Retrieving Solid Archive List of Files!");
    return nullptr;
  }
  console.Print(" OK!\n");
  return in;
}

// Little-endian: 0x01020304 is written as 04 03 02 01. The result is whatever the stream's Write
// reports.
bool WriteU32(OutputStream& out, uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
  return out.Write(b, 4);
}

// The archive is written as NAME.partial and renamed when complete; a run
// that fails or is interrupted removes it, so no archive is ever cut short
// under its final name.
class PartialArchive {
 public:
  // The partial path is the final path plus ".partial", and it is handed to the interrupt guard
  // for removal if the run is interrupted.
  explicit PartialArchive(std::string final_path)
      : final_(std::move(final_path)),
        partial_(final_ + ".partial"),
        interrupt_("\n\n Interrupted! The unfinished archive was removed.\n\n", kExitInterrupted) {
    interrupt_.RemoveOnInterrupt(host::NativeForm(partial_));
  }
  // Every return before a successful Commit deletes the partial file, including each early failure
  // return in Compress.
  ~PartialArchive() {
    if (!committed_) host::RemoveFile(partial_);
  }
  PartialArchive(const PartialArchive&) = delete;
  PartialArchive& operator=(const PartialArchive&) = delete;

  const std::string& path() const { return partial_; }
  bool Commit() {
    // The guard is disarmed before the rename, so from here only the destructor decides whether
    // the partial file is removed; committed_ keeps the rename's result.
    interrupt_.Disarm();
    committed_ = host::RenameReplacing(partial_, final_);
    return committed_;
  }

 private:
  std::string final_;
  std::string partial_;
  bw::platform::InterruptGuard interrupt_;
  bool committed_ = false;
};

Outcome Compress(const CommandLine& cl, Console& console, RunFacts* facts) {
  // The checks run before any file is created: the archive path must not be a folder or another
  // non-file, it must not exist unless --force is given, and the folder must be named and must
  // exist.
  const host::Kind existing = host::KindOf(cl.archive);
  if (existing == host::Kind::kFolder || existing == host::Kind::kOther) {
    console.Error("\n Error, %s is not a file; name the archive to create\n", cl.archive.c_str());
    return Outcome::kFailure;
  }
  if (existing != host::Kind::kMissing && !cl.force) {
    console.Error("\n Error, the archive %s already exists; add --force to replace it\n", cl.archive.c_str());
    return Outcome::kFailure;
  }

  if (cl.folder.empty()) {
    console.Error("\n Error, no folder to archive was named; name it after the archive\n");
    return Outcome::kFailure;
  }
  if (host::KindOf(cl.folder) == host::Kind::kMissing) {
    console.Error("\n Error, the folder '%s' does not exist; name the folder to archive\n",
                  Printable(cl.folder).c_str());
    return Outcome::kFailure;
  }

  std::vector<SourceFile> files;
  // ScanSource prints its own errors, such as a subfolder it cannot list, and the run stops before
  // any archive is started.
  if (!ScanSource(cl.folder, console, &files)) return Outcome::kFailure;
  console.Print("\r Scanning complete, %d files and folders found\n", static_cast<int>(files.size()));
  if (files.empty()) {
    console.Error("\n Error, %s holds no file to archive (empty files are left out)\n", cl.folder.c_str());
    return Outcome::kFailure;
  }
  if (!CheckArchivable(files, console)) return Outcome::kFailure;

  console.Progress(" Sorting %d files... please wait!\r", static_cast<int>(files.size()));
  // The file list and the solid stream are both built from this same sorted vector, so they follow
  // one order.
  SortForArchive(&files);
  console.Print(" Sorting %d files... done!                \n", static_cast<int>(files.size()));
  const FileList list = ToFileList(files);
  facts->total = list.total_size;

  // From here every failure return passes through PartialArchive's destructor, which removes the
  // .partial file.
  PartialArchive archive(cl.archive);
  host::File f = host::OpenForWriting(archive.path());
  if (f == nullptr) {
    console.Error("\n Error, cannot create the archive %s\n", archive.path().c_str());
    return Outcome::kFailure;
  }
  FileOutput out(std::move(f));
  console.Progress(" Compressing Archive Header...\r");
  uint8_t header[kHeaderSize];
  BuildHeader(header);
  if (!out.Write(header, kHeaderSize)) {
    console.Error("\n Error writting the archive header \n");
    return Outcome::kFailure;
  }
  console.Print("\n Writting Header...\n");
  std::vector<uint8_t> block;
  try {
    block = EncodeFileList(list);
  } catch (const std::bad_alloc&) {
    console.Error("\n Memory allocation failed... ");
    return Outcome::kFailure;
  }
  // After the header comes the list block's byte count as a 32-bit little-endian value, then the
  // block itself, then the compressed stream.
  if (!WriteU32(out, static_cast<uint32_t>(block.size())) || !out.Write(block.data(), block.size())) {
    console.Error("\n Error writting the archive header \n");
    return Outcome::kFailure;
  }
  console.Print(" Compressing Archive Header...  Ok!");

  FileListSource source(files, console);
  const CompressStatus status = CompressSolid(source, out, cl.method, console);
  // This returns before Close; the destructor still deletes the partial file, and RunArchiver
  // prints the memory message.
  if (status == CompressStatus::kNoMemory) return Outcome::kNoMemory;
  // The file is closed even when compression failed, so its handle is released before the
  // destructor removes the file.
  const bool closed = out.Close();
  if (status != CompressStatus::kOk) return Outcome::kFailure;
  // The size is read by reopening the closed file under its partial name. The handle is dropped
  // before Commit renames the file.
  host::File written = closed ? host::OpenForReading(archive.path()) : nullptr;
  if (written != nullptr) facts->archive_known = written->Size(&facts->archive_size);
  written.reset();
  if (!closed || !archive.Commit()) {
    // When closing or renaming fails, no size is shown, because no archive exists under the final
    // name.
    facts->archive_known = false;
    console.Error("\n Error writing the archive!\n");
    return Outcome::kFailure;
  }
  return Outcome::kSuccess;
}

// kLimitReached and kEndOfArchive count as clean; any other way the decode ended does not.
bool DecodeEndedCleanly(const DecodeReport& report) {
  return report.end == DecodeEnd::kLimitReached || report.end == DecodeEnd::kEndOfArchive;
}

Outcome Extract(const CommandLine& cl, Console& console, RunFacts* facts) {
  // Nothing already in the folder is overwritten unless asked.
  const std::string folder = cl.folder.empty() ? "." : cl.folder;
  // The check applies only when the folder exists and already has entries; a missing folder
  // passes, and --force skips the check.
  if (!cl.force && host::IsFolder(folder) && host::FolderHasEntries(folder)) {
    console.Error("\n Error, the folder %s is not empty; add --force to extract into it\n", folder.c_str());
    return Outcome::kFailure;
  }
  FileList list;
  const auto in = OpenArchive(cl, console, &list, facts);
  if (!in) return Outcome::kFailure;
  facts->total = list.total_size;
  BlockDecoder decoder;
  ExtractSink sink(list, cl.folder, console);
  const DecodeReport report = decoder.Run(*in, list.total_size, sink, console);
  // Finish is told whether the stream reached the archive's end, which lets the sink deal with a
  // file the archive cut short.
  const bool files_ok = sink.Finish(report.end == DecodeEnd::kEndOfArchive);
  // All three must hold: the sink finished its files, decoding ended cleanly, and no block
  // checksum mismatched. A mismatch fails the run even though its data is written.
  return files_ok && DecodeEndedCleanly(report) && !report.checksum_mismatch ? Outcome::kSuccess
                                                                              : Outcome::kFailure;
}

Outcome Test(const CommandLine& cl, Console& console, RunFacts* facts) {
  FileList list;
  const auto in = OpenArchive(cl, console, &list, facts);
  if (!in) return Outcome::kFailure;
  facts->total = list.total_size;
  BlockDecoder decoder;
  TestSink sink(console);
  const DecodeReport report = decoder.Run(*in, list.total_size, sink, console);
  // An archive that ends before its data reaches the listed total gets its own message here, and
  // the check below fails it as well.
  if (report.end == DecodeEnd::kEndOfArchive && report.produced < list.total_size)
    console.Error("\n Archive ends before all data was tested!");
  if (!DecodeEndedCleanly(report) || report.checksum_mismatch || report.produced < list.total_size)
    return Outcome::kFailure;
  console.Print("\n All OK!\n");
  return Outcome::kSuccess;
}

// Texts shorter than keep are shown whole; longer ones keep their last keep characters behind
// "...". With keep 30, a 35-character name becomes 33 characters, the name column's width.
std::string Column(std::string_view text, size_t keep) {
  if (text.size() < keep) return Printable(text);
  return "..." + Printable(text.substr(text.size() - keep));
}

Outcome List(const CommandLine& cl, Console& console, RunFacts* facts) {
  FileList list;
  const auto in = OpenArchive(cl, console, &list, facts);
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
  const uint64_t archive_size = facts->archive_size;
  uint64_t compressed = archive_size;
  uint64_t base = original;
  // When either count is over 1 MiB, both are taken in KiB so the ratio compares like units. A
  // zero original becomes 1, which avoids a division by zero.
  if (base > 1048576 || compressed > 1048576) {
    base /= 1024;
    compressed /= 1024;
  }
  if (base == 0) base = 1;
  // The ratio is in tenths of a percent: 500 compressed bytes over 3018 original gives
  // 500*1000/3018 = 165, printed as 16.5%.
  const uint64_t ratio = compressed * 1000 / base;
  console.Print(" %d Files, Original %llu bytes, Compressed %llu bytes, Ratio %2d.%d%c\n",
                static_cast<int>(list.entries.size()), static_cast<unsigned long long>(original),
                static_cast<unsigned long long>(archive_size), static_cast<int>(ratio / 10),
                static_cast<int>(ratio % 10), '%');
  return Outcome::kSuccess;
}

Outcome RunCommand(const CommandLine& cl, Console& console, RunFacts* facts) {
  switch (cl.command) {
    case 'e': return Compress(cl, console, facts);
    case 'd': return Extract(cl, console, facts);
    case 't': return Test(cl, console, facts);
    case 'l': return List(cl, console, facts);
    default: return Outcome::kFailure;  // refused by the parser
  }
}

}  // namespace

int RunArchiver(const std::vector<std::string>& args, const ArchiverStreams& streams) {
  Console console(streams.out, streams.err, streams.terminal);
  CommandLine cl;
  const ParseStatus parsed = ParseCommandLine(args, &cl);
  if (parsed == ParseStatus::kHelp) {
    PrintBanner(console);
    console.Print("%s", kUsage);
    console.Flush();
    return kExitDone;
  }
  if (parsed == ParseStatus::kVersion) {
    console.Print("Harrowbox64 %s\n", kVersion);
    console.Flush();
    return kExitDone;
  }
  // Any other refused line prints the banner, an extra message for an unknown command or a bad
  // method, and then the usage text on standard error, with exit status 1.
  if (parsed != ParseStatus::kOk) {
    PrintBanner(console);
    if (parsed == ParseStatus::kUnknownCommand)
      console.Error("\n Error, unknown command '%s'; use e, d, t or l (--help shows them)\n",
                    Printable(args.front()).c_str());
    if (parsed == ParseStatus::kBadMethod)
      console.Error("\n Method %d cannot be used: its type byte marks stored or empty streams.\n", cl.method);
    console.Error("%s", kUsage);
    console.Flush();
    return kExitFailed;
  }
  console.set_verbose(cl.verbose);
  PrintBanner(console);
  console.Print("\n\n Using Compression Method %d [ %dMB Table]!\n", cl.method, cl.table_mb);

  const auto start = std::chrono::steady_clock::now();
  RunFacts facts;
  Outcome outcome = Outcome::kFailure;
  // A bad_alloc that escapes any command is handled like a kNoMemory outcome.
  try {
    outcome = RunCommand(cl, console, &facts);
  } catch (const std::bad_alloc&) {
    outcome = Outcome::kNoMemory;
  }
  // A run out of memory ends here, without the elapsed time or archive size lines.
  if (outcome == Outcome::kNoMemory) {
    console.Error("\n\n Not enough memory!!");
    console.Flush();
    return kExitFailed;
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  const double seconds = static_cast<double>(ms.count()) / 1000.0;
  if (facts.total != 0) {
    // A run under a millisecond would divide by zero; its rate is shown for a millisecond.
    const double rate = static_cast<double>(facts.total >> 10) / (seconds > 0 ? seconds : 0.001);
    console.Print("\n Elapsed - %2.3f sec, %4.2fKb/s", seconds, rate);
  } else {
    console.Print("\n Elapsed - %2.3f sec.", seconds);
  }
  // This is printed for failed runs too whenever the size is known, for example an archive whose
  // header proved bad.
  if (facts.archive_known)
    console.Print("\n Archive size - %llu bytes", static_cast<unsigned long long>(facts.archive_size));
  // The closing line of a failed run says so, and so does the exit status: a
  // script must not take "Done with errors!" for success.
  console.Print(outcome == Outcome::kSuccess ? "\n\n Done.\n\n" : "\n\n Done with errors!\n\n");
  console.Flush();
  return outcome == Outcome::kSuccess ? kExitDone : kExitFailed;
}

}  // namespace bw::archiver
