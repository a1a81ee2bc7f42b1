# --version and --help where no display is: each prints on standard output
# and ends with 0, without the toolkit trying to open the display.
#   cmake -DPROGRAM=<builder> -P no_display_test.cmake
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
foreach(option_and_text "--version;Brambleworth\\(R\\) v[0-9]" "--help;--build <str>" "-h;--no-splash")
  list(GET option_and_text 0 option)
  list(GET option_and_text 1 expected)
  execute_process(COMMAND "${PROGRAM}" ${option} RESULT_VARIABLE code OUTPUT_VARIABLE printed ERROR_VARIABLE said
                  TIMEOUT 60)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${option} ended with ${code}: ${said}")
  endif()
  if(NOT printed MATCHES "${expected}")
    message(FATAL_ERROR "${option} printed no '${expected}':\n${printed}")
  endif()
  message("${option}: ${printed}")
endforeach()
