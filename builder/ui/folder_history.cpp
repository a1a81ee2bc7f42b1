/*
 * Keeps one folder view's combo history in memory, sorted without regard to case, and mirrors it
 * to the profile store under keys built from the view id and the position. The constructor reads
 * positions 0 to 31 and sorts once; Add cleans the path, inserts it in order and rewrites every
 * position.
 */
#include "builder/ui/folder_history.h"

#include <algorithm>
#include <cstdio>

#include "core/text/utf16.h"

namespace bw::builder::ui {
namespace {

// Compares the ASCII-lowercased texts first and falls back to exact order only when they match, so
// "c:\A" sorts before "C:\b" and two case variants still get a fixed order.
bool LessIgnoringCase(const std::u16string& a, const std::u16string& b) {
  const std::u16string la = ToLowerAscii(a);
  const std::u16string lb = ToLowerAscii(b);
  return la != lb ? la < lb : a < b;
}

}  // namespace

std::u16string FolderHistoryKey(int32_t view_id, size_t position) {
  char key[32];
  // View 257, position 1 gives "Combo25701".
  std::snprintf(key, sizeof key, "Combo%03d%02zu", view_id, position);
  return U16(key);
}

FolderHistory::FolderHistory(ProfileStore& store, int32_t view_id) : store_(store), view_id_(view_id) {
  for (size_t i = 0; i < kFolderHistoryLoadLimit; ++i) {
    std::u16string path = store_.ReadText(kApplicationSection, FolderHistoryKey(view_id_, i));
    if (!path.empty()) entries_.push_back(std::move(path));
  }
  std::stable_sort(entries_.begin(), entries_.end(), LessIgnoringCase);
}

bool FolderHistory::Add(std::u16string_view path, platform::Status* store_status) {
  std::u16string clean;
  clean.reserve(path.size());
  for (char16_t c : path)
    if (!(c == u'\\' && !clean.empty() && clean.back() == u'\\')) clean.push_back(c);
  // The duplicate check is exact, so the same path in other letter case is added as a new entry.
  if (clean.empty() || std::find(entries_.begin(), entries_.end(), clean) != entries_.end()) return false;
  entries_.insert(std::upper_bound(entries_.begin(), entries_.end(), clean, LessIgnoringCase), clean);

  std::vector<std::u16string> keys;
  std::vector<ProfileValue> values;
  keys.reserve(entries_.size());
  // Inserting shifts every later entry by one position, so all keys are rewritten, not just the
  // new one.
  for (size_t i = 0; i < entries_.size(); ++i) keys.push_back(FolderHistoryKey(view_id_, i));
  for (size_t i = 0; i < entries_.size(); ++i) values.push_back({kApplicationSection, keys[i], entries_[i]});
  const platform::Status status = store_.Write(values);
  // Add still returns true when the write fails; the store's result reaches the caller only
  // through this optional pointer.
  if (store_status) *store_status = status;
  return true;
}

}  // namespace bw::builder::ui
