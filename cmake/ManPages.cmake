# The manual pages kadrio.1 and kadrio-cli.1, made at build time by help2man from each
# program's --help and --version and a hand-written part (resources/man/*.h2m: description,
# files, examples), installed compressed under share/man/man1.
include(GNUInstallDirs)
find_program(KADRIO_HELP2MAN help2man REQUIRED)
find_program(KADRIO_GZIP gzip REQUIRED)
set(KADRIO_MAN_DIR ${PROJECT_BINARY_DIR}/man)

function(kadrio_man_page target summary)
  set(include ${PROJECT_SOURCE_DIR}/resources/man/${target}.h2m)
  set(page ${KADRIO_MAN_DIR}/${target}.1)
  add_custom_command(
    OUTPUT ${page} ${page}.gz
    COMMAND ${CMAKE_COMMAND} -DHELP2MAN=${KADRIO_HELP2MAN} -DPROGRAM=$<TARGET_FILE:${target}>
            -DNAME=${summary} -DINCLUDE=${include} -DOUTPUT=${page}
            -P ${PROJECT_SOURCE_DIR}/cmake/RunHelp2man.cmake
    # -n: no name or time stamp in the archive, so the same page gives the same bytes.
    COMMAND ${KADRIO_GZIP} -9 -n -c ${page} > ${page}.gz
    DEPENDS ${target} ${include} ${PROJECT_SOURCE_DIR}/cmake/RunHelp2man.cmake
    COMMENT "Making the manual page ${target}.1"
    VERBATIM)
  add_custom_target(${target}_man ALL DEPENDS ${page} ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

file(MAKE_DIRECTORY ${KADRIO_MAN_DIR})
kadrio_man_page(kadrio "passport, visa and identity photos at their true size")
kadrio_man_page(kadrio-cli "passport and identity photos and picture work from the command line")
