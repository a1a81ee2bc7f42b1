/*
 * Ignores main's argv and splits the wide command line with CommandLineToArgvW, converting each
 * argument after the program's name to UTF-8.
 */
#include "core/platform/arguments.h"
#include "core/platform/win_util.h"
#include "core/text/utf16.h"

#include <shellapi.h>

namespace bw::platform {

std::vector<std::string> Utf8Arguments(int /*argc*/, char** /*argv*/) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; wide != nullptr && i < count; ++i) args.push_back(Utf16ToUtf8(win::Utf16(wide[i])));
  // The split arguments come back as one allocation, so one LocalFree releases them; a null result
  // gives an empty list.
  if (wide != nullptr) ::LocalFree(wide);
  return args;
}

}  // namespace bw::platform
