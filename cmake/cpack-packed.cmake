# Run by cpack (CPACK_POST_BUILD_SCRIPTS) once a generator has made its
# download. libarchive writes a zip's entries in the file system's order,
# with local times and the owner's ids: the zip is written again, its entries
# sorted, each with the commit's time in UTC and its mode, and nothing more.
if(CPACK_GENERATOR STREQUAL "ZIP")
    include(${CMAKE_CURRENT_LIST_DIR}/source-date.cmake)
    foreach(package IN LISTS CPACK_PACKAGE_FILES)
        execute_process(COMMAND python3 "${CPACK_VELMORA_SOURCE_DIR}/cmake/zip-sorted.py" "${package}" "${epoch}"
            RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "could not write ${package} again in order")
        endif()
    endforeach()
endif()
