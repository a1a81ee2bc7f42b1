#include "builder/project/profile_store.h"

#include <gtest/gtest.h>

#include <string>

#include "core/platform/clock.h"
#include "core/platform/user_registry.h"
#include "core/text/format.h"

namespace bw::builder {
namespace {

// The builder's settings come from the registry where there is one and from
// the profile file elsewhere.
TEST(UserProfileStore, IsTheSystemsOwnStore) {
  const UserProfileStore user = OpenUserProfileStore();
  ASSERT_NE(user.store, nullptr) << user.problem.message();
  if constexpr (platform::kHasUserRegistry) {
    const auto* registry = dynamic_cast<const RegistryProfileStore*>(user.store.get());
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(registry->key(), u"Software\\Vantu CORPORATION\\Brambleworth(R) v2.59.127c");
  } else {
    const auto* file = dynamic_cast<const FileProfileStore*>(user.store.get());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->path(), FileProfileStore::DefaultPath().value());
  }
}

// A key of its own per run, removed afterwards, so the user's settings stay
// untouched.
class RegistryProfileStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!platform::kHasUserRegistry) {
      GTEST_SKIP() << "this system has no registry";
    }
  }
  void TearDown() override {
    if (platform::kHasUserRegistry) {
      EXPECT_TRUE(platform::DeleteUserRegistryTree(company_key_).ok());
    }
  }

  const std::u16string company_ = Format(u"Brambleworth test %llu", platform::PreciseTicksNs());
  const std::u16string company_key_ = u"Software\\" + company_;
  RegistryProfileStore store_{company_, u"Builder"};
};

TEST_F(RegistryProfileStoreTest, KeepsStringsAndNumbersInBothSections) {
  EXPECT_EQ(store_.key(), company_key_ + u"\\Builder");
  const ProfileValue values[] = {
      {u"GUIData", u"LastFolder", u"C:\\Users\\ann\\Verz\u00e4ichnis \u6587\u4ef6"},
      {u"GUIData", u"ShowProductTour", u"1", true},
      {u"ProjectData", u"Recent0", u"C:\\p\\a.brambleworth_project"},
      {u"ProjectData", u"WizardPage", u"-7", true},
      {u"", u"Installed", u""},
  };
  ASSERT_TRUE(store_.Write(values).ok());
  ASSERT_TRUE(store_.WriteNumber(u"ProjectData", u"Large", -2147483647 - 1).ok());

  // A second store on the same key reads what the first wrote.
  const RegistryProfileStore again(company_, u"Builder");
  EXPECT_EQ(again.ReadText(u"GUIData", u"LastFolder"), u"C:\\Users\\ann\\Verz\u00e4ichnis \u6587\u4ef6");
  EXPECT_EQ(again.ReadNumber(u"GUIData", u"ShowProductTour"), 1);
  EXPECT_EQ(again.ReadText(u"ProjectData", u"Recent0"), u"C:\\p\\a.brambleworth_project");
  EXPECT_EQ(again.ReadNumber(u"ProjectData", u"WizardPage"), -7);
  EXPECT_EQ(again.ReadNumber(u"ProjectData", u"Large"), -2147483647 - 1);
  EXPECT_EQ(again.ReadText(u"", u"Installed", u"fallback"), u"");

  // Numbers are stored as numbers, strings as strings, and either reads as
  // the other.
  const std::u16string gui = company_key_ + u"\\Builder\\GUIData";
  EXPECT_EQ(platform::ReadUserRegistryValue(gui, u"ShowProductTour")->type, platform::RegistryValue::Type::kNumber);
  EXPECT_EQ(platform::ReadUserRegistryValue(gui, u"LastFolder")->type, platform::RegistryValue::Type::kText);
  EXPECT_EQ(again.ReadText(u"ProjectData", u"WizardPage"), u"-7");
  ASSERT_TRUE(store_.WriteText(u"GUIData", u"Width", u" 640px").ok());
  EXPECT_EQ(again.ReadNumber(u"GUIData", u"Width"), 640);

  // Missing values, sections and keys give the fallback.
  EXPECT_EQ(again.ReadText(u"GUIData", u"Missing", u"none"), u"none");
  EXPECT_EQ(again.ReadNumber(u"NoSection", u"Missing", 42), 42);
  EXPECT_EQ(RegistryProfileStore(company_, u"Other").ReadNumber(u"GUIData", u"ShowProductTour", 5), 5);
}

TEST_F(RegistryProfileStoreTest, FailedWriteLeavesTheValuesAsTheyWere) {
  ASSERT_TRUE(store_.WriteText(u"GUIData", u"Kept", u"old").ok());
  // A key name longer than the registry allows fails the second value.
  const std::u16string too_long(300, u'k');
  const ProfileValue values[] = {
      {u"GUIData", u"Kept", u"new"},
      {u"GUIData", u"Added", u"7", true},
      {too_long, u"Value", u"x"},
  };
  const platform::Status failed = store_.Write(values);
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.message().find("HKEY_CURRENT_USER\\Software\\Brambleworth test"), std::string::npos)
      << failed.message();
  EXPECT_EQ(store_.ReadText(u"GUIData", u"Kept"), u"old");
  EXPECT_EQ(platform::ReadUserRegistryValue(company_key_ + u"\\Builder\\GUIData", u"Added").status().kind(),
            platform::ErrorKind::kNotFound);
}

}  // namespace
}  // namespace bw::builder
