/*
 * Exercises FolderHistory against a MemoryProfileStore: which stored keys are loaded, and how Add
 * cleans, rejects and writes entries back.
 */
#include "builder/ui/folder_history.h"

#include <gtest/gtest.h>

namespace bw::builder::ui {
namespace {

TEST(FolderHistory, LoadsTheFirst32EntriesSortedAndSkipsEmptyOnes) {
  MemoryProfileStore store;
  ASSERT_TRUE(store.WriteText(kApplicationSection, u"Combo25600", u"C:\\b").ok());
  ASSERT_TRUE(store.WriteText(kApplicationSection, u"Combo25601", u"").ok());
  ASSERT_TRUE(store.WriteText(kApplicationSection, u"Combo25602", u"c:\\A").ok());
  // Position 32 is past the load limit of 0 to 31, and the Combo257 key belongs to the other view,
  // so neither is loaded.
  ASSERT_TRUE(store.WriteText(kApplicationSection, u"Combo25632", u"C:\\too far").ok());
  ASSERT_TRUE(store.WriteText(kApplicationSection, u"Combo25700", u"C:\\other view").ok());
  FolderHistory history(store, kSourceViewId);
  EXPECT_EQ(history.entries(), (std::vector<std::u16string>{u"c:\\A", u"C:\\b"}));
}

TEST(FolderHistory, AddCleansDeduplicatesAndWritesEveryEntryByPosition) {
  MemoryProfileStore store;
  FolderHistory history(store, kTargetViewId);
  EXPECT_TRUE(history.Add(u"C:\\\\new\\\\app"));
  EXPECT_TRUE(history.Add(u"C:\\alpha"));
  // "C:\alpha" sorts before "C:\new\app", so it takes position 00 although it was added second.
  EXPECT_EQ(store.ReadText(kApplicationSection, u"Combo25700"), u"C:\\alpha");
  EXPECT_EQ(store.ReadText(kApplicationSection, u"Combo25701"), u"C:\\new\\app");

  // A snapshot of the whole store proves that rejected Adds write nothing.
  const std::u16string before = store.document().ToText();
  EXPECT_FALSE(history.Add(u"C:\\new\\app"));
  EXPECT_FALSE(history.Add(u"C:\\\\new\\app"));  // the same once cleaned
  EXPECT_FALSE(history.Add(u""));
  EXPECT_EQ(store.document().ToText(), before);
  EXPECT_EQ(history.entries().size(), 2u);
  // A fresh history loaded from the same store must match the one in memory.
  EXPECT_EQ(FolderHistory(store, kTargetViewId).entries(), history.entries());
}

}  // namespace
}  // namespace bw::builder::ui
