#include "decoder/delta_decoder.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "core/checksum/adler32.h"
#include "core/checksum/crc32c.h"
#include "core/narration/narration.h"
#include "core/platform/file.h"
#include "core/platform/mapped_file.h"
#include "core/platform/process.h"
#include "core/pools/read_pool.h"
#include "decoder/decoder_constants.h"
#include "package/delta_record_format.h"
#include "package/format_constants.h"
#include "package/header_cipher.h"
#include "package/byte_io.h"
#if defined(BW_HAVE_SIGNATURE)
#include "decoder/signature/package_signature.h"
#endif

namespace bw::decoder {
namespace {

// The record's streams are read through the package source by the shared
// read pools. The record's end stands in for the file size, so a stream that
// claims to run past its own record fails at once instead of reading the
// blocks that follow it.
class RecordStreamSource {
 public:
  RecordStreamSource(package::ByteSource& in, uint64_t record_end) : in_(in), end_(record_end) {}
  size_t Read(void* data, size_t size) { return in_.Read(data, size); }
  bool ReadExactly(void* data, size_t size) { return in_.ReadExact(data, size); }
  bool Seek(uint64_t position) { return in_.Seek(position); }
  uint64_t Position() const { return in_.Position(); }
  bool Size(uint64_t* size) const {
    *size = end_;
    return true;
  }

 private:
  package::ByteSource& in_;
  uint64_t end_;
};

template <typename T, size_t N, int M = 1>
using StreamPool = decode_memory_buffering::decoding_mem_alloc_and_read_pool_w_file_handle<T, N, M, RecordStreamSource>;
using WordPool = StreamPool<uint64_t, 0x8000>;

// Bits taken most significant first from a stream of u64 words.
class BitReader {
 public:
  explicit BitReader(WordPool* words) : words_(words) {}
  bool Next() {
    if (left_ == 0) {
      word_ = words_ != nullptr ? words_->Next() : ~uint64_t{0};
      left_ = 64;
    }
    --left_;
    return (word_ >> left_) & 1u;
  }

 private:
  WordPool* words_;
  uint64_t word_ = 0;
  int left_ = 0;
};

// The rebuilt file: appended through a buffer, read back for copies from
// itself, checksummed as it grows.
class Output {
 public:
  Output(disk::PartialFile& file, uint64_t limit) : file_(file), limit_(limit) {
    buffer_.reserve(kCopyPiece);
  }

  bool Append(const uint8_t* data, size_t size) {
    if (size > limit_ - total_) return false;
    adler_ = Adler32(adler_, data, size);
    crc_ = Crc32c(crc_, data, size);
    total_ += size;
    while (size > 0) {
      const size_t take = std::min(size, kCopyPiece - buffer_.size());
      buffer_.insert(buffer_.end(), data, data + take);
      data += take;
      size -= take;
      if (buffer_.size() == kCopyPiece && !Flush()) return false;
    }
    return true;
  }

  // Reads bytes already produced at `offset`.
  bool ReadBack(uint64_t offset, uint8_t* data, size_t size) {
    if (offset > total_ || size > total_ - offset) return false;
    return Flush() && file_.ReadBack(offset, data, size);
  }

  bool Flush() {
    if (buffer_.empty()) return true;
    const bool ok = file_.Write(buffer_).ok();
    buffer_.clear();
    return ok;
  }

  uint64_t total() const { return total_; }
  uint32_t adler() const { return adler_; }
  uint32_t crc() const { return crc_; }

 private:
  disk::PartialFile& file_;
  uint64_t limit_;
  uint64_t total_ = 0;
  uint32_t adler_ = kAdlerSeed;
  uint32_t crc_ = 0;
  std::vector<uint8_t> buffer_;
};

// The OLD file, read by offset either from its mapping or with reads.
class OldFile {
 public:
  bool Open(std::u16string_view path) {
    auto file = platform::OpenFile(path, platform::OpenMode::kRead);
    if (!file.ok()) return false;
    file_ = std::move(file).value();
    return file_->Size(&size_);
  }
  bool Map(std::u16string_view path) {
    auto mapped = platform::MappedFile::Open(path);
    if (!mapped.ok()) return false;
    mapped_.emplace(std::move(mapped).value());
    return mapped_->size() == size_;
  }
  uint64_t size() const { return size_; }
  platform::File& file() { return *file_; }

  bool Read(uint64_t offset, uint8_t* data, size_t size) {
    if (offset > size_ || size > size_ - offset) return false;
    if (mapped_) {
      std::copy_n(mapped_->data() + offset, size, data);
      return true;
    }
    return file_->Seek(offset) && file_->ReadExactly(data, size);
  }

 private:
  std::unique_ptr<platform::File> file_;
  std::optional<platform::MappedFile> mapped_;
  uint64_t size_ = 0;
};

// Held while a record's commands run; a second thread of the same process
// is told to wait its turn.
std::mutex& CommandsLock() {
  static std::mutex lock;
  return lock;
}

std::unique_lock<std::mutex> TakeCommandsLock() {
  std::unique_lock<std::mutex> held(CommandsLock(), std::try_to_lock);
  if (!held.owns_lock()) {
    platform::ShowMessage(u"Quillstream is busy, please retry!",
                          Format(u"%s v%s", kCaptionProduct, kVersionText));
    held.lock();
  }
  return held;
}

uint32_t ReadHeader(package::ByteSource& in, package::DeltaHeader& header) {
  uint32_t tag = 0;
  if (!in.ReadExact(&tag, sizeof(tag)) ||
      package::LoadU32(reinterpret_cast<const uint8_t*>(&tag)) != package::kTagUleb)
    return kDeltaBadHeader;
  std::array<uint8_t, package::kDeltaPairSize> pair{};
  if (!in.ReadExact(pair.data(), pair.size())) return kDeltaBadHeader;
  package::KeyFileKey key{};
  std::lock_guard<std::mutex> lock(HeaderPairLock());
  if (pair[0] == package::kCipherModeKeyFile) {
#if defined(BW_HAVE_SIGNATURE)
    signature::LoadPublicKeyFileKeyBytes(u"", signature::kPerFileKeyFileName, key.data());
#endif
  }
  package::HeaderPair parsed;
  if (package::ParseHeaderPair(pair, package::HeaderKind::kDelta, &key, parsed) != 0 ||
      parsed.record.size() != package::kDeltaHeaderSize)
    return kDeltaBadHeader;
  header = package::ParseDeltaHeader(
      std::span<const uint8_t, package::kDeltaHeaderSize>(parsed.record.data(), package::kDeltaHeaderSize));
  return kOk;
}

uint32_t OldFileAdler(OldFile& old) {
  std::vector<uint8_t> piece(package::kDictionaryReadPiece);
  uint32_t adler = kAdlerSeed;
  old.file().Seek(0);
  PrintNarrow("\r Loading dictionary...");
  for (;;) {
    const size_t got = old.file().Read(piece.data(), piece.size());
    if (got == 0) break;
    adler = Adler32(adler, piece.data(), got);
  }
  PrintNarrow("\r Done loading dictionary, 100%% ");
  return adler;
}

}  // namespace

std::mutex& HeaderPairLock() {
  static std::mutex lock;
  return lock;
}

uint32_t DecodeDeltaRecord(const DeltaJob& job, disk::PartialFile& out) {
  if (job.package == nullptr || !job.package->IsOpen()) return kDeltaNoPackage;
  package::ByteSource& in = *job.package;

  package::DeltaHeader header;
  if (const uint32_t status = ReadHeader(in, header); status != kOk) return status;
  const bool sable = header.sable != 0;
  Print(u"\n Entering %s Decode Mode...", sable ? u"Sable" : u"Normal");
  Print(u"\n Restoring Dictionary info [Size: %5d, Adler32: 0x%08X]", header.old_size, header.old_adler);

  OldFile old;
  if (!old.Open(job.old_path)) return kDeltaOldOpenFailed;
  auto created = disk::PartialFile::Create(job.new_path, job.journal);
  if (!created.ok()) return kDeltaNewCreateFailed;
  out = std::move(created).value();

  auto fail = [&out](uint32_t code) {
    out.Abandon();
    return code;
  };

  if (old.size() < 1) {
    Print(u"\n Dictionary size failed!\n");
    return fail(kDeltaOldEmpty);
  }
  Print(u"\n Calculating Dictionary stats [Size: %5lld, Adler32: 0x%08X]\n", old.size(), header.old_adler);
  if (old.size() != header.old_size) {
    Print(u"\n\n Dictionary Size Mismatch! Exiting...\n\n");
    return fail(kDeltaOldSizeMismatch);
  }
  if (OldFileAdler(old) != header.old_adler) {
    Print(u"\n Dictionary Adler32 Mismatch! File already updated?");
    return fail(kDeltaOldAdlerMismatch);
  }

  uint32_t command_count = 0;
  if (!in.ReadExact(&command_count, sizeof(command_count))) return fail(kDeltaStreamFailed);
  command_count = package::LoadU32(reinterpret_cast<const uint8_t*>(&command_count));
  if (command_count < 1) return fail(kDeltaNoCommands);

  if (header.map_old_file != 0) {
    Print(u"\n Using memory mapped file\n");
    if (!old.Map(job.old_path)) return fail(kDeltaMapFailed);
  }

  // Each pool reads its length word and leaves the source at the next one;
  // allocation failures and streams past the record end set a pool's error.
  RecordStreamSource streams(in, job.record_end);
  StreamPool<uint8_t, 0x100000, 2> literals(streams);
  WordPool command_words(streams);
  std::optional<WordPool> source_words;
  if (sable) source_words.emplace(streams);
  StreamPool<uint32_t, 0x10000> offsets(streams);
  StreamPool<uint8_t, 0xA0000> high_bytes(streams);
  StreamPool<uint8_t, 0xA0000> low_bytes(streams);
  StreamPool<uint8_t, 0xA0000> extension(streams);
  if (literals.error() || command_words.error() || (source_words && source_words->error()) || offsets.error() ||
      high_bytes.error() || low_bytes.error() || extension.error())
    return fail(kDeltaStreamFailed);

  auto commands_lock = TakeCommandsLock();
  BitReader command_bits(&command_words);
  BitReader source_bits(source_words ? &*source_words : nullptr);
  Output output(out, job.new_size_limit);
  // Room for the longest literal (65535 bytes) and one copy piece.
  std::vector<uint8_t> piece(65536);
  uint32_t result = kOk;

  for (uint32_t n = 0; n < command_count && result == kOk; ++n) {
    const bool copy = command_bits.Next();
    const uint8_t high = high_bytes.Next();
    const uint8_t low = low_bytes.Next();
    if (!copy) {
      size_t length = static_cast<size_t>(high) << 8 | low;
      const size_t got = literals.Take(piece.data(), length);
      if (!output.Append(piece.data(), got)) result = kDeltaNewAdlerMismatch;
      if (got < length) break;  // the literal stream ended early
      continue;
    }
    uint32_t long_value = 0;
    if ((static_cast<uint32_t>(high) << 8 | low) == package::kLongCopyEscape) {
      for (int i = 0; i < 4; ++i) long_value = long_value << 8 | extension.Next();
    }
    const uint8_t remainder = extension.Next();
    const uint64_t length = package::DecodeCopyLength(high, low, long_value, remainder);
    const bool from_new = sable && source_bits.Next();
    const uint64_t offset = offsets.Next();
    if (length > job.new_size_limit - output.total()) {
      result = kDeltaNewAdlerMismatch;
      break;
    }
    for (uint64_t done = 0; done < length;) {
      const size_t take = static_cast<size_t>(std::min<uint64_t>(length - done, package::kCopyPieceSize));
      const bool read = from_new ? output.ReadBack(offset + done, piece.data(), take)
                                 : old.Read(offset + done, piece.data(), take);
      if (!read) {
        result = kDeltaSeekFailed;
        break;
      }
      if (!output.Append(piece.data(), take)) {
        result = kDeltaNewAdlerMismatch;
        break;
      }
      done += take;
    }
  }
  commands_lock.unlock();
  if (!output.Flush() && result == kOk) result = kDeltaNewCreateFailed;
  if (result == kOk) {
    const bool match = output.adler() == header.new_adler;
    Print(u"\n\n Checking Adler32: 0x%08X vs 0x%08X: %s\n", header.new_adler, output.adler(),
          match ? u"Ok!" : u"Failed!");
    if (!match) result = kDeltaNewAdlerMismatch;
  }
  if (result == kOk && (output.total() != job.new_size_limit || output.crc() != job.new_crc)) {
    Print(u"\n Rebuilt file differs from the list: %lld bytes, CRC32-C 0x%08X (listed: %lld, 0x%08X)\n",
          static_cast<int64_t>(output.total()), output.crc(), static_cast<int64_t>(job.new_size_limit), job.new_crc);
    result = kDeltaNewAdlerMismatch;
  }
  return result == kOk ? kOk : fail(result);
}

}  // namespace bw::decoder
