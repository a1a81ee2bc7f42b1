// Tests only: replays a delta body (command count, streams) onto an OLD file,
// the way a decoder does, so tests can check that records rebuild NEW files
// without depending on the decoder library.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "package/delta_record_format.h"

namespace bw::encoder::testing {

struct ReplayedCommand {
  bool copy = false;
  bool from_new = false;
  uint64_t length = 0;
  uint32_t offset = 0;
  bool long_form = false;
};

struct Replay {
  std::vector<uint8_t> output;
  std::vector<ReplayedCommand> commands;
  size_t consumed = 0;  // bytes of the body read
};

class BodyCursor {
 public:
  explicit BodyCursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint32_t U32() {
    uint32_t v;
    Need(4);
    std::memcpy(&v, bytes_.data() + pos_, 4);
    pos_ += 4;
    return v;
  }
  std::span<const uint8_t> Take(size_t n) {
    Need(n);
    auto s = bytes_.subspan(pos_, n);
    pos_ += n;
    return s;
  }
  size_t pos() const { return pos_; }

 private:
  void Need(size_t n) const {
    if (bytes_.size() - pos_ < n) throw std::runtime_error("delta body ends early");
  }
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

// Replays `body` (starting at the command count) with or without the
// copy-source stream. Copies from the NEW output move in pieces of 65520
// bytes, so a copy may read bytes its own earlier pieces appended; a piece
// that reads beyond what is written throws.
inline Replay ReplayDelta(std::span<const uint8_t> old_data, std::span<const uint8_t> body, bool sable) {
  BodyCursor in(body);
  const uint32_t count = in.U32();
  const auto literals = in.Take(in.U32());
  const auto bits = in.Take(in.U32());
  std::span<const uint8_t> sources;
  if (sable) sources = in.Take(in.U32());
  const auto offsets = in.Take(in.U32());
  const auto high = in.Take(in.U32());
  const auto low = in.Take(in.U32());
  const auto ext = in.Take(in.U32());
  auto bit_at = [](std::span<const uint8_t> words, size_t i) {
    uint64_t w;
    if ((i / 64 + 1) * 8 > words.size()) throw std::runtime_error("bit stream ends early");
    std::memcpy(&w, words.data() + i / 64 * 8, 8);
    return ((w >> (63 - i % 64)) & 1) != 0;
  };
  Replay r;
  size_t lit = 0, copies = 0, ext_pos = 0;
  for (uint32_t c = 0; c < count; ++c) {
    if (c >= high.size() || c >= low.size()) throw std::runtime_error("length bytes end early");
    ReplayedCommand cmd;
    cmd.copy = bit_at(bits, c);
    if (!cmd.copy) {
      cmd.length = high[c] * 256u + low[c];
      if (lit + cmd.length > literals.size()) throw std::runtime_error("literals end early");
      for (size_t i = 0; i < cmd.length; ++i)
        r.output.push_back(literals[lit + i] ^ package::kDeltaLiteralScramble);
      lit += cmd.length;
    } else {
      uint64_t v = high[c] * 256u + low[c];
      if (v == 0xFFFF) {
        if (ext_pos + 4 > ext.size()) throw std::runtime_error("extension ends early");
        v = uint64_t{ext[ext_pos]} << 24 | uint64_t{ext[ext_pos + 1]} << 16 | uint64_t{ext[ext_pos + 2]} << 8 |
            ext[ext_pos + 3];
        ext_pos += 4;
        cmd.long_form = true;
      }
      if (ext_pos >= ext.size()) throw std::runtime_error("extension ends early");
      cmd.length = 16 * v + ext[ext_pos++];
      if (sable) cmd.from_new = bit_at(sources, copies);
      if ((copies + 1) * 4 > offsets.size()) throw std::runtime_error("offsets end early");
      std::memcpy(&cmd.offset, offsets.data() + copies * 4, 4);
      ++copies;
      if (!cmd.from_new) {
        if (cmd.offset + cmd.length > old_data.size()) throw std::runtime_error("copy beyond OLD");
        r.output.insert(r.output.end(), old_data.begin() + cmd.offset, old_data.begin() + cmd.offset + cmd.length);
      } else {
        for (uint64_t done = 0; done < cmd.length;) {
          const uint64_t piece = std::min<uint64_t>(package::kCopyPieceSize, cmd.length - done);
          const uint64_t from = cmd.offset + done;
          if (from + piece > r.output.size()) throw std::runtime_error("copy reads unwritten NEW bytes");
          std::vector<uint8_t> tmp(r.output.begin() + static_cast<ptrdiff_t>(from),
                                   r.output.begin() + static_cast<ptrdiff_t>(from + piece));
          r.output.insert(r.output.end(), tmp.begin(), tmp.end());
          done += piece;
        }
      }
    }
    r.commands.push_back(cmd);
  }
  if (lit != literals.size()) throw std::runtime_error("literal stream longer than the literals used");
  r.consumed = in.pos();
  return r;
}

}  // namespace bw::encoder::testing
