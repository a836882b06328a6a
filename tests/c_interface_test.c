/* The C interface (vel/vel.h) from C: compiled as C99 with every warning
   an error, it checks each call against what the C++ header gives (the
   figures of its example) and the status of each kind of misuse. Exits 0
   when all hold, else 1 after saying which did not. */
#include "vel/vel.h"

#include <stdio.h>
#include <string.h>

static int failures = 0;

static void expect(int holds, const char* what) {
    if (!holds) {
        fprintf(stderr, "c_interface_test: %s\n", what);
        ++failures;
    }
}

static int equals(const char* bytes, size_t size, const char* text) {
    return size == strlen(text) && memcmp(bytes, text, size) == 0;
}

int main(void) {
    const vel_encoder_settings groups = {2, 4, 0, NULL};
    const vel_decoder_settings shift2 = {2, NULL};
    const char* code = "2210 1121 0211 2102 0302 2207 2122";
    char out[256];
    size_t written = 0;
    vel_progress fed;
    vel_progress finished;
    vel_encoder* encoder = NULL;
    vel_decoder* decoder = NULL;

    expect(strcmp(vel_version(), VEL_VERSION_STRING) == 0, "vel_version() is not VEL_VERSION_STRING");
    expect(vel_kernel() != NULL && vel_kernel()[0] != '\0', "no kernel in use");

    /* One shot, and too little room for it. */
    expect(vel_encode("This is a test\nmore", 19, &groups, out, sizeof out, &written) == VEL_OK &&
               equals(out, written, code),
           "vel_encode");
    expect(vel_decode(code, strlen(code), &shift2, out, sizeof out, &written) == VEL_OK &&
               equals(out, written, "THIS IS A TEST"),
           "vel_decode");
    expect(vel_decode(code, strlen(code), &shift2, out, 3, &written) == VEL_NO_ROOM && written == 14,
           "vel_decode with too little room");
    expect(vel_encode(NULL, 0, NULL, NULL, 0, &written) == VEL_OK && written == 0, "vel_encode of nothing");
    expect(vel_encoded_size_bound(14, &groups) >= strlen(code) && vel_decoded_size_bound(0) > 0, "size bounds");

    /* Coders, as the header's comment shows. */
    expect(vel_encoder_new(&groups, &encoder) == VEL_OK && encoder != NULL, "vel_encoder_new");
    expect(
        vel_encoder_feed(encoder, "This is a test", 14, out, sizeof out, &fed) == VEL_OK && fed.done && fed.taken == 14,
        "vel_encoder_feed");
    expect(vel_encoder_finish(encoder, out + fed.produced, sizeof out - fed.produced, &finished) == VEL_OK &&
               finished.done && equals(out, fed.produced + finished.produced, code),
           "vel_encoder_finish");
    expect(vel_encoder_reset(encoder) == VEL_OK && strcmp(vel_encoder_kernel(encoder), vel_kernel()) == 0,
           "vel_encoder_reset and vel_encoder_kernel");
    vel_encoder_free(encoder);

    expect(vel_decoder_new(&shift2, &decoder) == VEL_OK, "vel_decoder_new");
    expect(vel_decoder_feed(decoder, "221", 3, out, sizeof out, &fed) == VEL_OK && fed.done, "vel_decoder_feed");
    expect(vel_decoder_feed(decoder, "0", 1, out + fed.produced, sizeof out - fed.produced, &finished) == VEL_OK &&
               equals(out, fed.produced + finished.produced, "TH"),
           "a pair cut between two pieces");
    expect(vel_decoder_finish(decoder, out, sizeof out, &fed) == VEL_OK && fed.done && fed.produced == 0,
           "vel_decoder_finish");
    vel_decoder_free(decoder);

    /* Misuse: statuses, never a crash. */
    {
        const vel_decoder_settings unknown = {0, "no such kernel"};
        decoder = (vel_decoder*)&written;
        expect(vel_decoder_new(&unknown, &decoder) == VEL_UNKNOWN_KERNEL && decoder == NULL, "an unknown kernel");
        expect(vel_decoder_feed(NULL, "", 0, out, sizeof out, &fed) == VEL_INVALID_ARGUMENT, "feed of no coder");
        expect(vel_encoder_finish(NULL, out, sizeof out, &fed) == VEL_INVALID_ARGUMENT, "finish of no coder");
        expect(vel_encode("a", 1, NULL, out, sizeof out, NULL) == VEL_INVALID_ARGUMENT, "no place for the size");
        expect(strcmp(vel_status_text(VEL_NO_ROOM), "result larger than the room given") == 0, "a status text");
        vel_encoder_free(NULL);
    }
    return failures == 0 ? 0 : 1;
}
