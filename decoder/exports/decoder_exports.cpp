// The decoder library's three exports (export_names.h lists them): plain C
// names over the C++ decode, with nothing thrown across them.
#include "brambleworth_decoder.h"
#include "core/boundary/entry_guard.h"
#include "core/narration/narration.h"
#include "decoder/decoder_constants.h"
#include "decoder/run_frame.h"

extern "C" {

uint32_t Main_Delta_Folders_Decode_Main_(const DecodeRequest* request) {
  if (request == nullptr) return bw::decoder::kNoPackagePath;
  return bw::GuardedEntry([&] { return bw::decoder::DecodeMain(*request); });
}

uint32_t Brambleworth_DLL_Decode_Get_Versions_(ComponentVersions* versions) {
  if (versions != nullptr) bw::decoder::GetVersions(*versions);
  return 0;
}

uint32_t Brambleworth_DLL_Decode_Set_Narration_Writer_(NarrationWriter writer, void* context) {
  bw::InstallNarrationWriter(writer, context);
  return 0;
}

}  // extern "C"
