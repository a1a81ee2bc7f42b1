/*
 * Writes the NEW files as decoded data streams in. Each block comes with the indexes of the files
 * its bytes fill, in order, and a file may span several blocks. Open decides per file whether to
 * pass over it, because its content is already right on disk, or to stage it in a journaled
 * partial file. Write feeds the bytes and a running CRC-32C, and Complete compares the CRC and
 * queues the commit into context.commits. Finish ends the stream and abandons any file it cut
 * short, and fault_ keeps only the first reason for a failure.
 */
#include "decoder/new_file_writer.h"

#include <algorithm>

#include "core/checksum/crc32c.h"
#include "core/narration/narration.h"
#include "core/platform/fs.h"
#include "decoder/decoder_constants.h"

namespace bw::decoder {

void NewFileWriter::Consume(std::span<const uint8_t> data, std::span<const uint32_t> indexes) {
  if (!running_) return;
  size_t cursor = 0;
  // A file left open by the previous block is continued with this block's first bytes; it stands
  // for indexes[0], so once it completes the cursor moves to indexes[1]. Only with no open file is
  // indexes[0] opened here.
  if (!current_) {
    if (indexes.empty() || !Open(indexes[0])) return;
  }
  size_t offset = 0;
  for (;;) {
    Current& file = *current_;
    // The bytes for this file are what it still lacks, capped by what the block has left. With
    // size 10, done 4 and 100 bytes left, 6 are written and the next file starts at offset 6. A
    // zero-size file takes 0 bytes and completes at once.
    const uint64_t chunk = std::min<uint64_t>(file.size - file.done, data.size() - offset);
    Print(u"\n Size:       %s", GroupThousands(file.size));
    Print(u"\n To write:   %s\n", GroupThousands(chunk));
    Write(data.subspan(offset, static_cast<size_t>(chunk)));
    offset += static_cast<size_t>(chunk);
    file.done += chunk;
    if (file.done < file.size) return;  // continues in the next block
    Complete();
    current_.reset();
    // When the block's indexes run out, the call ends even if bytes remain.
    if (++cursor >= indexes.size()) return;
    // Open fails only for an index outside the NEW list, which also stops the writer for good.
    if (!Open(indexes[cursor])) return;
  }
}

bool NewFileWriter::Open(uint32_t index) {
  if (index >= context_.new_list.files.size()) {
    running_ = false;
    if (fault_ == nullptr) fault_ = u"a block names a file the package does not list";
    return false;
  }
  const FileEntry& entry = context_.new_list.files[index];
  current_.emplace();
  Current& file = *current_;
  file.index = index;
  file.size = entry.size;
  file.expected_crc = entry.crc;
  context_.Touch(context_.NewRelative(index));
  const bool verify = context_.CheckCrc(index);

  if (context_.redirected()) {
    // Rollback: a file already right in the target is not rebuilt.
    if (context_.Holds(context_.TargetPath(index), entry.size, entry.crc, verify)) {
      context_.kept_at_target[index] = true;
      file.passing_over = true;
      ++context_.counters.files_unchanged;
      return true;
    }
  }
  const std::u16string path = context_.NewPath(index);
  const auto& fact = context_.Fact(path, false);
  // In place, an existing regular file of the right size is kept when its CRC matches, or on its
  // size alone when no check is asked for. verified records which of the two it was.
  if (!context_.redirected() && fact.regular) {
    context_.Log(70, path);
    if (fact.size == entry.size) {
      context_.Log(71);
      bool match = true;
      if (verify) {
        Print(u"\n Checking CRC32-C :: ");
        match = context_.Holds(path, entry.size, entry.crc, true);
        Print(match ? u"Checked!" : u"Not Checked!");
        context_.Log(match ? 73 : 74);
        Print(u"\n Skipping file: %s", match ? u"Yes!" : u"No!");
      } else {
        Print(u"Verified only file size!");
      }
      if (match) {
        file.passing_over = true;
        ++context_.counters.files_unchanged;
        context_.verified[index] = verify;
        // An interrupted run may have left the content right but not its mode or time.
        disk::EnsureAttributesAndTime(path, entry.attributes, WriteTime(entry));
        return true;
      }
    } else {
      context_.Log(72);
    }
  }
  context_.Log(75, path);
  // A creation failure still returns true. The file is marked failed and its bytes are read past,
  // so the stream stays aligned with the next file.
  auto created = disk::PartialFile::Create(path, context_.JournalFor(path));
  if (!created.ok()) {
    Print(u"\n ERROR: Creating new file '%s' failed!", path);
    MarkFailed();
    return true;
  }
  file.file = std::move(created).value();
  return true;
}

void NewFileWriter::Write(std::span<const uint8_t> chunk) {
  Current& file = *current_;
  if (file.passing_over || file.failed || chunk.empty()) return;
  // Cheap beside the write, and it keeps a damaged file from landing even
  // when the package does not ask for verification.
  file.crc = Crc32c(file.crc, chunk.data(), chunk.size());
  if (!file.file.Write(chunk).ok()) {
    Print(u"\n ERROR: Writing new file '%s' failed!", file.file.final_path());
    file.file.Abandon();
    MarkFailed();
  }
}

void NewFileWriter::Complete() {
  Current& file = *current_;
  if (file.passing_over || file.failed) return;
  const FileEntry& entry = context_.new_list.files[file.index];
  {
    // The CRC is compared even when CheckCrc is off for this file, because Write computed it over
    // every byte.
    const bool match = file.crc == file.expected_crc;
    Print(u"\n CRC32-C %s [0x%08X vs 0x%08X]\n", match ? u"Checked!" : u"Not Checked!", file.expected_crc,
          file.crc);
    if (!match) {
      ++crc_failures_;
      if (fault_ == nullptr) fault_ = u"a file's data does not match its checksum";
      context_.Log(77);
      // The final name keeps what it had; the next run writes the file again.
      file.file.Abandon();
      ++context_.counters.update_errors;
      return;
    }
  }
  // Commit queues the rename into context.commits, so the final name changes only when the staged
  // update lands.
  if (!file.file.Commit(entry.attributes, WriteTime(entry), &context_.commits).ok()) {
    Print(u"\n ERROR: Creating new file '%s' failed!", context_.NewPath(file.index));
    ++context_.counters.update_errors;
    return;
  }
  context_.verified[file.index] = true;
  ++context_.counters.files_written;
  context_.Log(76);
}

void NewFileWriter::MarkFailed() {
  current_->failed = true;
  ++context_.counters.update_errors;
  // Only the first failed file's relative path is kept.
  if (context_.first_unwritten.empty()) context_.first_unwritten = context_.NewRelative(current_->index);
}

void NewFileWriter::Finish() {
  if (current_) {
    // The stream ended inside this file (a block was lost): it is not done.
    if (!current_->passing_over && !current_->failed) {
      ++context_.counters.update_errors;
      if (fault_ == nullptr) fault_ = u"the blocks end inside a file";
    }
    current_->file.Abandon();
    current_.reset();
  }
}

}  // namespace bw::decoder
