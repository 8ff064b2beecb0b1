# Makes every recording of recordings.tsv into the program folder at build time.
# The generator only remakes rows whose text (or the generator itself) changed; each
# WAV is an output of the command, so a deleted file is made again by the next build.
# The Windows build takes the Linux build's recordings (CLATTERBOX_LINUX_BUILD), the
# same files, since the generator's voice and effects run only on Linux.

set(CB_RECORDINGS_TABLE ${CMAKE_CURRENT_LIST_DIR}/recordings.tsv)
set(CB_RECORDINGS_GENERATOR ${CMAKE_CURRENT_LIST_DIR}/generate.py)

# A new row in the table means a new output file: configure again when it changes.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CB_RECORDINGS_TABLE})

# The names are the first column of every row but the header. The rows are read whole
# and matched with a regular expression, because a CMake list would split them at any
# semicolon in a recipe.
file(READ ${CB_RECORDINGS_TABLE} cb_recordings_text)
string(REGEX MATCHALL "\n[^\t\n#][^\t\n]*\t" cb_recordings_names "${cb_recordings_text}")
set(CB_RECORDING_FILES "")
set(CB_RECORDING_SOURCES "")
foreach(cb_name IN LISTS cb_recordings_names)
  string(STRIP "${cb_name}" cb_name)
  list(APPEND CB_RECORDING_FILES ${CMAKE_BINARY_DIR}/bin/${cb_name}.wav)
  list(APPEND CB_RECORDING_SOURCES ${CLATTERBOX_LINUX_BUILD}/bin/${cb_name}.wav)
endforeach()

if(WIN32)
  if(NOT CLATTERBOX_LINUX_BUILD)
    message(WARNING "CLATTERBOX_LINUX_BUILD names no Linux build to take the recordings from; "
                    "the programs will build but find no sounds.")
    return()
  endif()
  add_custom_command(
    OUTPUT ${CB_RECORDING_FILES}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CB_RECORDING_SOURCES} ${CMAKE_BINARY_DIR}/bin
    DEPENDS ${CB_RECORDING_SOURCES}
    COMMENT "Copying the recordings from the Linux build"
    VERBATIM)
  add_custom_target(recordings ALL DEPENDS ${CB_RECORDING_FILES})
  if(TARGET clatterbox)
    add_dependencies(clatterbox recordings)
  endif()
  return()
endif()

find_package(Python3 COMPONENTS Interpreter)
find_program(CB_FLITE flite)
find_program(CB_SOX sox)
if(NOT Python3_Interpreter_FOUND OR NOT CB_FLITE OR NOT CB_SOX)
  message(WARNING "python3, flite and sox are needed to make the recordings (scripts/setup installs them); "
                  "the programs will build but find no sounds.")
  return()
endif()

add_custom_command(
  OUTPUT ${CB_RECORDING_FILES}
  COMMAND ${Python3_EXECUTABLE} ${CB_RECORDINGS_GENERATOR} ${CB_RECORDINGS_TABLE} ${CMAKE_BINARY_DIR}/bin
          --stamps ${CMAKE_BINARY_DIR}/recordings-stamps -j 2
  DEPENDS ${CB_RECORDINGS_TABLE} ${CB_RECORDINGS_GENERATOR}
  COMMENT "Making the recordings"
  VERBATIM)
add_custom_target(recordings ALL DEPENDS ${CB_RECORDING_FILES})

# The programs need their recordings beside them, and so do the tests that read them or
# start the programs: building any of these makes the recordings first.
foreach(cb_program clatterbox joystick)
  if(TARGET ${cb_program})
    add_dependencies(${cb_program} recordings)
  endif()
endforeach()
function(cb_recordings_before_tests)
  foreach(cb_test test_unit test_e2e test_earplayer)
    if(TARGET ${cb_test})
      add_dependencies(${cb_test} recordings)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL cb_recordings_before_tests)
