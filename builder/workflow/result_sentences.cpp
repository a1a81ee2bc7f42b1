/*
 * Turns a numeric result code from the encoder, the decoder or the installer writer into one
 * English sentence that names the folders, package or installer involved and ends with the next
 * step. Each function quotes its names once before a switch. The switch maps each code, or a group
 * of codes that share a cause, to its sentence. A code not listed falls to a default that still
 * names the package or installer. Only the build function looks at the disk, and only for the
 * missing-folder code; the signature sentence first asks whether cryptography is available.
 */
#include "builder/workflow/result_sentences.h"

#include "brambleworth_decoder.h"
#include "brambleworth_installer.h"
#include "core/platform/crypto_library.h"
#include "core/platform/fs.h"
#include "core/text/path.h"

namespace bw::builder {
namespace {

// Puts single quotes around a name with no escaping, so a name that itself holds a quote is shown
// as given.
std::string Quoted(std::string_view name) { return "'" + std::string(name) + "'"; }

}  // namespace

std::string BuildResultSentence(uint32_t code, const BuildSentenceNames& names) {
  // Both folders are rendered with ShownPath and quoted before the switch, so every sentence that
  // names them uses the same spelling; the package name is quoted as the host gave it.
  const std::string old_folder = Quoted(ShownPath(names.old_folder));
  const std::string new_folder = Quoted(ShownPath(names.new_folder));
  const std::string_view package = names.package;
  switch (code) {
    case 4097: {
      // Checks the disk when called: if OLD is a folder, NEW is the one named, otherwise OLD is.
      // So when both are missing, the sentence names OLD.
      const std::u16string_view missing =
          platform::IsDirectory(std::u16string(names.old_folder)) ? names.new_folder : names.old_folder;
      return "the folder " + Quoted(ShownPath(missing)) + " does not exist or is not a folder; check the path";
    }
    case 4098: return "OLD and NEW are the same folder " + old_folder + "; name two different folders";
    case 4099:
      return "a drive or file-system root cannot be OLD or NEW (" + old_folder + ", " + new_folder +
             "); name the application's folders";
    case 4100:
      return "OLD " + old_folder + " and NEW " + new_folder + " are on different drives; put them on one drive";
    case 4101:
      return "one folder lies inside the other (" + old_folder + ", " + new_folder + "); name two separate folders";
    case 4102:
      return "cannot create the package file " + Quoted(package) + "; check that its folder exists and is writable";
    case 4103:
    // Two codes share the free-space sentence; below, 1 and 4168 share one sentence, and so do
    // 4183 and 105.
    case 4118: return "cannot write the package file " + Quoted(package) + "; check the free disk space";
    case 4165: return "a folder to scan was not named; name OLD_DIR and NEW_DIR";
    case 4167: return "the OLD folder " + old_folder + " holds no files; name the folder of the installed version";
    // Code 1 gets the same sentence as a NEW folder with no files.
    case 1:
    case 4168: return "the NEW folder " + new_folder + " holds no files; name the folder of the version to ship";
    case 4183:
    case 105: return "out of memory while building " + Quoted(package) + "; close other programs or lower --threads";
    // Any other code, 0 included, names only the package and points at -v to find the step that
    // failed.
    default: return "the build of " + Quoted(package) + " stopped; run it again with -v to see where";
  }
}

// The package name is quoted once. Sentences for causes that lie outside the package (disk space,
// busy files, a partial result) end with the shared suffix in again, because rerunning the same
// command can then succeed.
std::string DecodeResultSentence(uint32_t code, std::string_view package_name) {
  const std::string package = Quoted(package_name);
  const std::string again = "; run the same command again once the cause is fixed";
  switch (code) {
    // This case alone reports that the update finished; the mismatch is still laid on the package,
    // with a rebuild or a fresh download as the remedy.
    case BW_DECODE_BLOCK_COUNT_MISMATCH:
      return "the update finished, but the block count of " + package +
             " does not match: the package may be damaged; build or download it again";
    case BW_RESULT_OUT_OF_MEMORY: return "out of memory; close other programs and run the same command again";
    // CryptographyAvailable fills why when it returns false. why is scoped to the if, so that
    // reason appears only in the first sentence.
    case BW_DECODE_SIGNATURE_INVALID: {
      // Without the library every signature fails; say so rather than blame the package.
      if (std::string why; !platform::CryptographyAvailable(why))
        return "the signature of " + package + " cannot be checked: " + why + "; nothing was changed";
      return "the signature of " + package +
             " does not verify with the key in the key folder, or its options or header were changed after "
             "signing; nothing was changed; get the package from the publisher again";
    }
    case BW_DECODE_BLOCK_CRC_MISMATCH:
      return "a block of new-file data in " + package + " is damaged (checksum mismatch); build or download it again";
    case BW_DECODE_CANNOT_OPEN_PACKAGE:
      return "cannot open the package " + package + "; check the path and that it is readable";
    case BW_DECODE_HEADER_FAILED:
      return "the header of " + package +
             " is damaged, or needs the publisher's key file; give the folder holding Brambleworth_public_key.bin "
             "with --key-folder, or get the package again";
    // Five list-reading failures share one sentence, since the remedy for each is a fresh copy of
    // the package.
    case BW_DECODE_LISTS_SECTION_FAILED:
    case BW_DECODE_OLD_LIST_FAILED:
    case BW_DECODE_NEW_LIST_FAILED:
    case BW_DECODE_EMPTY_FOLDER_LIST_FAILED:
    case BW_DECODE_ZERO_SIZE_LIST_FAILED:
      return "the file lists of " + package + " are damaged; build or download the package again";
    // Three failures in the first reads share one sentence that suggests --offset, for a package
    // that does not begin at the file's first byte.
    case BW_DECODE_PRE_INITIAL_FAILED:
    case BW_DECODE_OPTIONS_FAILED:
    case BW_DECODE_PRE_READ_FAILED:
      return package +
             " is not an update package, or its start is damaged; give --offset where the package "
             "starts, or get it again";
    case BW_DECODE_ZERO_BLOCK_BUFFER_SIZE: return "the block size of " + package + " is zero; build the package again";
    case BW_DECODE_NOT_ENOUGH_DISK_SPACE:
      return "there is not enough free disk space for the update; free some space" + again;
    case BW_DECODE_REPLACE_FAILED:
      return "a rebuilt file could not take the place of the old one; close the programs using the folder and "
             "check that its files are writable" +
             again;
    case BW_DECODE_BAD_BLOCK_INDEX:
      return "a delta record of " + package + " names a file outside its lists; build the package again";
    case BW_DECODE_UNSAFE_PATH:
      return package +
             " names a path outside the target folder or otherwise unsafe; nothing was changed; do "
             "not use this package";
    case BW_DECODE_BLOCK_BUFFER_TOO_LARGE:
      return "the block size of " + package + " is beyond any encoder's; nothing was changed; build it again";
    case BW_DECODE_BLOCK_TOO_LARGE:
      return "a block of new-file data in " + package + " is larger than its block size; build it again";
    case BW_DECODE_UPDATE_ERRORS:
      return "some files could not be written, so the update did not land; nothing was changed" + again;
    case BW_DECODE_ROLLBACK_SWAP_FAILED:
      return "the new version could not be swapped in, and the folder keeps the previous version; close the "
             "programs using it" +
             again;
    case BW_DECODE_WRONG_FOLDER:
      return "the folder does not hold the version this update applies to; nothing was changed; name the folder "
             "of the version the package was built from";
    case BW_DECODE_RESULT_UNVERIFIED:
      return "the update did not complete: some files are not as the new version has them" + again;
    case BW_DECODE_NEEDS_LEGACY_DELETION:
      return "a path is a file in the installed version and a folder in the new one (or the reverse), and "
             "replacing it needs legacy deletion; nothing was changed; add --delete-legacy --rollback";
    case BW_DECODE_UNSIGNED_REFUSED:
      return package +
             " is not signed, and a key folder was given; nothing was changed; add --allow-unsigned "
             "to accept it";
    case BW_DECODE_LINK_IN_PATH:
      return "a path of " + package +
             " passes through a folder link inside the target; nothing was changed; add --follow-links to "
             "allow it";
    case BW_DECODE_TARGET_BUSY:
      return "another update holds the target folder; nothing was changed; run the same command again when "
             "it has finished";
    case BW_DECODE_PACKAGE_DAMAGED:
      return package + " is damaged; download it again (nothing was changed)";
    case BW_DECODE_PACKAGE_ENDED_EARLY:
      return package + " ends early: it is truncated or damaged; download or build it again";
    // An unlisted code names the package and points at -v, as the build default does.
    default: return "the update with " + package + " failed; run it again with -v to see where";
  }
}

// Both names are quoted once. The stub sentences name neither, because they concern only what the
// running program carries.
std::string InstallerResultSentence(uint32_t code, std::string_view installer_name, std::string_view package_name) {
  const std::string installer = Quoted(installer_name);
  const std::string package = Quoted(package_name);
  switch (code) {
    // Three stub failures share one sentence: each means there is no usable stub for this system.
    case BW_INSTALLER_STUB_NOT_FOUND:
    case BW_INSTALLER_STUB_NOT_LOADED:
    case BW_INSTALLER_STUB_NOT_LOCKED:
      return "this brambleworth carries no installer stub for this system; use a build that includes one";
    case BW_INSTALLER_STUB_SIZE: return "the installer stub this brambleworth carries has an unusable size";
    case BW_INSTALLER_CANNOT_CREATE:
      return "cannot create the installer " + installer + "; check that its folder is writable";
    case BW_INSTALLER_STUB_SHORT_OR_NO_ARCHIVE:
      return "cannot write the installer " + installer + " or read the package " + package +
             "; check the free disk space and the package";
    case BW_INSTALLER_ARCHIVE_SIZE: return "the package " + package + " is empty or its size cannot be read";
    case BW_INSTALLER_NO_MEMORY: return "out of memory while writing the installer " + installer;
    // Three write failures share the disk-space sentence.
    case BW_INSTALLER_ARCHIVE_SHORT:
    case BW_INSTALLER_BLOCK_SHORT:
    case BW_INSTALLER_NOT_OPEN: return "cannot write the installer " + installer + " whole; check the free disk space";
    // An unlisted code names only the installer.
    default: return "the installer " + installer + " could not be written";
  }
}

}  // namespace bw::builder
