// Fuzzes the whole decode. A valid package built once per process has bytes
// changed (or is cut short) as the input says, and is then applied to a small
// OLD folder, in place or into a separate folder. Whatever the damage, the
// decode must end with a result code: no crash, no hang, no read out of
// bounds, and an OLD folder decoded into another folder is never changed.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "brambleworth_decoder.h"
#include "brambleworth_encoder.h"
#include "core/narration/narration.h"
#include "core/text/utf16.h"
#include "decoder/run_frame.h"
#include "encoder/build_run.h"

namespace {

namespace fs = std::filesystem;

class Quiet final : public bw::NarrationSink {
 public:
  void Write(std::string_view) override {}
};

void WriteFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Bytes(size_t size, uint32_t seed) {
  std::string out(size, '\0');
  for (auto& c : out) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  return out;
}

std::map<std::string, std::string> Contents(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    out[fs::relative(e.path(), root).string()] = e.is_regular_file() ? ReadFile(e.path()) : "<folder>";
  return out;
}

struct Fixture {
  fs::path root, old_dir, target, package_path;
  std::string package;
  std::map<std::string, std::string> old_contents;
};

// OLD and NEW trees that use every kind of block and list: new files over
// several small new-file blocks, deltas, same and copied files, an empty
// folder, a zero-size file and a file the new version drops.
Fixture* MakeFixture() {
  auto* f = new Fixture;
  f->root = fs::temp_directory_path() / ("bw_fuzz_decode_" + std::to_string(::getpid()));
  fs::remove_all(f->root);
  f->old_dir = f->root / "old";
  const fs::path new_dir = f->root / "new";
  f->target = f->root / "target";
  f->package_path = f->root / "update.bwp";
  // Rollback folders go under TMPDIR; keep them inside the fixture.
  fs::create_directories(f->root / "tmp");
  ::setenv("TMPDIR", (f->root / "tmp").c_str(), 1);

  const std::string text = Bytes(6000, 1);
  WriteFile(f->old_dir / "same.txt", "unchanged\n");
  WriteFile(f->old_dir / "sub/changed.bin", text);
  WriteFile(f->old_dir / "moved.bin", Bytes(2000, 2));
  WriteFile(f->old_dir / "legacy.txt", "dropped by the new version\n");
  WriteFile(new_dir / "same.txt", "unchanged\n");
  WriteFile(new_dir / "sub/changed.bin", text.substr(0, 2500) + "inserted" + text.substr(2500));
  WriteFile(new_dir / "other/moved.bin", Bytes(2000, 2));
  WriteFile(new_dir / "fresh.bin", Bytes(9000, 3));
  WriteFile(new_dir / "fresh_copy.bin", Bytes(9000, 3));
  WriteFile(new_dir / "zero.txt", "");
  fs::create_directories(new_dir / "empty");

  auto parameters = std::make_unique<BuildParameters>();
  std::memset(parameters.get(), 0, sizeof(BuildParameters));
  bw::ToUnits(bw::Utf8ToUtf16(f->package_path.string()), parameters->output_path);
  bw::ToUnits(bw::Utf8ToUtf16(f->old_dir.string()), parameters->old_folder);
  bw::ToUnits(bw::Utf8ToUtf16(new_dir.string()), parameters->new_folder);
  parameters->buffer_size = 4096;
  parameters->package_format = 1;
  parameters->options.format_word[0] = 1;
  parameters->options.create_empty_folders = 1;
  parameters->options.create_zero_sized_files = 1;
  parameters->options.overrides_allowed = 1;
  Quiet quiet;
  bw::ScopedNarrationSink scoped(quiet);
  if (bw::encoder::ComputeDeltaFromFolders(parameters.get()) != 0) std::abort();
  f->package = ReadFile(f->package_path);
  f->old_contents = Contents(f->old_dir);
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture* f = MakeFixture();
  if (size == 0) return 0;
  // First byte: bit 0 in place, bit 1 rollback, bit 2 backup, bit 3 legacy
  // deletion, bit 4 cut the package short at a point the last byte chooses.
  const uint8_t mode = data[0];
  std::string package = f->package;
  // Then groups of three bytes: a position scaled to the package, and a value
  // XORed into the byte there.
  for (size_t i = 1; i + 3 <= size; i += 3) {
    const size_t at = ((static_cast<size_t>(data[i]) << 8) | data[i + 1]) * package.size() / 65536;
    package[at] = static_cast<char>(package[at] ^ data[i + 2]);
  }
  if ((mode & 0x10) != 0) package.resize(package.size() * data[size - 1] / 256);
  WriteFile(f->package_path, package);

  const bool in_place = (mode & 1) != 0;
  fs::remove_all(f->target);
  if (in_place) fs::copy(f->old_dir, f->target, fs::copy_options::recursive);

  auto request = std::make_unique<DecodeRequest>();
  std::memset(request.get(), 0, sizeof(DecodeRequest));
  bw::ToUnits(bw::Utf8ToUtf16(f->package_path.string()), request->package_path);
  bw::ToUnits(bw::Utf8ToUtf16((in_place ? f->target : f->old_dir).string()), request->old_folder);
  bw::ToUnits(bw::Utf8ToUtf16(f->target.string()), request->new_folder);
  request->create_empty_folders = BW_OVERRIDE_FROM_PACKAGE;
  request->create_zero_sized_files = BW_OVERRIDE_FROM_PACKAGE;
  request->event_log = 0;
  request->rollback = static_cast<int8_t>((mode >> 1) & 1);
  request->backup = static_cast<int8_t>((mode >> 2) & 1);
  request->delete_legacy_files = static_cast<int8_t>((mode >> 3) & 1);
  request->always_verify_crc = 1;
  {
    Quiet quiet;
    bw::ScopedNarrationSink scoped(quiet);
    bw::decoder::DecodeMain(*request);
  }
  if (!in_place && Contents(f->old_dir) != f->old_contents) std::abort();
  return 0;
}
