# What velmora.exe needs beside it on a player's machine: the Qt DLLs, the
# platform and style plugins, and the MinGW runtime, all stripped. Used by the
# install (and so by CPack's zip and installer). velmora-cli.exe, beside it,
# needs only Qt6Core.dll and the runtime of those.
install(TARGETS velmora velmora-cli RUNTIME DESTINATION .)

# Our licence, and the notices and licences of everything shipped with us.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES.txt
    DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/licenses/ DESTINATION licenses)

install(FILES
    $<TARGET_FILE:Qt6::Core>
    $<TARGET_FILE:Qt6::Gui>
    $<TARGET_FILE:Qt6::Widgets>
    DESTINATION .)
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)
# PNG, the only image format the program reads, is built into Qt Gui; the
# Russian translation is compiled into the program.

foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
        OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${runtime_path}" OR NOT EXISTS "${runtime_path}")
        message(FATAL_ERROR "MinGW runtime ${runtime} not found")
    endif()
    install(FILES ${runtime_path} DESTINATION .)
endforeach()

# Debian's DLLs carry their symbols (libstdc++ alone is 24 MB): strip them.
# strip writes a time into each PE header it rewrites, ours and Qt's: the
# commit's (SOURCE_DATE_EPOCH, else the last commit's), so that every build
# of it gives the same files.
install(CODE "
    set(CPACK_VELMORA_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/source-date.cmake\")
    set(ENV{SOURCE_DATE_EPOCH} \"\${epoch}\")
    file(GLOB_RECURSE velmora_binaries
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/*.dll\"
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/*.exe\")
    foreach(binary IN LISTS velmora_binaries)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${binary}\"
            RESULT_VARIABLE stripped)
        if(NOT stripped EQUAL 0)
            message(FATAL_ERROR \"could not strip \${binary}\")
        endif()
    endforeach()
")
