// What an installer shows of its settings' texts and of the package's
// versions. The texts may name one another ("(C) Copyright $COMPANY_NAME$")
// and the folder being updated ("$INSTALL_PATH$"), which only the customer's
// machine knows, so the references are filled in there; the builder's
// deploy step uses the same rules to tell the publisher what a customer would
// see. A text or version the publisher never set (empty, or still the
// builder's starting value) is left out rather than shown.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "brambleworth_installer.h"

namespace bw::installer {

enum class InstallerText : uint8_t { kProductName, kCompanyName, kPurchaseLink, kCopyright };

// The builder's starting values (a new project's variables): an installer
// carrying one was deployed without the publisher's words.
inline constexpr std::u16string_view kPlaceholderProductName = u"Product Name";
inline constexpr std::u16string_view kPlaceholderCompanyName = u"Company Name";
inline constexpr std::u16string_view kPlaceholderPurchaseLink = u"https://www.example.com/buy";

// The versions a package carries when the publisher gave none: the encoder's
// default (1.10.100.1000, both ways), a new project's 1.10.100 and 2.20.200,
// and the zeros of a parameter record never filled in.
inline constexpr std::array<uint16_t, 4> kPlaceholderVersions[] = {
    {1, 10, 100, 1000}, {1, 10, 100, 0}, {2, 20, 200, 0}, {0, 0, 0, 0}};

// The text as the record holds it.
std::u16string_view RecordText(const InstallerSettingsRecord& record, InstallerText which);

// Empty, or still the builder's starting value.
bool IsUnsetText(const InstallerSettingsRecord& record, InstallerText which);

// The text with "$PRODUCT_NAME$", "$COMPANY_NAME$", "$PURCHASE_LINK$",
// "$PRODUCT_COPYRIGHT$" and "$INSTALL_PATH$" filled in, in UTF-8. Empty when
// the text is unset, names an unset text, or names itself through others:
// half a sentence ("(C) Copyright ") is not shown.
std::string ExpandedText(const InstallerSettingsRecord& record, InstallerText which,
                         std::u16string_view install_path);

bool IsPlaceholderVersion(const std::array<uint16_t, 4>& version);

}  // namespace bw::installer
