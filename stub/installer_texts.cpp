/*
 * Looks texts up in the settings record, decides which are unset, and expands their references by
 * walking each text once: "$INSTALL_PATH$" becomes the given folder, and every other reference
 * becomes the named text, itself expanded one level deeper. A failure anywhere in that chain,
 * whether an unset text or going too deep, empties the whole result. Versions count as unset only
 * by an exact match with a row of the placeholder table.
 */
#include "stub/installer_texts.h"

#include <algorithm>
#include <optional>

#include "core/text/utf16.h"

namespace bw::installer {
namespace {

// One name the scanner tries at each '$', and the text it stands for.
struct Reference {
  std::u16string_view name;
  std::optional<InstallerText> text;  // none: the folder being updated
};

constexpr Reference kReferences[] = {
    {u"$PRODUCT_NAME$", InstallerText::kProductName},   {u"$COMPANY_NAME$", InstallerText::kCompanyName},
    {u"$PURCHASE_LINK$", InstallerText::kPurchaseLink}, {u"$PRODUCT_COPYRIGHT$", InstallerText::kCopyright},
    {u"$INSTALL_PATH$", std::nullopt},
};

// Four texts can name one another at most three deep without a loop.
constexpr int kMaxDepth = 4;

std::optional<std::u16string> Expand(const InstallerSettingsRecord& record, InstallerText which,
                                     std::u16string_view install_path, int depth) {
  if (depth >= kMaxDepth || IsUnsetText(record, which)) return std::nullopt;
  const std::u16string_view text = RecordText(record, which);
  std::u16string out;
  size_t at = 0;
  while (at < text.size()) {
    const Reference* found = nullptr;
    // Only a '$' can start a reference; an unknown name such as "$DATE$" matches nothing and is
    // copied one unit at a time.
    if (text[at] == u'$') {
      for (const Reference& r : kReferences) {
        if (text.substr(at).starts_with(r.name)) found = &r;
      }
    }
    if (found == nullptr) {
      out += text[at++];
      continue;
    }
    if (!found->text) {
      out += install_path;
    } else {
      // A nested failure is passed straight up, so no half-filled sentence is kept.
      const std::optional<std::u16string> inner = Expand(record, *found->text, install_path, depth + 1);
      if (!inner) return std::nullopt;
      out += *inner;
    }
    // Resumes just past the matched name, so text coming from a substitution is never scanned
    // again at this level.
    at += found->name.size();
  }
  return out;
}

}  // namespace

std::u16string_view RecordText(const InstallerSettingsRecord& record, InstallerText which) {
  switch (which) {
    case InstallerText::kProductName: return FromUnits(record.product_name);
    case InstallerText::kCompanyName: return FromUnits(record.company_name);
    case InstallerText::kPurchaseLink: return FromUnits(record.purchase_link);
    case InstallerText::kCopyright: return FromUnits(record.copyright);
  }
  // Reached only for a value outside the four enumerators, giving an empty view.
  return {};
}

bool IsUnsetText(const InstallerSettingsRecord& record, InstallerText which) {
  const std::u16string_view text = RecordText(record, which);
  return text.empty() || text == kPlaceholderProductName || text == kPlaceholderCompanyName ||
         text == kPlaceholderPurchaseLink;
}

std::string ExpandedText(const InstallerSettingsRecord& record, InstallerText which,
                         std::u16string_view install_path) {
  const std::optional<std::u16string> expanded = Expand(record, which, install_path, 0);
  // A failed expansion becomes the empty string that callers treat as "not shown".
  return expanded ? Utf16ToUtf8(*expanded) : std::string();
}

bool IsPlaceholderVersion(const std::array<uint16_t, 4>& version) {
  // All four parts must match one row; {1, 10, 100, 1001} matches none.
  return std::find(std::begin(kPlaceholderVersions), std::end(kPlaceholderVersions), version) !=
         std::end(kPlaceholderVersions);
}

}  // namespace bw::installer
