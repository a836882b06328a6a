// crack against velcrack, with its count as velcrack's -n.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {encode} from 'velpack';
import {crack} from 'velpack/crack';
import {velcrack} from './programs.mjs';

const message = encode('Attack the north gate at dawn with all the riders we have', {shift: 11, groupSize: 5});

// Code, the count (undefined: velcrack's default), what the case shows.
const cases = [
  [message, undefined, 'three candidates by default'],
  [message, 1, 'the best alone'],
  [message, 0, 'all 37 for 0'],
  [message, -5n, 'all 37 for less than 0'],
  [message, 38, 'all 37 for more than 37'],
  [message, 37n, 'a BigInt count'],
  [encode('QZX 42', {shift: 30}), 10, 'a short text'],
  ['', undefined, 'no code'],
  [new TextEncoder().encode('99 17 x 0203\n27'), 4, 'bytes with stray pairs'],
];

for (const [code, count, what] of cases) {
  test(`crack: ${what}`, () => {
    const args = count === undefined ? [] : ['-n', `${count}`];
    const candidates = crack(code, count === undefined ? undefined : {count});
    assert.deepEqual(candidates, velcrack(code, args));
  });
}

test('the best reading of an English message is its text', () => {
  const [best] = crack(message, {count: 1});
  assert.deepEqual(best, {shift: 11, text: 'ATTACK THE NORTH GATE AT DAWN WITH ALL THE RIDERS WE HAVE'});
});
