# The Windows packages, made from the program folder once the game is built: the installer
# (NSIS) and the portable zip, in packages/ of the build folder (make-packages says what
# they carry).
if(NOT TARGET clatterbox)
  return()
endif()
find_program(CB_MAKENSIS makensis REQUIRED)
find_program(CB_ZIP zip REQUIRED)

set(CB_WINDOWS_PACKAGES ${CMAKE_BINARY_DIR}/packages)
set(CB_WINDOWS_SETUP ${CB_WINDOWS_PACKAGES}/Clatterbox-${CB_VERSION}-setup.exe)
set(cb_package_programs $<TARGET_FILE:clatterbox>)
if(TARGET joystick)
  list(APPEND cb_package_programs $<TARGET_FILE:joystick>)
endif()
add_custom_command(
  OUTPUT ${CB_WINDOWS_SETUP} ${CB_WINDOWS_PACKAGES}/Clatterbox-${CB_VERSION}-windows-x64.zip
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/make-packages ${CMAKE_BINARY_DIR}/bin ${PROJECT_SOURCE_DIR} ${CB_VERSION}
          ${CB_WINDOWS_PACKAGES} ${CLATTERBOX_WIN_DEPS}/share/licenses
  DEPENDS ${cb_package_programs} ${CMAKE_CURRENT_LIST_DIR}/make-packages ${CMAKE_CURRENT_LIST_DIR}/clatterbox.nsi
          ${CMAKE_CURRENT_LIST_DIR}/README.txt ${PROJECT_SOURCE_DIR}/LICENSE
  COMMENT "Making the Windows installer and zip"
  VERBATIM)
add_custom_target(windows-packages ALL DEPENDS ${CB_WINDOWS_SETUP})
