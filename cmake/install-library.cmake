# Install rules of the exchange library package: the static libraries of the
# three lower layers, the headers of the public surface (TJGdata and what its
# header includes, nothing internal), a CMake package and a pkg-config file.
#
#   find_package(mivo CONFIG REQUIRED)
#   target_link_libraries(tool PRIVATE mivo::exchange)   # util and measure follow
#   #include <exchange/JwwGaibu.h>
include(CMakePackageConfigHelpers)

set_target_properties(mivo_util PROPERTIES EXPORT_NAME util)
set_target_properties(mivo_measure PROPERTIES EXPORT_NAME measure)
set_target_properties(mivo_exchange PROPERTIES EXPORT_NAME exchange)
install(TARGETS mivo_util mivo_measure mivo_exchange EXPORT mivoTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
install(FILES exchange/JwwGaibu.h exchange/entities.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/mivo/exchange COMPONENT Development)
install(FILES util/platform.h util/textarray.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/mivo/util COMPONENT Development)

set(MIVO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/mivo)
install(EXPORT mivoTargets NAMESPACE mivo:: DESTINATION ${MIVO_CMAKE_DIR} COMPONENT Development)
configure_package_config_file(cmake/mivoConfig.cmake.in
  ${PROJECT_BINARY_DIR}/mivoConfig.cmake INSTALL_DESTINATION ${MIVO_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/mivoConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/mivoConfig.cmake ${PROJECT_BINARY_DIR}/mivoConfigVersion.cmake
        DESTINATION ${MIVO_CMAKE_DIR} COMPONENT Development)

# pkg-config: the libraries in link order, then the system's: threads (the
# loops run side by side) and the library the Escape key needs on Windows.
# C++20 is the compiler's to be told, as every consumer of a C++20 library
# does it.
set(MIVO_PC_SYSTEM_LIBS "-pthread")
if(WIN32)
  set(MIVO_PC_SYSTEM_LIBS "-pthread -luser32")
endif()
# The prefix relative to the file, so that the package may be moved.
set(MIVO_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH MIVO_PC_PREFIX /${MIVO_PC_DIR} /)
string(REGEX REPLACE "/$" "" MIVO_PC_PREFIX "${MIVO_PC_PREFIX}")
configure_file(cmake/mivo.pc.in ${PROJECT_BINARY_DIR}/mivo.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/mivo.pc DESTINATION ${MIVO_PC_DIR} COMPONENT Development)
