# The real programs played by ear, and the sound device without a sound card. Each
# scenario starts the game on an X server of its own and waits in real time, so every
# test has a bounded time of its own and the programs it starts are built first.

file(GLOB cb_e2e_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_executable(test_e2e ${cb_e2e_sources})
target_link_libraries(test_e2e PRIVATE cbaudio cbreal cbtestmain GTest::gtest GTest::gmock)
target_include_directories(test_e2e PRIVATE ${CMAKE_SOURCE_DIR}/tests)
add_dependencies(test_e2e clatterbox)
gtest_discover_tests(test_e2e
  DISCOVERY_TIMEOUT 60
  PROPERTIES
    ENVIRONMENT "CLATTERBOX_SOURCE=${CMAKE_SOURCE_DIR}"
    ENVIRONMENT_MODIFICATION "CLATTERBOX_BIN=set:${CMAKE_BINARY_DIR}/bin"
    TIMEOUT 600
    LABELS e2e)
