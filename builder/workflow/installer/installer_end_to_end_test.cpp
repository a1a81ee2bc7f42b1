// The installer as a customer gets it: built from a real package with the
// stub the builder carries, copied alone into a copy of OLD and run there.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "builder/workflow/installer/embedded_stub.h"
#include "builder/workflow/installer/installer_settings.h"
#include "builder/workflow/installer/installer_writer.h"
#include "core/platform/folder_lock.h"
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

  fs::path Deploy(const std::function<void(InstallerSettingsRecord&)>& tune = {}) {
    InstallerSettingsRecord record = DefaultInstallerSettings();
    ToUnits(u"Cartwheel Maps", record.product_name);
    ToUnits(u"Hedgerow Software", record.company_name);
    ToUnits(u"(C) Copyright $COMPANY_NAME$", record.copyright);
    record.create_backup = 0;  // a backup folder would sit in the target
    if (tune) tune(record);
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
  EXPECT_NE(info.out.find("Copyright:      \"(C) Copyright Hedgerow Software\""), std::string::npos) << info.out;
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
  const auto flipped = [&bytes](size_t offset) {
    std::string damaged = bytes;
    damaged[offset] = static_cast<char>(damaged[offset] ^ 0x10);
    return damaged;
  };
  // Every kind of damage leaves the folder as it was, the first block's as
  // well as the last's: the frame before anything is asked, a block's data
  // as the update is built (nothing of it lands then).
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"settings record", flipped(stub_size + 20 + 3600)},
      {"record checksum", flipped(stub_size + 20 + 52)},
      {"package options", flipped(package_start + 100)},
      {"first block", flipped(package_start + blocks.front() + 40)},
      {"last block", flipped(package_start + blocks.back() + 40)},
      {"cut short", bytes.substr(0, bytes.size() - 30)},
  };
  for (const auto& c : cases) {
    const fs::path copy = scratch_ / "damaged";
    WriteFile(copy, c.bytes, fs::perms::owner_all);
    const fs::path app = CustomerFolder(copy, std::string("app-") + c.what);
    fs::remove(copy);
    const Tree before = WithoutInstaller(app);
    const Outcome run = RunInstaller(scratch_.path(), app / kInstallerName, "--yes");
    EXPECT_EQ(run.status, 3) << c.what << "\n" << run.out << run.err;
    EXPECT_TRUE(run.err.find("Download the installer again") != std::string::npos ||
                run.err.find(std::string("the installer '") + kInstallerName + "' is damaged at block ") != std::string::npos)
        << c.what << "\n" << run.err;
    EXPECT_EQ(run.err.find("run the installer again"), std::string::npos) << c.what << "\n" << run.err;
    ExpectSameTree(before, WithoutInstaller(app));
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

  // Without the key: refused before anything is touched, saying where the key was looked for.
  const fs::path keyless = CustomerFolder(installer, "keyless");
  const Tree untouched = WithoutInstaller(keyless);
  const Outcome no_key = RunInstaller(scratch_.path(), keyless / kInstallerName, "--yes");
  EXPECT_EQ(no_key.status, 1) << no_key.out << no_key.err;
  EXPECT_NE(no_key.err.find("the update is signed, and no public-key file Brambleworth_public_key.bin was found in '" +
                            keyless.string() + "'"),
            std::string::npos)
      << no_key.err;
  ExpectSameTree(untouched, WithoutInstaller(keyless));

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

// The builder's starting texts and versions nobody set are never shown to a
// customer: the lines are left out, and the question names no version.
TEST_F(InstallerEndToEndTest, PlaceholdersAreLeftOut) {
  ASSERT_NO_FATAL_FAILURE(BuildUpdate());  // versions 0.0.0.0: never set
  const fs::path app = CustomerFolder(Deploy([](InstallerSettingsRecord& r) {
    ToUnits(u"Product Name", r.product_name);
    ToUnits(u"Company Name", r.company_name);
    ToUnits(u"https://www.example.com/buy", r.purchase_link);
  }));
  const Outcome info = RunInstaller(scratch_.path(), app / kInstallerName, "--info");
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("Product name:   not set\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Copyright:      not set\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Update:         version (not set) to (not set)\n"), std::string::npos) << info.out;
  const Outcome run = RunInstaller(scratch_.path(), app / kInstallerName, "--yes");
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  for (const Outcome* o : {&info, &run}) {
    for (const char* placeholder : {"Product Name", "Company Name", "example.com", "$", "0.0.0.0"})
      EXPECT_EQ(o->out.find(placeholder), std::string::npos) << placeholder << "\n" << o->out;
  }
  EXPECT_NE(run.out.find("Updated '" + app.string() + "' ("), std::string::npos) << run.out;
}

TEST_F(InstallerEndToEndTest, WithoutATerminalItNeedsYesAndAnswersVersion) {
  ASSERT_NO_FATAL_FAILURE(BuildUpdate());
  const fs::path app = CustomerFolder(Deploy());
  const Tree before = WithoutInstaller(app);
  // Standard input is /dev/null: nobody can be asked.
  const Outcome asked = RunInstaller(scratch_.path(), app / kInstallerName, "");
  EXPECT_EQ(asked.status, 2) << asked.out << asked.err;
  EXPECT_NE(asked.err.find("run with --yes to update without asking"), std::string::npos) << asked.err;
  ExpectSameTree(before, WithoutInstaller(app));

  const Outcome version = RunInstaller(scratch_.path(), app / kInstallerName, "--version");
  EXPECT_EQ(version.status, 0) << version.err;
  EXPECT_EQ(version.out.rfind("Brambleworth installer ", 0), 0u) << version.out;
  const Outcome help = RunInstaller(scratch_.path(), app / kInstallerName, "--help");
  EXPECT_NE(help.out.find("130"), std::string::npos) << help.out;
}

// Ctrl-C while the update runs: the installer says so, ends with its own
// status, and running it again finishes the update. The decode is held at a
// known step by another updater's lock on the folder, which it waits for.
TEST_F(InstallerEndToEndTest, AnInterruptedUpdateIsFinishedByRunningItAgain) {
  ASSERT_NO_FATAL_FAILURE(BuildUpdate());
  const fs::path app = CustomerFolder(Deploy());
  auto lock = platform::FolderLock::Acquire(U16(app), false);
  ASSERT_TRUE(lock.ok());
  const fs::path err = scratch_ / "interrupted.txt";
  const std::string installer = (app / kInstallerName).string();
  const std::string cwd = scratch_.path().string();  // where the log the settings ask for goes
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(cwd.c_str()) != 0 || std::freopen("/dev/null", "r", stdin) == nullptr || std::freopen("/dev/null", "w", stdout) == nullptr ||
        std::freopen(err.c_str(), "w", stderr) == nullptr)
      _exit(99);
    execl(installer.c_str(), installer.c_str(), "--yes", "--verbose", static_cast<char*>(nullptr));
    _exit(98);
  }
  ASSERT_GT(child, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (ReadFile(err).find("waiting for it to finish") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  kill(child, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << ReadFile(err);
  EXPECT_EQ(WEXITSTATUS(status), 130) << ReadFile(err);
  EXPECT_NE(ReadFile(err).find("installer: the update was interrupted; run the installer again to finish it\n"),
            std::string::npos)
      << ReadFile(err);

  lock->Release();
  const Outcome again = RunInstaller(scratch_.path(), app / kInstallerName, "--yes");
  EXPECT_EQ(again.status, 0) << again.out << again.err;
  ExpectSameTree(Snapshot(new_), WithoutInstaller(app));
}

}  // namespace
}  // namespace bw::builder
