// A shared library of one's own with the installed static codec inside it
// (libvel.a is position-independent): one C function that says how many
// symbols the reading of some code text has.
#include <cstddef>
#include <string_view>

#include "vel/codec.hpp"

extern "C" __attribute__((visibility("default"))) std::size_t vel_wrap_reading_size(const char* code,
                                                                                    std::size_t size) {
    try {
        return vel::decode(std::string_view(code, size)).size();
    } catch (...) {
        return 0;
    }
}
