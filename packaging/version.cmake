# The version of every program, package and manual page, from one place: the release tag
# ("v1.2.3") when the source is a checkout of one, else the ".tarball-version" file that
# scripts/release writes into a source tarball, else the version of project() above.
# CB_VERSION holds it; CB_VERSION_FROM says where it came from. It is read when the build
# is configured (a tag made later is seen at the next configure).

set(CB_VERSION ${PROJECT_VERSION})
set(CB_VERSION_FROM "project()")
if(EXISTS ${PROJECT_SOURCE_DIR}/.tarball-version)
  file(STRINGS ${PROJECT_SOURCE_DIR}/.tarball-version cb_tarball_version LIMIT_COUNT 1)
  if(cb_tarball_version MATCHES "^[0-9]+(\\.[0-9]+)*$")
    set(CB_VERSION ${cb_tarball_version})
    set(CB_VERSION_FROM ".tarball-version")
  endif()
else()
  find_package(Git QUIET)
  if(GIT_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
    execute_process(COMMAND ${GIT_EXECUTABLE} describe --tags --exact-match --match "v[0-9]*" HEAD
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE cb_tag OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE cb_tag_result ERROR_QUIET)
    if(cb_tag_result EQUAL 0 AND cb_tag MATCHES "^v([0-9]+(\\.[0-9]+)*)$")
      set(CB_VERSION ${CMAKE_MATCH_1})
      set(CB_VERSION_FROM "tag ${cb_tag}")
    endif()
  endif()
endif()
message(STATUS "Clatterbox version ${CB_VERSION} (from ${CB_VERSION_FROM})")
