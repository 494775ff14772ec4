# Checks the manual page: groff and man render it without a single warning, it carries the
# program's version, and it has the sections and names a reader looks for.
# cmake -DPAGE=... -DVERSION=... -DGROFF=... [-DMAN=...] -P man_page_check.cmake
file(READ "${PAGE}" text)

execute_process(COMMAND "${GROFF}" -ww -man -Tutf8 "${PAGE}"
                OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "groff -ww -man -Tutf8 ${PAGE} (status ${rc}):\n${err}")
endif()
if(MAN)
  # The page comes on standard input: man run by root reads files as its own user, who may not
  # see into the source tree.
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env MANWIDTH=80 LC_ALL=C.UTF-8
                          "${MAN}" --warnings -E UTF-8 -l -
                  INPUT_FILE "${PAGE}" OUTPUT_VARIABLE rendered ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "man --warnings -l ${PAGE} (status ${rc}):\n${err}")
  endif()
endif()

if(NOT text MATCHES "\n\\.TH MIRTAL 1 [0-9-]+ \"mirtal ${VERSION}\"")
  message(FATAL_ERROR "the .TH line does not name mirtal ${VERSION}")
endif()
# Text after an example block needs a paragraph break of its own, or man runs it into the
# example's last line.
string(REGEX MATCH "\n\\.EE\n\\.in\n[^.][^\n]*" glued "${text}")
if(glued)
  message(FATAL_ERROR "no .PP between an example and the text after it:${glued}")
endif()
set(missing "")
foreach(section NAME SYNOPSIS DESCRIPTION OPTIONS KEYS FILES ENVIRONMENT "EXIT STATUS" EXAMPLES)
  if(NOT text MATCHES "\n\\.SH ${section}\n")
    list(APPEND missing "section ${section}")
  endif()
endforeach()
foreach(name "\\-\\-mouse" "\\-h" "\\-\\-help" "\\-V" "\\-\\-version" "mirtal.hlp"
             "users.lst" "sec_levl" NO_COLOR ESCDELAY MIRTAL_HELP MIRTAL_COLORS TMPDIR TERM)
  string(FIND "${text}" "${name}" at)
  if(at EQUAL -1)
    list(APPEND missing "${name}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "the manual page lacks: ${missing}")
endif()
