// The C interface (vel/vel.h) over the C++ one: every call catches what the
// C++ calls throw and says it by its status.
#include "vel/vel.h"

#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "vel/codec.hpp"

struct vel_encoder {
    vel::Encoder coder;
    std::string kernel;
};

struct vel_decoder {
    vel::Decoder coder;
    std::string kernel;
};

namespace {

vel::EncoderSettings settingsOf(const vel_encoder_settings* settings) noexcept {
    if (settings == nullptr) {
        return {};
    }
    return {settings->shift, settings->group_size, settings->line_size,
            settings->kernel != nullptr ? std::string_view(settings->kernel) : std::string_view()};
}

vel::DecoderSettings settingsOf(const vel_decoder_settings* settings) noexcept {
    if (settings == nullptr) {
        return {};
    }
    return {settings->shift, settings->kernel != nullptr ? std::string_view(settings->kernel) : std::string_view()};
}

// Runs call; the status of what it threw.
template <class Call>
int guarded(const Call& call) noexcept {
    try {
        call();
        return VEL_OK;
    } catch (const std::invalid_argument&) {
        return VEL_UNKNOWN_KERNEL;
    } catch (const std::bad_alloc&) {
        return VEL_NO_MEMORY;
    } catch (const std::length_error&) {
        return VEL_NO_MEMORY;
    } catch (...) {
        return VEL_INVALID_ARGUMENT;
    }
}

template <class Wrapper, class Settings>
int makeCoder(const Settings& settings, Wrapper** coder) noexcept {
    if (coder == nullptr) {
        return VEL_INVALID_ARGUMENT;
    }
    *coder = nullptr;
    return guarded([&] {
        // std::bad_alloc is caught by guarded, around this call.
        std::unique_ptr<Wrapper> made(
            new Wrapper{decltype(Wrapper::coder)(settings), {}});  // NOLINT(bugprone-unhandled-exception-at-new)
        made->kernel = std::string(made->coder.kernel());
        *coder = made.release();
    });
}

template <class Wrapper>
int feedCoder(Wrapper* coder, const void* in, std::size_t inSize, char* out, std::size_t outSize,
              vel_progress* progress) noexcept {
    if (progress != nullptr) {
        *progress = {};
    }
    if (coder == nullptr || progress == nullptr || (in == nullptr && inSize > 0) || (out == nullptr && outSize > 0)) {
        return VEL_INVALID_ARGUMENT;
    }
    return guarded([&] {
        const vel::Progress step =
            coder->coder.feed(std::span(static_cast<const unsigned char*>(in), inSize), std::span(out, outSize));
        *progress = {step.taken, step.produced, step.done ? 1 : 0, step.needsRoom ? 1 : 0};
    });
}

template <class Wrapper>
int finishCoder(Wrapper* coder, char* out, std::size_t outSize, vel_progress* progress) noexcept {
    if (progress != nullptr) {
        *progress = {};
    }
    if (coder == nullptr || progress == nullptr || (out == nullptr && outSize > 0)) {
        return VEL_INVALID_ARGUMENT;
    }
    return guarded([&] {
        const vel::Progress step = coder->coder.finish(std::span(out, outSize));
        *progress = {step.taken, step.produced, step.done ? 1 : 0, step.needsRoom ? 1 : 0};
    });
}

template <class Wrapper>
int resetCoder(Wrapper* coder) noexcept {
    if (coder == nullptr) {
        return VEL_INVALID_ARGUMENT;
    }
    return guarded([&] { coder->coder.reset(); });
}

// The one-shot result of code() into out.
template <class Code>
int oneShot(const char* in, std::size_t inSize, char* out, std::size_t outSize, std::size_t* written,
            const Code& code) noexcept {
    if (written != nullptr) {
        *written = 0;
    }
    if (written == nullptr || (in == nullptr && inSize > 0) || (out == nullptr && outSize > 0)) {
        return VEL_INVALID_ARGUMENT;
    }
    std::size_t size = 0;
    const int status = guarded([&] {
        const std::string result = code(std::string_view(in == nullptr ? "" : in, inSize));
        size = result.size();
        if (size <= outSize && size > 0) {
            std::memcpy(out, result.data(), size);
        }
    });
    if (status != VEL_OK) {
        return status;
    }
    *written = size;
    return size <= outSize ? VEL_OK : VEL_NO_ROOM;
}

}  // namespace

extern "C" {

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
        default:
            return "unknown status";
    }
}

const char* vel_version(void) {
    return VEL_VERSION_STRING;
}

const char* vel_kernel(void) {
    try {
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

int vel_encoder_new(const vel_encoder_settings* settings, vel_encoder** coder) {
    return makeCoder(settingsOf(settings), coder);
}

int vel_encoder_feed(vel_encoder* coder, const void* in, size_t in_size, char* out, size_t out_size,
                     vel_progress* progress) {
    return feedCoder(coder, in, in_size, out, out_size, progress);
}

int vel_encoder_finish(vel_encoder* coder, char* out, size_t out_size, vel_progress* progress) {
    return finishCoder(coder, out, out_size, progress);
}

int vel_encoder_reset(vel_encoder* coder) {
    return resetCoder(coder);
}

const char* vel_encoder_kernel(const vel_encoder* coder) {
    return coder != nullptr ? coder->kernel.c_str() : "";
}

void vel_encoder_free(vel_encoder* coder) {
    delete coder;
}

int vel_decoder_new(const vel_decoder_settings* settings, vel_decoder** coder) {
    return makeCoder(settingsOf(settings), coder);
}

int vel_decoder_feed(vel_decoder* coder, const void* in, size_t in_size, char* out, size_t out_size,
                     vel_progress* progress) {
    return feedCoder(coder, in, in_size, out, out_size, progress);
}

int vel_decoder_finish(vel_decoder* coder, char* out, size_t out_size, vel_progress* progress) {
    return finishCoder(coder, out, out_size, progress);
}

int vel_decoder_reset(vel_decoder* coder) {
    return resetCoder(coder);
}

const char* vel_decoder_kernel(const vel_decoder* coder) {
    return coder != nullptr ? coder->kernel.c_str() : "";
}

void vel_decoder_free(vel_decoder* coder) {
    delete coder;
}

int vel_encode(const char* text, size_t text_size, const vel_encoder_settings* settings, char* out, size_t out_size,
               size_t* written) {
    return oneShot(text, text_size, out, out_size, written,
                   [&](std::string_view in) { return vel::encode(in, settingsOf(settings)); });
}

int vel_decode(const char* code, size_t code_size, const vel_decoder_settings* settings, char* out, size_t out_size,
               size_t* written) {
    return oneShot(code, code_size, out, out_size, written,
                   [&](std::string_view in) { return vel::decode(in, settingsOf(settings)); });
}

}  // extern "C"
