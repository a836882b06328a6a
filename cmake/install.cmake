# Install rules and packages.
#
#   cmake --install build --prefix DIR   programs in DIR/bin, manual pages in DIR/share/man/man1
#   cd build && cpack                    a .deb and a .tar.gz (a .zip for Windows)
include(GNUInstallDirs)

install(TARGETS velpack velunpack RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/man/velpack.1 ${PROJECT_SOURCE_DIR}/man/velunpack.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(VEL_PACKAGE_CONTACT "velpack maintainers <velpack@example.org>"
    CACHE STRING "Maintainer of the packages, as \"Name <address>\"")

set(CPACK_PACKAGE_NAME velpack)
set(CPACK_PACKAGE_VENDOR "velpack maintainers")
set(CPACK_PACKAGE_CONTACT "${VEL_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "encode and decode text as shifted two-digit number groups")
# The .deb shows these lines as they are.
set(CPACK_PACKAGE_DESCRIPTION
    "Two small filters for number-group messages. velpack turns the first line
of its input into two-digit codes, shifted by a key and optionally cut into
groups and lines; velunpack turns such code text back into capital letters.")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB TGZ)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The programs need only the C and C++ run-time libraries; dpkg-shlibdeps
# (package dpkg-dev) works out their versions. CPack finds the programs to
# give it with the file utility (package file) and stops without it.
find_program(VEL_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(VEL_FILE file)
if(VEL_DPKG_SHLIBDEPS AND VEL_FILE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()

include(CPack)
