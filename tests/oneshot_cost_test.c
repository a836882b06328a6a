/* What a one-shot call costs beside a coder's own work, in one run:
   - the time of vel_encode on 16 bytes and that of feed and finish of a
     coder made once, side by side; their ratio must stay within 3 (the
     goal) times the tolerance given, for the noise of a shared machine;
   - the peak memory that vel_encode of 64 MiB into the caller's buffer of
     the bound adds to the process's (input and buffer already touched):
     at most 8 MiB.
   Usage: oneshot_cost_test TOLERANCE. Prints the figures; exits 1 when one
   is beyond its bound. */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>

#include "vel/vel.h"

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e9 + (double)t.tv_nsec;
}

static long peak_kib(void) {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int main(int argc, char** argv) {
    const double tolerance = argc > 1 ? atof(argv[1]) : 1.0;
    const char* text = "Attack at dawn 5";
    const size_t size = 16;
    const vel_encoder_settings settings = {3, 5, 0, NULL};
    char out[VEL_ENCODED_SIZE_BOUND(16, 5, 0)];
    size_t written = 0;
    vel_encoder* encoder = NULL;
    double one_shot = 1e300;
    double reused = 1e300;
    int round;
    int failed = 0;
    enum { calls = 20000, rounds = 7 };

    if (vel_encoder_new(&settings, &encoder) != VEL_OK) {
        return 1;
    }
    /* The fastest round of each, the two taking turns. */
    for (round = 0; round < rounds; ++round) {
        double start = now();
        int i;
        for (i = 0; i < calls; ++i) {
            failed |= vel_encode(text, size, &settings, out, sizeof out, &written) != VEL_OK;
        }
        if ((now() - start) / calls < one_shot) {
            one_shot = (now() - start) / calls;
        }
        start = now();
        for (i = 0; i < calls; ++i) {
            vel_progress fed;
            vel_progress finished;
            failed |= vel_encoder_feed(encoder, text, size, out, sizeof out, &fed) != VEL_OK;
            failed |= vel_encoder_finish(encoder, out + fed.produced, sizeof out - fed.produced, &finished) != VEL_OK;
        }
        if ((now() - start) / calls < reused) {
            reused = (now() - start) / calls;
        }
    }
    vel_encoder_free(encoder);
    printf("vel_encode of 16 bytes: %.0f ns; a reused coder's feed and finish: %.0f ns; ratio %.2f (goal 3, "
           "at most %.2f here)\n",
           one_shot, reused, one_shot / reused, 3 * tolerance);
    if (failed || one_shot > 3 * tolerance * reused) {
        failed = 1;
    }

    {
        const size_t big = (size_t)64 << 20;
        const size_t room = (size_t)vel_encoded_size_bound(big, &settings);
        char* input = malloc(big);
        char* code = malloc(room);
        long before;
        long added;
        size_t i;
        if (input == NULL || code == NULL) {
            fprintf(stderr, "oneshot_cost_test: out of memory\n");
            return 1;
        }
        for (i = 0; i < big; ++i) {
            input[i] = text[i % size];
        }
        memset(code, 1, room); /* touched: not calloc's untouched pages */
        before = peak_kib();
        failed |= vel_encode(input, big, &settings, code, room, &written) != VEL_OK;
        added = peak_kib() - before;
        printf("vel_encode of 64 MiB into a buffer of the bound (%lu MiB): peak memory %+ld KiB (at most 8 MiB)\n",
               (unsigned long)(room >> 20), added);
        if (added > 8 * 1024) {
            failed = 1;
        }
        free(code);
        free(input);
    }
    return failed;
}
