#include "decoder/delta_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>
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
#include "package/record_stream_source.h"
#include "package/delta_record_format.h"
#include "package/format_constants.h"
#include "package/header_cipher.h"
#include "package/byte_io.h"
#if defined(BW_HAVE_SIGNATURE)
#include "decoder/signature/package_signature.h"
#endif

namespace bw::decoder {
namespace {

using package::RecordStreamSource;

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

// Bytes are checksummed from the ring once this many have gathered there,
// still in the first-level cache: one pass per span instead of a call per
// command, most of which move a few dozen bytes.
constexpr size_t kFusedPiece = 16 * 1024;

// How many copies ahead an OLD source is fetched into the cache.
constexpr size_t kPrefetchDistance = 16;

// The rebuilt file: checksummed as it grows and written out in large pieces.
// Its most recent bytes stay in memory (a ring of up to `window` bytes), so a
// copy from the file itself is served from memory; only a source further back
// than the ring, already written out by then, is read back from the file.
class Output {
 public:
  Output(disk::PartialFile& file, uint64_t limit, size_t window, DeltaScratch& scratch)
      : file_(file),
        limit_(limit),
        ring_size_(static_cast<size_t>(std::clamp<uint64_t>(limit, 1, std::max<size_t>(window, 1)))) {
    // Left uninitialised: every byte is written before it is read, and
    // clearing megabytes per file would cost more than the copies.
    if (scratch.ring_size < ring_size_) {
      scratch.ring.reset();
      scratch.ring.reset(new uint8_t[ring_size_]);
      scratch.ring_size = ring_size_;
    }
    ring_ = scratch.ring.get();
  }

  enum class Appended { kOk, kOutputFailed, kSourceFailed };

  // Appends `size` bytes that `fill(to, done, take)` puts at `to`, `take` at
  // a time from the `done`th on; it fails when its source cannot be read.
  template <typename Fill>
  Appended AppendWith(size_t size, Fill&& fill) {
    if (size > limit_ - total_) return Appended::kOutputFailed;
    for (size_t done = 0; done < size;) {
      const size_t at = head_;
      const size_t take = std::min({size - done, ring_size_ - at, kFusedPiece});
      // Ring bytes are checksummed and written out before they are overwritten.
      if (total_ + take - summed_ > ring_size_) Sum();
      if (total_ + take - written_ > ring_size_ && !Flush()) return Appended::kOutputFailed;
      if (!fill(ring_ + at, done, take)) return Appended::kSourceFailed;
      total_ += take;
      head_ += take;
      if (head_ == ring_size_) head_ = 0;
      done += take;
      if (total_ - summed_ >= kFusedPiece) Sum();
    }
    return Appended::kOk;
  }

  bool Append(const uint8_t* data, size_t size) {
    return AppendWith(size, [data](uint8_t* to, size_t done, size_t take) {
             std::memcpy(to, data + done, take);
             return true;
           }) == Appended::kOk;
  }

  // Appends `size` bytes produced earlier, from `offset` on; all of them
  // must exist already (an overlapping copy is made piece by piece by the
  // caller).
  bool AppendOwn(uint64_t offset, size_t size, std::vector<uint8_t>& piece) {
    if (offset > total_ || size > total_ - offset || size > piece.size()) return false;
    const uint64_t ring_start = total_ - std::min<uint64_t>(total_, ring_size_);
    size_t done = 0;
    if (offset < ring_start) {
      // Older than the ring: written out already, since the ring never holds
      // more unwritten bytes than it has room for.
      done = static_cast<size_t>(std::min<uint64_t>(size, ring_start - offset));
      if (!file_.ReadBack(offset, piece.data(), done)) return false;
    }
    while (done < size) {
      const size_t at = RingAt(offset + done);
      const size_t take = std::min(size - done, ring_size_ - at);
      std::memcpy(piece.data() + done, ring_ + at, take);
      done += take;
    }
    return Append(piece.data(), size);
  }

  bool Flush() {
    while (written_ < total_) {
      const size_t at = RingAt(written_);
      const size_t take = static_cast<size_t>(std::min<uint64_t>(total_ - written_, ring_size_ - at));
      if (!file_.Write(std::span<const uint8_t>(ring_ + at, take)).ok()) {
        write_failed_ = true;
        return false;
      }
      written_ += take;
    }
    return true;
  }

  // The disk refused bytes (full, gone read-only): not the record's fault.
  bool write_failed() const { return write_failed_; }

  uint64_t total() const { return total_; }
  uint32_t adler() {
    Sum();
    return adler_;
  }
  uint32_t crc() {
    Sum();
    return crc_;
  }

 private:
  bool write_failed_ = false;
  size_t RingAt(uint64_t offset) const { return static_cast<size_t>(offset % ring_size_); }

  void Sum() {
    while (summed_ < total_) {
      const size_t at = RingAt(summed_);
      const size_t take = static_cast<size_t>(std::min<uint64_t>(total_ - summed_, ring_size_ - at));
      adler_ = Adler32(adler_, ring_ + at, take);
      crc_ = Crc32c(crc_, ring_ + at, take);
      summed_ += take;
    }
  }

  disk::PartialFile& file_;
  uint64_t limit_;
  uint64_t total_ = 0;
  // RingAt(total_), kept as it moves: a 64-bit division for every command
  // stood out in the command loop's profile.
  size_t head_ = 0;
  uint64_t summed_ = 0;
  uint64_t written_ = 0;
  uint32_t adler_ = kAdlerSeed;
  uint32_t crc_ = 0;
  size_t ring_size_;
  uint8_t* ring_ = nullptr;
};

std::mutex& SettingsLock() {
  static std::mutex lock;
  return lock;
}
DeltaDecodeSettings& Settings() {
  static DeltaDecodeSettings settings;
  return settings;
}
DeltaDecodeSettings CurrentSettings() {
  std::lock_guard<std::mutex> lock(SettingsLock());
  return Settings();
}

// The OLD file: mapped once and read from the mapping, or, where it cannot be
// mapped, read with positioned reads.
class OldFile {
 public:
  // Above `resident_budget` bytes touched, the mapping's pages are handed
  // back, so a large OLD file does not make the process large.
  bool Open(std::u16string_view path, bool map, uint64_t resident_budget, const platform::MappedFile* lent) {
    resident_budget_ = resident_budget;
    if (map && lent != nullptr) {
      map_ = lent;
      size_ = map_->size();
      return true;
    }
    if (map) {
      // Every page of a delta's OLD file is usually read, so one within the
      // budget is mapped in whole.
      auto mapped = platform::MappedFile::Open(path, resident_budget);
      if (mapped.ok()) {
        own_map_.emplace(std::move(mapped).value());
        map_ = &*own_map_;
        size_ = map_->size();
        return true;
      }
    }
    auto file = platform::OpenFile(path, platform::OpenMode::kRead);
    if (!file.ok()) return false;
    file_ = std::move(file).value();
    return file_->Size(&size_);
  }
  uint64_t size() const { return size_; }
  bool mapped() const { return map_ != nullptr; }

  // Asks the processor for the start of a copy source some commands ahead.
  void Prefetch(uint64_t offset) const {
    if (map_ != nullptr && offset < size_) __builtin_prefetch(map_->data() + offset);
  }

  // Runs `read`, which may copy from the mapping, under one guard; false when
  // the file was cut short under it, and `read` is then left midway, so it
  // must leave nothing the caller uses after a failure but what it drops.
  template <typename F>
  bool RunGuarded(F&& read) const {
    if (map_ == nullptr) {
      read();
      return true;
    }
    return map_->Guarded(read);
  }

  // The Adler-32 of the whole file, from the format's seed; none when the
  // file cannot be read to its end.
  std::optional<uint32_t> Adler() {
    uint32_t adler = kAdlerSeed;
    if (map_ != nullptr) {
      constexpr size_t kStep = 1u << 20;
      for (uint64_t at = 0; at < size_; at += kStep) {
        const size_t take = static_cast<size_t>(std::min<uint64_t>(kStep, size_ - at));
        const uint8_t* from = map_->data() + at;
        if (!map_->Guarded([&adler, from, take] { adler = Adler32(adler, from, take); })) return std::nullopt;
        Touched(take);
      }
      return adler;
    }
    std::vector<uint8_t> piece(256 * 1024);
    for (uint64_t at = 0; at < size_;) {
      const size_t take = static_cast<size_t>(std::min<uint64_t>(piece.size(), size_ - at));
      if (file_->ReadAt(at, piece.data(), take) != take) return std::nullopt;
      adler = Adler32(adler, piece.data(), take);
      at += take;
    }
    return adler;
  }

  // Appends `length` bytes from `offset` to `output`; false when they lie
  // outside the file or cannot be read (Append's own failure is told apart
  // by `output_failed`).
  bool CopyTo(uint64_t offset, uint64_t length, Output& output, std::vector<uint8_t>& piece,
              bool& output_failed) {
    if (offset > size_ || length > size_ - offset) return false;
    if (map_ != nullptr) {
      // The whole command loop runs under one guard (see RunGuarded): another
      // process may cut the file short meanwhile, and a guard per copy would
      // cost more than most copies.
      const uint8_t* from = map_->data() + offset;
      const Output::Appended appended =
          output.AppendWith(static_cast<size_t>(length), [from](uint8_t* to, size_t done, size_t take) {
            std::memcpy(to, from + done, take);
            return true;
          });
      if (appended == Output::Appended::kSourceFailed) return false;
      output_failed = appended == Output::Appended::kOutputFailed;
      // Pages touched, not bytes: a short copy still brings in a whole page.
      Touched(length + 4096);
      return true;
    }
    for (uint64_t done = 0; done < length;) {
      const size_t take = static_cast<size_t>(std::min<uint64_t>(length - done, piece.size()));
      if (file_->ReadAt(offset + done, piece.data(), take) != take) return false;
      if (!output.Append(piece.data(), take)) {
        output_failed = true;
        return true;
      }
      done += take;
    }
    return true;
  }

 private:
  void Touched(uint64_t bytes) {
    // A file within the budget cannot go beyond it, however often its pages are read.
    if (size_ <= resident_budget_) return;
    touched_ += bytes;
    if (touched_ > resident_budget_) {
      map_->DropResident();
      touched_ = 0;
    }
  }

  std::unique_ptr<platform::File> file_;
  std::optional<platform::MappedFile> own_map_;
  const platform::MappedFile* map_ = nullptr;  // own_map_'s, or one the caller lent
  uint64_t size_ = 0;
  uint64_t touched_ = 0;
  uint64_t resident_budget_ = 0;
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

std::optional<uint32_t> OldFileAdler(OldFile& old) {
  PrintNarrow("\r Loading dictionary...");
  const std::optional<uint32_t> adler = old.Adler();
  PrintNarrow("\r Done loading dictionary, 100%% ");
  return adler;
}

}  // namespace

std::mutex& HeaderPairLock() {
  static std::mutex lock;
  return lock;
}

void SetDeltaDecodeSettings(const DeltaDecodeSettings& settings) {
  std::lock_guard<std::mutex> lock(SettingsLock());
  Settings() = settings;
}

uint32_t DecodeDeltaRecord(const DeltaJob& job, disk::PartialFile& out) {
  if (job.package == nullptr || !job.package->IsOpen()) return kDeltaNoPackage;
  package::ByteSource& in = *job.package;

  package::DeltaHeader header;
  if (const uint32_t status = ReadHeader(in, header); status != kOk) return status;
  const bool sable = header.sable != 0;
  Print(u"\n Entering %s Decode Mode...", sable ? u"Sable" : u"Normal");
  Print(u"\n Restoring Dictionary info [Size: %5d, Adler32: 0x%08X]", header.old_size, header.old_adler);

  const DeltaDecodeSettings settings = CurrentSettings();
  OldFile old;
  if (!old.Open(job.old_path, settings.map_old_files, settings.old_resident_budget, job.old_mapping))
    return kDeltaOldOpenFailed;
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
  if (!job.old_verified && OldFileAdler(old) != std::optional<uint32_t>(header.old_adler)) {
    Print(u"\n Dictionary Adler32 Mismatch! File already updated?");
    return fail(kDeltaOldAdlerMismatch);
  }
  if (settings.before_commands) settings.before_commands(job.old_path);

  uint32_t command_count = 0;
  if (!in.ReadExact(&command_count, sizeof(command_count))) return fail(kDeltaStreamFailed);
  command_count = package::LoadU32(reinterpret_cast<const uint8_t*>(&command_count));
  if (command_count < 1) return fail(kDeltaNoCommands);

  // The record's map flag asks for what is done anyway: the OLD file is
  // mapped whenever it can be.
  if (old.mapped()) Print(u"\n Using memory mapped file\n");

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
  // Only a Sable record copies from the file itself; for the others the ring
  // is just the write buffer. A small one stays in the processor's cache
  // between writes and costs few fresh pages: 256 KiB took about 190 page
  // faults off a 10 MB file against 1 MiB, and the writes stay large.
  constexpr size_t kWriteBuffer = size_t{256} << 10;
  const size_t window = sable ? settings.self_copy_window : std::min(kWriteBuffer, settings.self_copy_window);
  DeltaScratch own_scratch;
  Output output(out, job.new_size_limit, window, job.scratch ? *job.scratch : own_scratch);
  // Room for the longest literal (65535 bytes) and one copy piece.
  std::vector<uint8_t> piece(65536);
  uint32_t result = kOk;

  // Every command runs under one guard of the OLD mapping, not one per copy:
  // a file cut short by another process fails this record alone. The mapping
  // is only read by plain copies into the ring, so the guard's jump always
  // leaves from one, holding no lock and owning no memory.
  const bool whole = old.RunGuarded([&] {
    for (uint32_t n = 0; n < command_count && result == kOk; ++n) {
      // Most copies move a few dozen bytes from anywhere in OLD, so each
      // would wait for memory; fetching the source of a later copy now
      // overlaps those waits.
      if (uint32_t ahead_offset = 0; offsets.Peek(kPrefetchDistance, ahead_offset)) old.Prefetch(ahead_offset);
      const bool copy = command_bits.Next();
      const uint8_t high = high_bytes.Next();
      const uint8_t low = low_bytes.Next();
      if (!copy) {
        // Straight from the literal pool into the ring.
        const size_t length = static_cast<size_t>(high) << 8 | low;
        size_t got = 0;
        const Output::Appended appended = output.AppendWith(length, [&](uint8_t* to, size_t, size_t take) {
          const size_t taken = literals.Take(to, take);
          got += taken;
          return taken == take;
        });
        if (appended == Output::Appended::kOutputFailed) result = kDeltaNewAdlerMismatch;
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
      if (!from_new) {
        bool output_failed = false;
        if (!old.CopyTo(offset, length, output, piece, output_failed))
          result = kDeltaSeekFailed;
        else if (output_failed)
          result = kDeltaNewAdlerMismatch;
        continue;
      }
      // From the file itself, in pieces: each piece must lie wholly in what
      // was produced before it, so a source may overlap the copy by whole
      // pieces but never read bytes the same piece is about to write.
      for (uint64_t done = 0; done < length;) {
        const size_t take = static_cast<size_t>(std::min<uint64_t>(length - done, package::kCopyPieceSize));
        if (offset + done > output.total() || take > output.total() - (offset + done)) {
          result = kDeltaSeekFailed;
          break;
        }
        if (!output.AppendOwn(offset + done, take, piece)) {
          result = kDeltaNewAdlerMismatch;
          break;
        }
        done += take;
      }
    }
  });
  if (!whole) result = kDeltaSeekFailed;
  commands_lock.unlock();
  if (!output.Flush() && result == kOk) result = kDeltaNewCreateFailed;
  // A write the disk refused shows up as an overlong output above; name it
  // for what it is, so the package is not blamed for a full disk.
  if (output.write_failed()) result = kDeltaNewCreateFailed;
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
