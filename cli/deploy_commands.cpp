// deploy: the builder's Deploy without its dialog. The installer settings
// come from the project's variables through the same moves the builder's
// main window makes, and the builder's own Deploy step writes the installer
// with the stub it carries.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "brambleworth_installer.h"
#include "builder/project/project_variables.h"
#include "builder/project/variable_names.h"
#include "builder/workflow/installer/installer_settings.h"
#include "builder/workflow/deploy_workflow.h"
#include "builder/workflow/installer_placeholders.h"
#include "builder/workflow/project_installer_variables.h"
#include "builder/workflow/result_sentences.h"
#include "cli/command_paths.h"
#include "cli/commands.h"
#include "cli/project_support.h"
#include "core/platform/file.h"
#include "core/platform/fs.h"
#include "core/text/path.h"
#include "core/text/utf16.h"

namespace bw::cli {
namespace {

// CLI11 fills this record while it parses the command line, and RunDeploy reads it afterwards. An
// empty `project` or `stub` means the option was not given.
struct DeployArguments {
  std::string package;
  std::string installer;
  std::string project;
  std::string stub;
  bool force = false;
  bool quiet = false;
  bool strict = false;
};

// Every check happens before DeployInstaller runs, so each refusal leaves no installer behind. The
// function returns the process exit status.
int RunDeploy(const DeployArguments& a) {
  // NotAFileReason is empty for a usable file. Otherwise it holds a phrase that completes the
  // sentence "the package '…' …".
  if (const std::string why = NotAFileReason(a.package); !why.empty())
    return ReportFailure("the package '" + a.package + "' " + why + "; build one with 'brambleworth build'");
  const std::u16string installer_path = SystemPath(a.installer);
  // An existing path must be a file, so a folder there is refused even with `--force`. Replacing a
  // file needs `--force`.
  if (platform::Exists(installer_path)) {
    if (const std::string why = NotAFileReason(a.installer); !why.empty())
      return ReportFailure("the installer path '" + a.installer + "' " + why + "; name a file with -o");
    if (!a.force) return ReportFailure("'" + a.installer + "' already exists; add --force to replace it");
  }

  // The main window's record: its starting values, refreshed from the
  // project's variables (the factory values without a project).
  builder::ProjectVariables variables;
  // A status of zero or more is the exit status after a report; a negative status means the
  // variables were loaded.
  if (!a.project.empty())
    if (const int status = LoadProjectInto(a.project, variables); status >= 0) return status;
  // The defaults come first, and the refresh then writes over them from the variables.
  InstallerSettingsRecord record = builder::DefaultInstallerSettings();
  builder::ProjectInstallerVariables installer_variables(variables);
  builder::RefreshInstallerSettings(installer_variables, record);

  // What the customer would not see because the publisher never set it.
  const std::vector<std::string> unset =
      builder::UnsetInstallerItems(record, builder::ReadPackageVersions(SystemPath(a.package)));
  // Each unset item is reported as a failure, and only the last report's return value becomes the
  // exit status.
  if (a.strict && !unset.empty()) {
    for (const std::string& item : unset) ReportFailure(item);
    return ReportFailure("--strict: '" + a.installer + "' was not written; set the items above");
  }
  // Without `--strict`, unset items are warnings only, and deployment goes on.
  if (!a.quiet)
    for (const std::string& item : unset) ReportWarning(item);

  // Deploy as the builder's dialog does it, into the folder and file name of
  // the path given.
  const std::u16string_view file_name = SplitPath(installer_path).name;
  // The folder keeps its trailing separator. For example, `out/setup.bin` gives the name
  // `setup.bin` and the folder `out/`, while a bare `setup.bin` gives an empty folder.
  const std::u16string_view folder =
      std::u16string_view(installer_path).substr(0, installer_path.size() - file_name.size());
  // Another system's stub (the Windows one, for an installer deployed here)
  // comes from a file.
  std::vector<uint8_t> stub;
  if (!a.stub.empty()) {
    if (const std::string why = NotAFileReason(a.stub); !why.empty())
      return ReportFailure("the stub '" + a.stub + "' " + why);
    auto opened = platform::OpenFile(SystemPath(a.stub), platform::OpenMode::kRead);
    uint64_t size = 0;
    // The size is checked against the cap before anything is allocated.
    if (!opened.ok() || !(*opened)->Size(&size) || size > BW_INSTALLER_MAX_STUB_SIZE)
      return ReportFailure("the stub '" + a.stub + "' cannot be read, or is larger than " +
                           std::to_string(BW_INSTALLER_MAX_STUB_SIZE) + " bytes");
    stub.resize(static_cast<size_t>(size));
    // A short read also counts as a failure.
    if (!(*opened)->ReadExactly(stub.data(), stub.size()))
      return ReportFailure("the stub '" + a.stub + "' cannot be read");
  }
  // The overload without a stub uses the stub built into the program.
  const builder::DeployResult deployed =
      a.stub.empty() ? builder::DeployInstaller(variables, record, SystemPath(a.package), folder, file_name)
                     : builder::DeployInstaller(variables, record, SystemPath(a.package), folder, file_name, stub);
  switch (deployed.status) {
    case builder::DeployStatus::kWritten: break;
    case builder::DeployStatus::kFolderNotCreated:
      return ReportFailure("the installer's folder '" + ShownPath(WithoutTrailingSeparators(folder)) +
                           "' could not be created (" + deployed.reason + "); check the destination folder");
    // A path that is too long is a usage error, which gives exit status 2.
    case builder::DeployStatus::kPathTooLong:
      return ReportUsage("the installer and package paths must each have at most " +
                         std::to_string(BW_INSTALLER_PATH_CHARS) + " characters");
    case builder::DeployStatus::kWriteFailed:
      // The library's code becomes both the reported code and a sentence that names the installer
      // and the package.
      return ReportError(deployed.code, builder::InstallerResultSentence(deployed.code, a.installer, a.package));
  }
  if (!a.quiet) std::printf("Wrote the installer '%s'.\n", a.installer.c_str());
  return kExitOk;
}

}  // namespace

// The arguments live in a shared_ptr that the callback holds, so they outlive this function.
// `exit_code` is captured by reference and must outlive parsing.
void RegisterDeployCommands(CLI::App& app, int& exit_code) {
  auto args = std::make_shared<DeployArguments>();
  CLI::App* deploy = app.add_subcommand("deploy", "write a self-extracting installer that applies PACKAGE");
  // `required()` makes CLI11 refuse a missing value before the callback runs.
  deploy->add_option("PACKAGE", args->package, "the update package the installer carries")->required();
  deploy->add_option("-o,--output", args->installer, "the installer file to write")->required();
  deploy->add_option("--project", args->project,
                     "take the installer settings (product, company, link, copyright, backup, log, rollback,\n"
                     "threading) from this builder project");
  deploy->add_option("--stub", args->stub,
                     "the stub program to put in front of the package; default: the one built in");
  deploy->add_flag("--force", args->force, "replace the installer file if it exists");
  deploy->add_flag("-q,--quiet", args->quiet, "print nothing but errors");
  deploy->add_flag("--strict", args->strict,
                   "refuse to write an installer that would leave out a product name, company name, purchase\n"
                   "link or version the publisher never set (each is otherwise a warning)");
  deploy->footer(
      "The installer is written under a temporary name and renamed when complete; a failure leaves\n"
      "nothing. The installer leaves out what is still the builder's placeholder (\"Product Name\",\n"
      "\"Company Name\", the example link) and the default versions; each is a warning here.\n"
      "Exit status: 0 written; 1 failed, or --strict refused (an error says why); 2 bad usage.\n");
  deploy->callback([args, &exit_code] { exit_code = RunDeploy(*args); });
}

}  // namespace bw::cli
