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
        ARCHIVE DESTINATION lib COMPONENT Development)
install(FILES exchange/JwwGaibu.h exchange/entities.h
        DESTINATION include/mivo/exchange COMPONENT Development)
install(FILES util/platform.h util/textarray.h
        DESTINATION include/mivo/util COMPONENT Development)

install(EXPORT mivoTargets NAMESPACE mivo:: DESTINATION lib/cmake/mivo COMPONENT Development)
configure_package_config_file(cmake/mivoConfig.cmake.in
  ${PROJECT_BINARY_DIR}/mivoConfig.cmake INSTALL_DESTINATION lib/cmake/mivo)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/mivoConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/mivoConfig.cmake ${PROJECT_BINARY_DIR}/mivoConfigVersion.cmake
        DESTINATION lib/cmake/mivo COMPONENT Development)

# pkg-config: the libraries in link order, the system library the Escape key
# needs on Windows.
set(MIVO_PC_SYSTEM_LIBS "")
if(WIN32)
  set(MIVO_PC_SYSTEM_LIBS "-luser32")
endif()
configure_file(cmake/mivo.pc.in ${PROJECT_BINARY_DIR}/mivo.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/mivo.pc DESTINATION lib/pkgconfig COMPONENT Development)
