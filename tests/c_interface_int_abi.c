/* A caller built against the first declarations of vel/vel.h, which
   returned int where the functions now return vel_status: it declares them
   itself, as that header did, and so calls the library as a program built
   then does. */
#include <stddef.h>
#include <stdint.h>

/* The members are read by the library. */
typedef struct vel_encoder_settings {
    int64_t shift;       /* cppcheck-suppress unusedStructMember */
    int64_t group_size;  /* cppcheck-suppress unusedStructMember */
    int64_t line_size;   /* cppcheck-suppress unusedStructMember */
    const char* kernel;  /* cppcheck-suppress unusedStructMember */
} vel_encoder_settings;

int vel_encode(const char* text, size_t text_size, const vel_encoder_settings* settings, char* out, size_t out_size,
               size_t* written);

int c_interface_int_encode(const char* text, size_t text_size, int64_t shift, int64_t group_size, char* out,
                           size_t out_size, size_t* written);

int c_interface_int_encode(const char* text, size_t text_size, int64_t shift, int64_t group_size, char* out,
                           size_t out_size, size_t* written) {
    const vel_encoder_settings settings = {shift, group_size, 0, NULL};
    return vel_encode(text, text_size, &settings, out, out_size, written);
}
