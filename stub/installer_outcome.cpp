/*
 * Turns a nonzero decoder result into an exit status and one sentence for the person running the
 * installer. DescribeResult tries its special cases first: a keyed header that fails, a
 * block-count mismatch, or a damaged package that comes with the decoder's own sentence. Next come
 * the damage results that IsPackageDamage accepts, then everything else. The decoder's sentence,
 * cut to a clause, is preferred wherever one was sent, except for the two key-file results.
 * DamageText and FailureText supply the wording when no sentence is used.
 */
#include "stub/installer_outcome.h"

#include "brambleworth_decoder.h"
#include "decoder/decoder_constants.h"

namespace bw::installer {
namespace {

// Ends every damage sentence, so a damaged installer always sends the customer to a fresh download
// rather than to a rerun of the same file.
constexpr char kDownloadAgain[] = "; download the installer again and run the new copy";

// What is wrong with a damaged package, said of the installer that holds it.
const char* DamageText(uint32_t result) {
  // Used only for results IsPackageDamage accepts and only when the decoder sent no sentence. The
  // default covers the list-section results; the block-count mismatch never gets here because
  // DescribeResult handles it first.
  switch (result) {
    case BW_DECODE_BLOCK_CRC_MISMATCH: return "a block of its update data fails its checksum";
    case BW_DECODE_PACKAGE_DAMAGED: return "its update data is damaged";
    case BW_DECODE_BAD_BLOCK_INDEX: return "a block of its update data names a file the update does not list";
    case BW_DECODE_BLOCK_TOO_LARGE: return "a block of its update data is larger than the update allows";
    case BW_DECODE_PACKAGE_ENDED_EARLY: return "its update data ends early: the file is cut short";
    case BW_DECODE_ZERO_BLOCK_BUFFER_SIZE:
    case BW_DECODE_BLOCK_BUFFER_TOO_LARGE: return "the block size its update states is impossible";
    case BW_DECODE_HEADER_FAILED: return "its update's header does not read";
    case decoder::kDeltaNoCommands:
    case decoder::kDeltaNewAdlerMismatch:
    case decoder::kDeltaStreamFailed:
    case decoder::kDeltaBadHeader: return "a delta record of its update does not decode";
    case BW_DECODE_PRE_INITIAL_FAILED:
    case BW_DECODE_OPTIONS_FAILED:
    case BW_DECODE_PRE_READ_FAILED: return "the start of its update does not read";
    default: return "the file lists of its update do not read";
  }
}

// Reached when the decoder sent no sentence, and always for the invalid-signature and
// unsigned-refused results, whose texts splice in facts.key_file so the customer sees which key
// file was used.
std::string FailureText(uint32_t result, const ResultFacts& facts) {
  switch (result) {
    case BW_RESULT_OUT_OF_MEMORY: return "out of memory; close other programs and run the installer again";
    case BW_DECODE_SIGNATURE_INVALID:
      return "the update's signature does not verify with the public-key file '" + facts.key_file +
             "': the key is another publisher's, or the update was changed after signing; nothing was changed; "
             "get the installer and its key file from the publisher";
    case BW_DECODE_CANNOT_OPEN_PACKAGE: return "the installer's own file could not be opened; check that it is readable";
    case BW_DECODE_NOT_ENOUGH_DISK_SPACE: return "not enough free disk space; free some and run the installer again";
    case BW_DECODE_REPLACE_FAILED:
      return "a file could not be replaced; close the programs using the folder, check that its files are "
             "writable and run the installer again";
    case BW_DECODE_UNSAFE_PATH:
      return "the update names a path outside the folder; nothing was changed; do not use this installer";
    case BW_DECODE_UPDATE_ERRORS: return "some files could not be updated; run the installer again once the cause is fixed";
    case BW_DECODE_ROLLBACK_SWAP_FAILED:
      return "the new version could not be put in place and the folder keeps the previous one; close the programs "
             "using it and run the installer again";
    case BW_DECODE_WRONG_FOLDER: return "the folder does not hold the version this update is for; nothing was changed";
    case BW_DECODE_RESULT_UNVERIFIED:
      return "the folder does not match the new version after the update; run the installer again";
    case BW_DECODE_UNSIGNED_REFUSED:
      return "a public-key file is present ('" + facts.key_file + "') but the update is not signed; nothing was changed";
    case BW_DECODE_LINK_IN_PATH: return "a path of the update passes through a link inside the folder; nothing was changed";
    case BW_DECODE_TARGET_BUSY: return "another update is working on the folder; nothing was changed";
    case BW_DECODE_NEEDS_LEGACY_DELETION:
      return "the update would have to delete an item it may not delete; nothing was changed";
    default: return "the update failed";
  }
}

// The decoder's sentence, without its final full stop, as a clause.
std::string Clause(std::string text) {
  while (!text.empty() && (text.back() == '.' || text.back() == ' ' || text.back() == '\n')) text.pop_back();
  // By here every trailing full stop, space and newline is gone, in any mix: "fails its checksum.
  // \n" ends as "fails its checksum", ready to sit inside parentheses or before the caller's own
  // full stop. Text made only of those characters comes back empty.
  return text;
}

}  // namespace

// The only list of damage results. kDeltaOldAdlerMismatch is absent, so an OLD file that fails its
// checksum ends with kExitFailed instead of kExitDamaged.
bool IsPackageDamage(uint32_t result) {
  switch (result) {
    case BW_DECODE_BLOCK_COUNT_MISMATCH:
    case BW_DECODE_BLOCK_CRC_MISMATCH:
    case BW_DECODE_PACKAGE_DAMAGED:
    case BW_DECODE_HEADER_FAILED:
    case BW_DECODE_LISTS_SECTION_FAILED:
    case BW_DECODE_OLD_LIST_FAILED:
    case BW_DECODE_NEW_LIST_FAILED:
    case BW_DECODE_EMPTY_FOLDER_LIST_FAILED:
    case BW_DECODE_ZERO_SIZE_LIST_FAILED:
    case BW_DECODE_PRE_INITIAL_FAILED:
    case BW_DECODE_OPTIONS_FAILED:
    case BW_DECODE_PRE_READ_FAILED:
    case BW_DECODE_ZERO_BLOCK_BUFFER_SIZE:
    case BW_DECODE_BAD_BLOCK_INDEX:
    case BW_DECODE_PACKAGE_ENDED_EARLY:
    case BW_DECODE_QTB0_BAD_LISTS:
    case BW_DECODE_BLOCK_BUFFER_TOO_LARGE:
    case BW_DECODE_BLOCK_TOO_LARGE:
    // A delta record that does not decode, or decodes to the wrong bytes
    // from an OLD file whose checksum matched.
    case decoder::kDeltaNoCommands:
    case decoder::kDeltaNewAdlerMismatch:
    case decoder::kDeltaStreamFailed:
    case decoder::kDeltaBadHeader: return true;
    default: return false;
  }
}

// The order matters. The keyed-header test must run before IsPackageDamage, which also accepts
// BW_DECODE_HEADER_FAILED and would otherwise report damage. The block-count mismatch is a damage
// result too, but it gets its own wording because the update has already run to its end.
Outcome DescribeResult(uint32_t result, const ResultFacts& facts) {
  // A header locked with the publisher's key reads only with that key: with
  // another one it fails like a damaged header, and the key is the likelier cause.
  if (result == BW_DECODE_HEADER_FAILED && facts.keyed_header) {
    return {kExitFailed, "the update's header does not read with the public-key file '" + facts.key_file +
                             "': the key is another publisher's, or the installer is damaged; nothing was changed"};
  }
  if (result == BW_DECODE_BLOCK_COUNT_MISMATCH) {
    return {kExitDamaged, "the update ran to its end, but the installer's update data does not end as it should: "
                          "the installer is damaged" + std::string(kDownloadAgain) + " to be sure of the result"};
  }
  // Only here is the decoder's sentence used whole rather than wrapped in parentheses, since it
  // already names the block and the cause and says to download again.
  if (result == BW_DECODE_PACKAGE_DAMAGED && !facts.detail.empty()) {
    // The decoder names the block and the cause and says to download again;
    // the file it calls the package is this installer.
    std::string text = Clause(facts.detail);
    constexpr std::string_view kPackage = "the package '";
    // Only a leading "the package '" is renamed: "the package 'x.exe' has a bad block" becomes
    // "the installer 'x.exe' has a bad block"; any other opening is left untouched.
    if (text.compare(0, kPackage.size(), kPackage) == 0) text.replace(0, kPackage.size(), "the installer '");
    return {kExitDamaged, text};
  }
  if (IsPackageDamage(result)) {
    // With BW_DECODE_BLOCK_CRC_MISMATCH and the detail "the block for 'a.txt' fails its checksum."
    // the result is "the installer is damaged (the block for 'a.txt' fails its checksum); download
    // the installer again and run the new copy".
    const std::string what = facts.detail.empty() ? DamageText(result) : Clause(facts.detail);
    return {kExitDamaged, "the installer is damaged (" + what + ")" + kDownloadAgain};
  }
  // The key file's name says more than the decoder's sentence about these.
  const bool about_key = result == BW_DECODE_SIGNATURE_INVALID || result == BW_DECODE_UNSIGNED_REFUSED;
  // Any other failure keeps the decoder's sentence. The two key results skip it so that
  // FailureText can name the key file instead.
  if (!facts.detail.empty() && !about_key) return {kExitFailed, Clause(facts.detail)};
  return {kExitFailed, FailureText(result, facts)};
}

}  // namespace bw::installer
