// The six exports of the encoder library (export_names.h lists them): plain C
// names over the library's logic. The library catches what it throws; the
// guard is the last net, the same as the decoder's.
#include "brambleworth_encoder.h"
#include "core/boundary/entry_guard.h"
#include "core/narration/narration.h"
#include "encoder/build_run.h"
#include "package/file_lists.h"

namespace {

// Casts the seven opaque pointers to their typed containers, in the order CallerContainers lists
// them; nothing checks the real types, so callers must pass them in this order.
bw::encoder::CallerContainers Containers(void* new_files, void* old_files, void* new_folders, void* zero_size_files,
                                         void* exclusion_map, void* old_path_map, void* old_crc_map) {
  return {static_cast<bw::FileList*>(new_files),          static_cast<bw::FileList*>(old_files),
          static_cast<bw::FolderList*>(new_folders),      static_cast<bw::ZeroSizeFileList*>(zero_size_files),
          static_cast<bw::ExclusionSet*>(exclusion_map),  static_cast<bw::OldPathIndex*>(old_path_map),
          static_cast<bw::OldCrcIndex*>(old_crc_map)};
}

}  // namespace

extern "C" {

BW_EXPORT uint32_t Main_Delta_Folders_Encode_Main_Parse_Folders(BuildParameters* parameters, void* new_files,
                                                                void* old_files, void* new_folders,
                                                                void* zero_size_files, void* exclusion_map,
                                                                void* old_path_map, void* old_crc_map) {
  // GuardedEntry wraps the library call as a last net for anything it throws; the lambda captures
  // the arguments by reference and hands them straight to the step.
  return bw::GuardedEntry([&] {
    return bw::encoder::ParseFolders(parameters, Containers(new_files, old_files, new_folders, zero_size_files,
                                                            exclusion_map, old_path_map, old_crc_map));
  });
}

// Has the same eight-argument shape and the same container conversion as Parse_Folders; only the
// step it calls differs.
BW_EXPORT uint32_t Main_Delta_Folders_Encode_Main_ComputeDelta2(BuildParameters* parameters, void* new_files,
                                                                void* old_files, void* new_folders,
                                                                void* zero_size_files, void* exclusion_map,
                                                                void* old_path_map, void* old_crc_map) {
  return bw::GuardedEntry([&] {
    return bw::encoder::ComputeDelta2(parameters, Containers(new_files, old_files, new_folders, zero_size_files,
                                                             exclusion_map, old_path_map, old_crc_map));
  });
}

// ComputeDelta and AnalyzeDelta take only the parameters; the caller passes in no containers.
BW_EXPORT uint32_t Main_Delta_Folders_Encode_Main_ComputeDelta(BuildParameters* parameters) {
  return bw::GuardedEntry([&] { return bw::encoder::ComputeDeltaFromFolders(parameters); });
}

BW_EXPORT uint32_t Main_Delta_Folders_Encode_Main_AnalyzeDelta(BuildParameters* parameters) {
  return bw::GuardedEntry([&] { return bw::encoder::AnalyzeDelta(parameters); });
}

// Unlike the other steps, GetVersions is called without the guard, and its result goes straight
// back to the caller.
BW_EXPORT uint32_t Brambleworth_DLL_Encode_Get_Versions_(ComponentVersions* versions) {
  return bw::encoder::GetVersions(versions);
}

// Installs the writer and its context for later narration and always returns 0, as there is no
// failure to report.
BW_EXPORT uint32_t Brambleworth_DLL_Encode_Set_Narration_Writer_(NarrationWriter writer, void* context) {
  bw::InstallNarrationWriter(writer, context);
  return 0;
}

}  // extern "C"
