/*
 * Drives ExpandedText through a table of records built by Record, each case labelled so that a
 * failure names itself. It then checks IsPlaceholderVersion on every placeholder row and on near
 * neighbours of them. The folder passed in is always "/opt/app", so "$INSTALL_PATH$" cases expect
 * that text.
 */
#include "stub/installer_texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/text/utf16.h"

namespace bw::installer {
namespace {

InstallerSettingsRecord Record(std::u16string_view product, std::u16string_view company, std::u16string_view link,
                               std::u16string_view copyright) {
  InstallerSettingsRecord r;
  // Zeroes the whole record first, so every field the four ToUnits calls do not write starts at
  // zero.
  std::memset(&r, 0, sizeof(r));
  ToUnits(product, r.product_name);
  ToUnits(company, r.company_name);
  ToUnits(link, r.purchase_link);
  ToUnits(copyright, r.copyright);
  return r;
}

// Covers substitution, a reference inside a reference, the folder, an unknown name kept as
// written, and the ways a text ends up empty: a placeholder, naming a placeholder, naming an empty
// text, and a loop.
TEST(InstallerTextsTest, ReferencesAreFilledInAndUnsetTextsLeftOut) {
  // Each case gives a label, a record, the text to expand and the UTF-8 result expected.
  const struct {
    const char* what;
    InstallerSettingsRecord record;
    InstallerText which;
    std::string expected;
  } cases[] = {
      {"plain", Record(u"Cartwheel Maps", u"", u"", u""), InstallerText::kProductName, "Cartwheel Maps"},
      {"a reference", Record(u"", u"Hedgerow Software", u"", u"(C) Copyright $COMPANY_NAME$"),
       InstallerText::kCopyright, "(C) Copyright Hedgerow Software"},
      {"a reference in a reference",
       Record(u"$COMPANY_NAME$ Maps", u"Hedgerow", u"", u"$PRODUCT_NAME$ (C) $COMPANY_NAME$"),
       InstallerText::kCopyright, "Hedgerow Maps (C) Hedgerow"},
      {"the folder", Record(u"", u"", u"", u"Installed in $INSTALL_PATH$"), InstallerText::kCopyright,
       "Installed in /opt/app"},
      {"an unknown name stays", Record(u"$DATE$ build", u"", u"", u""), InstallerText::kProductName, "$DATE$ build"},
      {"the placeholder", Record(u"Product Name", u"", u"", u""), InstallerText::kProductName, ""},
      {"naming a placeholder", Record(u"", u"Company Name", u"", u"(C) Copyright $COMPANY_NAME$"),
       InstallerText::kCopyright, ""},
      {"naming an empty text", Record(u"", u"", u"", u"(C) $COMPANY_NAME$"), InstallerText::kCopyright, ""},
      {"the example link", Record(u"", u"", u"https://www.example.com/buy", u""), InstallerText::kPurchaseLink, ""},
      {"a loop", Record(u"$PRODUCT_COPYRIGHT$", u"", u"", u"$PRODUCT_NAME$"), InstallerText::kProductName, ""},
  };
  // Streaming the label into the assertion message shows which case failed.
  for (const auto& c : cases) {
    EXPECT_EQ(ExpandedText(c.record, c.which, u"/opt/app"), c.expected) << c.what;
  }
}

TEST(InstallerTextsTest, OnlyTheDefaultVersionsArePlaceholders) {
  EXPECT_TRUE(IsPlaceholderVersion({1, 10, 100, 1000}));
  EXPECT_TRUE(IsPlaceholderVersion({1, 10, 100, 0}));
  EXPECT_TRUE(IsPlaceholderVersion({2, 20, 200, 0}));
  EXPECT_TRUE(IsPlaceholderVersion({0, 0, 0, 0}));
  // Differs from a placeholder only in its last part, so a partial match must not count.
  EXPECT_FALSE(IsPlaceholderVersion({1, 10, 100, 1001}));
  // Zero parts after a nonzero first part is not the all-zero row.
  EXPECT_FALSE(IsPlaceholderVersion({2, 0, 0, 0}));
}

}  // namespace
}  // namespace bw::installer
