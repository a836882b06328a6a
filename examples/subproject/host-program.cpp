// The host's program: codes a line and reads it back by the one-shot calls.
#include <iostream>
#include <string>

#include "vel/codec.hpp"

int main() {
    const std::string code = vel::encode("This is a test", {.shift = 2, .groupSize = 4});
    const std::string text = vel::decode(code, {.shift = 2});
    std::cout << code << '\n' << text << '\n' << "vel " << vel::version() << '\n';
    return code == "2210 1121 0211 2102 0302 2207 2122" && text == "THIS IS A TEST" ? 0 : 1;
}
