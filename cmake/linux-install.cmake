# What a Linux install carries beside the program, the desktop entry and the
# icons (ui/CMakeLists.txt): the Debian copyright, the changelog and the
# AppStream metainfo that software centres read. Each is the same bytes from
# the same commit: dates come from SOURCE_DATE_EPOCH, which the packaging
# scripts set to the commit's time (string(TIMESTAMP) reads it).
string(TIMESTAMP velmora_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP VELMORA_RELEASE_DATE "%Y-%m-%d" UTC)

set(velmora_changelog ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog)
file(WRITE ${velmora_changelog}.new
    "velmora (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
    "  * Velmora ${PROJECT_VERSION}.\n\n"
    " -- ${CPACK_PACKAGE_CONTACT}  ${velmora_changelog_date}\n")
file(COPY_FILE ${velmora_changelog}.new ${velmora_changelog} ONLY_IF_DIFFERENT)
find_program(VELMORA_GZIP gzip REQUIRED)
# -n: no name and no time in the header.
add_custom_command(OUTPUT ${velmora_changelog}.gz
    COMMAND ${VELMORA_GZIP} -9 -n -f -k ${velmora_changelog}
    DEPENDS ${velmora_changelog}
    COMMENT "Compressing the changelog")
add_custom_target(velmora_changelog ALL DEPENDS ${velmora_changelog}.gz)

configure_file(${PROJECT_SOURCE_DIR}/packaging/velmora.metainfo.xml.in
    ${CMAKE_CURRENT_BINARY_DIR}/packaging/org.example.velmora.metainfo.xml @ONLY)

include(GNUInstallDirs)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${velmora_changelog}.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velmora)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/org.example.velmora.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The manual pages, in English and in Russian, from velmora-cli's --help:
# the window's page says what it is and holds the command line's reference.
string(TIMESTAMP velmora_man_date "%Y-%m-%d" UTC)
set(velmora_man_pages "")
foreach(language en ru)
    foreach(program velmora velmora-cli)
        set(summary "")
        if(program STREQUAL "velmora" AND language STREQUAL "en")
            set(summary "Put eight special vehicles into the street traffic of GTA: Vice City")
        elseif(program STREQUAL "velmora")
            set(summary "Добавляет на улицы города 8 машин")
        endif()
        set(page ${CMAKE_CURRENT_BINARY_DIR}/man/${language}/${program}.1)
        add_custom_command(OUTPUT ${page}.gz
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man/${language}
            COMMAND ${CMAKE_COMMAND} -DHELP_FROM=$<TARGET_FILE:velmora-cli> -DNAME=${program}
                "-DSUMMARY=${summary}" -DLANGUAGE=${language} -DVERSION=${PROJECT_VERSION}
                -DDATE=${velmora_man_date} -DOUTPUT=${page}
                -P ${PROJECT_SOURCE_DIR}/cmake/man-page.cmake
            DEPENDS velmora-cli ${PROJECT_SOURCE_DIR}/cmake/man-page.cmake
            COMMENT "Writing the manual page ${language}/${program}.1")
        list(APPEND velmora_man_pages ${page}.gz)
        if(language STREQUAL "en")
            install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
        else()
            install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/${language}/man1)
        endif()
    endforeach()
endforeach()
add_custom_target(velmora_man_pages ALL DEPENDS ${velmora_man_pages})
