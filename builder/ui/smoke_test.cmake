# The builder as a publisher starts it, scripted: two small folders are made,
# the program analyses them, builds the archive and closes itself; the test
# passes when it ended well and the archive is there.
#   cmake -DPROGRAM=<builder> -DWORK=<scratch folder> [-DLAUNCHER=<list>] [-DWINE_PATHS=ON] -P smoke_test.cmake
# LAUNCHER runs before the program (xvfb-run, then wine for the Windows
# build); WINE_PATHS hands the program Windows paths (Z: is the root there);
# WINESERVER, when given, is waited for until the Wine session has ended.
file(REMOVE_RECURSE "${WORK}")
string(REPEAT "0123456789abcdef" 4096 shared)
file(WRITE "${WORK}/old/app.bin" "${shared}")
file(WRITE "${WORK}/new/app.bin" "${shared}changed tail")
file(WRITE "${WORK}/old/readme.txt" "first edition\n")
file(WRITE "${WORK}/new/readme.txt" "second edition, longer\n")
file(WRITE "${WORK}/new/sub/added.txt" "a file only the new version has\n")
set(archive "${WORK}/out/smoke.archive")

function(as_program_path out path)
  if(WINE_PATHS)
    string(REPLACE "/" "\\" path "Z:${path}")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()
as_program_path(source "${WORK}/old")
as_program_path(target "${WORK}/new")
as_program_path(archive_arg "${archive}")

execute_process(
  COMMAND ${LAUNCHER} "${PROGRAM}" --no-splash --memory-profile --source "${source}" --target "${target}"
          --build "${archive_arg}"
  RESULT_VARIABLE code OUTPUT_VARIABLE narration ERROR_VARIABLE said TIMEOUT 240)
if(WINESERVER)
  # The session ends with its display: the next run starts a fresh one.
  execute_process(COMMAND "${WINESERVER}" -w)
endif()
message("${said}")
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the builder ended with ${code}")
endif()
if(NOT EXISTS "${archive}")
  message(FATAL_ERROR "no archive at ${archive}")
endif()
file(SIZE "${archive}" size)
if(size LESS 100)
  message(FATAL_ERROR "the archive has only ${size} bytes")
endif()
message("archive built: ${size} bytes")
