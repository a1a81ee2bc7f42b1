// The shared library as an installer or the builder binds it: its whole
// export table, the exports by name, the version pairs, a whole decode
// through the export.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "brambleworth_decoder.h"
#include "core/platform/shared_library.h"
#include "core/platform/test_exported_names.h"
#include "core/text/utf16.h"
#include "decoder/decoder_constants.h"
#include "decoder/exports/export_names.h"
#include "decoder/test_support/decoder_test_support.h"

namespace bw::decoder::testing {
namespace {

#if defined(BW_DECODER_LIBRARY_PATH)
TEST(DecoderExports, ExactlyTheListedOnesBoundByNameReportVersionsAndDecode) {
  const auto exported = platform::ExportedNames(BW_DECODER_LIBRARY_PATH);
  ASSERT_TRUE(exported.has_value()) << BW_DECODER_LIBRARY_PATH;
  // Compares the library's whole dynamic symbol table with kExportNames. An export added or
  // dropped on either side fails here.
  EXPECT_EQ(*exported, std::set<std::string>(std::begin(kExportNames), std::end(kExportNames)));

  auto library = platform::SharedLibrary::Load(Utf8ToUtf16(BW_DECODER_LIBRARY_PATH));
  ASSERT_TRUE(library.ok()) << library.status().message();
  for (const char* name : kExportNames) EXPECT_NE(library->Find(name), nullptr) << name;
  auto versions_export = reinterpret_cast<uint32_t (*)(ComponentVersions*)>(
      library->Find("Brambleworth_DLL_Decode_Get_Versions_"));
  auto decode_export =
      reinterpret_cast<uint32_t (*)(const DecodeRequest*)>(library->Find("Main_Delta_Folders_Decode_Main_"));
  ASSERT_NE(versions_export, nullptr);
  ASSERT_NE(decode_export, nullptr);

  ComponentVersions versions;
  // Every byte of the structure is filled with 0xAB, so any slot the export does not write still
  // reads 0xABABABAB afterwards.
  std::memset(&versions, 0xAB, sizeof(versions));
  EXPECT_EQ(versions_export(&versions), 0u);
  std::set<size_t> filled;
  // Each slot named in kVersionSlots must hold exactly its listed version word and build.
  for (const VersionSlot& v : kVersionSlots) {
    EXPECT_EQ(versions.slot[v.slot].version_word, v.version_word) << v.slot;
    EXPECT_EQ(versions.slot[v.slot].build, v.build) << v.slot;
    filled.insert(v.slot);
  }
  // Every slot not named in kVersionSlots must still hold the fill pattern, which proves the
  // export writes nothing beyond the listed slots.
  for (size_t i = 0; i < std::size(versions.slot); ++i) {
    if (filled.contains(i)) continue;
    EXPECT_EQ(versions.slot[i].version_word, 0xABABABABu) << i;  // the gap and the rest stay untouched
    EXPECT_EQ(versions.slot[i].build, 0xABABABABu) << i;
  }

  // A null request is refused before the guarded decode runs, and the export returns 1.
  EXPECT_EQ(decode_export(nullptr), 1u);
  ScratchDir scratch;
  MakeEveryActionTrees(scratch / "old", scratch / "new");
  ASSERT_EQ(BuildPackage(scratch / "old", scratch / "new", scratch / "p.bwp"), 0u);
  auto request = std::make_unique<DecodeRequest>();
  // The request starts from all zero bytes, so any field the test does not set below reads as
  // zero.
  std::memset(request.get(), 0, sizeof(DecodeRequest));
  std::memset(&request->create_empty_folders, 0xFF, 7);  // every override: as the package says
  ToUnits(U16(scratch / "p.bwp"), request->package_path);
  ToUnits(U16(scratch / "old"), request->old_folder);
  ToUnits(U16(scratch / "target"), request->new_folder);
  request->event_log = 0;
  // A full decode through the export must return 0 and leave the target tree matching the NEW tree
  // it was built from.
  EXPECT_EQ(decode_export(request.get()), 0u);
  ExpectSameTree(Snapshot(scratch / "new"), Snapshot(scratch / "target"));
}
#endif

}  // namespace
}  // namespace bw::decoder::testing
