// Feeds arbitrary bytes to the lists-section reader and whatever it yields to
// the four path-list readers; the same bytes also go to the path-list readers
// directly, so they are exercised without having to get past the section.
#include <cstddef>
#include <cstdint>

#include "core/narration/narration.h"
#include "package/byte_source.h"
#include "package/lists_section.h"
#include "package/path_lists.h"

namespace {

class NullSink final : public bw::NarrationSink {
 public:
  void Write(std::string_view) override {}
};

void DecodeAll(const bw::package::ListsSection& lists) {
  bw::package::DecodedFileList files;
  if (bw::package::DecodeFileList(lists.old_files, files) == 0) bw::package::FindUnsafePath(files);
  if (bw::package::DecodeFileList(lists.new_files, files) == 0) bw::package::FindUnsafePath(files);
  std::vector<bw::FolderEntry> folders;
  if (bw::package::DecodeEmptyFolderList(lists.empty_folders, folders) == 0)
    bw::package::FindUnsafePath(folders);
  std::vector<bw::ZeroSizeFileEntry> zero;
  if (bw::package::DecodeZeroSizeFileList(lists.zero_size_files, zero) == 0)
    bw::package::FindUnsafePath(zero);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static NullSink sink;
  static bw::ScopedNarrationSink quiet(sink);
  bw::package::SpanSource in({data, size});
  bw::package::ListsSection lists;
  if (bw::package::ReadListsSection(in, lists) == 0) DecodeAll(lists);
  const std::vector<uint8_t> raw(data, data + size);
  bw::package::ListsSection direct{raw, raw, raw, raw};
  DecodeAll(direct);
  return 0;
}
