// A C++17 program on the installed codec: a code base that is not yet on
// C++20 uses the C interface, vel/vel.h, and stays C++17 (the library
// imposes no standard on its users). Encodes a line and reads it back by
// the one-shot calls, through one coder each; exits with status 0 when the
// reading is the line's.
#include <cstdio>
#include <cstring>
#include <string>

#include "vel/vel.h"

static_assert(__cplusplus < 202002L, "vel::codec made this program C++20");

int main() {
    const vel_encoder_settings encoding{7, 5, 0, nullptr};
    const vel_decoder_settings decoding{7, nullptr};
    vel_encoder* encoder = nullptr;
    vel_decoder* decoder = nullptr;
    if (vel_status status = vel_encoder_new(&encoding, &encoder); status != VEL_OK) {
        static_cast<void>(std::fprintf(stderr, "vel-cxx17-example: %s\n", vel_status_text(status)));
        return 1;
    }
    if (vel_status status = vel_decoder_new(&decoding, &decoder); status != VEL_OK) {
        static_cast<void>(std::fprintf(stderr, "vel-cxx17-example: %s\n", vel_status_text(status)));
        vel_encoder_free(encoder);
        return 1;
    }
    bool same = true;
    for (const char* line : {"Attack at dawn", "Meet me at 05 30", "Cplusplus 17"}) {
        char code[VEL_ENCODED_SIZE_BOUND(64, 5, 0)];
        char reading[VEL_DECODED_SIZE_BOUND(sizeof code)];
        std::size_t coded = 0;
        std::size_t read = 0;
        const std::size_t size = std::strlen(line);
        same = same && vel_encoder_encode(encoder, line, size, code, sizeof code, &coded) == VEL_OK &&
               vel_decoder_decode(decoder, code, coded, reading, sizeof reading, &read) == VEL_OK;
        std::string expected(line);
        for (char& c : expected) {
            c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        }
        same = same && std::string(reading, read) == expected;
        std::printf("%.*s -> %.*s\n", static_cast<int>(coded), code, static_cast<int>(read), reading);
    }
    vel_decoder_free(decoder);
    vel_encoder_free(encoder);
    return same ? 0 : 1;
}
