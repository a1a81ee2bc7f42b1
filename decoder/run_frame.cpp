/*
 * Runs one decode from an exported request. DecodeMain guards DecodeMainUnguarded, which opens the
 * package and reads its front once through PreReadHeaders. It then decides on event logging,
 * handles metadata and the application close request, and fills a DecodeContext and
 * DecodeArguments for RunDecode. The context carries the progress callback, the user data and a
 * pointer to the event log, so each later step reports through it. The front read here is passed
 * on to RunDecode along with the open source.
 */
#include "decoder/run_frame.h"

#include <exception>
#include <new>

#include "core/narration/narration.h"
#include "core/platform/file.h"
#include "core/platform/fs.h"
#include "core/platform/process.h"
#include "core/text/path.h"
#include "core/text/utf16.h"
#include "decoder/decode.h"
#include "decoder/decode_context.h"
#include "decoder/decoder_constants.h"
#include "decoder/delta_decoder.h"
#include "decoder/event_log.h"
#include "package/file_source.h"
#include "package/package_front.h"
#if defined(BW_HAVE_SIGNATURE)
#include "decoder/signature/package_signature.h"
#endif

namespace bw::decoder {
namespace {

// The outcome of the single front read; options_read can be true while ok is false, which is why
// metadata is handled before the ok check in DecodeMainUnguarded.
struct PreRead {
  bool ok = false;
  bool options_read = false;
  package::PackageFront front;
};

// The one read of the package's front in a run; RunDecode goes on from there.
PreRead PreReadHeaders(package::ByteSource& in, std::u16string_view key_folder) {
  PreRead pre;
  // The message appears only when the folder exists; key bytes are loaded only in builds with
  // BW_HAVE_SIGNATURE, otherwise nothing is loaded into key.
  if (!key_folder.empty() && platform::IsDirectory(key_folder)) Print(u"\n Loading PublicKey Data for encryption!");
  package::KeyFileKey key{};
#if defined(BW_HAVE_SIGNATURE)
  signature::LoadPublicKeyFileKeyBytes(std::u16string(key_folder), signature::kPublicKeyFileName, key.data());
#endif
  // The front is read while HeaderPairLock is held, so this read is serialized with any other code
  // holding that lock; it is released on return.
  std::lock_guard<std::mutex> lock(HeaderPairLock());
  const package::FrontRead read = package::ReadPackageFront(in, &key, pre.front);
  pre.options_read = read.options_read();
  pre.ok = read.ok();
  return pre;
}

void HandleMetadata(const DecodeRequest& request, const PreRead& pre, const DecodeContext& context) {
  const OptionsRecord& record = pre.front.options.record;
  // Nothing happens unless the options record was read and marks metadata as present.
  if (!pre.options_read || record.metadata_present == 0) return;
  if (request.print_metadata != 0) Print(u"\n PRINTING metadata file:");
  const std::vector<uint8_t>& metadata = pre.front.options.metadata;
  context.Progress(kProgressMetadataRead);
  const std::u16string_view output = FromUnits(request.metadata_output_path);
  // Both printing and saving need a non-empty output path; without one only the metadata-read
  // progress step is reported.
  if (output.empty()) return;
  context.Progress(kProgressMetadataOrClose);
  platform::CreateDirectories(ParentPath(output));
  if (request.print_metadata != 0) {
    Print(u"\n START Printing");
    NarrateNarrowText(std::string_view(reinterpret_cast<const char*>(metadata.data()), metadata.size()));
    Print(u"\n END Printing");
  }
  if (request.save_metadata != 0) {
    Print(u"\n START Saving metadata to file: %s", output);
    auto file = platform::OpenFile(output, platform::OpenMode::kCreate);
    // On a failed open or write nothing is printed and the decode goes on; reset closes the file
    // before the end message.
    if (file.ok() && (*file)->WriteAll(metadata.data(), metadata.size())) {
      file->reset();
      Print(u"\n END Saving");
    }
  }
}

void RequestApplicationClose(const OptionsRecord& record, const DecodeContext& context) {
  if (record.close_application == 0) return;
  Print(u"\n Requesting to close a process!");
  const std::u16string_view title = FromUnits(record.application_title);
  // An empty title ends the request after the first message, with no progress step and no window
  // search.
  if (title.empty()) return;
  context.Progress(kProgressMetadataOrClose);
  Print(u" Name: %s", title);
  // Where windows cannot be found by title this reports nothing found.
  const bool found = platform::RequestWindowClose(title);
  Print(u"\n Found as window: %d", found ? 1 : 0);
}

uint32_t DecodeMainUnguarded(const DecodeRequest& request) {
  const std::u16string package_path(FromUnits(request.package_path));
  const std::u16string key_folder(FromUnits(request.key_folder));
  // Folder roots end in one backslash; comparing them only then keeps "C:\App"
  // and "C:\App\" from being taken for two folders, which would decode a file
  // straight over its own source.
  const std::u16string old_folder = AsFolderRoot(WithBackslashes(FromUnits(request.old_folder)));
  const std::u16string new_folder = AsFolderRoot(WithBackslashes(FromUnits(request.new_folder)));

  TimeStampedLine(u"Decoding Started!");
  Print(u"\n Decoding ARCHIVE %s", package_path);

  // Declared before the context so it outlives context.event_log, which points at it.
  EventLog event_log(kEventLogFileName);

  DecodeContext context;
  context.progress_enabled = request.progress_enabled != 0;
  context.user_data = request.user_data;
  context.callback = request.callback;
  context.Progress(kProgressStarting);
  // The start progress step is reported even when the path is empty and nothing else follows.
  if (package_path.empty()) return kNoPackagePath;

  auto opened = package::FileSource::Open(package_path, request.package_start);
  if (!opened.ok()) return kCannotOpenPackage;
  package::FileSource& in = **opened;
  const PreRead pre = PreReadHeaders(in, key_folder);

  // An event_log of -1 defers to the package: with -1 and create_event_log 1 in a read options
  // record, logging is on. Any other request value decides alone, 0 off and anything else on.
  const bool logging = request.event_log != -1
                           ? request.event_log != 0
                           : (pre.options_read && pre.front.options.record.create_event_log != 0);
  if (logging) {
    // The log of an earlier decode goes; without logging the current folder
    // is not touched at all.
    event_log.Reset();
    context.event_log = &event_log;
    event_log.Log(1, Format(u"%s v%s", kCaptionProduct, kVersionText));
    event_log.Log(2, package_path);
    event_log.Log(4, package_path);
  }
  HandleMetadata(request, pre, context);
  // The failure is logged only after metadata was handled, so a package whose options were read
  // but whose front failed can still print or save its metadata.
  if (!pre.ok) {
    context.Log(5);
    Print(u"\n Error _read_all_brambleworth_headers_v257 returns %d\n", kPreReadFailed);
    return kPreReadFailed;
  }
  context.Log(6);
  RequestApplicationClose(pre.front.options.record, context);
  context.Progress(kProgressDecodeAboutToStart);
  context.Progress(kProgressFileCount, {}, package::TotalFileCount(pre.front.header));

  context.old_folder = old_folder;
  context.new_folder = new_folder;
  context.target_folder = new_folder;
  // requested_in_place keeps this first comparison alongside in_place in the context.
  context.in_place = old_folder == new_folder;
  context.requested_in_place = context.in_place;
  context.options.event_log = logging;

  // Request overrides are copied field by field; a field added to the request reaches RunDecode
  // only if it is copied here too.
  DecodeArguments arguments;
  arguments.package_path = package_path;
  arguments.key_folder = key_folder;
  arguments.package_start = request.package_start;
  arguments.flags = request.flags;
  arguments.overrides.create_empty_folders = request.create_empty_folders;
  arguments.overrides.create_zero_sized_files = request.create_zero_sized_files;
  arguments.overrides.event_log = request.event_log;
  arguments.overrides.rollback = request.rollback;
  arguments.overrides.delete_legacy_files = request.delete_legacy_files;
  arguments.overrides.backup = request.backup;
  arguments.overrides.always_verify_crc = request.always_verify_crc;
  const uint32_t result = RunDecode(context, arguments, in, pre.front);
  context.Log(7);
  return result;
}

}  // namespace

uint32_t DecodeMain(const DecodeRequest& request) {
#if defined(BW_FUZZING)
  // Nothing catches here: a thrown error reaches std::terminate where it was
  // thrown, and the fuzzer reports it.
  return DecodeMainUnguarded(request);
#else
  try {
    return DecodeMainUnguarded(request);
  } catch (const std::bad_alloc&) {
    return kAllocationFailed;
  } catch (...) {
    return kAllocationFailed;
  }
#endif
}

void GetVersions(ComponentVersions& versions) {
  // Only the slots listed in kVersionSlots are written, each with its version word and build.
  for (const VersionSlot& v : kVersionSlots) versions.slot[v.slot] = {v.version_word, v.build};
}

}  // namespace bw::decoder
