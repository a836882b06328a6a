# Install rules of the codec library (component dev), also when the project
# is a part of another one that asks for them (VEL_INSTALL):
#
#   DIR/include/vel/codec.hpp, vel.h, version.h and export.h   the C++ and C headers
#   DIR/lib/libvel.a (with BUILD_SHARED_LIBS libvel.so.1.x.y, its soname link libvel.so.1 and the
#                     link libvel.so; a DLL in DIR/bin and its import library on Windows)
#   DIR/lib/cmake/vel                              the CMake package vel, target vel::codec
#   DIR/lib/pkgconfig/vel.pc                       the pkg-config file
include(CMakePackageConfigHelpers)

# The codec as a library: find_package(vel CONFIG) gives the target
# vel::codec (C++ and C); pkg-config --cflags --libs vel gives the same. Both find the
# prefix from where their own file lies, so the tree can be moved.
set(VEL_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vel)
# The shared library itself (libvel.so.1.x.y and its soname link, a DLL) is
# the run-time component library, packaged as libvel1; the link libvel.so,
# an import library or the static archive go with the headers (dev).
# The include folder is the target's own INSTALL_INTERFACE (codec/).
install(TARGETS ${VEL_CODEC_LIBRARY} EXPORT velTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library NAMELINK_COMPONENT dev
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT library)
install(FILES ${PROJECT_SOURCE_DIR}/codec/include/vel/codec.hpp ${PROJECT_SOURCE_DIR}/codec/include/vel/vel.h
              ${VEL_VERSION_HEADER} ${VEL_EXPORT_HEADER} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vel COMPONENT dev)
install(EXPORT velTargets NAMESPACE vel:: DESTINATION ${VEL_CMAKE_PACKAGE_DIR} COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/velConfig.cmake.in ${PROJECT_BINARY_DIR}/velConfig.cmake
                              INSTALL_DESTINATION ${VEL_CMAKE_PACKAGE_DIR})
# Versions with the same major number keep the contract of the header.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/velConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/velConfig.cmake ${PROJECT_BINARY_DIR}/velConfigVersion.cmake
        DESTINATION ${VEL_CMAKE_PACKAGE_DIR} COMPONENT dev)
# pkg-config: the prefix is worked out from the file's own place.
file(RELATIVE_PATH VEL_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" VEL_PC_TO_PREFIX "${VEL_PC_TO_PREFIX}")
# A static library needs the C++ run-time library of its compiler besides,
# the one the target vel::codec names too (codec/CMakeLists.txt).
set(VEL_PC_LIBS_PRIVATE "")
if(VEL_CODEC_LIBRARY STREQUAL "vel_codec" AND VEL_CXX_RUNTIME_LIBRARIES)
  list(TRANSFORM VEL_CXX_RUNTIME_LIBRARIES PREPEND -l OUTPUT_VARIABLE vel_pc_runtime)
  list(JOIN vel_pc_runtime " " vel_pc_runtime)
  set(VEL_PC_LIBS_PRIVATE "Libs.private: ${vel_pc_runtime}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/vel.pc.in ${PROJECT_BINARY_DIR}/vel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

# The licence and the notices, in the documentation folder named after the
# package libvel-dev.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/NOTICE
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/libvel-dev COMPONENT dev)
if(NOT VEL_CODEC_LIBRARY STREQUAL "vel_codec")
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/NOTICE
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/libvel${PROJECT_VERSION_MAJOR} COMPONENT library)
endif()
