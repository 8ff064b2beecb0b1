# One test program per folder of tests; each folder names what it links.

# cb_test_folder(<folder> <libraries>... [TIMEOUT <seconds>] [DISPLAY]): the program
# test_<folder> of tests/<folder>/*.cpp and the shared support (tests/support), each of its
# tests labelled <folder>. A test folder takes every source in it, so that a new test file
# is never left out of its program.
#
# For Windows the program leaves out the files of CB_LINUX_ONLY_TESTS, and runs under Wine
# as one test (a Wine process per test case would cost more than most cases take); with
# DISPLAY, on an X server of its own, for its windows.
function(cb_test_folder folder)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "DISPLAY" "TIMEOUT" "")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(WIN32)
    foreach(linux_only IN LISTS CB_LINUX_ONLY_TESTS)
      list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/tests/${linux_only})
    endforeach()
  endif()
  if(NOT sources)
    return()
  endif()
  set(target test_${folder})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_UNPARSED_ARGUMENTS} cbtestsupport cbtestmain
                                          GTest::gtest GTest::gmock)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  set(properties
    ENVIRONMENT "CLATTERBOX_SOURCE=${CB_TEST_SOURCE_DIR}"
    ENVIRONMENT_MODIFICATION "CLATTERBOX_BIN=set:${CB_TEST_BINARY_DIR}/bin"
    LABELS ${folder})
  if(DEFINED ARG_TIMEOUT)
    list(APPEND properties TIMEOUT ${ARG_TIMEOUT})
  endif()
  if(WIN32 AND ARG_DISPLAY)
    add_test(NAME win.${folder} COMMAND xvfb-run -a -s "-screen 0 1024x768x24"
                                        ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${target}>)
    set_tests_properties(win.${folder} PROPERTIES ${properties})
  elseif(WIN32)
    add_test(NAME win.${folder} COMMAND ${target})
    set_tests_properties(win.${folder} PROPERTIES ${properties})
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
  endif()
endfunction()

# The source and build folders as the test programs see them. Under Wine the host's root
# is drive Z:, and the recordings are the Linux build's (making them needs flite and sox).
if(WIN32 AND CMAKE_CROSSCOMPILING)
  set(CLATTERBOX_LINUX_BUILD "" CACHE PATH "The Linux build folder, with the recordings and the soak to compare")
  set(CB_TEST_SOURCE_DIR Z:${CMAKE_SOURCE_DIR})
  set(CB_TEST_BINARY_DIR Z:${CLATTERBOX_LINUX_BUILD})
else()
  set(CB_TEST_SOURCE_DIR ${CMAKE_SOURCE_DIR})
  set(CB_TEST_BINARY_DIR ${CMAKE_BINARY_DIR})
endif()

# Tests that need what only Linux has (a FIFO, coreutils, awk, fork and wait), left out of
# the Windows build.
set(CB_LINUX_ONLY_TESTS
  unit/base64_test.cpp        # compares with coreutils' base64
  unit/brindle_test.cpp       # runs the brindle program with posix_spawn
  unit/idle_report_test.cpp   # runs the benchmark's awk report
  unit/read_whole_file_test.cpp  # a FIFO; tests/win checks the Windows reader
)

# The sanitizer build takes only the function, for its soak test.
if(CLATTERBOX_SANITIZE)
  return()
endif()

# Windows: the formats and the game on the fake machine, the soak, the Windows backend,
# each under Wine; and the soak's sound log, the same bytes as the Linux build's.
if(WIN32)
  cb_test_folder(unit cbaudio cbscoreboard cbjoymap cbfake)
  cb_test_folder(game cbgame cbfake)
  cb_test_folder(soak cbgame cbfake)
  cb_test_folder(win cbsystem cbscoreboard cbfake ws2_32)
  include(${CMAKE_CURRENT_LIST_DIR}/win/win.cmake OPTIONAL)
  # The joystick tool's dialog, driven in its own process with real keyboard input.
  if(TARGET cbtool)
    cb_test_folder(wintool cbtool cbfake DISPLAY TIMEOUT 300)
    set_property(TEST win.wintool APPEND PROPERTY LABELS win)
  endif()
  # The real tool under Wine, its keys typed with xdotool, the tones from the Linux build.
  if(TARGET joystick AND CLATTERBOX_LINUX_BUILD)
    string(REPLACE ";" " " cb_wine_command "${CMAKE_CROSSCOMPILING_EMULATOR}")
    add_test(NAME win.real_tool
      COMMAND xvfb-run -a -s "-screen 0 1024x768x24" ${CMAKE_CURRENT_LIST_DIR}/wintool/real_tool.sh
              $<TARGET_FILE:joystick> ${CLATTERBOX_LINUX_BUILD}/bin)
    set_tests_properties(win.real_tool PROPERTIES ENVIRONMENT "CB_WINE=${cb_wine_command}" LABELS "wintool;win"
                                                  TIMEOUT 120)
  endif()
  # The tests with windows share the prefix's one desktop, whose foreground window takes the
  # keys: one at a time, or one's keys would go to another's window.
  foreach(cb_window_test win.real_game win.wintool win.real_tool)
    if(TEST ${cb_window_test})
      set_property(TEST ${cb_window_test} PROPERTY RESOURCE_LOCK wine_desktop)
    endif()
  endforeach()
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
