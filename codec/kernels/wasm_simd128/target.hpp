// The WebAssembly SIMD kernel: 16 bytes at a time, in the 128-bit registers
// of WebAssembly's SIMD, which every current browser and Node.js 16 and
// later run. Its one look-up is the byte swizzle (i8x16.swizzle: 16 bytes
// of table, 0 for an index from 16 on); a look-up in 64 bytes is four of
// them. It has no byte compress: bytes are dropped eight at a time by
// swizzles from small tables, and the layout is swizzled from the windows
// of its pattern, as the NEON kernel does. WebAssembly is little-endian.
#pragma once

#if !defined(__wasm_simd128__)
#error "the wasm_simd128 kernel is built for WebAssembly with SIMD (-msimd128) only"
#endif

#include <wasm_simd128.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "kernel.hpp"

// Its files are compiled with -msimd128 (CMakeLists.txt).
#define VEL_KERNEL_TARGET

namespace vel::kernels::wasmKernel {

MakeEncoder makeEncoder;

inline v128_t load(const void* bytes) noexcept {
    return wasm_v128_load(bytes);
}

inline void store(void* bytes, v128_t value) noexcept {
    wasm_v128_store(bytes, value);
}

inline v128_t bytesOf(std::uint8_t byte) noexcept {
    return wasm_u8x16_splat(byte);
}

// The 16 bits of a mask of 16 bytes (each all ones or zero), byte i in bit i.
inline unsigned bitsOf(v128_t flags) noexcept {
    return static_cast<unsigned>(wasm_i8x16_bitmask(flags)) & 0xFFFFU;
}

// 64 bytes of a table, looked up by index: four swizzles, each of which
// gives 0 for an index beyond its 16 bytes; an index from 64 on gives 0.
struct Table64 {
    std::array<v128_t, 4> part;
};

inline Table64 table64(const void* bytes) noexcept {
    const auto* at = static_cast<const std::uint8_t*>(bytes);
    return {{load(at), load(at + 16), load(at + 32), load(at + 48)}};
}

inline v128_t lookUp(const Table64& table, v128_t index) noexcept {
    const v128_t sixteen = bytesOf(16);
    v128_t found = wasm_i8x16_swizzle(table.part[0], index);
    for (std::size_t i = 1; i < table.part.size(); ++i) {
        index = wasm_i8x16_sub(index, sixteen);
        found = wasm_v128_or(found, wasm_i8x16_swizzle(table.part[i], index));
    }
    return found;
}

}  // namespace vel::kernels::wasmKernel
