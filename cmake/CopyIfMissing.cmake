# cmake -DSOURCE=FILE -DTARGET=FILE -P CopyIfMissing.cmake
# Copies SOURCE to TARGET only when TARGET does not exist: a Settings file the user has
# changed is never replaced by the shipped one.
if(NOT EXISTS "${TARGET}")
  get_filename_component(dir "${TARGET}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  file(COPY_FILE "${SOURCE}" "${TARGET}")
endif()
