# The screen reader's view: the real programs on a private X server (each test starts its
# own; a display the suite runs on is hidden from them), a private session bus (the
# accessibility bus starts on it as on a desktop, its socket in the private runtime folder
# that with-speechd makes) and a private speech-dispatcher, read through AT-SPI with
# pyatspi (Debian's, hence the system's python3).

# cb_a11y_test(<name> <script>): runs tests/a11y/<script>; what speech-dispatcher was asked
# to say goes to a11y/<name>.spoken in the build folder.
function(cb_a11y_test name script)
  add_test(NAME a11y.${name}
    COMMAND env -u DISPLAY
            ${CMAKE_SOURCE_DIR}/tests/support/with-speechd ${CMAKE_BINARY_DIR}/a11y/${name}.spoken
            dbus-run-session -- /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/${script})
  set_tests_properties(a11y.${name} PROPERTIES
    LABELS a11y TIMEOUT 180
    ENVIRONMENT "CLATTERBOX_BIN=${CMAKE_BINARY_DIR}/bin")
endfunction()

if(TARGET clatterbox-message)
  cb_a11y_test(game_messages game_messages_test.py)
endif()

if(TARGET joystick)
  # The tool with a virtual game controller: SDL's own, attached by a preloaded shim.
  add_library(virtual_pad_preload MODULE ${CMAKE_CURRENT_LIST_DIR}/virtual_pad_preload.cpp)
  target_link_libraries(virtual_pad_preload PRIVATE PkgConfig::SDL2 ${CMAKE_DL_LIBS})
  cb_a11y_test(joystick_tool joystick_tool_test.py)
  set_property(TEST a11y.joystick_tool APPEND PROPERTY ENVIRONMENT
    "CLATTERBOX_PAD_PRELOAD=$<TARGET_FILE:virtual_pad_preload>")
endif()
