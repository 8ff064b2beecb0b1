# One test program per folder of tests; each folder names what it links.

# cb_test_folder(<folder> <libraries>... [TIMEOUT <seconds>]): the program test_<folder>
# of tests/<folder>/*.cpp and the shared support (tests/support), each of its tests
# labelled <folder>. A test folder takes every source in it, so that a new test file
# is never left out of its program.
function(cb_test_folder folder)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "TIMEOUT" "")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target test_${folder})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_UNPARSED_ARGUMENTS} cbtestsupport cbtestmain
                                          GTest::gtest GTest::gmock)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  set(properties
    ENVIRONMENT "CLATTERBOX_SOURCE=${CMAKE_SOURCE_DIR}"
    ENVIRONMENT_MODIFICATION "CLATTERBOX_BIN=set:${CMAKE_BINARY_DIR}/bin"
    LABELS ${folder})
  if(DEFINED ARG_TIMEOUT)
    list(APPEND properties TIMEOUT ${ARG_TIMEOUT})
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()

# The sanitizer build takes only the function, for its soak test.
if(CLATTERBOX_SANITIZE)
  return()
endif()

cb_test_folder(unit cbaudio cbscoreboard cbjoymap cbfake)  # formats, codecs, tables, the fake itself
cb_test_folder(game cbgame cbfake)              # scenarios on the fake backend
cb_test_folder(real cbreal cbgame cbfake PkgConfig::SNDFILE)  # real sound, input, HTTP, settings; the joystick in a real game; own sounds
cb_test_folder(scoreboard cbgame cbfake cbreal cbserver) # client against the real server, the server's rules
if(TARGET cbtool)
  cb_test_folder(tool cbtesttool)               # the joystick tool, offscreen
  # Full disks, read-only folders, killed writes, bad servers and bad recordings, met by the
  # game and by the tool.
  cb_test_folder(faults cbgame cbfake cbreal cbtesttool)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/e2e/e2e.cmake)  # the real programs under Xvfb, by ear
include(${CMAKE_CURRENT_LIST_DIR}/a11y/a11y.cmake)  # the real programs as a screen reader meets them
include(${CMAKE_CURRENT_LIST_DIR}/web/web.cmake)    # the score server's web pages in headless Chromium
cb_test_folder(soak cbgame cbfake)              # thousands of random games from the main menu
