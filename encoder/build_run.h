// One call of an encoder entry point: the folder checks, the scan or the
// caller's prepared lists, classification, and the package written in one
// forward pass. Nothing survives the call but the package file and what the
// entry point writes back into the caller's record and containers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "brambleworth_encoder.h"
#include "package/file_lists.h"

namespace bw::encoder {

// The caller-owned lists and maps of Parse_Folders and ComputeDelta2.
struct CallerContainers {
  FileList* new_files = nullptr;
  FileList* old_files = nullptr;
  FolderList* new_folders = nullptr;
  ZeroSizeFileList* zero_size_files = nullptr;
  ExclusionSet* exclusions = nullptr;
  OldPathIndex* old_paths = nullptr;
  OldCrcIndex* old_crcs = nullptr;
};

// The entry points' logic. None of them throws: an exception inside becomes a
// result code (105 for memory, BW_ENCODER_SCAN_FAILED for anything else),
// except in fuzz builds (BW_FUZZING), where it ends the process.
uint32_t ParseFolders(BuildParameters* parameters, const CallerContainers& containers);
uint32_t ComputeDelta2(BuildParameters* parameters, const CallerContainers& containers);
uint32_t ComputeDeltaFromFolders(BuildParameters* parameters);
uint32_t AnalyzeDelta(BuildParameters* parameters);
uint32_t GetVersions(ComponentVersions* versions);

// The (version word, build) pairs GetVersions fills in, by slot of
// ComponentVersions (component 0x100 in slot 0, and so on); the other slots
// stay as the caller left them.
struct VersionSlot {
  size_t slot;
  uint32_t version_word;
  uint32_t build;
};
inline constexpr VersionSlot kVersionSlots[] = {
    {0, 145777, 1076}, {1, 145777, 2149}, {2, 145777, 2856}, {3, 145777, 4457}};

}  // namespace bw::encoder
