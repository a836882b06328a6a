/* The codec of velpack and velunpack for C (C99 and later) and for any
   language that calls C: text to two-digit code text and back.

   The same codec as vel/codec.hpp, whose contract holds here too (read it
   for feed and finish: room, progress, input in pieces, lifetime, threads),
   behind opaque coders and status codes: no exception crosses this
   interface. Link with -lvel (pkg-config vel, or the CMake target
   vel::codec); a static libvel.a needs the C++ run-time library besides
   (pkg-config --static, or link with a C++ compiler).

   One line through a coder, with room for all of it:

       vel_encoder_settings settings = {2, 4, 0, NULL};  // shift 2, groups of four
       vel_encoder* encoder;
       if (vel_encoder_new(&settings, &encoder) != VEL_OK) ...
       char out[256];  // at least vel_encoded_size_bound(14, &settings)
       vel_progress fed, finished;
       vel_encoder_feed(encoder, "This is a test", 14, out, sizeof out, &fed);
       vel_encoder_finish(encoder, out + fed.produced, sizeof out - fed.produced, &finished);
       // out holds fed.produced + finished.produced bytes: 2210 1121 0211 2102 0302 2207 2122
       vel_encoder_free(encoder);

   or at once: vel_encode(text, size, &settings, out, sizeof out, &written). */
#ifndef VEL_VEL_H
#define VEL_VEL_H

#include <stddef.h>
#include <stdint.h>

#include "vel/version.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What a call returns. */
typedef enum vel_status {
    VEL_OK = 0,
    VEL_INVALID_ARGUMENT = 1, /* a null pointer where one is needed, or a moved-from coder */
    VEL_UNKNOWN_KERNEL = 2,   /* the kernel (named, or by VEL_KERNEL) is not built or does not run here */
    VEL_NO_MEMORY = 3,        /* memory ran out */
    VEL_NO_ROOM = 4           /* the one-shot result does not fit in the buffer given */
} vel_status;

/* A short English text that says what status means (never null). */
VEL_API const char* vel_status_text(int status);

/* The version of the library in use ("1.0.0"), as VEL_VERSION_STRING had it
   when it was built. */
VEL_API const char* vel_version(void);

/* The kernel that a coder made with no kernel named would use here (the one
   that VEL_KERNEL names, else the fastest that this processor runs), or
   null when VEL_KERNEL names one that is not built or does not run here. */
VEL_API const char* vel_kernel(void);

/* As vel::EncoderSettings and vel::DecoderSettings; kernel null or "" for
   the automatic choice. */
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

/* As vel::Progress; done and needs_room are 0 or 1. */
typedef struct vel_progress {
    size_t taken;
    size_t produced;
    int done;
    int needs_room;
} vel_progress;

/* The room bounds of the C++ header: encodedSizeBound and decodedSizeBound
   (saturating at UINT64_MAX). settings null: all zero. */
VEL_API uint64_t vel_encoded_size_bound(uint64_t input_size, const vel_encoder_settings* settings);
VEL_API uint64_t vel_decoded_size_bound(uint64_t input_size);

typedef struct vel_encoder vel_encoder;
typedef struct vel_decoder vel_decoder;

/* Makes a coder into *coder (null on failure); settings null: all zero.
   Free it with vel_encoder_free (vel_decoder_free). */
VEL_API int vel_encoder_new(const vel_encoder_settings* settings, vel_encoder** coder);
/* feed and finish as in vel/codec.hpp; *progress is set (all zero on
   failure). in may be null when in_size is 0. */
VEL_API int vel_encoder_feed(vel_encoder* coder, const void* in, size_t in_size, char* out, size_t out_size,
                             vel_progress* progress);
VEL_API int vel_encoder_finish(vel_encoder* coder, char* out, size_t out_size, vel_progress* progress);
VEL_API int vel_encoder_reset(vel_encoder* coder);
/* The name of the coder's kernel; valid while the coder lives. */
VEL_API const char* vel_encoder_kernel(const vel_encoder* coder);
/* Frees the coder; null does nothing. */
VEL_API void vel_encoder_free(vel_encoder* coder);

VEL_API int vel_decoder_new(const vel_decoder_settings* settings, vel_decoder** coder);
VEL_API int vel_decoder_feed(vel_decoder* coder, const void* in, size_t in_size, char* out, size_t out_size,
                             vel_progress* progress);
VEL_API int vel_decoder_finish(vel_decoder* coder, char* out, size_t out_size, vel_progress* progress);
VEL_API int vel_decoder_reset(vel_decoder* coder);
VEL_API const char* vel_decoder_kernel(const vel_decoder* coder);
VEL_API void vel_decoder_free(vel_decoder* coder);

/* One-shot calls, as vel::encode and vel::decode: velpack's code text of
   text (up to its first line feed) and velunpack's reading of code, without
   the final line feed, into out. *written is set to the size of the result
   (not terminated by a null byte); VEL_NO_ROOM when that is more than
   out_size, and nothing is written. Room of vel_encoded_size_bound
   (vel_decoded_size_bound) of the input size is always enough. */
VEL_API int vel_encode(const char* text, size_t text_size, const vel_encoder_settings* settings, char* out,
                       size_t out_size, size_t* written);
VEL_API int vel_decode(const char* code, size_t code_size, const vel_decoder_settings* settings, char* out,
                       size_t out_size, size_t* written);

#ifdef __cplusplus
}
#endif

#endif
