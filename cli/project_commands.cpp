// project new, get, set and show: a builder project edited from a script.
// The file is read and written by the builder's own project code, so a
// project made here opens in the desktop builder and the other way round.
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "builder/project/profile_store.h"
#include "builder/project/project_file.h"
#include "builder/project/project_session.h"
#include "builder/project/project_variables.h"
#include "builder/project/startup_defaults.h"
#include "builder/workflow/report.h"
#include "cli/command_paths.h"
#include "cli/commands.h"
#include "cli/project_support.h"
#include "core/text/utf16.h"

namespace bw::cli {
namespace {

using builder::ProjectVariable;
using builder::ProjectVariables;
using builder::Report;
using builder::VariableKind;

// One object shared by all four subcommands; fields a subcommand does not use keep their defaults.
struct ProjectArguments {
  std::string file;
  std::string name;
  std::string value;
  bool json = false;
  bool force = false;
};

// Every kind other than text is stored as a number.
bool IsNumeric(VariableKind kind) { return kind != VariableKind::kText; }

// The key that stores `name` in a project file, or null when the file does
// not keep the variable.
const builder::ProjectFileKey* StoredKey(std::u16string_view name) {
  // Linear search of the project file's key table by variable name.
  for (const builder::ProjectFileKey& key : builder::ProjectFileKeys())
    if (key.variable == name) return &key;
  return nullptr;
}

// The variable NAME names, or null after reporting it (exit 2).
const ProjectVariable* KnownVariable(const ProjectVariables& variables, const std::string& name) {
  // A freshly made set of variables knows every name, so an unknown name is reported before any
  // file is read.
  const ProjectVariable* v = variables.Current(Utf8ToUtf16(name));
  if (v == nullptr)
    ReportUsage("unknown project variable '" + name +
                "'; 'brambleworth project show FILE' lists the names (with their dollar signs)");
  return v;
}

std::string ValueText(const ProjectVariable& v) {
  return IsNumeric(v.kind) ? std::to_string(v.number) : Utf16ToUtf8(v.value);
}

// "0 Disable(0), 1 Enable (1)"
std::string ChoiceList(std::u16string_view name) {
  std::string out;
  const auto choices = builder::ChoicesFor(name);
  // Each choice is shown with its position, which is the number set takes for it.
  for (size_t i = 0; i < choices.size(); ++i)
    out += (i == 0 ? "" : ", ") + std::to_string(i) + " " + Utf16ToUtf8(choices[i]);
  return out;
}

// A number typed for a flag, style, colour or choice: decimal, or 0x-hex for
// a colour; a flag, style or choice must be a position in its list.
bool ParseNumber(const ProjectVariable& v, const std::string& text, int32_t& number, std::string& why) {
  // Hex is taken only for a colour starting with 0x and at least one digit after; '0x' alone is
  // parsed as decimal and fails at the 'x'.
  const bool hex = v.kind == VariableKind::kColour && text.size() > 2 && text[0] == '0' &&
                   (text[1] == 'x' || text[1] == 'X');
  errno = 0;
  char* end = nullptr;
  const long long parsed = std::strtoll(text.c_str(), &end, hex ? 16 : 10);
  // strtoll on empty text returns 0 with end at the start, so without the empty check '' would
  // pass as 0; a colour must also lie in 0 to 0xFFFFFF, so '0x1000000' is refused.
  if (text.empty() || *end != '\0' || errno != 0 || parsed < INT32_MIN || parsed > INT32_MAX ||
      (v.kind == VariableKind::kColour && (parsed < 0 || parsed > 0xFFFFFF))) {
    why = v.kind == VariableKind::kColour ? "a colour is a number 0xBBGGRR" : "it takes a number";
    return false;
  }
  const auto choices = builder::ChoicesFor(v.name);
  // A number must be a valid position in the variable's choices: with two choices, 0 and 1 pass
  // and 2 or -1 are refused.
  if (v.kind != VariableKind::kColour && !choices.empty() &&
      (parsed < 0 || static_cast<size_t>(parsed) >= choices.size())) {
    why = "it takes the number of a choice: " + ChoiceList(v.name);
    return false;
  }
  number = static_cast<int32_t>(parsed);
  return true;
}

int SaveInto(ProjectVariables& variables, const std::string& file) {
  // The session needs a profile store; an in-memory one is used only to save the project file.
  builder::MemoryProfileStore profile;
  builder::ProjectSession session(variables, profile);
  const builder::ProjectOutcome saved = session.SaveProject(SystemPath(file));
  if (!saved.ok())
    return ReportError(static_cast<uint32_t>(saved.code),
                       "cannot write the project '" + file + "'; check that its folder is writable");
  return kExitOk;
}

int RunNew(const ProjectArguments& a) {
  // An existing file is kept unless --force is given.
  if (PathExists(a.file) && !a.force) return ReportFailure("'" + a.file + "' already exists; add --force to replace it");
  // A new project of the desktop builder: its start-up defaults for this
  // machine (folders under Documents, log and backup names), then New.
  ProjectVariables variables;
  builder::ApplyStartUpDefaults(variables, builder::FindStartUpFolders());
  builder::MemoryProfileStore profile;
  builder::ProjectSession session(variables, profile);
  session.NewProject();
  return SaveInto(variables, a.file);
}

int RunGet(const ProjectArguments& a) {
  ProjectVariables variables;
  const ProjectVariable* v = KnownVariable(variables, a.name);
  if (v == nullptr) return kExitUsage;
  // LoadProjectInto returns a negative number on success; any other value is an exit status
  // already reported.
  if (const int status = LoadProjectInto(a.file, variables); status >= 0) return status;
  std::printf("%s\n", ValueText(*variables.Current(v->name)).c_str());
  return kExitOk;
}

int RunSet(const ProjectArguments& a) {
  ProjectVariables variables;
  const ProjectVariable* v = KnownVariable(variables, a.name);
  if (v == nullptr) return kExitUsage;
  // The name and value are all checked before the file is loaded, so a bad name or value never
  // reads or rewrites it.
  const builder::ProjectFileKey* key = StoredKey(v->name);
  if (key == nullptr)
    return ReportUsage("'" + a.name + "' is not kept in a project file; the builder sets it elsewhere");
  if (!key->is_read)
    return ReportUsage("'" + a.name + "' comes from the project file's own path; it cannot be set");
  int32_t number = 0;
  std::string why;
  if (IsNumeric(v->kind) && !ParseNumber(*v, a.value, number, why))
    return ReportUsage("'" + a.value + "' does not fit '" + a.name + "': " + why);
  if (const int status = LoadProjectInto(a.file, variables); status >= 0) return status;
  if (IsNumeric(v->kind)) {
    variables.WriteNumber(v->name, number);
  } else if (v->browse != 0) {
    // Folders and files are kept in the system's form, as the builder's
    // browse buttons keep them, so the value means one place wherever the
    // project is used from.
    std::u16string path = ProjectPath(Utf8ToUtf16(a.value));
    // A folder gets a trailing backslash if it lacks one; an empty value is stored empty.
    if (IsFolderVariable(v->name) && !path.empty() && path.back() != u'\\') path += u'\\';
    variables.WriteText(v->name, path);
  } else {
    variables.WriteText(v->name, Utf8ToUtf16(a.value));
  }
  return SaveInto(variables, a.file);
}

int RunShow(const ProjectArguments& a) {
  ProjectVariables variables;
  if (const int status = LoadProjectInto(a.file, variables); status >= 0) return status;
  std::string out;
  if (a.json) {
    out = "{\n  \"project\": " + Report::Escape(a.file) + ",\n  \"variables\": {";
    bool first = true;
    for (const builder::ProjectFileKey& key : builder::ProjectFileKeys()) {
      // Every key in the table is expected to name a variable the set knows, since the result is
      // dereferenced directly.
      const ProjectVariable& v = *variables.Current(key.variable);
      const std::string value =
          IsNumeric(v.kind) ? std::to_string(v.number) : Report::Escape(Utf16ToUtf8(v.value));
      out += std::string(first ? "\n" : ",\n") + "    " + Report::Escape(Utf16ToUtf8(v.name)) + ": " + value;
      first = false;
    }
    out += "\n  }\n}\n";
  } else {
    // By section, in the order the file first has them.
    std::vector<std::u16string_view> sections;
    // Sections are collected in the order they first appear in the key table, without repeats.
    for (const builder::ProjectFileKey& key : builder::ProjectFileKeys())
      if (std::find(sections.begin(), sections.end(), key.section) == sections.end())
        sections.push_back(key.section);
    for (const std::u16string_view section : sections) {
      out += "[" + Utf16ToUtf8(section) + "]\n";
      for (const builder::ProjectFileKey& key : builder::ProjectFileKeys()) {
        if (key.section != section) continue;
        const ProjectVariable& v = *variables.Current(key.variable);
        std::string value = ValueText(v);
        const auto choices = builder::ChoicesFor(v.name);
        // A choice's label is added when the number is a valid position in its choices; colours
        // never get one.
        if (v.kind != VariableKind::kColour && v.number >= 0 && static_cast<size_t>(v.number) < choices.size())
          value += " (" + Utf16ToUtf8(choices[static_cast<size_t>(v.number)]) + ")";
        out += "  " + Utf16ToUtf8(v.name) + " = " + value + "\n";
      }
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return kExitOk;
}

}  // namespace

void RegisterProjectCommands(CLI::App& app, int& exit_code) {
  CLI::App* project = app.add_subcommand("project", "create, read and change a builder project file");
  project->require_subcommand(1);
  // Only one subcommand runs per invocation, so one arguments object serves all four; exit_code is
  // captured by reference, so the caller's variable must outlive parsing.
  auto args = std::make_shared<ProjectArguments>();

  CLI::App* create = project->add_subcommand("new", "write a new project with the builder's defaults");
  create->add_option("FILE", args->file, "the project file to write")->required();
  create->add_flag("--force", args->force, "replace the file if it exists");
  create->callback([args, &exit_code] { exit_code = RunNew(*args); });

  CLI::App* get = project->add_subcommand("get", "print the value of a project variable");
  get->add_option("FILE", args->file, "the project file")->required();
  get->add_option("NAME", args->name, "the variable, with its dollar signs, e.g. '$PRODUCT_NAME$'")->required();
  get->callback([args, &exit_code] { exit_code = RunGet(*args); });

  CLI::App* set = project->add_subcommand("set", "change a project variable and save the project");
  set->add_option("FILE", args->file, "the project file")->required();
  set->add_option("NAME", args->name, "the variable, with its dollar signs, e.g. '$PRODUCT_NAME$'")->required();
  set->add_option("VALUE", args->value, "the text; a flag or choice takes its number, a colour 0xBBGGRR")
      ->required();
  set->footer("Folders and files are stored in the builder's form (absolute, with backslashes).");
  set->callback([args, &exit_code] { exit_code = RunSet(*args); });

  CLI::App* show = project->add_subcommand("show", "print every variable the project file keeps");
  show->add_option("FILE", args->file, "the project file")->required();
  show->add_flag("--json", args->json, "print the variables as one JSON object");
  show->callback([args, &exit_code] { exit_code = RunShow(*args); });
}

}  // namespace bw::cli
