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

/* The statuses are passed as an int is: the functions keep the binary
   interface of their first declarations, which returned int. */
typedef char status_is_an_int[sizeof(vel_status) == sizeof(int) ? 1 : -1];
/* c_interface_int_abi.c: vel_encode as declared returning int. */
int c_interface_int_encode(const char* text, size_t text_size, int64_t shift, int64_t group_size, char* out,
                           size_t out_size, size_t* written);

/* The bound for C's constant expressions is the library's, for every layout
   kind (none, groups, lines of groups, lines of digits, switched off by
   zero or below) and the sizes about its edges. */
static void check_bound_macro(void) {
    static const int64_t layouts[][2] = {{0, 0}, {4, 0}, {5, 3}, {0, 7}, {1, 1}, {-3, 2}, {3, -1}};
    static const size_t sizes[] = {0, 1, 2, 7, 8, 9, 100, 4096, 1000003};
    size_t l;
    size_t s;
    for (l = 0; l < sizeof layouts / sizeof layouts[0]; ++l) {
        const vel_encoder_settings settings = {0, layouts[l][0], layouts[l][1], NULL};
        for (s = 0; s < sizeof sizes / sizeof sizes[0]; ++s) {
            if (VEL_ENCODED_SIZE_BOUND(sizes[s], layouts[l][0], layouts[l][1]) !=
                vel_encoded_size_bound(sizes[s], &settings)) {
                fprintf(stderr, "c_interface_test: VEL_ENCODED_SIZE_BOUND(%lu, %ld, %ld)\n", (unsigned long)sizes[s],
                        (long)layouts[l][0], (long)layouts[l][1]);
                ++failures;
            }
            expect(VEL_DECODED_SIZE_BOUND(sizes[s]) == vel_decoded_size_bound(sizes[s]), "VEL_DECODED_SIZE_BOUND");
        }
    }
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
    expect(vel_version_number() == VEL_VERSION_NUMBER &&
               VEL_VERSION_NUMBER == VEL_VERSION_MAJOR * 1000000L + VEL_VERSION_MINOR * 1000L + VEL_VERSION_PATCH,
           "vel_version_number() is not VEL_VERSION_NUMBER");
    check_bound_macro();

    /* The example at the top of vel/vel.h, with its array of the constant
       bound, and the same call by a caller that declares the function
       returning int. */
    {
        const vel_encoder_settings settings = {2, 4, 0, NULL};
        char exact[VEL_ENCODED_SIZE_BOUND(14, 4, 0)];
        expect(vel_encode("This is a test", 14, &settings, exact, sizeof exact, &written) == VEL_OK &&
                   equals(exact, written, code),
               "the header's example");
        expect(c_interface_int_encode("This is a test", 14, 2, 4, exact, sizeof exact, &written) == VEL_OK &&
                   equals(exact, written, code) &&
                   c_interface_int_encode("This is a test", 14, 2, 4, exact, 3, &written) == VEL_NO_ROOM &&
                   written == strlen(code),
               "vel_encode called as a function returning int");
    }

    /* One shot, and too little room for it. */
    expect(vel_encode("This is a test\nmore", 19, &groups, out, sizeof out, &written) == VEL_OK &&
               equals(out, written, code),
           "vel_encode");
    expect(vel_decode(code, strlen(code), &shift2, out, sizeof out, &written) == VEL_OK &&
               equals(out, written, "THIS IS A TEST"),
           "vel_decode");
    /* Room short of the bound: the result when it fits exactly; else
       VEL_NO_ROOM, the size needed, and not one byte written. */
    memset(out, '#', sizeof out);
    expect(vel_decode(code, strlen(code), &shift2, out, 13, &written) == VEL_NO_ROOM && written == 14 &&
               out[0] == '#' && out[12] == '#' && out[13] == '#',
           "vel_decode with too little room");
    expect(vel_decode(code, strlen(code), &shift2, out, 14, &written) == VEL_OK && equals(out, written, "THIS IS A TEST") &&
               out[14] == '#',
           "vel_decode into room of the result's size");
    expect(vel_encode("This is a test", 14, &groups, out, strlen(code), &written) == VEL_OK && equals(out, written, code),
           "vel_encode into room of the result's size");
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
    /* The one-shot call through this coder, twice, with a piece fed and
       not finished before: the coder is reset first. */
    expect(vel_encoder_feed(encoder, "Left over", 9, out, sizeof out, &fed) == VEL_OK &&
               vel_encoder_encode(encoder, "This is a test", 14, out, sizeof out, &written) == VEL_OK &&
               equals(out, written, code) &&
               vel_encoder_encode(encoder, "This is a test\nmore", 19, out, sizeof out, &written) == VEL_OK &&
               equals(out, written, code),
           "vel_encoder_encode");
    expect(vel_encoder_encode(encoder, "This is a test", 14, out, 3, &written) == VEL_NO_ROOM &&
               written == strlen(code),
           "vel_encoder_encode with too little room");
    expect(vel_encoder_encode(NULL, "a", 1, out, sizeof out, &written) == VEL_INVALID_ARGUMENT,
           "vel_encoder_encode of no coder");
    vel_encoder_free(encoder);

    expect(vel_decoder_new(&shift2, &decoder) == VEL_OK, "vel_decoder_new");
    expect(vel_decoder_feed(decoder, "221", 3, out, sizeof out, &fed) == VEL_OK && fed.done, "vel_decoder_feed");
    expect(vel_decoder_feed(decoder, "0", 1, out + fed.produced, sizeof out - fed.produced, &finished) == VEL_OK &&
               equals(out, fed.produced + finished.produced, "TH"),
           "a pair cut between two pieces");
    expect(vel_decoder_finish(decoder, out, sizeof out, &fed) == VEL_OK && fed.done && fed.produced == 0,
           "vel_decoder_finish");
    expect(vel_decoder_feed(decoder, "2", 1, out, sizeof out, &fed) == VEL_OK &&
               vel_decoder_decode(decoder, code, strlen(code), out, sizeof out, &written) == VEL_OK &&
               equals(out, written, "THIS IS A TEST"),
           "vel_decoder_decode");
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
        expect(strcmp(vel_status_text(VEL_INTERNAL_ERROR), vel_status_text(-1)) != 0 &&
                   strcmp(vel_status_text(VEL_TOO_LARGE), vel_status_text(-1)) != 0 &&
                   strcmp(vel_status_text(-1), "unknown status") == 0,
               "the texts of the statuses");
        vel_encoder_free(NULL);
    }
    return failures == 0 ? 0 : 1;
}
