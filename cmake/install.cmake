# Install rules and packages.
#
#   cmake --install build --prefix DIR   programs in DIR/bin, manual pages in DIR/share/man/man1, the
#                                        licence and notices in DIR/share/doc/velpack (component
#                                        programs); the codec library: DIR/include/vel/codec.hpp,
#                                        DIR/lib/libvel.a, the CMake package in DIR/lib/cmake/vel and
#                                        DIR/lib/pkgconfig/vel.pc, the licence and notices in
#                                        DIR/share/doc/libvel-dev (component dev)
#   cd build && cpack                    the .deb packages velpack and libvel-dev (and libvel1, the
#                                        shared library, with BUILD_SHARED_LIBS), and a .tar.gz of
#                                        everything (a .zip for Windows)
# LLVM's strip (clang's choice) fails on statically linked glibc programs
# ("... in section .rela.plt is not a symbol table") and leaves them
# unstripped; binutils' strip, where it is installed, strips them.
if(VEL_PROGRAMS_STATIC AND CMAKE_STRIP MATCHES "llvm-strip")
  find_program(VEL_BINUTILS_STRIP NAMES strip)
  if(VEL_BINUTILS_STRIP AND NOT CMAKE_CROSSCOMPILING)
    set(CMAKE_STRIP ${VEL_BINUTILS_STRIP} CACHE FILEPATH "Path to a program." FORCE)
  endif()
endif()
install(TARGETS velpack velunpack velcrack RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
install(FILES ${PROJECT_SOURCE_DIR}/man/velpack.1 ${PROJECT_SOURCE_DIR}/man/velunpack.1 ${PROJECT_SOURCE_DIR}/man/velcrack.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
# The licence (MIT) and the notices of the texts behind velcrack's
# statistics, in the documentation folder named after the package
# (cmake/library_install.cmake does the same for the library).
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/NOTICE
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/velpack COMPONENT programs)

# The codec as a library: cmake/library_install.cmake.

# The maintainer of the packages is whoever makes them. Unless set with
# -DVEL_PACKAGE_CONTACT="Name <address>", it is taken, when first
# configuring, from the variables Debian's tools read (DEBFULLNAME and
# DEBEMAIL, else EMAIL), else from git's user.name and user.email, else an
# address under .invalid that says nobody was named.
if(NOT DEFINED CACHE{VEL_PACKAGE_CONTACT})
  set(vel_contact_name "$ENV{DEBFULLNAME}")
  set(vel_contact_address "$ENV{DEBEMAIL}")
  if(vel_contact_address STREQUAL "")
    set(vel_contact_address "$ENV{EMAIL}")
  endif()
  find_program(VEL_GIT git)
  if(vel_contact_address STREQUAL "" AND VEL_GIT)
    execute_process(COMMAND ${VEL_GIT} config user.email WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE vel_contact_address OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${VEL_GIT} config user.name WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE vel_contact_name OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  # Nobody named: an address that plainly reaches nobody (.invalid), rather
  # than one made of the account and the host's name, such as root@localhost,
  # which looks real and bounces (and which lintian refuses).
  if(vel_contact_address STREQUAL "")
    set(vel_contact_name "Unnamed vel packager")
    set(vel_contact_address "packager@vel.invalid")
  endif()
  if(vel_contact_address MATCHES "<")  # already "Name <address>"
    set(vel_contact "${vel_contact_address}")
  elseif(vel_contact_name STREQUAL "")
    set(vel_contact "${vel_contact_address} <${vel_contact_address}>")
  else()
    set(vel_contact "${vel_contact_name} <${vel_contact_address}>")
  endif()
  set(VEL_PACKAGE_CONTACT "${vel_contact}" CACHE STRING "Maintainer of the packages, as \"Name <address>\"")
endif()

# The homepage of the packages (Debian's Homepage field), where there is
# one: -DVEL_HOMEPAGE=URL. Without it the packages name their maintainer
# alone.
set(VEL_HOMEPAGE "" CACHE STRING "Homepage of the project, named by the packages (empty: none)")
if(VEL_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VEL_HOMEPAGE}")
  set(CPACK_PACKAGE_HOMEPAGE_URL "${VEL_HOMEPAGE}")
endif()

set(CPACK_PACKAGE_NAME velpack)
set(CPACK_PACKAGE_VENDOR "The vel developers")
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
# The .deb packages, one per component: velpack, the programs and their
# manual pages; libvel-dev, the codec library for programs of one's own
# (headers, the static library or the link to the shared one, the CMake
# package and the pkg-config file); with BUILD_SHARED_LIBS libvel1, the
# shared library itself, named after its soname as Debian names library
# packages. The archives hold everything. Each has a summary of its own
# (the first line of its description).
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs dev)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME velpack)
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libvel-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}
${CPACK_PACKAGE_DESCRIPTION}")
if(VEL_CODEC_LIBRARY STREQUAL "vel_codec")
  set(vel_dev_library "a static library")
else()
  set(vel_dev_library "the shared library of libvel${PROJECT_VERSION_MAJOR}")
  list(APPEND CPACK_COMPONENTS_ALL library)
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libvel${PROJECT_VERSION_MAJOR})
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_LIBRARY_DESCRIPTION "codec of number-group messages (shared library)
The codec of velpack and velunpack, which turns text into shifted two-digit
number groups and back, as a shared library for the programs that use it.")
  # The link libvel.so and the headers go with the library of this very
  # version.
  set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libvel${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION})")
  # The package's shlibs file, with which dpkg-shlibdeps finds the package
  # of libvel.so.1 for the programs that link it, and the call of ldconfig
  # (triggers) that a package of a shared library makes.
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/libvel.triggers ${PROJECT_BINARY_DIR}/debian/library/triggers COPYONLY)
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/library/triggers)
endif()
set(CPACK_DEBIAN_DEV_DESCRIPTION "codec of number-group messages (development files)
Encode and decode number-group messages in programs of your own: the
codec of velpack and velunpack, ${vel_dev_library}, with its C++20
and C headers, a CMake package (find_package(vel CONFIG), target
vel::codec) and a pkg-config file (vel).")
set(CPACK_COMPONENT_PROGRAMS_DESCRIPTION "${CPACK_DEBIAN_PROGRAMS_DESCRIPTION}")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_options.cmake)
set(CPACK_COMPONENT_DEV_DESCRIPTION "${CPACK_DEBIAN_DEV_DESCRIPTION}")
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
# Both packages come from the one source package vel, whose changelog they
# carry.
set(CPACK_DEBIAN_PACKAGE_SOURCE vel)
# What Debian asks of the packages besides (cmake/debian/prepare.cmake): the
# copyright file, the changelog, compressed manual pages and the lintian
# overrides.
find_program(VEL_GZIP gzip)
if(VEL_GZIP)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
  set(CPACK_VEL_DEBIAN_PACKAGES programs:velpack dev:libvel-dev)
  if(NOT VEL_CODEC_LIBRARY STREQUAL "vel_codec")
    list(APPEND CPACK_VEL_DEBIAN_PACKAGES library:libvel${PROJECT_VERSION_MAJOR})
  endif()
  set(CPACK_VEL_DEBIAN_SOURCE ${PROJECT_SOURCE_DIR}/cmake/debian)
  set(CPACK_VEL_DEBIAN_BUILT ${PROJECT_BINARY_DIR}/debian)
  set(CPACK_VEL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc)
  set(CPACK_VEL_MANDIR ${CMAKE_INSTALL_MANDIR})
  set(CPACK_VEL_GZIP ${VEL_GZIP})
  set(CPACK_VEL_PROGRAMS_STATIC ${VEL_PROGRAMS_STATIC})
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian/prepare.cmake)
endif()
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
# The shared library loads the C and C++ run-time libraries, whatever the
# programs do.
if(NOT VEL_CODEC_LIBRARY STREQUAL "vel_codec")
  if(VEL_DPKG_SHLIBDEPS AND VEL_FILE)
    set(CPACK_DEBIAN_LIBRARY_PACKAGE_SHLIBDEPS ON)
  else()
    set(CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
  endif()
endif()

# The source package (cpack --config CPackSourceConfig.cmake): the tree as
# git has it, without build folders made inside it or the page's installed
# npm packages.
set(CPACK_SOURCE_GENERATOR TGZ)
# The patterns are matched against whole paths, so they start at the top
# folder (which may itself lie under a folder named build); cpack reads
# them back from CPackSourceConfig.cmake, so each backslash is doubled.
string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\\\\\1" vel_source_pattern "${PROJECT_SOURCE_DIR}")
set(CPACK_SOURCE_IGNORE_FILES "^${vel_source_pattern}/\\\\.git(/|$)" "^${vel_source_pattern}/build[^/]*/"
                              "/node_modules/" "/__pycache__/")

include(CPack)
