// velcrack's ranking: the readings of code under every shift, likeliest
// first in a language (velcrack's -lang). Its statistics (a module of their
// own) load when this entry is imported, not with the codec.
import {decodeBytes} from './lib/codec.js';
import {integerOption, optionsOf, stringOption} from './lib/options.js';
import {start, withMemory} from './lib/module.js';
import createCrack from './lib/crack-model.js';

const scorer = await start(createCrack, new URL('./lib/crack-model.wasm', import.meta.url));
const shiftCount = 37;
// velcrack's -n and -lang when they are not given.
const defaultCount = 3n;
const defaultLanguage = 'en';
// The codes of -lang, as the scorer lists them, for the message of an unknown one.
const languageCodes = (() => {
  const at = scorer._velpack_language_codes();
  const heap = scorer.HEAPU8;
  return new TextDecoder().decode(heap.subarray(at, heap.indexOf(0, at)));
})();

// The scorer's number of the language option's code.
function languageOf(given) {
  const code = stringOption(given, 'language', defaultLanguage);
  const bytes = new TextEncoder().encode(code);
  const language = withMemory(scorer, bytes.length, (at) => {
    scorer.HEAPU8.set(bytes, at);
    return scorer._velpack_language(at, bytes.length);
  });
  if (language < 0) {
    throw new RangeError(`velpack: option language must be one of ${languageCodes}, not ${JSON.stringify(code)}`);
  }
  return language;
}

/** The readings of code under the likeliest shifts, best first, as velcrack lists them. */
export function crack(code, options) {
  const given = optionsOf(options, 'crack');
  const count = scorer._velpack_candidate_count(integerOption(given, 'count', defaultCount));
  const language = languageOf(given);
  const reading = decodeBytes(code, 0n);
  const size = reading.length;
  return withMemory(scorer, shiftCount * 4 + 2 * size, (at) => {
    const symbolsAt = at + shiftCount * 4;
    const textAt = symbolsAt + size;
    new Uint8Array(scorer.HEAPU8.buffer).set(reading, symbolsAt);
    if (scorer._velpack_rank(symbolsAt, size, language, at) !== 0) {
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
