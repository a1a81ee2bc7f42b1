/*
 * Checks XdgDocumentsDirFrom against user-dirs.dirs texts: comment lines, other keys, spaces
 * around '=', CRLF endings, escaped quotes, repeated and invalid lines, and values it must reject.
 */
#include "core/platform/user_folders.h"

#include <gtest/gtest.h>

namespace bw::platform {
namespace {

TEST(UserFolders, XdgDocumentsDirLines) {
  struct Case {
    const char* text;
    std::optional<std::string> expected;
  } cases[] = {
      {"XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", "/home/u/Docs"},
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\r\n  XDG_DOCUMENTS_DIR = \"/srv/papers\"\r\n", "/srv/papers"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/Mes \\\"Documents\\\"\"", "/home/u/Mes \"Documents\""},
      {"XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"$HOME/B\"\n", "/home/u/B"},  // the last one wins
      {"XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"relative\"\n", "/home/u/A"},  // invalid lines ignored
      {"XDG_DOCUMENTS_DIR=\"$HOMEWORK\"", std::nullopt},
      {"XDG_DOCUMENTS_DIR=$HOME/Docs", std::nullopt},  // unquoted
      {"XDG_DOCUMENTS_DIR=\"$HOME/Docs", std::nullopt},  // unterminated
      {"#XDG_DOCUMENTS_DIR=\"$HOME/Docs\"", std::nullopt},
      {"XDG_DOCUMENTS_DIRS=\"$HOME/Docs\"", std::nullopt},
      {"", std::nullopt},
  };
  // Every case runs with the same home. Streaming c.text names the failing input, since the table
  // gives no case names.
  for (const Case& c : cases) EXPECT_EQ(XdgDocumentsDirFrom(c.text, "/home/u"), c.expected) << c.text;
}

}  // namespace
}  // namespace bw::platform
