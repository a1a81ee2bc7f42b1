# The third-party libraries of the Windows cross build, as scripts/deps-windows.sh
# leaves them in the prefix the toolchain file names: plain static libraries and
# headers, given the same target names the Linux build gets from pkg-config and
# CLI11's package, so the rest of the tree links them alike.
find_path(BW_LIBDEFLATE_INCLUDE libdeflate.h REQUIRED)
find_library(BW_LIBDEFLATE_LIBRARY NAMES libdeflate.a deflate REQUIRED)
add_library(PkgConfig::LIBDEFLATE INTERFACE IMPORTED)
target_include_directories(PkgConfig::LIBDEFLATE INTERFACE ${BW_LIBDEFLATE_INCLUDE})
target_link_libraries(PkgConfig::LIBDEFLATE INTERFACE ${BW_LIBDEFLATE_LIBRARY})

find_path(BW_XXHASH_INCLUDE xxhash.h REQUIRED)
find_library(BW_XXHASH_LIBRARY NAMES libxxhash.a xxhash REQUIRED)
add_library(PkgConfig::XXHASH INTERFACE IMPORTED)
target_include_directories(PkgConfig::XXHASH INTERFACE ${BW_XXHASH_INCLUDE})
target_link_libraries(PkgConfig::XXHASH INTERFACE ${BW_XXHASH_LIBRARY})

find_path(BW_CLI11_INCLUDE CLI/CLI.hpp REQUIRED)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 INTERFACE ${BW_CLI11_INCLUDE})

# The tools and tests run under Wine; say so once when it is missing.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(STATUS "Wine not found: the Windows programs build, but CTest cannot run them here")
endif()
