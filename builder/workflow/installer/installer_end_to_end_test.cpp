// The installer as a customer gets it: built from a real package with the
// stub the builder carries, copied alone into a copy of OLD and run there.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "builder/workflow/installer/embedded_stub.h"
#include "builder/workflow/installer/installer_settings.h"
#include "builder/workflow/installer/installer_writer.h"
#include "core/text/utf16.h"
#include "decoder/test_support/decoder_test_support.h"
#include "signer/package_signer.h"

namespace bw::builder {
namespace {

using namespace decoder::testing;
namespace fs = std::filesystem;

constexpr char kInstallerName[] = "setup-update";

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the installer with `arguments`, from the scratch folder (where a log
// the settings ask for is written) and with no terminal on its input.
Outcome RunInstaller(const fs::path& cwd, const fs::path& installer, const std::string& arguments) {
  const fs::path out = cwd / "stdout.txt";
  const fs::path err = cwd / "stderr.txt";
  const std::string command = "cd '" + cwd.string() + "' && '" + installer.string() + "' " + arguments +
                              " </dev/null >'" + out.string() + "' 2>'" + err.string() + "'";
  const int raw = std::system(command.c_str());
  Outcome o;
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  o.out = ReadFile(out);
  o.err = ReadFile(err);
  return o;
}

class InstallerEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeEveryActionTrees(old_, new_); }

  // A package that makes the folder exactly NEW, with rollback so that a
  // failure midway leaves the folder as it was.
  void BuildUpdate(bool signing_ready = false) {
    BuildChoices choices;
    choices.signing_ready = signing_ready;
    const auto tune = [](OptionsRecord& o) {
      o.delete_legacy_files = 1;
      o.rollback = 1;
      o.overrides_allowed = 1;
    };
    ASSERT_EQ(BuildPackage(old_, new_, package_, tune, choices), 0u);
  }

  fs::path Deploy() {
    InstallerSettingsRecord record = DefaultInstallerSettings();
    ToUnits(u"Cartwheel Maps", record.product_name);
    ToUnits(u"Hedgerow Software", record.company_name);
    ToUnits(u"(C) Copyright $COMPANY_NAME$", record.copyright);
    record.create_backup = 0;  // a backup folder would sit in the target
    const fs::path installer = scratch_ / "deploy" / kInstallerName;
    fs::create_directories(installer.parent_path());
    EXPECT_TRUE(SetInstallerPaths(record, U16(installer), U16(package_)));
    EXPECT_EQ(WriteInstaller(record), BW_INSTALLER_OK);
    return installer;
  }

  // A copy of OLD with the installer alone put into it.
  fs::path CustomerFolder(const fs::path& installer, const std::string& name = "app") {
    const fs::path app = scratch_ / name;
    CopyTree(old_, app);
    fs::copy_file(installer, app / kInstallerName);
    fs::permissions(app / kInstallerName, fs::perms::owner_all);
    return app;
  }

  static Tree WithoutInstaller(const fs::path& folder) { return Snapshot(folder, {kInstallerName}); }

  ScratchDir scratch_;
  fs::path old_ = scratch_ / "old";
  fs::path new_ = scratch_ / "new";
  fs::path package_ = scratch_ / "update.bwp";
};

TEST_F(InstallerEndToEndTest, TheInstallerAloneTurnsACopyOfOldIntoNew) {
  const std::span<const uint8_t> stub = EmbeddedStub();
  ASSERT_GE(stub.size(), BW_INSTALLER_MIN_STUB_SIZE);
  ASSERT_LE(stub.size(), BW_INSTALLER_MAX_STUB_SIZE);
  ASSERT_NO_FATAL_FAILURE(BuildUpdate());
  const fs::path app = CustomerFolder(Deploy());
  const Tree before = WithoutInstaller(app);

  const Outcome info = RunInstaller(scratch_.path(), app / kInstallerName, "--info");
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("\"Cartwheel Maps\""), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Signed:         no"), std::string::npos) << info.out;
  ExpectSameTree(before, WithoutInstaller(app));

  const Outcome run = RunInstaller(scratch_.path(), app / kInstallerName, "--yes");
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("(C) Copyright Hedgerow Software"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Updated '" + app.string() + "'"), std::string::npos) << run.out;
  ExpectSameTree(Snapshot(new_), WithoutInstaller(app));
}

TEST_F(InstallerEndToEndTest, ADamagedInstallerIsRefusedAndTheFolderStaysAsItWas) {
  ASSERT_NO_FATAL_FAILURE(BuildUpdate());
  const fs::path installer = Deploy();
  const std::string bytes = ReadFile(installer);
  const size_t stub_size = EmbeddedStub().size();
  const size_t package_start = stub_size + BW_INSTALLER_BLOCK_SIZE;
  const std::vector<size_t> blocks = FindTag(bytes.substr(package_start), "QTB1");
  ASSERT_FALSE(blocks.empty());
  const struct {
    const char* what;
    size_t offset;
    int status;
    bool exact;  // refused before anything was touched
  } cases[] = {
      {"settings record", stub_size + 20 + 3600, 3, true},
      {"record checksum", stub_size + 20 + 52, 3, true},
      {"package options", package_start + 100, 1, true},
      {"block data", package_start + blocks.front() + 40, 1, false},
  };
  for (const auto& c : cases) {
    std::string damaged = bytes;
    damaged[c.offset] = static_cast<char>(damaged[c.offset] ^ 0x10);
    const fs::path copy = scratch_ / "damaged";
    WriteFile(copy, damaged, fs::perms::owner_all);
    const fs::path app = CustomerFolder(copy, std::string("app-") + c.what);
    fs::remove(copy);
    const Tree before = WithoutInstaller(app);
    const Outcome run = RunInstaller(scratch_.path(), app / kInstallerName, "--yes");
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.out << run.err;
    EXPECT_FALSE(run.err.empty()) << c.what;
    const Tree after = WithoutInstaller(app);
    if (c.exact) {
      ExpectSameTree(before, after);
      continue;
    }
    // The decoder finds a damaged block only when it reaches it; its undo
    // gives every OLD file back but may leave its journal and the folders the
    // swap made, so only the OLD items are compared.
    for (const auto& [path, item] : before) {
      const auto found = after.find(path);
      ASSERT_NE(found, after.end()) << c.what << ": " << path;
      EXPECT_EQ(found->second.content, item.content) << c.what << ": " << path;
    }
  }
}

TEST_F(InstallerEndToEndTest, ASignedUpdateIsCheckedWithTheKeyBesideTheInstaller) {
  ASSERT_NO_FATAL_FAILURE(BuildUpdate(true));
  const fs::path keys = scratch_ / "keys";
  fs::create_directories(keys);
  ASSERT_EQ(signing::GenerateKeyPair(U16(scratch_ / "private.pem"), U16(keys / "Brambleworth_public_key.bin")).code,
            0u);
  ASSERT_EQ(signing::SignPackageFile(U16(package_), 0, U16(scratch_ / "private.pem"), 17).code, 0u);
  const fs::path installer = Deploy();

  // The installer and the public key, side by side in the folder to update.
  const fs::path app = CustomerFolder(installer);
  fs::copy_file(keys / "Brambleworth_public_key.bin", app / "Brambleworth_public_key.bin");
  const Outcome run = RunInstaller(scratch_.path(), app / kInstallerName, "--yes");
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  Tree after = Snapshot(app, {kInstallerName, "Brambleworth_public_key.bin"});
  ExpectSameTree(Snapshot(new_), after);

  // Another publisher's key: refused before anything is touched.
  const fs::path other = CustomerFolder(installer, "other");
  ASSERT_EQ(signing::GenerateKeyPair(U16(scratch_ / "other.pem"), U16(other / "Brambleworth_public_key.bin")).code,
            0u);
  const Tree before = Snapshot(other, {kInstallerName});
  const Outcome refused = RunInstaller(scratch_.path(), other / kInstallerName, "--yes");
  EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
  ExpectSameTree(before, Snapshot(other, {kInstallerName}));
}

}  // namespace
}  // namespace bw::builder
