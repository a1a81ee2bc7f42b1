// Tests only: every name a shared library exports, read from the file itself
// (what `nm -D --defined-only` lists), so a test can hold the whole export
// table against the list it expects instead of probing a few names.
// Header-only; ELF (64-bit, as this project builds) elsewhere, the PE export
// directory on Windows.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#if !defined(_WIN32)
#include <elf.h>
#endif

namespace bw::platform {

#if defined(_WIN32)
// The names of a PE32+ library's export directory (what
// `objdump -p` lists under [Ordinal/Name Pointer] Table); nullopt when the
// file cannot be read or is not a 64-bit PE file.
inline std::optional<std::set<std::string>> ExportedNames(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const std::streamoff length = in ? static_cast<std::streamoff>(in.tellg()) : -1;
  if (length < 0) return std::nullopt;
  std::string bytes(static_cast<size_t>(length), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return std::nullopt;
  auto u16 = [&bytes](uint64_t at) -> std::optional<uint32_t> {
    if (at + 2 > bytes.size()) return std::nullopt;
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
  };
  auto u32 = [&bytes](uint64_t at) -> std::optional<uint32_t> {
    if (at + 4 > bytes.size()) return std::nullopt;
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + static_cast<uint64_t>(i)]);
    return v;
  };
  const auto pe = u32(0x3C);
  if (bytes.compare(0, 2, "MZ") != 0 || !pe || bytes.compare(*pe, 4, std::string("PE\0\0", 4)) != 0)
    return std::nullopt;
  const uint64_t coff = *pe + 4;
  const auto sections = u16(coff + 2);
  const auto optional_size = u16(coff + 16);
  const uint64_t optional = coff + 20;
  if (!sections || !optional_size || u16(optional) != 0x20Bu) return std::nullopt;  // PE32+
  const auto export_rva = u32(optional + 112);
  if (!export_rva) return std::nullopt;
  // A virtual address to a file offset, through the section that holds it.
  auto offset_of = [&](uint32_t rva) -> std::optional<uint64_t> {
    for (uint32_t i = 0; i < *sections; ++i) {
      const uint64_t header = optional + *optional_size + uint64_t{i} * 40;
      const auto size = u32(header + 8), address = u32(header + 12), raw = u32(header + 20);
      if (!size || !address || !raw) return std::nullopt;
      if (rva >= *address && rva - *address < *size) return uint64_t{*raw} + (rva - *address);
    }
    return std::nullopt;
  };
  std::set<std::string> names;
  if (*export_rva == 0) return names;
  const auto directory = offset_of(*export_rva);
  if (!directory) return std::nullopt;
  const auto count = u32(*directory + 24);
  const auto table_rva = u32(*directory + 32);
  if (!count || !table_rva) return std::nullopt;
  const auto table = offset_of(*table_rva);
  if (!table && *count > 0) return std::nullopt;
  for (uint32_t i = 0; i < *count; ++i) {
    const auto name_rva = u32(*table + uint64_t{i} * 4);
    const auto name = name_rva ? offset_of(*name_rva) : std::nullopt;
    if (!name || *name >= bytes.size()) return std::nullopt;
    names.emplace(bytes.c_str() + *name, strnlen(bytes.c_str() + *name, bytes.size() - *name));
  }
  return names;
}
#else
// The defined global and weak symbols of the library's dynamic symbol table;
// nullopt when the file cannot be read or is not a 64-bit ELF file.
inline std::optional<std::set<std::string>> ExportedNames(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const std::streamoff length = in ? static_cast<std::streamoff>(in.tellg()) : -1;
  if (length < 0) return std::nullopt;
  std::string bytes(static_cast<size_t>(length), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return std::nullopt;
  auto fits = [&bytes](uint64_t offset, uint64_t size) {
    return offset <= bytes.size() && size <= bytes.size() - offset;
  };
  Elf64_Ehdr header;
  if (!fits(0, sizeof header)) return std::nullopt;
  std::memcpy(&header, bytes.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_shentsize != sizeof(Elf64_Shdr) || !fits(header.e_shoff, uint64_t{header.e_shnum} * sizeof(Elf64_Shdr)))
    return std::nullopt;
  auto section = [&](size_t index) {
    Elf64_Shdr s;
    std::memcpy(&s, bytes.data() + header.e_shoff + index * sizeof(Elf64_Shdr), sizeof s);
    return s;
  };
  std::set<std::string> names;
  for (size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr symbols = section(i);
    if (symbols.sh_type != SHT_DYNSYM) continue;
    if (symbols.sh_link >= header.e_shnum || symbols.sh_entsize != sizeof(Elf64_Sym) ||
        !fits(symbols.sh_offset, symbols.sh_size))
      return std::nullopt;
    const Elf64_Shdr strings = section(symbols.sh_link);
    if (!fits(strings.sh_offset, strings.sh_size)) return std::nullopt;
    for (uint64_t at = 0; at + sizeof(Elf64_Sym) <= symbols.sh_size; at += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol;
      std::memcpy(&symbol, bytes.data() + symbols.sh_offset + at, sizeof symbol);
      const unsigned binding = ELF64_ST_BIND(symbol.st_info);
      if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) continue;
      if (symbol.st_name >= strings.sh_size) return std::nullopt;
      const char* name = bytes.data() + strings.sh_offset + symbol.st_name;
      names.emplace(name, strnlen(name, strings.sh_size - symbol.st_name));
    }
  }
  return names;
}
#endif

}  // namespace bw::platform
