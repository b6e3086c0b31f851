# jdlv_test_environment(test [VAR=value ...])
#
# Gives the test a home, configuration, data, cache and runtime folder of its own in the build
# tree, and one locale, so that it reads and writes nothing of the user's (Qt's file dialog keeps
# its last folder in the user's configuration, the program its error log) and the user's locale
# changes no result. The test_homes fixture makes the folders afresh at the start of each run.
# The extra VAR=value entries are the test's own environment.
include_guard(GLOBAL)

set(JDLV_TEST_HOMES ${CMAKE_BINARY_DIR}/test-homes CACHE INTERNAL "")
set(JDLV_TEST_HOME_LIST ${CMAKE_BINARY_DIR}/test-homes.list CACHE INTERNAL "")
file(WRITE ${JDLV_TEST_HOME_LIST} "")
add_test(NAME test_homes COMMAND ${CMAKE_CURRENT_LIST_DIR}/test-homes.sh ${JDLV_TEST_HOMES}
                                 ${JDLV_TEST_HOME_LIST})
set_tests_properties(test_homes PROPERTIES FIXTURES_SETUP test_homes)
function(jdlv_test_environment name)
  set(home ${JDLV_TEST_HOMES}/${name})
  file(APPEND ${JDLV_TEST_HOME_LIST} "${name}\n")
  set(environment HOME=${home}/home XDG_CONFIG_HOME=${home}/config XDG_DATA_HOME=${home}/data
                  XDG_CACHE_HOME=${home}/cache XDG_RUNTIME_DIR=${home}/runtime
                  # LANGUAGE empty: the messages' language follows LC_ALL alone.
                  LANG=C.UTF-8 LC_ALL=C.UTF-8 LANGUAGE= ${ARGN})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED test_homes
                                          ENVIRONMENT "${environment}")
endfunction()

# No test left out, whoever adds one.
add_test(NAME every_test_in_its_own_folders
         COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DROOT=${JDLV_TEST_HOMES}
                 -P ${CMAKE_CURRENT_LIST_DIR}/CheckTestEnvironment.cmake)
jdlv_test_environment(every_test_in_its_own_folders)
