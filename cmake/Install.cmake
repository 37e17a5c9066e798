# Installation: the library, the simulated engine, their headers and a CMake
# package, so that a host does find_package(Kettleworks) and links
# Kettleworks::Kettleworks (and Kettleworks::TestEngine to seed the simulated chip).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KETTLEWORKS_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Kettleworks)
# A folder of their own, so that names such as LogWriter.h meet no other package's.
set(KETTLEWORKS_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/Kettleworks)

# libKettleworks.so finds the engine beside it, wherever the prefix is.
set_target_properties(Kettleworks TestEngine PROPERTIES INSTALL_RPATH "$ORIGIN")

# log4cxx and Boost are linked privately into libKettleworks.so, so the
# exported targets carry neither them nor the build tree's KettleworksUsage.
install(TARGETS Kettleworks TestEngine
  EXPORT KettleworksTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  # Here rather than as $<INSTALL_INTERFACE:...> on the targets, which are
  # declared before GNUInstallDirs sets CMAKE_INSTALL_INCLUDEDIR.
  INCLUDES DESTINATION ${KETTLEWORKS_INSTALL_INCLUDEDIR})

install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/
  DESTINATION ${KETTLEWORKS_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")
# The engine's header and the control interface that hosts seed the simulated chip through.
install(FILES
  ${PROJECT_SOURCE_DIR}/TestEngine/TestEngine.h
  ${PROJECT_SOURCE_DIR}/TestEngine/SimulatedEngine.h
  DESTINATION ${KETTLEWORKS_INSTALL_INCLUDEDIR})

install(EXPORT KettleworksTargets
  NAMESPACE Kettleworks::
  DESTINATION ${KETTLEWORKS_INSTALL_CMAKEDIR})

configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/KettleworksConfig.cmake.in
  ${PROJECT_BINARY_DIR}/KettleworksConfig.cmake
  INSTALL_DESTINATION ${KETTLEWORKS_INSTALL_CMAKEDIR})
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/KettleworksConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/KettleworksConfig.cmake
  ${PROJECT_BINARY_DIR}/KettleworksConfigVersion.cmake
  DESTINATION ${KETTLEWORKS_INSTALL_CMAKEDIR})
