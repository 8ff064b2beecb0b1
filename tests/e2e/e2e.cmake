# The real programs played by ear, and the sound device without a sound card. Each
# scenario starts the game on an X server of its own and waits in real time, so every
# test has a bounded time of its own and the programs it starts are built first.

# The ear and the hands shared by the scenarios, the player by ear and its test: the game
# started on an X server of its own, its capture, the listening, and the player, who types
# its keys through XTest.
pkg_check_modules(XTST REQUIRED IMPORTED_TARGET xtst x11)
set(cb_e2e_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(cbe2e STATIC ${cb_e2e_dir}/harness.cpp ${cb_e2e_dir}/process.cpp ${cb_e2e_dir}/capture.cpp
  ${cb_e2e_dir}/listen.cpp ${cb_e2e_dir}/player/earplayer.cpp ${cb_e2e_dir}/player/hearing.cpp
  ${cb_e2e_dir}/player/field.cpp ${cb_e2e_dir}/player/keys.cpp)
target_link_libraries(cbe2e PUBLIC cbaudio cbreal PkgConfig::XTST GTest::gtest)
target_include_directories(cbe2e PUBLIC ${CMAKE_SOURCE_DIR}/tests)
add_dependencies(cbe2e clatterbox)

file(GLOB cb_e2e_sources CONFIGURE_DEPENDS ${cb_e2e_dir}/*_test.cpp ${cb_e2e_dir}/player/*_test.cpp)
list(REMOVE_ITEM cb_e2e_sources ${cb_e2e_dir}/earplayer_test.cpp)
add_executable(test_e2e ${cb_e2e_sources})
target_link_libraries(test_e2e PRIVATE cbe2e cbtestmain GTest::gmock)
# The package test packs every installed program, manual page and changelog.
foreach(cb_packed joystick brindle scoreserver clatterbox-message manpages changelog)
  if(TARGET ${cb_packed})
    add_dependencies(test_e2e ${cb_packed})
  endif()
endforeach()
gtest_discover_tests(test_e2e
  DISCOVERY_TIMEOUT 60
  PROPERTIES
    ENVIRONMENT "CLATTERBOX_SOURCE=${CMAKE_SOURCE_DIR}"
    ENVIRONMENT_MODIFICATION "CLATTERBOX_BIN=set:${CMAKE_BINARY_DIR}/bin"
    TIMEOUT 600
    LABELS e2e)

# The player by ear against its goal: one run of five minutes, alone on the machine, as
# it hears in real time and a busy machine would make it late.
add_executable(test_earplayer ${cb_e2e_dir}/earplayer_test.cpp)
target_link_libraries(test_earplayer PRIVATE cbe2e cbtestmain)
gtest_discover_tests(test_earplayer
  DISCOVERY_TIMEOUT 60
  PROPERTIES
    ENVIRONMENT_MODIFICATION "CLATTERBOX_BIN=set:${CMAKE_BINARY_DIR}/bin"
    RUN_SERIAL TRUE
    TIMEOUT 900
    LABELS e2e)

# The player by ear as a program of its own, for long runs and the figures of bench/.
add_executable(earplayer ${cb_e2e_dir}/player/main.cpp)
target_link_libraries(earplayer PRIVATE cbe2e)

# The Windows build's game under Wine, played by the same ear: a Linux program, which the
# Windows build's tests run (tests/win/win.cmake) with its program folder and Wine.
add_executable(test_wine_game ${cb_e2e_dir}/wine/game_test.cpp)
target_link_libraries(test_wine_game PRIVATE cbe2e cbtestmain)
