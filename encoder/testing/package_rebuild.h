// Tests only: reads a whole package written by the encoder and rebuilds the
// NEW folder's files in memory from it and the OLD folder, so tests can check
// what the encoder wrote without depending on the decoder library.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/checksum/adler32.h"
#include "core/checksum/crc32c.h"
#include "core/platform/file.h"
#include "core/text/path.h"
#include "encoder/testing/delta_rebuild.h"
#include "package/block_stream.h"
#include "package/block_walk.h"
#include "package/byte_io.h"
#include "package/byte_source.h"
#include "package/delta_record_format.h"
#include "package/header_cipher.h"
#include "package/lanternhollow_header.h"
#include "package/lists_section.h"
#include "package/options_block.h"
#include "package/package_front.h"
#include "package/path_lists.h"
#include "package/pre_initial_header.h"

namespace bw::encoder::testing {

// Sizes the buffer from the file's reported size, and throws when the file cannot be opened or
// fewer bytes arrive.
inline std::vector<uint8_t> ReadWholeFile(const std::u16string& path) {
  auto file = platform::OpenFile(path, platform::OpenMode::kRead);
  if (!file.ok()) throw std::runtime_error("cannot open " + file.status().message());
  uint64_t size = 0;
  (*file)->Size(&size);
  std::vector<uint8_t> bytes(size);
  if (!(*file)->ReadExactly(bytes.data(), bytes.size())) throw std::runtime_error("short read");
  return bytes;
}

// Holds what one QTB1 block declared, its file indexes in order and its raw length, so tests can
// check the block layout.
struct Qtb1Seen {
  std::vector<uint32_t> indexes;
  uint32_t raw_length = 0;
};

struct ReadPackage {
  package::PreInitialHeader pre;
  package::OptionsBlock options;
  package::LanternhollowRecord header;
  uint64_t header_position = 0;
  package::DecodedFileList old_list;
  package::DecodedFileList new_list;
  std::vector<FolderEntry> empty_folders;
  std::vector<ZeroSizeFileEntry> zero_size_files;
  // One entry per QTB1 block in stream order; QTB3 records and the trailer's count are only
  // tallied.
  std::vector<Qtb1Seen> qtb1;
  uint32_t qtb3_count = 0;
  uint32_t trailer_count = 0;
  // Rebuilt NEW files by relative path.
  std::map<std::u16string, std::vector<uint8_t>> files;
};

inline std::u16string RelativeOf(const FileEntry& e) { return JoinPath(e.directory, e.name); }

// Reads `bytes` and rebuilds every NEW file, taking OLD contents from
// `old_root` (ending in a backslash). Throws on any inconsistency.
inline ReadPackage ReadAndRebuild(const std::vector<uint8_t>& bytes, const std::u16string& old_root) {
  ReadPackage p;
  package::SpanSource in(bytes);
  // Turns a nonzero status from a section reader into an exception that names the step.
  auto check = [](uint32_t code, const char* what) {
    if (code != 0) throw std::runtime_error(std::string(what) + " failed with " + std::to_string(code));
  };
  package::PackageFront front;
  // The front must be read first; it leaves `in` at the lists section, which the reads below
  // consume in turn.
  const package::FrontRead read = package::ReadPackageFront(in, nullptr, front);
  if (!read.ok()) throw std::runtime_error("package front failed with " + std::to_string(read.code));
  p.pre = front.preamble;
  p.options = std::move(front.options);
  p.header_position = front.header_position;
  p.header = front.header;
  package::ListsSection lists;
  check(package::ReadListsSection(in, lists), "lists");
  check(package::DecodeFileList(lists.old_files, p.old_list), "old list");
  check(package::DecodeFileList(lists.new_files, p.new_list), "new list");
  check(package::DecodeEmptyFolderList(lists.empty_folders, p.empty_folders), "empty folders");
  check(package::DecodeZeroSizeFileList(lists.zero_size_files, p.zero_size_files), "zero-size files");

  const auto& news = p.new_list.files;
  const auto& olds = p.old_list.files;
  // Rereads the OLD file at index i from disk on each call; at() throws on an index outside the
  // OLD list.
  auto old_bytes = [&](size_t i) { return ReadWholeFile(old_root + RelativeOf(olds.at(i))); };
  // Contents built from the block stream, keyed by NEW index.
  std::map<size_t, std::vector<uint8_t>> built;
  const package::BlockWalk walk = package::WalkBlocks(in, [&](const package::WalkedBlock& block,
                                                               package::ByteSource& source) {
    if (block.tag == package::kTagQtb1) {
      const package::Qtb1Header& h = block.qtb1;
      std::vector<uint8_t> raw;
      if (package::ReadQtb1Data(source, h, p.options.block_buffer_size, raw) != package::BlockStatus::kOk)
        throw std::runtime_error("bad QTB1 block");
      if (Crc32c(0, raw.data(), raw.size()) != h.crc) throw std::runtime_error("QTB1 checksum");
      p.qtb1.push_back({h.file_indexes, h.raw_length});
      // Each listed file takes what it still lacks or what the block has left, whichever is
      // smaller. Example: a 10-byte block listing file 0 (4 bytes) and file 1 (13 bytes) gives
      // them 4 and 6; a following 7-byte block listing file 1 gives it min(7, 7).
      size_t at = 0;
      for (uint32_t index : h.file_indexes) {
        auto& out = built[index];
        const size_t want = std::min<size_t>(news.at(index).size - out.size(), raw.size() - at);
        // A listed file that gets no bytes means the listing and the data disagree.
        if (want == 0) throw std::runtime_error("a block lists a file without bytes in it");
        out.insert(out.end(), raw.begin() + static_cast<ptrdiff_t>(at), raw.begin() + static_cast<ptrdiff_t>(at + want));
        at += want;
      }
      if (at != raw.size()) throw std::runtime_error("QTB1 bytes left over");
    } else if (block.tag == package::kTagQtb3) {
      const uint64_t record_start = block.position;
      const uint64_t end = block.end;
      // The word 4 bytes into the record holds both the OLD and NEW index, which Qtb3OldIndex and
      // Qtb3NewIndex take apart.
      const uint32_t indexes = package::LoadU32(bytes.data() + record_start + 4);
      uint32_t uleb = 0;
      source.ReadExact(&uleb, 4);
      if (uleb != package::kTagUleb) throw std::runtime_error("no ULEB tag");
      // The header pair is parsed from the package bytes at the source's position, without
      // advancing the source.
      const std::span<const uint8_t> rest(bytes.data() + source.Position(), bytes.size() - source.Position());
      package::HeaderPair pair;
      check(package::ParseHeaderPair(rest, package::HeaderKind::kDelta, nullptr, pair), "delta header");
      const auto header =
          package::ParseDeltaHeader(std::span<const uint8_t, package::kDeltaHeaderSize>(pair.record.data(), 120));
      // The delta header must point back at the ULEB tag, 12 bytes into this record.
      if (header.uleb_position != record_start + 12) throw std::runtime_error("ULEB position");
      const size_t body_at = record_start + package::kQtb3CommandCountOffset;
      const auto old_data = old_bytes(package::Qtb3OldIndex(indexes));
      // The OLD contents must match the header's checksum before the body is replayed onto them.
      if (Adler32(kAdlerSeed, old_data.data(), old_data.size()) != header.old_adler)
        throw std::runtime_error("OLD checksum in delta header");
      const Replay replay =
          ReplayDelta(old_data, std::span<const uint8_t>(bytes.data() + body_at, end - body_at), header.sable != 0);
      // The replayed body must end exactly where the walk says the record ends.
      if (body_at + replay.consumed != end) throw std::runtime_error("record end position");
      if (Adler32(kAdlerSeed, replay.output.data(), replay.output.size()) != header.new_adler)
        throw std::runtime_error("NEW checksum in delta header");
      built[package::Qtb3NewIndex(indexes)] = replay.output;
      ++p.qtb3_count;
    } else if (block.tag == package::kTagQtbe) {
      p.trailer_count = block.trailer_count;
      if (source.Remaining() != 0) throw std::runtime_error("bytes after the trailer");
    } else {
      // Any other tag, such as a copy block, fails the read.
      throw std::runtime_error("unexpected copy block");
    }
    return true;
  });
  // A walk that ends before the trailer fails even when every block read cleanly.
  if (walk.end != package::WalkEnd::kTrailer) throw std::runtime_error("the block stream does not reach its trailer");

  // Files are assembled in NEW-list order, which kCpy2 depends on: its matched NEW file must
  // already be in p.files, or at() throws.
  for (size_t i = 0; i < news.size(); ++i) {
    const FileEntry& f = news[i];
    std::vector<uint8_t> content;
    switch (f.action) {
      case ActionType::kNew:
      // Both kinds come from the block stream; at() throws when no block built index i.
      case ActionType::kUpd: content = built.at(i); break;
      case ActionType::kSame:
      case ActionType::kCpy1: content = old_bytes(static_cast<size_t>(f.matched_index)); break;
      case ActionType::kCpy2: content = p.files.at(RelativeOf(news.at(static_cast<size_t>(f.matched_index)))); break;
      // Other actions get empty content, which the size and CRC check below then judges.
      default: break;
    }
    if (content.size() != f.size || Crc32c(0, content.data(), content.size()) != f.crc)
      throw std::runtime_error("rebuilt file does not match its list entry");
    p.files[RelativeOf(f)] = std::move(content);
  }
  // Zero-size files are added as empty contents after the listed files.
  for (const ZeroSizeFileEntry& z : p.zero_size_files) p.files[JoinPath(z.directory, z.name)] = {};
  return p;
}

}  // namespace bw::encoder::testing
