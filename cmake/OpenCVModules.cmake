# Finds the three OpenCV modules the head finder links (core, imgproc, dnn) from their own
# Debian development packages, which carry the headers and libraries but not OpenCV's CMake
# package files (those come with libopencv-dev and its ~200 dependencies).
# Defines the imported targets opencv_core, opencv_imgproc and opencv_dnn.
find_path(KADRIO_OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
foreach(module core imgproc dnn)
  if(NOT TARGET opencv_${module})
    find_library(KADRIO_OPENCV_${module}_LIBRARY opencv_${module} REQUIRED)
    add_library(opencv_${module} SHARED IMPORTED)
    set_target_properties(opencv_${module} PROPERTIES
      IMPORTED_LOCATION ${KADRIO_OPENCV_${module}_LIBRARY}
      INTERFACE_INCLUDE_DIRECTORIES ${KADRIO_OPENCV_INCLUDE_DIR}
      INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${KADRIO_OPENCV_INCLUDE_DIR})
  endif()
endforeach()
set(OpenCV_INCLUDE_DIRS ${KADRIO_OPENCV_INCLUDE_DIR})
