#include "decoder/block_loop.h"

#include <new>
#include <vector>

#include "core/checksum/crc32c.h"
#include "core/narration/narration.h"
#include "core/platform/fs.h"
#include "decoder/backup.h"
#include "decoder/decoder_constants.h"
#include "decoder/delta_decoder.h"
#include "decoder/disk.h"
#include "decoder/new_file_writer.h"
#include "decoder/old_file_reader.h"
#include "package/block_stream.h"
#include "package/byte_io.h"
#include "package/delta_record_format.h"
#include "package/format_constants.h"

namespace bw::decoder {
namespace {

bool ReadU32(package::ByteSource& in, uint32_t& value) {
  uint8_t bytes[4];
  if (!in.ReadExact(bytes, sizeof(bytes))) return false;
  value = package::LoadU32(bytes);
  return true;
}

// Results of a delta record that its OLD file passed (by size and checksum)
// and the disk took: the record itself is wrong.
bool IsRecordFault(uint32_t result) {
  switch (result) {
    case kDeltaNoCommands:
    case kDeltaSeekFailed:
    case kDeltaNewAdlerMismatch:
    case kDeltaStreamFailed:
    case kDeltaBadHeader:
      return true;
    default:
      return false;
  }
}

class BlockLoop {
 public:
  BlockLoop(DecodeContext& context, package::ByteSource& in)
      : context_(context), in_(in), writer_(context), reader_(context) {}

  BlockLoopState Run() {
    for (;;) {
      uint32_t tag = 0;
      if (!ReadU32(in_, tag)) {
        state_.stop_result = kPackageEndedEarly;
        Damaged(u"the package ends where the next block should start", 1);
        break;
      }
      bool go_on = true;
      if (tag == package::kTagQtb0) {
        go_on = Qtb0();
      } else if (tag == package::kTagQtb1) {
        go_on = Qtb1();
      } else if (tag == package::kTagQtb3) {
        go_on = Qtb3();
      } else {
        state_.end_tag = tag;
        state_.ended_at_trailer = tag == package::kTagQtbe;
        break;
      }
      if (!go_on) break;
    }
    writer_.Finish();
    if (writer_.package_fault() != nullptr) Damaged(writer_.package_fault());
    state_.crc_failures = writer_.crc_failures();
    // The files the loop completed wait in the commit batch: the finishing
    // steps land them together with the copies, behind one sync.
    return state_;
  }

 private:
  // The files a lost block would have filled are not written, however the
  // blocks after it go: the decode must not end as if they were.
  void BlockFailed() { ++context_.counters.update_errors; }

  // Remembers the first fault that lies in the package. `ahead` counts a
  // block whose header was not read far enough to be counted.
  void Damaged(const char16_t* what, uint32_t ahead = 0) {
    if (state_.damaged_block != 0) return;
    state_.damaged_block = state_.blocks_counted + ahead;
    state_.damage = what;
  }

  bool Qtb0() {
    uint32_t length = 0;
    if (!ReadU32(in_, length) || length < 1) return true;
    if (length > context_.block_buffer_size) {
      state_.stop_result = kBlockTooLarge;
      Damaged(u"a block is larger than the package's block size", 1);
      return false;
    }
    ++state_.blocks_counted;
    std::vector<uint32_t> indexes;
    uint32_t crc = 0;
    uint32_t result = kOk;
    try {
      result = reader_.ReadBlock(in_, length, data_, indexes, crc);
    } catch (const std::bad_alloc&) {
      state_.stop_result = kAllocationFailed;
      return false;
    }
    state_.last_block_result = result;
    if (result == kPackageEndedEarly) {
      state_.stop_result = result;
      Damaged(u"the package ends inside this block");
      return false;
    }
    if (result != kOk) {
      Print(u"\n ERROR detected!!");
      Damaged(u"the block's data cannot be read");
      BlockFailed();
      return true;
    }
    Print(u" | Block CRC32_C: 0x%08X\n", crc);
    writer_.Consume(data_, indexes);
    if (writer_.package_fault() != nullptr) Damaged(writer_.package_fault());
    return true;
  }

  bool Qtb1() {
    uint32_t length = 0;
    if (!ReadU32(in_, length)) {
      context_.Log(33);
      state_.last_block_result = 1;
      Damaged(u"the package ends inside this block", 1);
      BlockFailed();
      return true;
    }
    context_.Progress(kProgressNewFileBlock);
    if (length > context_.block_buffer_size) {
      // A block never carries more than B bytes; a larger length is damage
      // and must not decide how much memory is taken.
      Print(u"\n ERROR: block of %lld bytes exceeds the block size %lld!", length,
            context_.block_buffer_size);
      state_.stop_result = kBlockTooLarge;
      Damaged(u"a block is larger than the package's block size", 1);
      return false;
    }
    // No buffer is taken on the length word's say-so: the block's data is
    // allocated once its stored length has been checked against what the
    // package holds.
    if (length == 0) {
      context_.Log(47);
      return true;
    }
    ++state_.blocks_counted;
    // The header reader wants the length word too.
    package::Qtb1Header header;
    if (!in_.Seek(in_.Position() - 4) || package::ReadQtb1Header(in_, header) != package::BlockStatus::kOk) {
      state_.stop_result = kPackageEndedEarly;
      Damaged(u"the block's header cannot be read");
      return false;
    }
    if (header.storage == package::kStorageRaw) Print(u"\n Restoring  %lld!", length);
    package::BlockStatus status;
    try {
      status = package::ReadQtb1Data(in_, header, context_.block_buffer_size, data_);
    } catch (const std::bad_alloc&) {
      state_.stop_result = kAllocationFailed;
      return false;
    }
    if (status == package::BlockStatus::kShort) {
      state_.last_block_result = 1;
      context_.Log(48);
      Print(u"\n ERROR detected!!");
      Damaged(u"the package ends inside this block");
      BlockFailed();
      return true;
    }
    if (status != package::BlockStatus::kOk) {
      state_.last_block_result = status == package::BlockStatus::kTooLarge ? kBlockTooLarge : 1;
      context_.Log(48);
      Print(u"\n ERROR detected!!");
      Damaged(u"the block's data cannot be unpacked");
      BlockFailed();
      return true;
    }
    const uint32_t crc = Crc32c(0, data_.data(), data_.size());
    if (crc != header.crc) {
      Print(u"\n CRC MISMATCH! Stored: 0x%08X vs Calculated: 0x%08X\n", header.crc, crc);
      state_.last_block_result = kBlockCrcMismatch;
      Damaged(u"the block's data does not match its checksum");
      context_.Log(48);
      Print(u"\n ERROR detected!!");
      BlockFailed();
      return true;
    }
    Print(u"\n CRC Ok! Stored: 0x%08X vs Calculated: 0x%08X\n", header.crc, crc);
    state_.last_block_result = kOk;
    writer_.Consume(data_, header.file_indexes);
    if (writer_.package_fault() != nullptr) Damaged(writer_.package_fault());
    return true;
  }

  bool Qtb3() {
    const uint64_t record_start = in_.Position() - 4;
    ++state_.blocks_counted;
    uint32_t indexes = 0;
    uint32_t end = 0;
    if (!ReadU32(in_, indexes) || !ReadU32(in_, end)) {
      state_.stop_result = kPackageEndedEarly;
      Damaged(u"the package ends inside this delta record");
      return false;
    }
    const size_t new_index = package::Qtb3NewIndex(indexes);
    const size_t old_index = package::Qtb3OldIndex(indexes);
    const auto& new_files = context_.new_list.files;
    const auto& old_files = context_.old_list.files;
    if (new_index >= new_files.size() || old_index >= old_files.size()) {
      context_.Log(49);
      state_.stop_result = kBadBlockIndex;
      Damaged(u"a delta record names a file the package does not list");
      return false;
    }
    // A record that ends where it starts would be read forever.
    if (end <= record_start + package::kQtb3StreamsOffset) {
      state_.stop_result = kPackageEndedEarly;
      Damaged(u"a delta record's length is wrong");
      return false;
    }
    const FileEntry& new_entry = new_files[new_index];
    const FileEntry& old_entry = old_files[old_index];
    Print(u"\n Decoding Quillstream v2.57 Header:\n NEW  Index: %4d [Folder: %-60s | %-20s]", new_index,
          new_entry.directory, new_entry.name);
    Print(u"\n OLD  Index: %4d [Folder: %-60s | %-20s]", old_index, old_entry.directory, old_entry.name);
    context_.Progress(kProgressDeltaFile, old_entry.name);

    if (AlreadyUpdated(new_index)) {
      state_.last_block_result = kOk;
      return SeekTo(end);
    }
    state_.last_block_result = Decode(new_index, old_index, end);
    return SeekTo(end);
  }

  bool SeekTo(uint64_t end) {
    if (!in_.Seek(end)) {
      state_.stop_result = kPackageEndedEarly;
      Damaged(u"the package ends inside this delta record");
      return false;
    }
    return true;
  }

  bool AlreadyUpdated(size_t new_index) {
    const FileEntry& entry = context_.new_list.files[new_index];
    const std::u16string relative = context_.NewRelative(new_index);
    // With rollback the file is built elsewhere; the target may already hold
    // it from an earlier, interrupted run.
    const std::u16string path =
        context_.redirected() ? context_.TargetPath(new_index) : context_.NewPath(new_index);
    Print(u"\n File '%s' is already updated?", path);
    context_.Log(35, path);
    if (!context_.Holds(path, entry.size, entry.crc, false)) return false;
    context_.Log(36);
    Print(u" : Computing CRC32-C ");
    if (!context_.Holds(path, entry.size, entry.crc, true)) {
      context_.Log(37, path);
      Print(u" :: NOT Matched!");
      return false;
    }
    context_.Log(34);
    ++context_.counters.files_unchanged;
    Print(u" :: FILE IS ALREADY UPDATED!");
    Print(u"\n\n ALREADY UPDATED! Skipping file '%s'", relative);
    context_.Touch(relative);
    context_.verified[new_index] = true;
    if (context_.redirected()) {
      context_.kept_at_target[new_index] = true;
    } else {
      disk::EnsureAttributesAndTime(path, entry.attributes, WriteTime(entry));
    }
    return true;
  }

  // Whether this run has read `path` whole and found `entry`'s size and
  // CRC-32C (the pre-check does for every delta's source). A file this run
  // renames loses its fact.
  bool ProvenEarlier(const std::u16string& path, const FileEntry& entry) const {
    const auto it = context_.facts.find(path);
    if (it == context_.facts.end()) return false;
    const DecodeContext::FileFact& fact = it->second;
    return fact.regular && fact.size == entry.size && fact.crc_known && fact.crc_readable && fact.crc == entry.crc;
  }

  // Rebuilds one file. The rebuilt bytes are written beside the target and
  // renamed over it only once complete and verified, so the OLD file (the
  // delta's own source when in place) stays whole until then: even a failed
  // backup cannot lead a delta to truncate its own source.
  uint32_t Decode(size_t new_index, size_t old_index, uint64_t end) {
    const FileEntry& entry = context_.new_list.files[new_index];
    const std::u16string target = context_.NewPath(new_index);
    std::u16string source = context_.OldSourcePath(old_index);
    const bool with_backup = context_.in_place && !context_.backup_root.empty();
    BackupOutcome backup;
    if (with_backup) {
      backup = PlanBackup(context_, new_index);
      if (backup.reused) source = backup.path;
    }
    const uint64_t uleb_position = in_.Position();
    Print(u"\n\n Brambleworth Decoding Pos = %lld\n", uleb_position);
    context_.Touch(context_.NewRelative(new_index));
    context_.Log(53, source);
    context_.Log(54, target);

    DeltaJob job;
    job.package = &in_;
    job.record_end = end;
    job.old_path = source;
    job.new_path = target;
    job.new_size_limit = entry.size;
    job.new_crc = entry.crc;
    job.journal = context_.JournalFor(target);
    job.scratch = &scratch_;
    job.old_verified = source == context_.OldPath(old_index) && ProvenEarlier(source, context_.old_list.files[old_index]);
    // The check's mapping of this same proven file is taken; one of any
    // other file is let go. Either way it is released once this record ends,
    // so no more than one OLD file's pages are held at a time.
    std::optional<platform::MappedFile> kept = std::move(context_.kept_mapping);
    context_.kept_mapping.reset();
    if (kept && job.old_verified && context_.kept_path == source) {
      job.old_mapping = &*kept;
    } else {
      kept.reset();
    }
    disk::PartialFile out;
    uint32_t result = DecodeDeltaRecord(job, out);
    if ((result == kDeltaOldSizeMismatch || result == kDeltaOldAdlerMismatch) && backup.reused &&
        platform::IsRegularFile(context_.OldPath(old_index))) {
      // A backup from an earlier update of another version: the OLD file
      // itself is still in place and is the right source.
      const std::u16string old_source = context_.OldSourcePath(old_index);
      job.old_path = old_source;
      job.old_mapping = nullptr;
      if (in_.Seek(uleb_position)) result = DecodeDeltaRecord(job, out);
    }
    if (result == kOk && !out.Commit(entry.attributes, WriteTime(entry), &context_.commits).ok())
      result = kReplaceFailed;
    if (result == kOk) {
      context_.verified[new_index] = true;
      ++context_.counters.files_written;
      if (with_backup) QueueBackup(context_, old_index, backup);
    }
    context_.Log(result == kOk ? 60 : 61);
    if (IsRecordFault(result)) {
      Damaged(u"a delta record does not rebuild its file");
    } else if (result != kOk && context_.first_unwritten.empty()) {
      context_.first_unwritten = context_.NewRelative(new_index);
    }
    if (result != kOk) {
      context_.Log(48);
      Print(u"\n WARNING. File could not be UPDATED!!");
      ++context_.counters.update_errors;
    }
    return result;
  }

  DecodeContext& context_;
  package::ByteSource& in_;
  NewFileWriter writer_;
  OldFileReader reader_;
  BlockLoopState state_;
  std::vector<uint8_t> data_;
  DeltaScratch scratch_;
};

}  // namespace

BlockLoopState RunBlockLoop(DecodeContext& context, package::ByteSource& package) {
  context.Progress(kProgressBlockLoop);
  return BlockLoop(context, package).Run();
}

}  // namespace bw::decoder
