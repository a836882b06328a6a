# Cross-build for i686 Linux with Debian's cross compiler (package
# g++-i686-linux-gnu), tested under qemu-user (package qemu-user-static) with
# GoogleTest from libgtest-dev:i386:
#
#   cmake -S . -B build-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/i686-linux-gnu.cmake
#
# .ci/cross.sh i686 builds and runs the whole test suite so.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VEL_CROSS_TRIPLET i686-linux-gnu)
set(VEL_CROSS_MULTIARCH i386-linux-gnu)
set(VEL_CROSS_QEMU i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
