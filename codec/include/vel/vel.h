/* The codec of velpack and velunpack for C (C99 and later), for C++ of any
   standard and for any language that calls C: text to two-digit code text
   and back. The same codec as vel/codec.hpp (C++20), behind opaque coders
   and statuses: no exception crosses this interface.

   Link with -lvel (pkg-config vel, or the CMake target vel::codec). The
   static libvel.a needs the C++ run-time library besides: vel::codec and
   pkg-config --static vel name it.

   One line at once, with room for all of it:

       vel_encoder_settings settings = {2, 4, 0, NULL};  // shift 2, groups of four
       char out[VEL_ENCODED_SIZE_BOUND(14, 4, 0)];
       size_t written;
       if (vel_encode("This is a test", 14, &settings, out, sizeof out, &written) == VEL_OK) ...
       // out holds written bytes: 2210 1121 0211 2102 0302 2207 2122

   The same through a coder, which many messages can share (vel_encoder_encode
   does it at once), or which takes a long input in pieces (feed and finish):

       vel_encoder* encoder;
       if (vel_encoder_new(&settings, &encoder) != VEL_OK) ...
       vel_progress fed, finished;
       vel_encoder_feed(encoder, "This is a test", 14, out, sizeof out, &fed);
       vel_encoder_finish(encoder, out + fed.produced, sizeof out - fed.produced, &finished);
       // out holds fed.produced + finished.produced bytes
       vel_encoder_free(encoder);

   Feed and finish, for both coders:

   - Room. A call writes only into out[0, out_size), and may write up to
     VEL_ENCODER_SLACK (VEL_DECODER_SLACK) bytes past what it produces,
     within that room: the bytes past progress->produced are undefined
     after the call. What a call produced is final: the caller may pass it
     on or overwrite it before the next call.
   - How much room. Given every call the unused rest of one buffer of
     vel_encoded_size_bound(n, settings) (vel_decoded_size_bound(n)) bytes,
     where n is the size of the whole input, no call runs short of room.
     With less, each call still makes progress while its room holds at
     least the bound of 8 input bytes; with less than that a call may do
     nothing and say so (needs_room).
   - Progress. taken: input bytes used from the start of in, which are not
     to be given again (the rest is given again on the next call);
     produced: bytes written at the start of out; done: feed took all of
     its input, finish completed the result (the coder then starts over as
     vel_*_reset leaves it); needs_room: nothing was taken or produced for
     want of room. A call that is not done is called again, with the input
     it did not take and fresh room.
   - Input. Any bytes, in pieces of any size, cut anywhere (inside a UTF-8
     character too); feed never reads outside in and keeps no pointer into
     it.
   - Threads. A coder is used by one thread at a time; distinct coders may
     run in parallel, and the functions that take no coder may be called
     from any thread.

   What the coders make of their input:
   - The encoder takes one line of UTF-8 text (without its line feed).
     White space (Unicode White_Space) is trimmed at both ends; the letters
     A to Z in either case, the digits, the space, U+0131 (as I) and U+017F
     (as S) become their shifted two-digit codes; every other character and
     every byte that is not valid UTF-8 is dropped.
   - The decoder ignores white space anywhere and takes the rest two bytes
     at a time: two ASCII digits, or a sign and a digit, are a number that
     is shifted back modulo 37 and becomes a symbol (space, A to Z, 0 to
     9); any other pair is skipped, and a single byte left at the end is
     ignored. */
#ifndef VEL_VEL_H
#define VEL_VEL_H

#include <stddef.h>
#include <stdint.h>

#include "vel/export.h"
#include "vel/version.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What a call returns. Within a major version, values are only ever added.
   The functions return vel_status where version 1.0 declared int: an
   enumeration whose values all fit in an int is passed and returned as an
   int by every C ABI that libvel.so.1 and the DLL are built for, so code
   built against either declaration calls the same functions. */
typedef enum vel_status {
    VEL_OK = 0,
    VEL_INVALID_ARGUMENT = 1, /* a null pointer where one is needed */
    VEL_UNKNOWN_KERNEL = 2,   /* the kernel (named, or by VEL_KERNEL) is not built or does not run here */
    VEL_NO_MEMORY = 3,        /* memory ran out */
    VEL_NO_ROOM = 4,          /* the one-shot result does not fit in the room given */
    VEL_INTERNAL_ERROR = 5,   /* a fault of the library itself (please report it) */
    VEL_TOO_LARGE = 6         /* a size that no memory of this machine can hold */
} vel_status;

/* A short English text that says what status means; never null, and
   "unknown status" for a value that is not one above. */
VEL_API const char* vel_status_text(int status);

/* The version of the library in use: as VEL_VERSION_STRING ("1.0.0") and
   VEL_VERSION_NUMBER (1000000) had it when the library was built, which may
   be later than the header a program was compiled with. */
VEL_API const char* vel_version(void);
VEL_API long vel_version_number(void);

/* The kernel that a coder made with no kernel named would use here: the one
   that the environment variable VEL_KERNEL names, else the fastest that this
   processor runs. Null when VEL_KERNEL names one that is not built or does
   not run here. */
VEL_API const char* vel_kernel(void);

/* What a coder does; zero (or a null pointer to the settings) is the
   default of each field.
   - shift: the key; any value, taken modulo 37.
   - group_size: above 0, the digits are cut into groups of that many,
     separated by a space; line_size: above 0, a line ends after that many
     groups (or, without groups, digits). Zero or below: neither.
   - kernel: null or "" for the automatic choice (the one that VEL_KERNEL
     names where it is set and not empty, else the fastest that runs here);
     VEL_KERNEL_FASTEST for the fastest that runs here whatever VEL_KERNEL
     says (for an embedder whose users' environment is not its own);
     "portable" for the portable code, "plain" for the portable code a byte
     at a time; else the name of a kernel of this build (the vector ones:
     "avx512", "avx512bw", "avx2", "neon"). */
typedef struct vel_encoder_settings {
    int64_t shift;
    int64_t group_size;
    int64_t line_size;
    const char* kernel;
} vel_encoder_settings;

typedef struct vel_decoder_settings {
    int64_t shift;
    const char* kernel;
} vel_decoder_settings;

#define VEL_KERNEL_FASTEST "fastest"

/* What one call of feed or finish did; done and needs_room are 0 or 1. */
typedef struct vel_progress {
    size_t taken;
    size_t produced;
    int done;
    int needs_room;
} vel_progress;

/* Bytes that feed and finish may write past what they produce. */
#define VEL_ENCODER_SLACK 128
#define VEL_DECODER_SLACK 64

/* Room that the whole result of input_size bytes never exceeds: two digits
   per input byte, laid out, and the slack (vel_encoded_size_bound); half a
   symbol per input byte and the slack (vel_decoded_size_bound). Both
   saturate at UINT64_MAX; settings null: all zero. */
VEL_API uint64_t vel_encoded_size_bound(uint64_t input_size, const vel_encoder_settings* settings);
VEL_API uint64_t vel_decoded_size_bound(uint64_t input_size);

/* The same bounds as constant expressions, for an array's size where the
   input size and the settings are constants (each argument may be read more
   than once; for sizes whose bound fits in size_t, as an array's does). */
/* A divisor of the bound, never zero: the terms that divide by a size are
   taken only when it is positive. */
#define VEL_BOUND_DIVISOR_(size) ((size) > 0 ? (size_t)(size) : (size_t)1)
#define VEL_ENCODED_SIZE_BOUND(input_size, group_size, line_size)                                          \
    ((size_t)(input_size) == 0                                                                              \
         ? (size_t)VEL_ENCODER_SLACK                                                                        \
         : 2 * (size_t)(input_size) +                                                                       \
               ((group_size) > 0 ? (2 * (size_t)(input_size) - 1) / VEL_BOUND_DIVISOR_(group_size) +       \
                                       ((line_size) > 0 ? (2 * (size_t)(input_size) - 1) /                  \
                                                              VEL_BOUND_DIVISOR_(group_size) /              \
                                                              VEL_BOUND_DIVISOR_(line_size)                 \
                                                        : 0)                                                \
                                 : ((line_size) > 0                                                         \
                                        ? (2 * (size_t)(input_size) - 1) / VEL_BOUND_DIVISOR_(line_size)    \
                                        : 0)) +                                                             \
               (size_t)VEL_ENCODER_SLACK)

#define VEL_DECODED_SIZE_BOUND(input_size) ((size_t)(input_size) / 2 + (size_t)VEL_DECODER_SLACK)

typedef struct vel_encoder vel_encoder;
typedef struct vel_decoder vel_decoder;

/* Makes a coder into *coder: VEL_OK, or VEL_UNKNOWN_KERNEL or VEL_NO_MEMORY
   with *coder null; VEL_INVALID_ARGUMENT when coder is null. The coder
   takes its memory now (tens of kilobytes) and keeps it until it is freed
   with vel_encoder_free (vel_decoder_free). */
VEL_API vel_status vel_encoder_new(const vel_encoder_settings* settings, vel_encoder** coder);
/* Takes the next piece of the line, in[0, in_size) (in may be null when
   in_size is 0), writing into out[0, out_size) as said at the top; sets
   *progress (all zero on failure). VEL_OK, or VEL_INVALID_ARGUMENT for a
   null coder or progress, or a null in or out with a size above 0. */
VEL_API vel_status vel_encoder_feed(vel_encoder* coder, const void* in, size_t in_size, char* out, size_t out_size,
                                    vel_progress* progress);
/* Ends the line (drops the white space at its end); called again, with
   fresh room, until progress->done. Statuses as feed's. */
VEL_API vel_status vel_encoder_finish(vel_encoder* coder, char* out, size_t out_size, vel_progress* progress);
/* Starts over with the same settings and memory: output not yet handed out
   is dropped. VEL_OK, or VEL_INVALID_ARGUMENT for a null coder. */
VEL_API vel_status vel_encoder_reset(vel_encoder* coder);
/* The name of the coder's kernel, valid while the coder lives ("" for a
   null coder). */
VEL_API const char* vel_encoder_kernel(const vel_encoder* coder);
/* Frees the coder; null does nothing. */
VEL_API void vel_encoder_free(vel_encoder* coder);

/* The same for the decoder, which reads code text fed in pieces. */
VEL_API vel_status vel_decoder_new(const vel_decoder_settings* settings, vel_decoder** coder);
VEL_API vel_status vel_decoder_feed(vel_decoder* coder, const void* in, size_t in_size, char* out, size_t out_size,
                                    vel_progress* progress);
VEL_API vel_status vel_decoder_finish(vel_decoder* coder, char* out, size_t out_size, vel_progress* progress);
VEL_API vel_status vel_decoder_reset(vel_decoder* coder);
VEL_API const char* vel_decoder_kernel(const vel_decoder* coder);
VEL_API void vel_decoder_free(vel_decoder* coder);

/* One-shot calls: velpack's code text of text (up to its first line feed)
   and velunpack's reading of code, without the final line feed, into
   out[0, out_size); *written is set to the size of the result (not
   terminated by a null byte).
   - With out_size at least vel_encoded_size_bound(text_size, settings)
     (vel_decoded_size_bound(code_size)), the coder writes straight into
     out, and nothing else is allocated. The bytes of out past the result
     are then undefined.
   - With less room the result is made twice, the first time only to learn
     its size: VEL_NO_ROOM when it is larger than out_size, with *written
     set to that size and nothing written into out.
   A short input goes through a coder that each thread keeps for the
   settings of its last call (one encoder and one decoder, tens of
   kilobytes, freed when the thread ends), a long one through a coder made
   for it. Statuses: VEL_OK, VEL_NO_ROOM, VEL_INVALID_ARGUMENT (written
   null, or a null text or out with a size above 0), VEL_TOO_LARGE (the
   result's size does not fit in a size_t) and those of vel_encoder_new
   (vel_decoder_new). */
VEL_API vel_status vel_encode(const char* text, size_t text_size, const vel_encoder_settings* settings, char* out,
                              size_t out_size, size_t* written);
VEL_API vel_status vel_decode(const char* code, size_t code_size, const vel_decoder_settings* settings, char* out,
                              size_t out_size, size_t* written);

/* The same through the caller's coder, with its settings: the coder is
   reset, then given the whole input and finished, and is left reset.
   VEL_INVALID_ARGUMENT also for a null coder. */
VEL_API vel_status vel_encoder_encode(vel_encoder* coder, const char* text, size_t text_size, char* out,
                                      size_t out_size, size_t* written);
VEL_API vel_status vel_decoder_decode(vel_decoder* coder, const char* code, size_t code_size, char* out,
                                      size_t out_size, size_t* written);

#ifdef __cplusplus
}
#endif

#endif
