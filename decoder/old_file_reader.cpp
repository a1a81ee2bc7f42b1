/*
 * Gathers a QTB0 block's bytes from OLD files on disk. The header is read again starting from the
 * length word, and every listed OLD file is checked for existence and for its listed size. Bytes
 * are then read file after file into `data` until `length` is reached. A file not used up stays
 * open in current_ with current_left_ bytes left, so the next block's first listed index is that
 * same file and is not reopened; blocks must therefore come in order.
 */
#include "decoder/old_file_reader.h"

#include <algorithm>

#include "core/checksum/crc32c.h"
#include "core/narration/narration.h"
#include "core/platform/fs.h"
#include "decoder/decoder_constants.h"
#include "package/block_stream.h"

namespace bw::decoder {

uint32_t OldFileReader::ReadBlock(package::ByteSource& in, uint32_t length, std::vector<uint8_t>& data,
                                  std::vector<uint32_t>& new_indexes, uint32_t& crc) {
  // The header reader wants the length word too.
  if (!in.Seek(in.Position() - 4)) return kPackageEndedEarly;
  package::Qtb0Header header;
  if (package::ReadQtb0Header(in, header) != package::BlockStatus::kOk) return kPackageEndedEarly;
  new_indexes = header.new_indexes;
  const auto& old_files = context_.old_list.files;
  // An empty OLD list, or more indexes than OLD files, cannot fit; each index is then
  // range-checked before it picks a path.
  if (old_files.empty() || old_files.size() < header.old_indexes.size()) return kQtb0BadLists;
  for (uint32_t index : header.old_indexes) {
    if (index >= old_files.size()) return kQtb0BadLists;
    const std::u16string path = context_.OldSourcePath(index);
    auto info = platform::GetFileInfo(path);
    if (!info.ok() || info->kind != platform::EntryKind::kFile) {
      Print(u"\n\n ERROR_File does not exist");
      return 1;
    }
    if (info->size != old_files[index].size) {
      Print(u"\n\n File Size is different (in old folder): %9lu vs %9lu {%s}\n\n", info->size,
            old_files[index].size, path);
      return 1;
    }
  }
  // The block cannot gather more than its listed files hold: a length beyond
  // that is damage and must not decide how much memory is taken.
  uint64_t available = current_ ? current_left_ : 0;
  // When a file continues from the last block, entry 0 is that file, so current_left_ stands in
  // for its size. Example: 300 bytes left plus listed files of 1000 and 500 give 1800; a length of
  // 2000 returns 1 before any allocation.
  for (size_t i = current_ ? 1 : 0; i < header.old_indexes.size(); ++i)
    available += old_files[header.old_indexes[i]].size;
  if (length > available) return 1;
  data.resize(length);
  size_t gathered = 0;
  size_t cursor = current_ ? 1 : 0;
  while (gathered < length) {
    if (!current_) {
      if (cursor >= header.old_indexes.size()) break;
      const uint32_t index = header.old_indexes[cursor++];
      auto file = platform::OpenFile(context_.OldSourcePath(index), platform::OpenMode::kRead);
      if (!file.ok()) return 1;
      current_ = std::move(file).value();
      current_left_ = old_files[index].size;
    }
    // Bounded by both the file's remainder and the block's remainder, so one file can span blocks.
    const size_t take = static_cast<size_t>(std::min<uint64_t>(current_left_, length - gathered));
    if (!current_->ReadExactly(data.data() + gathered, take)) return 1;
    gathered += take;
    current_left_ -= take;
    // Resetting here makes the next pass open the next listed file.
    if (current_left_ == 0) current_.reset();
  }
  // Reached only when the listed files ran out before `length` bytes.
  if (gathered < length) return 1;
  crc = Crc32c(0, data.data(), data.size());
  return kOk;
}

}  // namespace bw::decoder
