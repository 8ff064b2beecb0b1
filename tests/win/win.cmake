# The same game on both systems: the soak's sound log of the same seeds from the Linux
# build (CLATTERBOX_LINUX_BUILD, which scripts/setup passes) and from this build under Wine.
if(CLATTERBOX_LINUX_BUILD)
  add_test(NAME win.same_sound_log
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/same_sound_log.sh ${CLATTERBOX_LINUX_BUILD}/bin/test_soak
            $<TARGET_FILE:test_soak> ${CMAKE_SOURCE_DIR} 1 2 3)
  string(REPLACE ";" " " cb_wine_command "${CMAKE_CROSSCOMPILING_EMULATOR}")
  set_tests_properties(win.same_sound_log PROPERTIES ENVIRONMENT "CB_WINE=${cb_wine_command}" LABELS win)

  # The real game under Wine on an X server of its own, typed into with xdotool and heard
  # from its mix by the Linux build's ear (tests/e2e/wine).
  if(TARGET clatterbox)
    add_test(NAME win.real_game COMMAND ${CLATTERBOX_LINUX_BUILD}/bin/test_wine_game)
    # Passed only when the game was played: skipped, it would say nothing.
    set_tests_properties(win.real_game PROPERTIES
      ENVIRONMENT "CB_WINE=${cb_wine_command};CLATTERBOX_BIN=${CMAKE_BINARY_DIR}/bin"
      TIMEOUT 400 LABELS win PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] 1 test\\.")
  endif()
endif()

# The scoreboard's client through WinHTTP against the Linux build's score server, which the
# wrapper starts on 127.0.0.1 and stops after.
if(CLATTERBOX_LINUX_BUILD)
  add_test(NAME win.score_client
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/with_score_server.sh ${CLATTERBOX_LINUX_BUILD}/bin/scoreserver
            ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:test_win> --gtest_filter=WindowsScoreClient.*)
  # Passed only when the test ran and passed: skipped, it would say nothing.
  set_tests_properties(win.score_client PROPERTIES LABELS win TIMEOUT 120
    PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] 1 test\\.")
endif()

# The installer installs, the installed game starts, the uninstaller leaves the player's files.
if(TARGET windows-packages)
  add_test(NAME win.installer COMMAND ${CMAKE_CURRENT_LIST_DIR}/installer.sh ${CB_WINDOWS_SETUP} ${CMAKE_BINARY_DIR}/wine)
  # It copies the build's Wine prefix, which the other tests write in meanwhile: it runs alone.
  set_tests_properties(win.installer PROPERTIES LABELS win TIMEOUT 600 RUN_SERIAL TRUE)
endif()
