# Install rules of the codec library (component dev), also when the project
# is a part of another one that asks for them (VEL_INSTALL):
#
#   DIR/include/vel/codec.hpp, vel.h and version.h   the C++ and C headers
#   DIR/lib/libvel.a (libvel.so with BUILD_SHARED_LIBS; a DLL in DIR/bin on Windows)
#   DIR/lib/cmake/vel                              the CMake package vel, target vel::codec
#   DIR/lib/pkgconfig/vel.pc                       the pkg-config file
include(CMakePackageConfigHelpers)

# The codec as a library: find_package(vel CONFIG) gives the target
# vel::codec (C++ and C); pkg-config --cflags --libs vel gives the same. Both find the
# prefix from where their own file lies, so the tree can be moved.
set(VEL_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vel)
install(TARGETS vel_codec EXPORT velTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT dev
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/codec/include/vel/codec.hpp ${PROJECT_SOURCE_DIR}/codec/include/vel/vel.h
              ${VEL_VERSION_HEADER} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vel COMPONENT dev)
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
# A static library needs the C++ run-time library of its compiler besides.
get_target_property(vel_codec_type vel_codec TYPE)
set(VEL_PC_LIBS_PRIVATE "")
if(vel_codec_type STREQUAL "STATIC_LIBRARY")
  set(VEL_PC_LIBS_PRIVATE "Libs.private: -lstdc++ -lm")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/vel.pc.in ${PROJECT_BINARY_DIR}/vel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

# The licence and the notices, in the documentation folder named after the
# package libvel-dev.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/NOTICE
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/libvel-dev COMPONENT dev)
