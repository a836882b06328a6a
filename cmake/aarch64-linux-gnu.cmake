# Cross-build for aarch64 Linux with Debian's cross compiler (package
# g++-aarch64-linux-gnu), tested under qemu-user (package qemu-user-static) with
# GoogleTest from libgtest-dev:arm64:
#
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
#
# .ci/cross.sh aarch64 builds and runs the whole test suite so.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(VEL_CROSS_TRIPLET aarch64-linux-gnu)
set(VEL_CROSS_MULTIARCH aarch64-linux-gnu)
set(VEL_CROSS_QEMU aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
