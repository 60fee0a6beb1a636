# Writes one manual page from a program's --help and --version (cmake -P).
#   -DHELP2MAN=... -DPROGRAM=... -DNAME="one line" -DINCLUDE=file.h2m -DOUTPUT=page.1
# The help of kadrio-cli names the Settings file of the build it runs from; that sentence
# is dropped, the page's FILES section tells where the file is looked for.
foreach(var HELP2MAN PROGRAM NAME INCLUDE OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "RunHelp2man.cmake needs -D${var}=")
  endif()
endforeach()
# A sanitizer build's programs run here too; leaks at exit are not this step's business.
set(ENV{ASAN_OPTIONS} detect_leaks=0)
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(
  COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1 --name=${NAME} --include=${INCLUDE} ${PROGRAM}
  OUTPUT_VARIABLE page
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR page STREQUAL "")
  message(FATAL_ERROR "help2man could not make a page from ${PROGRAM}: ${errors}")
endif()
string(REGEX REPLACE " In use now: [^\n]*" "" page "${page}")
file(WRITE ${OUTPUT} "${page}")
