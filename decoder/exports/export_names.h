// The names the decoder library exports, in one place: the export test holds
// the library's whole dynamic symbol table against this list, so a name added
// to or dropped from the shim without it fails there.
#pragma once

namespace bw::decoder {

inline constexpr const char* kExportNames[] = {
    "Main_Delta_Folders_Decode_Main_",
    "Brambleworth_DLL_Decode_Get_Versions_",
    "Brambleworth_DLL_Decode_Set_Narration_Writer_",
};

}  // namespace bw::decoder
