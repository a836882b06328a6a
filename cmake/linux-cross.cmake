# Shared part of the toolchain files for Debian's Linux cross compilers
# (packages g++-TRIPLET). The including file sets VEL_CROSS_TRIPLET (the
# compiler prefix), VEL_CROSS_MULTIARCH (Debian's multiarch directory, where
# the foreign libgtest-dev puts its libraries) and VEL_CROSS_QEMU (the
# qemu-user target that runs the programs).
#
# Everything is linked statically, so the programs and the tests run under
# qemu-user without a foreign C library, and a program that a test starts
# needs nothing but its own file.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${VEL_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VEL_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${VEL_CROSS_MULTIARCH})

set(CMAKE_FIND_ROOT_PATH /usr/${VEL_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# GoogleTest from Debian's multiarch package (libgtest-dev:ARCH). Its headers
# are in /usr/include, shared by every architecture; that directory is
# searched only after the cross compiler's own, so that no header of the
# host's C library is ever taken (see cross-include.cmake).
set(GTest_DIR /usr/lib/${VEL_CROSS_MULTIARCH}/cmake/GTest CACHE PATH "GoogleTest package of the target")
set(CMAKE_CXX_FLAGS_INIT "-idirafter /usr/include")
set(CMAKE_PROJECT_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/cross-include.cmake)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Test discovery and ctest run the target's programs through qemu-user.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${VEL_CROSS_QEMU}-static)
