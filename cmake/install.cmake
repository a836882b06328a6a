# Install rules and packages.
#
#   cmake --install build --prefix DIR   programs in DIR/bin, manual pages in DIR/share/man/man1
#   cd build && cpack                    a .deb and a .tar.gz (a .zip for Windows)
include(GNUInstallDirs)

install(TARGETS velpack velunpack velcrack RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/man/velpack.1 ${PROJECT_SOURCE_DIR}/man/velunpack.1 ${PROJECT_SOURCE_DIR}/man/velcrack.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(VEL_PACKAGE_CONTACT "velpack maintainers <velpack@example.org>"
    CACHE STRING "Maintainer of the packages, as \"Name <address>\"")

set(CPACK_PACKAGE_NAME velpack)
set(CPACK_PACKAGE_VENDOR "velpack maintainers")
set(CPACK_PACKAGE_CONTACT "${VEL_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "encode and decode text as shifted two-digit number groups")
# The .deb shows these lines as they are.
set(CPACK_PACKAGE_DESCRIPTION
    "Small filters for number-group messages. velpack turns the first line
of its input into two-digit codes, shifted by a key and optionally cut into
groups and lines; velunpack turns such code text back into capital letters;
velcrack finds the key of code text by trying them all.")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB TGZ)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A cross-built .deb is labelled with the architecture it was built for
# (Debian's name for it); a native one with the build machine's.
set(VEL_DEBIAN_ARCHITECTURE "")
if(CMAKE_CROSSCOMPILING)
  string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" VEL_DEBIAN_ARCHITECTURE)
  if(VEL_DEBIAN_ARCHITECTURE MATCHES "^(aarch64|arm64)$")
    set(VEL_DEBIAN_ARCHITECTURE arm64)
  elseif(VEL_DEBIAN_ARCHITECTURE MATCHES "^(x86_64|amd64)$")
    set(VEL_DEBIAN_ARCHITECTURE amd64)
  elseif(VEL_DEBIAN_ARCHITECTURE MATCHES "^i[3-6]86$")
    set(VEL_DEBIAN_ARCHITECTURE i386)
  elseif(VEL_DEBIAN_ARCHITECTURE MATCHES "^arm")
    set(VEL_DEBIAN_ARCHITECTURE armhf)
  elseif(VEL_DEBIAN_ARCHITECTURE STREQUAL "ppc64le")
    set(VEL_DEBIAN_ARCHITECTURE ppc64el)
  endif()
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${VEL_DEBIAN_ARCHITECTURE})
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Linked statically, the programs need no other package. Otherwise they
# need the C run-time library, and the C++ one unless it is linked into
# them; dpkg-shlibdeps (package dpkg-dev) works out their versions. CPack
# finds the programs to give it with the file utility (package file) and
# stops without it.
find_program(VEL_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(VEL_FILE file)
if(VEL_PROGRAMS_STATIC)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
elseif(VEL_DPKG_SHLIBDEPS AND VEL_FILE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
elseif(VEL_RUNTIME_LINKED_IN)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()

include(CPack)
