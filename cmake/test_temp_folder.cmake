# Every test that CTest runs gets the build's own folder for temporary files: TMPDIR (mktemp,
# std::filesystem::temp_directory_path, QDir::tempPath) and TEST_TMPDIR (GoogleTest) name
# <build>/test-tmp. What a test leaves when it is cut short (killed at its time-out, an
# interrupted run) stays there, never in /tmp; a test that ends removes what it made.
#
# CTest reads the file below before it starts any test, and a variable it sets there is part of
# the environment of every test it then starts: so the rule holds for every test of the run,
# whichever folder registers it and however (add_test, gtest_discover_tests). A test's own
# ENVIRONMENT property still wins.
#
# The folder is made as /tmp is (mode 1777, also when something else made it first): a test that runs as root and starts children as
# another user (nobody) gives them the same place to make their files in.
set(travon_test_tmp ${CMAKE_BINARY_DIR}/test-tmp)
file(WRITE ${CMAKE_BINARY_DIR}/test_temp_folder_env.cmake
     "execute_process(COMMAND mkdir -p [==[${travon_test_tmp}]==])\n"
     "execute_process(COMMAND chmod 1777 [==[${travon_test_tmp}]==])\n"
     "set(ENV{TMPDIR} [==[${travon_test_tmp}]==])\n"
     "set(ENV{TEST_TMPDIR} [==[${travon_test_tmp}]==])\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_BINARY_DIR}/test_temp_folder_env.cmake)
