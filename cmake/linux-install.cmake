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
