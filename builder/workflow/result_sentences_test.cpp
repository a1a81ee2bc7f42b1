/*
 * Checks that each sentence function names the paths or files it is given. One folder is created
 * and the other is not, so the missing-folder sentence must pick the right one. Codes with no case
 * must still name the package through each default.
 */
#include "builder/workflow/result_sentences.h"

#include <gtest/gtest.h>

#include "brambleworth_decoder.h"
#include "brambleworth_installer.h"
#include "core/platform/test_folder.h"
#include "core/text/path.h"

namespace bw::builder {
namespace {

bool Has(const std::string& sentence, const std::string& part) { return sentence.find(part) != std::string::npos; }

TEST(ResultSentences, NameThePathsInvolved) {
  platform::TestFolder folder;
  const std::u16string old_folder = folder.root() + u"old";  // exists
  const std::u16string new_folder = folder.root() + u"missing";
  const std::string shown_old = "'" + ShownPath(old_folder) + "'";
  const std::string shown_new = "'" + ShownPath(new_folder) + "'";
  // The folder must exist before the first BuildResultSentence call, because that function checks
  // the disk at call time.
  ASSERT_TRUE(platform::CreateDirectories(old_folder).ok());
  const BuildSentenceNames names{old_folder, new_folder, "out.bwp"};

  const std::string missing = BuildResultSentence(4097, names);
  EXPECT_TRUE(Has(missing, shown_new) && !Has(missing, shown_old)) << "names the folder that is missing: " << missing;
  EXPECT_TRUE(Has(BuildResultSentence(4100, names), shown_old));
  EXPECT_TRUE(Has(BuildResultSentence(4100, names), shown_new));
  EXPECT_TRUE(Has(BuildResultSentence(4102, names), "'out.bwp'"));
  // 123456 matches no case, so it reaches the default.
  EXPECT_TRUE(Has(BuildResultSentence(123456, names), "'out.bwp'")) << "an unknown code still names the package";
#if !defined(_WIN32)
  // Outside Windows, no backslash may appear in the sentence's paths.
  EXPECT_FALSE(Has(BuildResultSentence(4098, names), "\\")) << "paths in this OS's spelling";
#endif

  EXPECT_TRUE(Has(DecodeResultSentence(BW_DECODE_HEADER_FAILED, "p.bwp"), "'p.bwp'"));
  EXPECT_TRUE(Has(DecodeResultSentence(BW_DECODE_NEEDS_LEGACY_DELETION, "p.bwp"), "legacy deletion"));
  // 999999 reaches the default, whose wording contains "'p.bwp' failed".
  EXPECT_TRUE(Has(DecodeResultSentence(999999, "p.bwp"), "'p.bwp' failed"));

  EXPECT_TRUE(Has(InstallerResultSentence(BW_INSTALLER_CANNOT_CREATE, "i.exe", "p.bwp"), "'i.exe'"));
  EXPECT_TRUE(Has(InstallerResultSentence(BW_INSTALLER_ARCHIVE_SIZE, "i.exe", "p.bwp"), "'p.bwp'"));
}

}  // namespace
}  // namespace bw::builder
