/*
 * Loads the recent project paths from the profile store, keeps them newest first in a vector, and
 * rewrites all ten keys after each change. Add and Remove change the vector first and then call
 * Store, so a failed write still leaves the new list in memory.
 */
#include "builder/project/recent_projects.h"

#include <algorithm>

#include "core/text/format.h"

namespace bw::builder {
namespace {

// Keys count from 1: index 0 gives "File1" and index 9 gives "File10".
std::u16string KeyOf(size_t index) { return Format(u"File%zu", index + 1); }

}  // namespace

RecentProjectList::RecentProjectList(ProfileStore& store) : store_(store) {
  for (size_t i = 0; i < kRecentProjectCapacity; ++i) {
    std::u16string path = store_.ReadText(kRecentFileSection, KeyOf(i));
    // Empty keys are skipped and a repeated path keeps only its first occurrence, so File1 empty
    // and File2 "a" give entries_[0] = "a".
    if (!path.empty() && std::find(entries_.begin(), entries_.end(), path) == entries_.end())
      entries_.push_back(std::move(path));
  }
}

platform::Status RecentProjectList::Add(std::u16string_view path) {
  // An empty path changes nothing and writes nothing.
  if (path.empty()) return platform::Status::Ok();
  std::erase(entries_, path);
  entries_.emplace_back(path);
  // Any equal entry is removed, the path is appended, then rotated to the front: [a,b,c] plus b
  // gives [a,c,b] and then [b,a,c].
  std::rotate(entries_.begin(), entries_.end() - 1, entries_.end());
  // Only a new path can grow a full list to 11 entries; the oldest then drops off.
  if (entries_.size() > kRecentProjectCapacity) entries_.resize(kRecentProjectCapacity);
  return Store();
}

platform::Status RecentProjectList::Remove(size_t index) {
  // An index out of range changes nothing and writes nothing.
  if (index >= entries_.size()) return platform::Status::Ok();
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
  return Store();
}

platform::Status RecentProjectList::Store() {
  std::u16string keys[kRecentProjectCapacity];
  ProfileValue values[kRecentProjectCapacity];
  for (size_t i = 0; i < kRecentProjectCapacity; ++i) {
    keys[i] = KeyOf(i);
    // Slots past the list get empty text, so three entries clear File4 to File10.
    values[i] = {kRecentFileSection, keys[i], i < entries_.size() ? std::u16string_view(entries_[i]) : u""};
  }
  return store_.Write(values);
}

}  // namespace bw::builder
