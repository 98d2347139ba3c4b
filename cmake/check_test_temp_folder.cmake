# A test that CTest starts has the build's folder for temporary files in TMPDIR and TEST_TMPDIR,
# and the folder is there, open to every user as /tmp is.
#   cmake -DEXPECTED=<build>/test-tmp -P check_test_temp_folder.cmake
foreach(variable TMPDIR TEST_TMPDIR)
  if(NOT "$ENV{${variable}}" STREQUAL "${EXPECTED}")
    message(FATAL_ERROR "${variable} is '$ENV{${variable}}', not ${EXPECTED}")
  endif()
endforeach()
if(NOT IS_DIRECTORY "${EXPECTED}")
  message(FATAL_ERROR "${EXPECTED} is not there")
endif()
execute_process(COMMAND stat -c %a "${EXPECTED}" OUTPUT_VARIABLE mode OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT mode STREQUAL "1777")
  message(FATAL_ERROR "${EXPECTED} has mode ${mode}, not 1777")
endif()
