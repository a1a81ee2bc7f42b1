// What a decoder result means to the person running the installer: the exit
// status it ends with and one sentence saying what happened and what to do.
// A damaged package is the installer's own damage (the package is inside
// it), so it ends as a damaged installer does; the list of such results is
// here and nowhere else.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace bw::installer {

// Exit statuses.
inline constexpr int kExitUpdated = 0;       // the folder now holds the new version (also --help, --info, --version)
inline constexpr int kExitFailed = 1;        // the decoder refused or failed; its reason is printed
inline constexpr int kExitUsage = 2;         // bad arguments, no such target folder, or nobody to ask without --yes
inline constexpr int kExitDamaged = 3;       // the installer file (its settings or its package) is damaged
inline constexpr int kExitDeclined = 4;      // the user answered no; nothing was touched
inline constexpr int kExitInterrupted = 130;  // Ctrl-C or SIGTERM during the update; running again finishes it

// True for the results that mean the package's bytes are damaged: cut short,
// a block or list that fails its checks, a header that does not read.
bool IsPackageDamage(uint32_t result);

struct ResultFacts {
  std::string detail;    // the decoder's own sentence about the failure, if it sent one
  std::string key_file;  // the public-key file the update was checked with; empty: none
  bool keyed_header = false;  // the package's header is locked with the publisher's key file
};

struct Outcome {
  int status = kExitFailed;
  std::string sentence;  // lower case first, no final full stop
};

// `result` is not 0.
Outcome DescribeResult(uint32_t result, const ResultFacts& facts);

}  // namespace bw::installer
