# Installing like a Linux game (cmake --install) and the Debian packages made from that
# install (cpack): "clatterbox" with the game, its joystick tool, brindle and the
# recordings; "clatterbox-scoreserver" with the score server.
#
#   games/clatterbox, clatterbox-joystick, clatterbox-brindle,
#       clatterbox-message                                     (package clatterbox)
#   bin/clatterbox-scoreserver                                 (package clatterbox-scoreserver)
#   share/clatterbox/          the recordings and clatterbox-alsoft.conf
#   share/applications/, share/metainfo/, share/icons/hicolor/scalable/apps/
#   share/man/man6 (the game's programs), man1 (the server)    one page each, from its --help
#   share/doc/<package>/copyright, changelog.gz                (the changelog from NEWS.md)
#   lib/systemd/system/clatterbox-scoreserver.service          (when the source tree has it)
#
# Installed, the game finds its recordings in share/clatterbox, seen from games/
# (platform/CMakeLists.txt), and keeps every file it writes in the player's own data folder
# (platform/posix/real_files.cpp).

# Who makes the packages: their Maintainer field and their changelog's signature. A
# packager who builds packages for others puts their own name and address here
# (-DCLATTERBOX_MAINTAINER="Name <address>").
set(CLATTERBOX_MAINTAINER "Clatterbox Packaging Team <packaging@clatterbox.example.org>" CACHE STRING
    "The Maintainer of the Debian packages: Name <address>")

# Installing and packaging take what the build made; they never start a build of everything
# (tests included) themselves.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CB_SHIPPED_DIR ${CMAKE_INSTALL_DATADIR}/clatterbox)

# The programs keep their build-tree names, by which the tests start them, and are
# installed under names that cannot clash with other programs in bin/.
set(CB_INSTALLED_PROGRAMS
  # target     installed name           component  man section  what it is
  "clatterbox|clatterbox|game|6|an audio game played entirely by ear"
  "joystick|clatterbox-joystick|game|6|the joystick set-up tool of Clatterbox"
  "brindle|clatterbox-brindle|game|6|scramble Clatterbox recordings into the .brindle form and back"
  # the game's message helper, which the game starts from its own folder
  "clatterbox-message|clatterbox-message|game|6|the message window of Clatterbox"
  "scoreserver|clatterbox-scoreserver|server|1|the online score server of Clatterbox")

find_program(CB_HELP2MAN help2man)
find_program(CB_GZIP gzip)
set(cb_man_pages "")
foreach(cb_entry IN LISTS CB_INSTALLED_PROGRAMS)
  string(REPLACE "|" ";" cb_entry "${cb_entry}")
  list(GET cb_entry 0 cb_target)
  list(GET cb_entry 1 cb_name)
  list(GET cb_entry 2 cb_component)
  list(GET cb_entry 3 cb_section)
  list(GET cb_entry 4 cb_what)
  if(NOT TARGET ${cb_target})
    continue()
  endif()
  if(cb_component STREQUAL "game")
    set(cb_destination ${CB_INSTALL_GAMESDIR})
  else()
    set(cb_destination ${CMAKE_INSTALL_BINDIR})
  endif()
  install(PROGRAMS $<TARGET_FILE:${cb_target}> DESTINATION ${cb_destination}
          RENAME ${cb_name} COMPONENT ${cb_component})
  # A renamed program is installed as a file, which "install/strip" and the packages'
  # stripping do not reach by themselves.
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${cb_destination}/${cb_name}\")
  endif()" COMPONENT ${cb_component})

  # The manual page, from the program's --help, run under its installed name.
  if(CB_HELP2MAN AND CB_GZIP)
    set(cb_page ${CMAKE_BINARY_DIR}/man/${cb_name}.${cb_section}.gz)
    add_custom_command(
      OUTPUT ${cb_page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man/programs
      COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:${cb_target}> ${CMAKE_BINARY_DIR}/man/programs/${cb_name}
      COMMAND ${CB_HELP2MAN} --no-info --no-discard-stderr --section ${cb_section} --name "${cb_what}"
              --version-string ${CB_VERSION} --output ${CMAKE_BINARY_DIR}/man/${cb_name}.${cb_section}
              ${CMAKE_BINARY_DIR}/man/programs/${cb_name}
      COMMAND ${CB_GZIP} -n -9 -f ${CMAKE_BINARY_DIR}/man/${cb_name}.${cb_section}
      DEPENDS ${cb_target}
      COMMENT "Making the manual page of ${cb_name}"
      VERBATIM)
    list(APPEND cb_man_pages ${cb_page})
    install(FILES ${cb_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${cb_section} COMPONENT ${cb_component})
  endif()
endforeach()
if(cb_man_pages)
  add_custom_target(manpages ALL DEPENDS ${cb_man_pages})
endif()

install(FILES ${CB_RECORDING_FILES} ${CMAKE_BINARY_DIR}/bin/clatterbox-alsoft.conf
        DESTINATION ${CB_SHIPPED_DIR} COMPONENT game)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/org.clatterbox.Clatterbox.desktop
              ${CMAKE_CURRENT_LIST_DIR}/org.clatterbox.Joystick.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/org.clatterbox.Clatterbox.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT game)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/org.clatterbox.Clatterbox.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT game)

# Each package's copyright file and changelog, where Debian keeps them. The changelog is
# NEWS.md in the form of a Debian changelog, compressed without a time stamp.
find_package(Python3 COMPONENTS Interpreter)
set(cb_changelog ${CMAKE_BINARY_DIR}/doc/changelog)
if(Python3_Interpreter_FOUND AND CB_GZIP)
  add_custom_command(
    OUTPUT ${cb_changelog}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/news.py changelog ${PROJECT_SOURCE_DIR}/NEWS.md
            ${cb_changelog} --source clatterbox --maintainer ${CLATTERBOX_MAINTAINER} --version ${CB_VERSION}
    COMMAND ${CB_GZIP} -n -9 -f ${cb_changelog}
    DEPENDS ${PROJECT_SOURCE_DIR}/NEWS.md ${CMAKE_CURRENT_LIST_DIR}/news.py
    COMMENT "Making the packages' changelog from NEWS.md"
    VERBATIM)
  add_custom_target(changelog ALL DEPENDS ${cb_changelog}.gz)
  foreach(cb_package_component "clatterbox|game" "clatterbox-scoreserver|server")
    string(REPLACE "|" ";" cb_package_component "${cb_package_component}")
    list(GET cb_package_component 0 cb_package)
    list(GET cb_package_component 1 cb_component)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${cb_changelog}.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${cb_package} COMPONENT ${cb_component})
  endforeach()
endif()

# The score server's systemd unit, for operators who run it as a service.
if(EXISTS ${CMAKE_SOURCE_DIR}/server/clatterbox-scoreserver.service)
  install(FILES ${CMAKE_SOURCE_DIR}/server/clatterbox-scoreserver.service
          DESTINATION lib/systemd/system COMPONENT server)
endif()

# The manifests a desktop and a software centre read must pass their validators.
if(BUILD_TESTING)
  find_program(CB_DESKTOP_VALIDATE desktop-file-validate)
  find_program(CB_APPSTREAMCLI appstreamcli)
  if(CB_DESKTOP_VALIDATE AND CB_APPSTREAMCLI)
    add_test(NAME packaging.desktop_entries
             COMMAND ${CB_DESKTOP_VALIDATE} ${CMAKE_CURRENT_LIST_DIR}/org.clatterbox.Clatterbox.desktop
                     ${CMAKE_CURRENT_LIST_DIR}/org.clatterbox.Joystick.desktop)
    add_test(NAME packaging.metainfo
             COMMAND ${CB_APPSTREAMCLI} validate --no-net ${CMAKE_CURRENT_LIST_DIR}/org.clatterbox.Clatterbox.metainfo.xml)
    set_tests_properties(packaging.desktop_entries packaging.metainfo PROPERTIES LABELS packaging)
    # desktop-file-validate ends well on warnings too; a warning is a fault here.
    set_tests_properties(packaging.desktop_entries PROPERTIES FAIL_REGULAR_EXPRESSION "error|warning")
  endif()
  # The software centre shows NEWS.md's latest release.
  if(Python3_Interpreter_FOUND)
    add_test(NAME packaging.news_in_metainfo
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/news.py appstream ${PROJECT_SOURCE_DIR}/NEWS.md
                     ${CMAKE_CURRENT_LIST_DIR}/org.clatterbox.Clatterbox.metainfo.xml)
    set_tests_properties(packaging.news_in_metainfo PROPERTIES LABELS packaging)
  endif()
  # Debian's package checker on both packages, made from this build.
  add_test(NAME packaging.lintian COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_packages.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(packaging.lintian PROPERTIES LABELS packaging TIMEOUT 900)
endif()

# --- Debian packages: cpack -G DEB in the build folder ---
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME clatterbox)
set(CPACK_PACKAGE_VENDOR "The Clatterbox developers")
set(CPACK_PACKAGE_CONTACT ${CLATTERBOX_MAINTAINER})
set(CPACK_PACKAGE_VERSION ${CB_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game server)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Control files readable by all and owned by root, as Debian's tools make them.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_GAME_PACKAGE_NAME clatterbox)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
# The tool's and the message helper's windows need Qt's platform plugins; speech-dispatcher
# speaks the game's messages.
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS "speech-dispatcher")
# The first line is the summary; the others, at most 79 characters, the description.
set(CPACK_COMPONENT_GAME_DESCRIPTION "audio game played entirely by ear
Walk a walled field and find the coins of each level by their positioned
sound, while a robot hunts you with rockets, shots and bombs. Every number,
event and menu is spoken. With a joystick set-up tool, the recordings and
brindle, which scrambles recordings into their .brindle form and back.")
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME clatterbox-scoreserver)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_COMPONENT_SERVER_DESCRIPTION "online score server of the audio game Clatterbox
Answers the game's score posts and top-ten requests over HTTP and keeps the
scores in SQLite (or PostgreSQL); an acknowledged score survives the server
being killed.")
# Packages made with SOURCE_DATE_EPOCH set (scripts/release) carry that time on every
# file, so that the same source gives the same bytes whenever it is packed.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/fixed_times.cmake)
include(CPack)
