# Sets epoch to the time every download's files carry: SOURCE_DATE_EPOCH, or
# else the time of the last commit of CPACK_VELMORA_SOURCE_DIR.
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(epoch STREQUAL "")
    execute_process(COMMAND git -C "${CPACK_VELMORA_SOURCE_DIR}" log -1 --format=%ct
        OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE git_failed)
    if(git_failed OR epoch STREQUAL "")
        message(FATAL_ERROR "no SOURCE_DATE_EPOCH and no commit in ${CPACK_VELMORA_SOURCE_DIR} to take a time from")
    endif()
endif()
