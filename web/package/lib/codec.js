// The codec: the C interface (vel/vel.h) built for WebAssembly, with SIMD
// where the engine validates it and the portable kernel alone elsewhere.
// Loaded once, on import.
import {bytesOf, integerOption, optionsOf} from './options.js';
import {start, withMemory} from './module.js';

// A function with i8x16.splat and i8x16.popcnt, as the page probes: valid
// only where the engine has WebAssembly SIMD.
const simdProbe = new Uint8Array([
  0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11,
]);

export const simd = WebAssembly.validate(simdProbe);
const codec = simd
  ? await start((await import('./codec-simd.js')).default, new URL('./codec-simd.wasm', import.meta.url))
  : await start((await import('./codec-portable.js')).default, new URL('./codec-portable.wasm', import.meta.url));

// vel_encoder_settings and vel_decoder_settings: int64 fields, then the
// kernel's name (null: the automatic choice), padded to 8 bytes.
const encoderSettingsSize = 32;
const decoderSettingsSize = 16;
const VEL_OK = 0;

function view() {
  return new DataView(codec.HEAPU8.buffer);
}

function statusError(status) {
  const at = codec._vel_status_text(status);
  const bytes = new Uint8Array(codec.HEAPU8.buffer, at);
  const text = new TextDecoder().decode(bytes.subarray(0, bytes.indexOf(0)));
  return new Error(`velpack: ${text}`);
}

// One call of vel_encode or vel_decode on input with settings (BigInts),
// giving the result's bytes.
function oneShot(input, settings, settingsSize, bound, call) {
  return withMemory(codec, settingsSize + 8, (at) => {
    const memory = view();
    settings.forEach((value, index) => memory.setBigInt64(at + index * 8, value, true));
    memory.setUint32(at + settings.length * 8, 0, true);
    const room = bound(BigInt(input.length), at);
    if (room > 0xffffffffn - BigInt(input.length)) {
      throw new RangeError('velpack: out of memory');
    }
    return withMemory(codec, input.length + Number(room), (inAt) => {
      const outAt = inAt + input.length;
      new Uint8Array(codec.HEAPU8.buffer).set(input, inAt);
      const written = at + settingsSize;
      const status = call(inAt, input.length, at, outAt, Number(room), written);
      if (status !== VEL_OK) {
        throw statusError(status);
      }
      const size = view().getUint32(written, true);
      return new Uint8Array(codec.HEAPU8.buffer, outAt, size).slice();
    });
  });
}

function settingsOf(options, call, names) {
  const given = optionsOf(options, call);
  return names.map((name) => integerOption(given, name));
}

/** velpack's code text of text up to its first line feed, without the final line feed. */
export function encode(text, options) {
  const input = bytesOf(text, 'text');
  const settings = settingsOf(options, 'encode', ['shift', 'groupSize', 'lineSize']);
  const code = oneShot(input, settings, encoderSettingsSize,
    (size, at) => codec._vel_encoded_size_bound(size, at),
    (...args) => codec._vel_encode(...args));
  return new TextDecoder().decode(code);
}

// velunpack's reading of code with shift (a BigInt), as bytes.
export function decodeBytes(code, shift) {
  return oneShot(bytesOf(code, 'code'), [shift], decoderSettingsSize,
    (size) => codec._vel_decoded_size_bound(size),
    (...args) => codec._vel_decode(...args));
}

/** velunpack's reading of code, without the final line feed. */
export function decode(code, options) {
  const [shift] = settingsOf(options, 'decode', ['shift']);
  return new TextDecoder().decode(decodeBytes(code, shift));
}
