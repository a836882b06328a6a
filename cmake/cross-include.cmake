# Read after project() in a cross-build (see linux-cross.cmake): /usr/include
# counts as one of the compiler's own directories, so imported targets such
# as GoogleTest's never put it in front of the cross compiler's headers with
# -isystem; the compiler finds it last, through -idirafter.
list(APPEND CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES /usr/include)
