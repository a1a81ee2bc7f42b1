#include "builder/project/project_session.h"

#include <gtest/gtest.h>

#include <string>

#include "builder/project/profile_file.h"
#include "builder/project/project_file.h"
#include "builder/project/startup_defaults.h"
#include "core/platform/file.h"
#include "core/platform/fs.h"
#include "core/platform/test_folder.h"
#include "core/text/format.h"
#include "core/text/utf16.h"

namespace bw::builder {
namespace {

using platform::TestFolder;

void WriteBytes(const std::u16string& path, const std::vector<uint8_t>& bytes) {
  auto file = platform::OpenFile(path, platform::OpenMode::kCreate);
  ASSERT_TRUE(file.ok());
  ASSERT_TRUE((*file)->WriteAll(bytes.data(), bytes.size()));
}

std::string ReadUtf8(const std::u16string& path) {
  auto file = platform::OpenFile(path, platform::OpenMode::kRead);
  EXPECT_TRUE(file.ok());
  if (!file.ok()) return {};
  std::string text(1 << 16, '\0');
  text.resize((*file)->Read(text.data(), text.size()));
  return text;
}

// A host as the tests need it: variables with start-up defaults, a memory
// profile, a session over both.
struct Host {
  explicit Host(const TestFolder& folder) {
    (void)platform::CreateDirectory(folder / u"Documents");
    ApplyStartUpDefaults(variables, FindStartUpFolders(folder / u"Documents", folder / u"bin"));
  }
  ProjectVariables variables;
  MemoryProfileStore profile;
  ProjectSession session{variables, profile};
};

TEST(ProjectSession, SaveThenLoadReturnsEveryStoredVariable) {
  TestFolder folder;
  Host saver(folder);
  // A distinct value for every variable the file stores; flags get 0 where
  // the default is 1 and the other way round, numbers something unusual.
  int n = 0;
  for (const ProjectFileKey& key : ProjectFileKeys()) {
    if (!key.is_read) continue;
    const ProjectVariable* v = saver.variables.Current(key.variable);
    ASSERT_NE(v, nullptr);
    if (!key.is_number)
      saver.variables.WriteText(key.variable, Format(u"value %d of %s \u00e9", ++n, key.key));
    else if (v->kind == VariableKind::kFlag)
      saver.variables.WriteNumber(key.variable, v->number == 0 ? 1 : 0);
    else
      saver.variables.WriteNumber(key.variable, 40 + ++n);
  }
  const std::u16string path = folder / u"deep\\folder\\Mine.brambleworth_project";
  const ProjectOutcome saved = saver.session.SaveProject(path);
  ASSERT_TRUE(saved.ok()) << Utf16ToUtf8(saved.message);

  Host loader(folder);
  // A value the file does not store must survive the load.
  loader.variables.WriteText(var::kProductWindowTitle, u"kept");
  const ProjectOutcome loaded = loader.session.LoadProject(path);
  ASSERT_TRUE(loaded.ok()) << Utf16ToUtf8(loaded.message);
  for (size_t i = 0; i < kSlotCount; ++i) {
    const ProjectVariable& expected =
        i < kVariableCount ? saver.variables.current_table()[i] : saver.variables.hidden_variables()[i - kVariableCount];
    const ProjectVariable* got = loader.variables.Current(expected.name);
    if (expected.name == var::kProductWindowTitle) {
      EXPECT_EQ(got->value, u"kept");
      continue;
    }
    EXPECT_EQ(got->value, expected.value) << Utf16ToUtf8(expected.name);
    EXPECT_EQ(got->number, expected.number) << Utf16ToUtf8(expected.name);
  }
  EXPECT_EQ(loader.variables.ReadText(var::kCurrentProjectName), u"Mine");
  EXPECT_EQ(loader.variables.ReadText(var::kProjectSavePath), folder / u"deep\\folder\\");
  EXPECT_EQ(loader.profile.ReadText(kProjectDataSection, kLastUsedProjectKey), path);
}

TEST(ProjectSession, WindowsStyleFileLoads) {
  TestFolder folder;
  // As a Windows text editor leaves it: UTF-16LE with a mark, CRLF, comments,
  // keys and sections in other letter case, a key nobody knows, and edge
  // values (a flag of 256, a text past 260 characters, a number with a tail).
  const std::u16string long_name(300, u'N');
  const std::u16string text =
      u"; Brambleworth project\r\n"
      u"[project]\r\n"
      u"fullpath=C:\\elsewhere\\Other.brambleworth_project\r\n"
      u"AUTOSAVEPROJECT=1\r\n"
      u"\r\n"
      u"[OPTIONS]\r\n"
      u"processemptyfolders=256\r\n"
      u"DeleteLegacyFiles = 0 \r\n"
      u"SomethingNew=yes\r\n"
      u"[Company and Product]\r\n"
      u"productname=  Caf\u00e9 \u20ac  \r\n"
      u"CompanyName=" + long_name + u"\r\n"
      u"[Defaults]\r\n"
      u"DefaultCPUPrio=3 ; normal\r\n";
  std::vector<uint8_t> bytes = {0xFF, 0xFE};
  for (char16_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  const std::u16string path = folder / u"Windows.brambleworth_project";
  WriteBytes(path, bytes);

  Host host(folder);
  ASSERT_TRUE(host.session.OpenProjectFile(path, true).ok());
  const ProjectVariables& v = host.variables;
  EXPECT_EQ(v.ReadNumber(var::kAutoSaveProject), 1);
  EXPECT_EQ(v.ReadNumber(var::kProcessEmptyFolders), 0);  // 256 keeps its low byte
  EXPECT_EQ(v.ReadNumber(var::kDeleteLegacyFiles), 0);
  EXPECT_EQ(v.ReadNumber(var::kDefaultCpuPrio), 3);
  EXPECT_EQ(v.ReadText(var::kProductName), u"Caf\u00e9 \u20ac");
  EXPECT_EQ(v.ReadText(var::kCompanyName), long_name.substr(0, 260));
  // Keys the file lacks read as 0 or empty text; the written-only keys are
  // taken from the path instead.
  EXPECT_EQ(v.ReadNumber(var::kProcessZeroSizedFiles), 0);
  EXPECT_EQ(v.ReadText(var::kSourceFolderVersion), u"");
  EXPECT_EQ(v.ReadText(var::kCurrentProjectFullPath), path);
  EXPECT_EQ(v.ReadText(var::kCurrentProjectName), u"Windows");

  // Saving it back keeps the comment and the unknown key, and writes UTF-8.
  ASSERT_TRUE(host.session.QuickSave().ok());
  const std::string saved = ReadUtf8(path);
  EXPECT_EQ(saved.rfind("; Brambleworth project\r\n[project]\r\n", 0), 0u) << saved;
  EXPECT_NE(saved.find("SomethingNew=yes\r\n"), std::string::npos);
  EXPECT_NE(saved.find("processemptyfolders=0\r\n"), std::string::npos);
  EXPECT_NE(saved.find("productname=Caf\xC3\xA9 \xE2\x82\xAC\r\n"), std::string::npos);
}

TEST(ProjectSession, Commands) {
  TestFolder folder;
  Host host(folder);
  ProjectSession& session = host.session;

  // Save As takes the chosen name with the project extension in place of its own.
  struct Case {
    std::u16string chosen, saved, name;
  } cases[] = {
      {folder / u"a\\Release.txt", folder / u"a\\Release.brambleworth_project", u"Release"},
      {folder / u"a\\v1.2.zip", folder / u"a\\v1.2.brambleworth_project", u"v1.2"},
      {folder / u"a.d\\plain", folder / u"a.d\\plain.brambleworth_project", u"plain"},
      {folder / u"a\\Same.BRAMBLEWORTH_PROJECT", folder / u"a\\Same.brambleworth_project", u"Same"},
  };
  for (const Case& c : cases) {
    session.SetModified();
    const ProjectOutcome outcome = session.SaveAs(c.chosen);
    ASSERT_TRUE(outcome.ok()) << Utf16ToUtf8(outcome.message);
    EXPECT_EQ(outcome.path, c.saved);
    EXPECT_TRUE(platform::IsRegularFile(c.saved));
    EXPECT_EQ(host.variables.ReadText(var::kCurrentProjectName), c.name);
    EXPECT_FALSE(session.modified());
    EXPECT_EQ(session.recent_list().entries().front(), c.saved);
  }

  // Quick save goes to the project folder under the project name.
  host.variables.WriteText(var::kProjectSavePath, folder / u"quick");
  host.variables.WriteText(var::kCurrentProjectName, u"Fast");
  session.SetModified();
  const ProjectOutcome quick = session.QuickSave();
  ASSERT_TRUE(quick.ok());
  EXPECT_EQ(quick.path, folder / u"quick\\Fast.brambleworth_project");
  EXPECT_EQ(quick.message, u"Project '" + folder / u"quick\\Fast' has been saved!");
  EXPECT_FALSE(session.modified());

  // The auto-save tick writes only when asked to.
  ASSERT_TRUE(platform::DeleteFile(quick.path).ok());
  EXPECT_FALSE(session.AutoSaveTick());
  EXPECT_FALSE(platform::Exists(quick.path));
  host.variables.WriteNumber(var::kAutoSaveProject, 1);
  const std::optional<ProjectOutcome> auto_saved = session.AutoSaveTick();
  ASSERT_TRUE(auto_saved && auto_saved->ok());
  EXPECT_TRUE(platform::Exists(quick.path));
  EXPECT_EQ(auto_saved->message, u"Project '" + folder / u"quick\\Fast' has been auto saved!");

  // Opening a file that is not there changes nothing.
  const ProjectVariables before = host.variables;
  session.SetModified();
  const ProjectOutcome missing = session.OpenProjectFile(folder / u"none.brambleworth_project", true);
  EXPECT_EQ(missing.code, kProjectOpenFailed);
  EXPECT_NE(missing.message.find(u"none.brambleworth_project"), std::u16string::npos);
  EXPECT_EQ(host.variables, before);
  EXPECT_TRUE(session.modified());
  EXPECT_EQ(session.LoadProject(u"").code, kProjectNoPath);

  // New returns every stored variable to its default.
  host.variables.WriteText(var::kSourceFolder, u"C:\\old");
  host.variables.WriteNumber(var::kDeleteLegacyFiles, 0);
  const ProjectOutcome fresh = session.NewProject();
  EXPECT_EQ(host.variables.ReadText(var::kSourceFolder), u"");
  EXPECT_EQ(host.variables.ReadNumber(var::kDeleteLegacyFiles), 1);
  EXPECT_EQ(host.variables.ReadText(var::kCurrentProjectName), u"Untitled");
  EXPECT_EQ(host.variables.ReadText(var::kDefaultInstallerName), kDefaultInstallerFileName);
  EXPECT_EQ(host.variables.ReadText(var::kProjectSavePath), folder / u"Documents\\Brambleworth Projects\\");
  EXPECT_EQ(fresh.message, u"New project '" + folder / u"Documents\\Brambleworth Projects\\Untitled" +
                               u"' has been created from default values!");
  EXPECT_FALSE(session.modified());
}

}  // namespace
}  // namespace bw::builder
