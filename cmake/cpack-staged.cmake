# Run by cpack (CPACK_PRE_BUILD_SCRIPTS) once a generator's files are staged,
# before it packs them, so that two builds of one commit give the same
# download:
# - every staged file and folder takes the commit's time (SOURCE_DATE_EPOCH,
#   else the source's last commit), which the zip's entries and the files
#   setup writes then carry, not the time of the build;
# - for the installer, the lists of what setup writes and what the
#   uninstaller removes, made from whatever the install staged, in one fixed
#   order (velmora-files.nsh beside the installer's script).
set(staged "${CPACK_TEMPORARY_DIRECTORY}")
include(${CMAKE_CURRENT_LIST_DIR}/source-date.cmake)
execute_process(COMMAND find "${staged}" -exec touch -h -d "@${epoch}" {} +
    RESULT_VARIABLE touch_failed)
if(touch_failed)
    message(FATAL_ERROR "could not set the times of ${staged}")
endif()

if(CPACK_GENERATOR STREQUAL "NSIS")
    file(GLOB_RECURSE files RELATIVE "${staged}" LIST_DIRECTORIES false "${staged}/*")
    file(GLOB_RECURSE entries RELATIVE "${staged}" LIST_DIRECTORIES true "${staged}/*")
    set(folders "")
    foreach(entry IN LISTS entries)
        if(IS_DIRECTORY "${staged}/${entry}")
            list(APPEND folders "${entry}")
        endif()
    endforeach()
    list(SORT files)
    list(SORT folders)
    # Setup: each folder's files after its SetOutPath.
    set(install "!macro VELMORA_INSTALL_FILES\n")
    foreach(folder IN LISTS folders ITEMS "")
        string(REPLACE "/" "\\" windows_folder "${folder}")
        set(out "$INSTDIR")
        if(NOT folder STREQUAL "")
            string(APPEND out "\\${windows_folder}")
        endif()
        string(APPEND install "    SetOutPath \"${out}\"\n")
        foreach(file IN LISTS files)
            get_filename_component(parent "${file}" DIRECTORY)
            if(parent STREQUAL folder)
                string(REPLACE "/" "\\" windows_file "${file}")
                string(APPEND install "    File \"\${INST_DIR}\\${windows_file}\"\n")
            endif()
        endforeach()
    endforeach()
    string(APPEND install "    SetOutPath \"$INSTDIR\"\n!macroend\n")
    # The uninstaller: the files, then the folders deepest first.
    set(delete "!macro VELMORA_DELETE_FILES\n")
    foreach(file IN LISTS files)
        string(REPLACE "/" "\\" windows_file "${file}")
        string(APPEND delete "    Delete \"$INSTDIR\\${windows_file}\"\n")
    endforeach()
    list(REVERSE folders)
    foreach(folder IN LISTS folders)
        string(REPLACE "/" "\\" windows_folder "${folder}")
        string(APPEND delete "    RMDir \"$INSTDIR\\${windows_folder}\"\n")
    endforeach()
    string(APPEND delete "!macroend\n")
    file(WRITE "${CPACK_TOPLEVEL_DIRECTORY}/velmora-files.nsh" "${install}${delete}")
endif()
