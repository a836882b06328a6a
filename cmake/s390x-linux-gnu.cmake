# Cross-build for s390x Linux with Debian's cross compiler (package
# g++-s390x-linux-gnu), tested under qemu-user (package qemu-user-static) with
# GoogleTest from libgtest-dev:s390x:
#
#   cmake -S . -B build-s390x -DCMAKE_TOOLCHAIN_FILE=cmake/s390x-linux-gnu.cmake
#
# .ci/cross.sh s390x builds and runs the whole test suite so.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(VEL_CROSS_TRIPLET s390x-linux-gnu)
set(VEL_CROSS_MULTIARCH s390x-linux-gnu)
set(VEL_CROSS_QEMU s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
