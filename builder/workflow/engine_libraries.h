// The encoder and decoder libraries, loaded by file name when the builder
// starts and bound export by export, like any other host binds them. A
// library or export that is missing is reported to the host once, at
// binding; start-up goes on, and every later use of the missing export ends
// with kFunctionPointerNotFound instead.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brambleworth_decoder.h"
#include "brambleworth_encoder.h"
#include "builder/workflow/workflow_host.h"
#include "core/platform/shared_library.h"

namespace bw::builder {

inline constexpr std::u16string_view kEncoderLibraryName = u"Brambleworth_Encoder_x64";
inline constexpr std::u16string_view kDecoderLibraryName = u"Brambleworth_Decoder_x64";

// Shown when a library loaded but lacks an export.
inline constexpr std::u16string_view kExportNotFoundText = u"FATAL ERROR: Dll export not found";
inline constexpr std::u16string_view kExportNotFoundCaption = u"Error";
// Shown by every use of an export that is not bound.
inline constexpr std::u16string_view kFunctionPointerNotFound = u"Function Pointer not found! Engine DLL not loaded?";

using AnalyzeDeltaExport = decltype(&::Main_Delta_Folders_Encode_Main_AnalyzeDelta);
using ParseFoldersExport = decltype(&::Main_Delta_Folders_Encode_Main_Parse_Folders);
using ComputeDeltaExport = decltype(&::Main_Delta_Folders_Encode_Main_ComputeDelta);
using ComputeDelta2Export = decltype(&::Main_Delta_Folders_Encode_Main_ComputeDelta2);
using EncoderVersionsExport = decltype(&::Brambleworth_DLL_Encode_Get_Versions_);
using DecodeExport = decltype(&::Main_Delta_Folders_Decode_Main_);
using DecoderVersionsExport = decltype(&::Brambleworth_DLL_Decode_Get_Versions_);

// The bound exports; null when not bound.
struct EngineExports {
  AnalyzeDeltaExport analyze_delta = nullptr;
  ParseFoldersExport parse_folders = nullptr;
  ComputeDeltaExport compute_delta = nullptr;
  ComputeDelta2Export compute_delta2 = nullptr;
  EncoderVersionsExport encoder_versions = nullptr;
  DecodeExport decode = nullptr;
  DecoderVersionsExport decoder_versions = nullptr;
};

// "2.57.113 (build 4457)": a library's own slot of its versions (slot 3),
// whose version word holds the three numbers as bytes, major in the third.
std::string LibraryVersionText(const ComponentVersionPair& pair);

// Where a library is looked for, in order: beside the running program, then
// by its file name through the system's library search.
std::vector<std::u16string> DefaultLibraryCandidates(std::u16string_view library_name);

class EngineLibraries {
 public:
  EngineLibraries() = default;
  EngineLibraries(const EngineLibraries&) = delete;
  EngineLibraries& operator=(const EngineLibraries&) = delete;

  // Loads the encoder, then the decoder, from the default candidates.
  void Bind(WorkflowHost& host);
  // Each library is loaded from the first candidate (a path, or a bare file
  // name) that loads. When none does, the host is shown the library error
  // dialog, naming the library's file name and the system's reason. Once
  // loaded, the exports are looked up by name in their fixed order (encoder:
  // AnalyzeDelta, Parse_Folders, ComputeDelta, ComputeDelta2, Get_Versions;
  // decoder: Decode_Main, Get_Versions); the first one missing is reported
  // with kExportNotFoundText and leaves it and the ones after it unbound.
  // Host thread. Binding again drops what was bound before.
  void Bind(WorkflowHost& host, std::span<const std::u16string> encoder_candidates,
            std::span<const std::u16string> decoder_candidates);

  // The libraries stay loaded as long as this object lives.
  const EngineExports& exports() const { return exports_; }

 private:
  std::optional<platform::SharedLibrary> encoder_;
  std::optional<platform::SharedLibrary> decoder_;
  EngineExports exports_;
};

}  // namespace bw::builder
