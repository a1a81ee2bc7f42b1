#include "builder/workflow/engine_libraries.h"

#include "core/platform/fs.h"
#include "core/platform/process.h"
#include "core/text/path.h"
#include "core/text/utf16.h"

namespace bw::builder {

namespace {

// The system's reason is cut like the message table's text the dialog shows.
constexpr size_t kSystemMessageLimit = 256;

// Binds one export; false when the library lacks it.
template <typename Function>
bool Take(const platform::SharedLibrary& library, const char* name, Function& function) {
  void* address = library.Find(name);
  if (address == nullptr) return false;
  function = reinterpret_cast<Function>(address);
  return true;
}

// Loads from the first candidate that loads. When none does, the reason
// reported is that of a candidate file that exists but would not load (a
// broken or foreign library beside the program says more than "not found"),
// else that of the last attempt.
std::optional<platform::SharedLibrary> Load(std::span<const std::u16string> candidates, std::string& reason) {
  bool reason_from_existing_file = false;
  for (const std::u16string& candidate : candidates) {
    platform::Result<platform::SharedLibrary> library = platform::SharedLibrary::Load(candidate);
    if (library.ok()) return std::move(library).value();
    const bool is_file = SplitPath(candidate).directory.size() != 0 && platform::Exists(candidate);
    if (!reason_from_existing_file || is_file) reason = library.status().message();
    reason_from_existing_file = reason_from_existing_file || is_file;
  }
  if (reason.empty()) reason = "no place to look for the library was given";
  return std::nullopt;
}

// The library, or nothing after the host was shown why.
std::optional<platform::SharedLibrary> LoadOrReport(WorkflowHost& host, std::u16string_view library_name,
                                                    std::span<const std::u16string> candidates) {
  std::string reason;
  std::optional<platform::SharedLibrary> library = Load(candidates, reason);
  if (!library) {
    std::u16string message = Utf8ToUtf16(reason);
    if (message.size() > kSystemMessageLimit) message.resize(kSystemMessageLimit);
    host.ShowLibraryError({platform::SharedLibraryFileName(library_name), std::move(message)});
  }
  return library;
}

}  // namespace

std::string LibraryVersionText(const ComponentVersionPair& pair) {
  const uint32_t w = pair.version_word;
  return std::to_string(w >> 16) + "." + std::to_string((w >> 8) & 0xFF) + "." + std::to_string(w & 0xFF) +
         " (build " + std::to_string(pair.build) + ")";
}

std::vector<std::u16string> DefaultLibraryCandidates(std::u16string_view library_name) {
  const std::u16string file_name = platform::SharedLibraryFileName(library_name);
  std::vector<std::u16string> candidates;
  if (platform::Result<std::u16string> program = platform::ExecutablePath(); program.ok()) {
    const std::u16string_view folder = SplitPath(program.value()).directory;
    if (!folder.empty()) candidates.push_back(JoinPath(folder, file_name));
  }
  candidates.push_back(file_name);
  return candidates;
}

void EngineLibraries::Bind(WorkflowHost& host) {
  const std::vector<std::u16string> encoder = DefaultLibraryCandidates(kEncoderLibraryName);
  const std::vector<std::u16string> decoder = DefaultLibraryCandidates(kDecoderLibraryName);
  Bind(host, encoder, decoder);
}

void EngineLibraries::Bind(WorkflowHost& host, std::span<const std::u16string> encoder_candidates,
                           std::span<const std::u16string> decoder_candidates) {
  exports_ = EngineExports{};
  encoder_.reset();
  decoder_.reset();
  // Each chain stops at the first export missing, which is reported once.
  encoder_ = LoadOrReport(host, kEncoderLibraryName, encoder_candidates);
  if (encoder_ && !(Take(*encoder_, "Main_Delta_Folders_Encode_Main_AnalyzeDelta", exports_.analyze_delta) &&
                    Take(*encoder_, "Main_Delta_Folders_Encode_Main_Parse_Folders", exports_.parse_folders) &&
                    Take(*encoder_, "Main_Delta_Folders_Encode_Main_ComputeDelta", exports_.compute_delta) &&
                    Take(*encoder_, "Main_Delta_Folders_Encode_Main_ComputeDelta2", exports_.compute_delta2) &&
                    Take(*encoder_, "Brambleworth_DLL_Encode_Get_Versions_", exports_.encoder_versions)))
    host.ShowMessage(kExportNotFoundText, kExportNotFoundCaption, MessageIcon::kNone);
  decoder_ = LoadOrReport(host, kDecoderLibraryName, decoder_candidates);
  if (decoder_ && !(Take(*decoder_, "Main_Delta_Folders_Decode_Main_", exports_.decode) &&
                    Take(*decoder_, "Brambleworth_DLL_Decode_Get_Versions_", exports_.decoder_versions)))
    host.ShowMessage(kExportNotFoundText, kExportNotFoundCaption, MessageIcon::kNone);
}

}  // namespace bw::builder
