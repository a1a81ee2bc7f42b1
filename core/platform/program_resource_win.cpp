#include "core/platform/program_resource.h"
#include "core/platform/win_util.h"

namespace bw::platform {

std::span<const uint8_t> ProgramResource(std::u16string_view type, uint16_t id) {
  // The module of this code, which is the program unless it is linked into a
  // library; either way the module that carries the resource.
  HMODULE module = nullptr;
  if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&ProgramResource), &module)) {
    module = ::GetModuleHandleW(nullptr);
  }
  const std::wstring type_name = win::Wide(type);
  const HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(id), type_name.c_str());
  if (found == nullptr) return {};
  const HGLOBAL loaded = ::LoadResource(module, found);
  if (loaded == nullptr) return {};
  const void* bytes = ::LockResource(loaded);
  const DWORD size = ::SizeofResource(module, found);
  if (bytes == nullptr || size == 0) return {};
  return {static_cast<const uint8_t*>(bytes), size};
}

}  // namespace bw::platform
