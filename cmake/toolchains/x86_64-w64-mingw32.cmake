# Cross build for 64-bit Windows with mingw-w64 (posix thread model, so that
# std::thread and std::mutex work), run under Wine by CTest. The C and C++
# run-time support libraries are linked in, so the programs and libraries need
# nothing beside them but Windows itself.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BW_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BW_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BW_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BW_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${BW_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${BW_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

# The third-party libraries built by scripts/deps-windows.sh.
get_filename_component(BW_WINDOWS_DEPS "${CMAKE_CURRENT_LIST_DIR}/../../build/windows-deps" ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH /usr/${BW_MINGW_TRIPLE} ${BW_WINDOWS_DEPS})
# wxWidgets for MSW, from the same script; the builder finds it through its
# own wx-config (the host's would name the GTK build).
get_filename_component(BW_WINDOWS_WX "${CMAKE_CURRENT_LIST_DIR}/../../build/windows-wx" ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything static: no libgcc_s, libstdc++ or winpthread DLL to ship.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Programs built here run under Wine: CTest's test runs, and gtest_discover_tests.
find_program(BW_WINE NAMES wine wine64)
if(BW_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BW_WINE})
endif()
