// velcrack's ranking: the readings of code under every shift, likeliest
// English first. Its statistics (a module of their own) load when this
// entry is imported, not with the codec.
import {decodeBytes} from './lib/codec.js';
import {integerOption, optionsOf} from './lib/options.js';
import {start, withMemory} from './lib/module.js';
import createCrack from './lib/crack-model.js';

const scorer = await start(createCrack, new URL('./lib/crack-model.wasm', import.meta.url));
const shiftCount = 37;
// velcrack's -n when it is not given.
const defaultCount = 3n;

/** The readings of code under the likeliest shifts, best first, as velcrack lists them. */
export function crack(code, options) {
  const given = optionsOf(options, 'crack');
  const count = scorer._velpack_candidate_count(integerOption(given, 'count', defaultCount));
  const reading = decodeBytes(code, 0n);
  const size = reading.length;
  return withMemory(scorer, shiftCount * 4 + 2 * size, (at) => {
    const symbolsAt = at + shiftCount * 4;
    const textAt = symbolsAt + size;
    new Uint8Array(scorer.HEAPU8.buffer).set(reading, symbolsAt);
    if (scorer._velpack_rank(symbolsAt, size, at) !== 0) {
      throw new RangeError('velpack: out of memory');
    }
    const shifts = new Int32Array(scorer.HEAPU8.buffer, at, shiftCount).slice(0, Number(count));
    const decoder = new TextDecoder();
    return Array.from(shifts, (shift) => {
      scorer._velpack_rotate(symbolsAt, size, shift, textAt);
      return {shift, text: decoder.decode(new Uint8Array(scorer.HEAPU8.buffer, textAt, size))};
    });
  });
}
