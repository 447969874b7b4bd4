include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The prefix is found from the .pc file's own place, so that it stays right
# for any --prefix given to cmake --install.
file(RELATIVE_PATH DVD_PC_TO_PREFIX /x/${CMAKE_INSTALL_LIBDIR}/pkgconfig /x)
string(REGEX REPLACE "/$" "" DVD_PC_TO_PREFIX "${DVD_PC_TO_PREFIX}")
# Each library that is built (the exports, the C API over the view), with
# its header and .pc file, in one CMake package: dvd_image::dvd_image and
# dvd_image::dvd_disc.
foreach(library dvd_image dvd_disc)
  if(TARGET ${library})
    install(TARGETS ${library} EXPORT dvd_imageTargets
      LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
      ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
      RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES include/${library}.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
    configure_file(${CMAKE_CURRENT_LIST_DIR}/${library}.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${library}.pc @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${library}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  endif()
endforeach()
install(EXPORT dvd_imageTargets NAMESPACE dvd_image:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/dvd_image)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/dvd_imageConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/dvd_imageConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/dvd_image)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/dvd_imageConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/dvd_imageConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/dvd_imageConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/dvd_image)

# The Python package, where Debian's python3 looks: lib/python3/dist-packages
# under /usr, lib/python3.X/dist-packages under any other prefix (as
# /usr/local is); DVD_IMAGE_PYTHON_DIR says otherwise.
if(TARGET dvd_disc AND NOT WIN32)
  if(NOT DEFINED DVD_IMAGE_PYTHON_DIR)
    if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
      set(DVD_IMAGE_PYTHON_DIR lib/python3/dist-packages)
    else()
      set(dvd_python python3)
      if(EXISTS /usr/bin/python3)
        set(dvd_python /usr/bin/python3)
      endif()
      execute_process(COMMAND ${dvd_python} -c "import sys; print('%d.%d' % sys.version_info[:2])"
        OUTPUT_VARIABLE dvd_python_version OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE dvd_python_failed)
      if(dvd_python_failed)
        set(dvd_python_version 3)
      endif()
      set(DVD_IMAGE_PYTHON_DIR lib/python${dvd_python_version}/dist-packages)
    endif()
  endif()
  set(DVD_IMAGE_PYTHON_DIR ${DVD_IMAGE_PYTHON_DIR} CACHE STRING "Where the Python package goes, under the prefix")
  file(RELATIVE_PATH DVD_PY_TO_LIBRARY /x/${DVD_IMAGE_PYTHON_DIR}/dvd_image
    /x/${CMAKE_INSTALL_LIBDIR}/libdvd_disc.so.${PROJECT_VERSION_MAJOR})
  file(RELATIVE_PATH DVD_PY_TO_TOOL /x/${DVD_IMAGE_PYTHON_DIR}/dvd_image /x/${CMAKE_INSTALL_BINDIR}/dvd-image)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/dvd_image_location.py.in ${CMAKE_CURRENT_BINARY_DIR}/_location.py @ONLY)
  install(DIRECTORY python/dvd_image DESTINATION ${DVD_IMAGE_PYTHON_DIR}
    FILES_MATCHING PATTERN "*.py" PATTERN "py.typed" PATTERN "__pycache__" EXCLUDE)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/_location.py DESTINATION ${DVD_IMAGE_PYTHON_DIR}/dvd_image)
endif()
