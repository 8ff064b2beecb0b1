# The real programs played by ear, and the sound device without a sound card. Each
# scenario starts the game on an X server of its own and waits in real time, so every
# test has a bounded time of its own and the programs it starts are built first.

file(GLOB cb_e2e_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp ${CMAKE_CURRENT_LIST_DIR}/player/*.cpp)
list(FILTER cb_e2e_sources EXCLUDE REGEX "player/main\\.cpp$")
add_executable(test_e2e ${cb_e2e_sources})
# The player by ear types its keys through XTest.
pkg_check_modules(XTST REQUIRED IMPORTED_TARGET xtst x11)
target_link_libraries(test_e2e PRIVATE cbaudio cbreal cbtestmain PkgConfig::XTST GTest::gtest GTest::gmock)
target_include_directories(test_e2e PRIVATE ${CMAKE_SOURCE_DIR}/tests)
add_dependencies(test_e2e clatterbox)
# The package test packs every installed program and manual page.
foreach(cb_packed joystick brindle scoreserver clatterbox-message manpages)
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

# The player by ear as a program of its own, for long runs and the figures of bench/.
add_executable(earplayer ${CMAKE_CURRENT_LIST_DIR}/player/main.cpp ${CMAKE_CURRENT_LIST_DIR}/player/earplayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/player/hearing.cpp ${CMAKE_CURRENT_LIST_DIR}/player/field.cpp ${CMAKE_CURRENT_LIST_DIR}/player/keys.cpp ${CMAKE_CURRENT_LIST_DIR}/harness.cpp
  ${CMAKE_CURRENT_LIST_DIR}/process.cpp ${CMAKE_CURRENT_LIST_DIR}/capture.cpp ${CMAKE_CURRENT_LIST_DIR}/listen.cpp)
target_link_libraries(earplayer PRIVATE cbaudio cbreal PkgConfig::XTST GTest::gtest)
target_include_directories(earplayer PRIVATE ${CMAKE_SOURCE_DIR}/tests)
add_dependencies(earplayer clatterbox)
