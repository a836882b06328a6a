// The C interface (vel/vel.h) over the C++ one: every call catches what the
// C++ calls throw and says it by its status.
#include "vel/vel.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "oneshot.hpp"
#include "vel/codec.hpp"

// A coder, the name of its kernel as a C string, and the layout its bound
// depends on.
struct vel_encoder {
    // The members are initialised in the order they are declared, so coder exists before kernel is
    // read from it. The layout takes over only the two sizes and leaves the settings' kernel name
    // out: that is a view of the caller's string, which may be gone once the call that made the
    // coder has returned.
    explicit vel_encoder(const vel::EncoderSettings& settings)
        : coder(settings),
          kernel(coder.kernel()),
          layout{.groupSize = settings.groupSize, .lineSize = settings.lineSize} {}
    vel::Encoder coder;
    // A std::string, so that c_str() ends in a null character and the pointer handed to C stays
    // good as long as the coder lives.
    std::string kernel;
    vel::EncoderSettings layout;

    [[nodiscard]] std::uint64_t bound(std::size_t size) const noexcept { return vel::encodedSizeBound(size, layout); }
};

struct vel_decoder {
    explicit vel_decoder(const vel::DecoderSettings& settings) : coder(settings), kernel(coder.kernel()) {}
    vel::Decoder coder;
    std::string kernel;

    // Static, since the bound of a decoder depends on the size alone; oneShot calls
    // coder.bound(size) on either wrapper alike.
    [[nodiscard]] static std::uint64_t bound(std::size_t size) noexcept { return vel::decodedSizeBound(size); }
};

namespace {

// Null settings mean the defaults. The kernel name in the result still points into the caller's
// string, so the result is to be used up within the call that was given the settings.
vel::EncoderSettings settingsOf(const vel_encoder_settings* settings) noexcept {
    if (settings == nullptr) {
        return {};
    }
    // A std::string_view must not be made from a null pointer, so a null name becomes an empty
    // view. The values are matched by position and have to keep the order of the fields of
    // vel::EncoderSettings.
    return {settings->shift, settings->group_size, settings->line_size,
            settings->kernel != nullptr ? std::string_view(settings->kernel) : std::string_view()};
}

vel::DecoderSettings settingsOf(const vel_decoder_settings* settings) noexcept {
    if (settings == nullptr) {
        return {};
    }
    return {settings->shift, settings->kernel != nullptr ? std::string_view(settings->kernel) : std::string_view()};
}

// Runs call; the status of what it threw. The coders throw
// std::invalid_argument only for a kernel, and std::length_error only for a
// size beyond memory; anything else, std::logic_error above all, is a fault
// of the library.
template <class Call>
vel_status guarded(const Call& call) noexcept {
    // std::invalid_argument and std::length_error both derive from std::logic_error, so a handler
    // for that one would have to come after them. Here it ends in the last handler, as with the
    // error that the decoder throws after being moved from.
    try {
        call();
        return VEL_OK;
    } catch (const std::invalid_argument&) {
        return VEL_UNKNOWN_KERNEL;
    } catch (const std::bad_alloc&) {
        return VEL_NO_MEMORY;
    } catch (const std::length_error&) {
        return VEL_TOO_LARGE;
    } catch (...) {
        return VEL_INTERNAL_ERROR;
    }
}

// The caller's pointer is set to null first and assigned only once the constructor has finished,
// so after a failure it holds null, which the free functions accept.
template <class Wrapper, class Settings>
vel_status makeCoder(const Settings& settings, Wrapper** coder) noexcept {
    if (coder == nullptr) {
        return VEL_INVALID_ARGUMENT;
    }
    *coder = nullptr;
    // std::bad_alloc is caught by guarded, around new.
    return guarded([&] { *coder = new Wrapper(settings); });  // NOLINT(bugprone-unhandled-exception-at-new)
}

template <class Wrapper>
vel_status feedCoder(Wrapper* coder, const void* in, std::size_t inSize, char* out, std::size_t outSize,
                     vel_progress* progress) noexcept {
    // Cleared before the arguments are checked, so that a call that is refused or throws reports
    // nothing taken and nothing produced.
    if (progress != nullptr) {
        *progress = {};
    }
    // A null pointer is accepted together with a size of 0, which gives an empty span.
    if (coder == nullptr || progress == nullptr || (in == nullptr && inSize > 0) || (out == nullptr && outSize > 0)) {
        return VEL_INVALID_ARGUMENT;
    }
    return guarded([&] {
        // VEL_OK does not mean that all input was taken; done says that. The decoder sets
        // needsRoom only when a call took nothing and produced nothing, so after partial progress
        // both flags are 0 and the caller goes on with the rest of the input.
        const vel::Progress step =
            coder->coder.feed(std::span(static_cast<const unsigned char*>(in), inSize), std::span(out, outSize));
        *progress = {step.taken, step.produced, step.done ? 1 : 0, step.needsRoom ? 1 : 0};
    });
}

template <class Wrapper>
vel_status finishCoder(Wrapper* coder, char* out, std::size_t outSize, vel_progress* progress) noexcept {
    if (progress != nullptr) {
        *progress = {};
    }
    if (coder == nullptr || progress == nullptr || (out == nullptr && outSize > 0)) {
        return VEL_INVALID_ARGUMENT;
    }
    // While done is 0 the caller has to call again with more room. Once the decoder's finish is
    // done it has put itself back at the start, so the same coder can take the next input without
    // a reset.
    return guarded([&] {
        const vel::Progress step = coder->coder.finish(std::span(out, outSize));
        *progress = {step.taken, step.produced, step.done ? 1 : 0, step.needsRoom ? 1 : 0};
    });
}

template <class Wrapper>
vel_status resetCoder(Wrapper* coder) noexcept {
    if (coder == nullptr) {
        return VEL_INVALID_ARGUMENT;
    }
    return guarded([&] { coder->coder.reset(); });
}

// The one-shot result of input through coder into out.
template <class Wrapper>
vel_status oneShot(Wrapper& coder, std::string_view input, char* out, std::size_t outSize, std::size_t* written) {
    // The size returned is that of the whole result and may exceed outSize. It goes to written in
    // that case too: a result of 10 bytes with room for 4 gives VEL_NO_ROOM and 10, the room to
    // come back with. This may throw, so callers run it inside guarded.
    const std::uint64_t size =
        vel::oneshot::run(coder.coder, vel::detail::bytesOf(input), std::span(out, outSize), coder.bound(input.size()));
    // Checked before the cast: with a 32-bit std::size_t, a size of 2^32 would turn into 0 and
    // pass for an empty result. On this path written keeps the 0 from oneShotArguments.
    if (size > std::numeric_limits<std::size_t>::max()) {
        return VEL_TOO_LARGE;  // a 32-bit machine's input whose result would not fit in its memory
    }
    *written = static_cast<std::size_t>(size);
    return size <= outSize ? VEL_OK : VEL_NO_ROOM;
}

// Sets written to 0 before judging the other arguments, so that it holds 0 after every failure
// except VEL_NO_ROOM.
bool oneShotArguments(const char* in, std::size_t inSize, const char* out, std::size_t outSize,
                      std::size_t* written) noexcept {
    if (written != nullptr) {
        *written = 0;
    }
    return written != nullptr && (in != nullptr || inSize == 0) && (out != nullptr || outSize == 0);
}

// To be called only after oneShotArguments has passed: a null pointer then comes with size 0, and
// nothing is read beyond the empty literal.
std::string_view textOf(const char* in, std::size_t size) noexcept {
    return {in == nullptr ? "" : in, size};
}

// The one-shot call of code(input, settings, out).
template <class Settings, class Code>
vel_status oneShotNew(const Settings& settings, std::string_view input, char* out, std::size_t outSize,
                      std::size_t* written, const Code& code) noexcept {
    // Two results are kept apart: ran tells whether code threw, status how its result fitted.
    vel_status status = VEL_OK;
    const vel_status ran = guarded([&] {
        const std::uint64_t size = code(input, settings, std::span(out, outSize));
        if (size > std::numeric_limits<std::size_t>::max()) {
            status = VEL_TOO_LARGE;  // a 32-bit machine's input whose result would not fit in its memory
            // Leaves only the lambda; guarded then returns VEL_OK, and status carries the failure
            // out.
            return;
        }
        *written = static_cast<std::size_t>(size);
        status = size <= outSize ? VEL_OK : VEL_NO_ROOM;
    });
    // What was thrown comes first, because status is still VEL_OK when code did not return.
    return ran != VEL_OK ? ran : status;
}

}  // namespace

extern "C" {

// Takes an int, so that a number outside the enumeration gets a text too. The texts are literals,
// which the caller must not free.
const char* vel_status_text(int status) {
    switch (status) {
        case VEL_OK:
            return "done";
        case VEL_INVALID_ARGUMENT:
            return "invalid argument";
        case VEL_UNKNOWN_KERNEL:
            return "kernel not built in or not run by this processor";
        case VEL_NO_MEMORY:
            return "out of memory";
        case VEL_NO_ROOM:
            return "result larger than the room given";
        case VEL_INTERNAL_ERROR:
            return "internal error of the library";
        case VEL_TOO_LARGE:
            return "size too large for this machine's memory";
        default:
            return "unknown status";
    }
}

const char* vel_version(void) {
    return VEL_VERSION_STRING;
}

long vel_version_number(void) {
    return VEL_VERSION_NUMBER;
}

const char* vel_kernel(void) {
    try {
        // Made on the first call, from a decoder with default settings, and kept until the program
        // ends, so the pointer stays good. If the construction throws, the call returns null and
        // the next one tries again.
        static const std::string name(vel::Decoder({}).kernel());
        return name.c_str();
    } catch (...) {
        return nullptr;
    }
}

uint64_t vel_encoded_size_bound(uint64_t input_size, const vel_encoder_settings* settings) {
    return vel::encodedSizeBound(input_size, settingsOf(settings));
}

uint64_t vel_decoded_size_bound(uint64_t input_size) {
    return vel::decodedSizeBound(input_size);
}

vel_status vel_encoder_new(const vel_encoder_settings* settings, vel_encoder** coder) {
    return makeCoder(settingsOf(settings), coder);
}

vel_status vel_encoder_feed(vel_encoder* coder, const void* in, size_t in_size, char* out, size_t out_size,
                            vel_progress* progress) {
    return feedCoder(coder, in, in_size, out, out_size, progress);
}

vel_status vel_encoder_finish(vel_encoder* coder, char* out, size_t out_size, vel_progress* progress) {
    return finishCoder(coder, out, out_size, progress);
}

vel_status vel_encoder_reset(vel_encoder* coder) {
    return resetCoder(coder);
}

// The string belongs to the coder and goes with it when it is freed.
const char* vel_encoder_kernel(const vel_encoder* coder) {
    return coder != nullptr ? coder->kernel.c_str() : "";
}

void vel_encoder_free(vel_encoder* coder) {
    // Deleting a null pointer does nothing, so a coder that was never made may be passed.
    delete coder;
}

vel_status vel_decoder_new(const vel_decoder_settings* settings, vel_decoder** coder) {
    return makeCoder(settingsOf(settings), coder);
}

vel_status vel_decoder_feed(vel_decoder* coder, const void* in, size_t in_size, char* out, size_t out_size,
                            vel_progress* progress) {
    return feedCoder(coder, in, in_size, out, out_size, progress);
}

vel_status vel_decoder_finish(vel_decoder* coder, char* out, size_t out_size, vel_progress* progress) {
    return finishCoder(coder, out, out_size, progress);
}

vel_status vel_decoder_reset(vel_decoder* coder) {
    return resetCoder(coder);
}

const char* vel_decoder_kernel(const vel_decoder* coder) {
    return coder != nullptr ? coder->kernel.c_str() : "";
}

void vel_decoder_free(vel_decoder* coder) {
    delete coder;
}

vel_status vel_encode(const char* text, size_t text_size, const vel_encoder_settings* settings, char* out,
                      size_t out_size, size_t* written) {
    if (!oneShotArguments(text, text_size, out, out_size, written)) {
        return VEL_INVALID_ARGUMENT;
    }
    const std::string_view line = vel::oneshot::firstLine(textOf(text, text_size));
    return oneShotNew(settingsOf(settings), line, out, out_size, written, vel::oneshot::encodeInto);
}

vel_status vel_decode(const char* code, size_t code_size, const vel_decoder_settings* settings, char* out,
                      size_t out_size, size_t* written) {
    if (!oneShotArguments(code, code_size, out, out_size, written)) {
        return VEL_INVALID_ARGUMENT;
    }
    return oneShotNew(settingsOf(settings), textOf(code, code_size), out, out_size, written, vel::oneshot::decodeInto);
}

vel_status vel_encoder_encode(vel_encoder* coder, const char* text, size_t text_size, char* out, size_t out_size,
                              size_t* written) {
    // oneShotArguments stands first so that written is set to 0 even when the coder is null.
    if (!oneShotArguments(text, text_size, out, out_size, written) || coder == nullptr) {
        return VEL_INVALID_ARGUMENT;
    }
    // The bound in oneShot is reckoned from the length of this view, not from text_size.
    const std::string_view line = vel::oneshot::firstLine(textOf(text, text_size));
    vel_status status = VEL_OK;
    const vel_status ran = guarded([&] { status = oneShot(*coder, line, out, out_size, written); });
    return ran != VEL_OK ? ran : status;
}

vel_status vel_decoder_decode(vel_decoder* coder, const char* code, size_t code_size, char* out, size_t out_size,
                              size_t* written) {
    if (!oneShotArguments(code, code_size, out, out_size, written) || coder == nullptr) {
        return VEL_INVALID_ARGUMENT;
    }
    vel_status status = VEL_OK;
    const vel_status ran = guarded([&] { status = oneShot(*coder, textOf(code, code_size), out, out_size, written); });
    return ran != VEL_OK ? ran : status;
}

}  // extern "C"
