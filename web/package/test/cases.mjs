// The codec against the programs, registered by codec.test.mjs (the module
// with SIMD) and portable.test.mjs (the one without), each in a process of
// its own.
import {describe, test} from 'node:test';
import assert from 'node:assert/strict';
import {velpack, velunpack} from './programs.mjs';

const pangram = 'The quick brown fox jumps over the lazy dog, 1234567890 times! ';
const allBytes = Uint8Array.from({length: 256}, (_, byte) => (byte === 0x0a ? 0x20 : byte));
const int64Min = -(2n ** 63n);
const int64Max = 2n ** 63n - 1n;

// Text, the options (Numbers and BigInts), what the case shows.
const encodeCases = [
  ['This is a test', {shift: 2, groupSize: 4}, 'the example'],
  ['', undefined, 'nothing'],
  ['first line\nsecond line', {groupSize: 3}, 'the first line alone'],
  ['Grüße aus 東京', {shift: 5}, 'UTF-8 of a string'],
  [allBytes, {groupSize: 5, lineSize: 6}, 'every byte but the line feed, as bytes'],
  [pangram.repeat(300), {shift: -40, groupSize: 5, lineSize: 10}, 'a long text through the vector kernel'],
  [pangram.repeat(40), {shift: 1n, groupSize: 3n, lineSize: 7n}, 'BigInt options'],
  [pangram, {shift: Number.MAX_SAFE_INTEGER, groupSize: -4, lineSize: Number.MIN_SAFE_INTEGER}, 'the safe extremes'],
  [pangram, {shift: int64Min, groupSize: int64Max, lineSize: int64Min}, 'the 64-bit extremes'],
  [new TextEncoder().encode(pangram).subarray(3, 40), {lineSize: 9}, 'digits per line, bytes from a view'],
];

// Code, the options, what the case shows.
const decodeCases = [
  ['2210 1121 0211 2102 0302 2207 2122', {shift: 2}, 'the example'],
  ['', undefined, 'nothing'],
  ['0801 1212\n 15 37 99 x7 1\r\n2', {}, 'lines, pairs past the alphabet and stray bytes'],
  [Uint8Array.from(allBytes), {shift: -3n}, 'every byte but the line feed'],
  [('1122 3344 0506 ').repeat(2000), {shift: int64Max}, 'a long code through the vector kernel, the largest shift'],
  [' 7 08 12\t9 ', {shift: int64Min}, 'odd digits and the smallest shift'],
];

export function registerCases(expectSimd) {
  describe(expectSimd ? 'the module with SIMD' : 'the portable module', async () => {
    const {encode, decode} = await import('velpack');
    const {simd} = await import(new URL('./node_modules/velpack/lib/codec.js', import.meta.url));

    test('the module is the one expected', () => {
      assert.equal(simd, expectSimd);
    });

    for (const [text, options, what] of encodeCases) {
      test(`encode: ${what}`, () => {
        const code = encode(text, options);
        assert.equal(typeof code, 'string');
        assert.equal(code, velpack(text, options).toString('latin1'));
      });
    }

    for (const [code, options, what] of decodeCases) {
      test(`decode: ${what}`, () => {
        const reading = decode(code, options);
        assert.equal(typeof reading, 'string');
        assert.equal(reading, velunpack(code, options).toString('latin1'));
      });
    }

    test('encode then decode gives the text back in the alphabet', () => {
      for (const shift of [0, 7, -1, 36n, 1000n]) {
        assert.equal(decode(encode('Meet me at 9 by the old oak', {shift, groupSize: 4}), {shift}),
          'MEET ME AT 9 BY THE OLD OAK');
      }
    });
  });
}
