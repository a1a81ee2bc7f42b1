// The shared library as an installer or the builder binds it: two exports by
// name, the version pairs, a whole decode through the export.
#include <gtest/gtest.h>

#include <cstring>

#include "brambleworth_decoder.h"
#include "core/platform/shared_library.h"
#include "core/text/utf16.h"
#include "decoder/test_support/decoder_test_support.h"

namespace bw::decoder::testing {
namespace {

#if defined(BW_DECODER_LIBRARY_PATH)
TEST(DecoderExports, BoundByNameTheyReportVersionsAndDecode) {
  auto library = platform::SharedLibrary::Load(Utf8ToUtf16(BW_DECODER_LIBRARY_PATH));
  ASSERT_TRUE(library.ok()) << library.status().message();
  auto versions_export = reinterpret_cast<uint32_t (*)(ComponentVersions*)>(
      library->Find("Brambleworth_DLL_Decode_Get_Versions_"));
  auto decode_export =
      reinterpret_cast<uint32_t (*)(const DecodeRequest*)>(library->Find("Main_Delta_Folders_Decode_Main_"));
  ASSERT_NE(versions_export, nullptr);
  ASSERT_NE(decode_export, nullptr);
  EXPECT_EQ(library->Find("_ZN2bw7decoder10DecodeMainERK13DecodeRequest"), nullptr);  // nothing else leaks

  ComponentVersions versions;
  std::memset(&versions, 0xAB, sizeof(versions));
  EXPECT_EQ(versions_export(&versions), 0u);
  const uint32_t expected[][2] = {{145777, 810}, {145777, 1648}, {145777, 2856}, {145777, 4457}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(versions.slot[i].version_word, expected[i][0]);
    EXPECT_EQ(versions.slot[i].build, expected[i][1]);
  }
  EXPECT_EQ(versions.slot[4].build, 0xABABABABu);  // the 16-byte gap stays untouched
  EXPECT_EQ(versions.slot[6].build, 1994u);

  EXPECT_EQ(decode_export(nullptr), 1u);
  ScratchDir scratch;
  MakeEveryActionTrees(scratch / "old", scratch / "new");
  ASSERT_EQ(BuildPackage(scratch / "old", scratch / "new", scratch / "p.bwp"), 0u);
  auto request = std::make_unique<DecodeRequest>();
  std::memset(request.get(), 0, sizeof(DecodeRequest));
  std::memset(&request->create_empty_folders, 0xFF, 7);  // every override: as the package says
  ToUnits(U16(scratch / "p.bwp"), request->package_path);
  ToUnits(U16(scratch / "old"), request->old_folder);
  ToUnits(U16(scratch / "target"), request->new_folder);
  request->event_log = 0;
  EXPECT_EQ(decode_export(request.get()), 0u);
  ExpectSameTree(Snapshot(scratch / "new"), Snapshot(scratch / "target"));
}
#endif

}  // namespace
}  // namespace bw::decoder::testing
