// The names the encoder library exports, in one place: the export test holds
// the library's whole dynamic symbol table against this list, so a name added
// to or dropped from the shim without it fails there.
#pragma once

namespace bw::encoder {

inline constexpr const char* kExportNames[] = {
    "Main_Delta_Folders_Encode_Main_Parse_Folders",
    "Main_Delta_Folders_Encode_Main_ComputeDelta2",
    "Main_Delta_Folders_Encode_Main_ComputeDelta",
    "Main_Delta_Folders_Encode_Main_AnalyzeDelta",
    "Brambleworth_DLL_Encode_Get_Versions_",
    "Brambleworth_DLL_Encode_Set_Narration_Writer_",
};

}  // namespace bw::encoder
