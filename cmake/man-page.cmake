# Writes a manual page (roff) from a program's own --help in one language:
# cmake -DNAME=… -DSUMMARY=… -DLANGUAGE=en|ru -DVERSION=… -DDATE=…
#   -DOUTPUT=… [-DHELP_FROM=…] -P man-page.cmake
# HELP_FROM: the program whose --help the page holds (velmora-cli's for the
# window's page, whose own texts are the window). The page is gzip'd as
# Debian's are, with no name or time in its header.
execute_process(COMMAND ${HELP_FROM} --help --lang ${LANGUAGE}
    OUTPUT_VARIABLE help RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${HELP_FROM} --help --lang ${LANGUAGE} ended with ${result}")
endif()

# roff's own characters: a backslash, a minus, and a line that starts with a
# dot or an apostrophe.
function(roff text out)
    string(REPLACE "\\" "\\e" text "${text}")
    string(REPLACE "-" "\\-" text "${text}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

string(STRIP "${help}" help)
# No summary given: the help's first line says what the program is.
if(NOT SUMMARY)
    string(REGEX MATCH "^[^\n]*" SUMMARY "${help}")
    string(REGEX REPLACE "\\.$" "" SUMMARY "${SUMMARY}")
endif()
roff("${help}" help)
roff("${SUMMARY}" summary)
if(LANGUAGE STREQUAL "ru")
    set(description "ОПИСАНИЕ")
    set(name_title "НАЗВАНИЕ")
    set(see_also "СМОТРИТЕ ТАКЖЕ")
else()
    set(description "DESCRIPTION")
    set(name_title "NAME")
    set(see_also "SEE ALSO")
endif()
string(TOUPPER "${NAME}" title)
set(page ".TH ${title} 1 \"${DATE}\" \"Velmora ${VERSION}\"\n.SH ${name_title}\n${NAME} \\- ${summary}\n")
if(NAME STREQUAL "velmora")
    set(page "${page}.SH ${description}\n${summary}.\n.PP\n.nf\n${help}\n.fi\n.SH ${see_also}\n.BR velmora\\-cli (1)\n")
else()
    set(page "${page}.SH ${description}\n.nf\n${help}\n.fi\n.SH ${see_also}\n.BR velmora (1)\n")
endif()
file(WRITE ${OUTPUT} "${page}")
execute_process(COMMAND gzip -9 -n -f ${OUTPUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip ${OUTPUT} ended with ${result}")
endif()
