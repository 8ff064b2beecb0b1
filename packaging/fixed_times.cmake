# Run by cpack once the packages' files are staged, before they are packed: with
# SOURCE_DATE_EPOCH set, every staged file and folder gets that time, so the packages hold
# no time of the build.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  return()
endif()
if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: $ENV{SOURCE_DATE_EPOCH}")
endif()
execute_process(COMMAND find "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" -exec touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" {} +
                RESULT_VARIABLE cb_touched)
if(NOT cb_touched EQUAL 0)
  message(FATAL_ERROR "could not set the staged files' times in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
