# The score server's web pages in a real browser: Debian's headless Chromium driven through
# its DevTools protocol by a Node.js script, with the npm packages that tests/web/package.json
# pins (scripts/setup installs them in tests/web/node_modules).
find_program(CB_NODE node)
if(TARGET scoreserver AND CB_NODE)
  # pages: in Chromium; http: the answers' headers, the cache, the limits and the setting.
  foreach(cb_web_test pages http)
    add_test(NAME web.${cb_web_test}
             COMMAND ${CB_NODE} --test-reporter=spec ${CMAKE_CURRENT_LIST_DIR}/${cb_web_test}_test.mjs)
    set_tests_properties(web.${cb_web_test} PROPERTIES
      LABELS web TIMEOUT 600
      ENVIRONMENT "CLATTERBOX_BIN=${CMAKE_BINARY_DIR}/bin")
  endforeach()
endif()
