include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS dvd_image EXPORT dvd_imageTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES include/dvd_image.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT dvd_imageTargets NAMESPACE dvd_image:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/dvd_image)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/dvd_imageConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/dvd_imageConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/dvd_image)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/dvd_imageConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/dvd_imageConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/dvd_imageConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/dvd_image)
# The prefix is found from the .pc file's own place, so that it stays right
# for any --prefix given to cmake --install.
file(RELATIVE_PATH DVD_PC_TO_PREFIX /x/${CMAKE_INSTALL_LIBDIR}/pkgconfig /x)
string(REGEX REPLACE "/$" "" DVD_PC_TO_PREFIX "${DVD_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/dvd_image.pc.in ${CMAKE_CURRENT_BINARY_DIR}/dvd_image.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/dvd_image.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
