# Writes the example of the codec's public header as a source file, so that
# a test compiles and runs it exactly as it stands there: the lines of the
# header comment indented by four spaces after "//", with the empty comment
# lines between them, from the first of them to the next line that is
# neither.
#   cmake -DHEADER=codec.hpp -DOUTPUT=example.inc -P header_example.cmake
file(STRINGS "${HEADER}" lines)
set(example "")
set(inside OFF)
foreach(line IN LISTS lines)
  if(line MATCHES "^//     (.*)$")
    string(APPEND example "${CMAKE_MATCH_1}\n")
    set(inside ON)
  elseif(inside AND line STREQUAL "//")
    string(APPEND example "\n")
  elseif(inside)
    break()
  endif()
endforeach()
if(example STREQUAL "")
  message(FATAL_ERROR "no example found in ${HEADER}")
endif()
file(WRITE "${OUTPUT}.new" "// The example of vel/codec.hpp, taken from it by header_example.cmake.\n${example}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
