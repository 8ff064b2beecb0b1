# The screen reader's view: the real programs on a private X server with a private session
# bus (the accessibility bus starts on it as on a desktop) and a private speech-dispatcher,
# read through AT-SPI with pyatspi (Debian's, hence the system's python3).

# cb_a11y_test(<name> <script>): runs tests/a11y/<script>; what speech-dispatcher was asked
# to say goes to a11y/<name>.spoken in the build folder.
function(cb_a11y_test name script)
  add_test(NAME a11y.${name}
    COMMAND xvfb-run -a -s "-screen 0 1024x768x24 -noreset"
            dbus-run-session --
            ${CMAKE_SOURCE_DIR}/tests/support/with-speechd ${CMAKE_BINARY_DIR}/a11y/${name}.spoken
            /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/${script})
  set_tests_properties(a11y.${name} PROPERTIES
    LABELS a11y TIMEOUT 180
    ENVIRONMENT "CLATTERBOX_BIN=${CMAKE_BINARY_DIR}/bin")
endfunction()

if(TARGET clatterbox-message)
  cb_a11y_test(game_messages game_messages_test.py)
endif()
