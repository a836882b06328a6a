/* A C program on the installed codec: velpack and velunpack as filters of
   one line each, through the C interface (vel/vel.h).

     vel-c-example encode SHIFT GROUP LINE   the code text of the first line of standard input
     vel-c-example decode SHIFT              the reading of all of standard input

   Prints the result and a line feed, as the programs do; status 0, or 1
   with a message on standard error. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vel/vel.h"

int main(int argc, char** argv) {
    static char input[1 << 16];
    const size_t size = fread(input, 1, sizeof input, stdin);
    const int encoding = argc == 5 && strcmp(argv[1], "encode") == 0;
    const int decoding = argc == 3 && strcmp(argv[1], "decode") == 0;
    char* out;
    size_t written = 0;
    int status;
    if (!encoding && !decoding) {
        fprintf(stderr, "usage: vel-c-example encode SHIFT GROUP LINE | decode SHIFT\n");
        return 1;
    }
    if (encoding) {
        const vel_encoder_settings settings = {strtoll(argv[2], NULL, 10), strtoll(argv[3], NULL, 10),
                                               strtoll(argv[4], NULL, 10), NULL};
        const size_t room = (size_t)vel_encoded_size_bound(size, &settings);
        out = malloc(room);
        status = out != NULL ? vel_encode(input, size, &settings, out, room, &written) : VEL_NO_MEMORY;
    } else {
        const vel_decoder_settings settings = {strtoll(argv[2], NULL, 10), NULL};
        const size_t room = (size_t)vel_decoded_size_bound(size);
        out = malloc(room);
        status = out != NULL ? vel_decode(input, size, &settings, out, room, &written) : VEL_NO_MEMORY;
    }
    if (status != VEL_OK) {
        fprintf(stderr, "vel-c-example: %s\n", vel_status_text(status));
        free(out);
        return 1;
    }
    fwrite(out, 1, written, stdout);
    fputc('\n', stdout);
    free(out);
    return fflush(stdout) == 0 ? 0 : 1;
}
