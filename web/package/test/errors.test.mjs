// What the package refuses: each error names what was wrong, and nothing
// reaches the module.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {decode, encode} from 'velpack';
import {crack} from 'velpack/crack';

// The call, the error's class, a pattern of its message.
const refused = [
  [() => encode(42), TypeError, /text must be a string or a Uint8Array, not number/],
  [() => encode(new Uint16Array(2)), TypeError, /text .* not Uint16Array/],
  [() => decode(new ArrayBuffer(2)), TypeError, /code .* not ArrayBuffer/],
  [() => crack(null), TypeError, /code .* not null/],
  [() => encode('x', 4), TypeError, /options of encode must be an object, not number/],
  [() => decode('x', null), TypeError, /options of decode must be an object, not null/],
  [() => encode('x', {shift: '2'}), TypeError, /option shift must be a Number or a BigInt, not string/],
  [() => encode('x', {groupSize: true}), TypeError, /option groupSize .* not boolean/],
  [() => crack('12', {count: {}}), TypeError, /option count .* not Object/],
  [() => encode('x', {shift: 1.5}), RangeError, /option shift must be a safe integer, not 1.5/],
  [() => encode('x', {groupSize: 2 ** 53}), RangeError, /option groupSize must be a safe integer/],
  [() => encode('x', {lineSize: Number.NaN}), RangeError, /option lineSize .* not NaN/],
  [() => decode('x', {shift: -Infinity}), RangeError, /option shift .* not -Infinity/],
  [() => decode('x', {shift: 2n ** 63n}), RangeError, /option shift must be a signed 64-bit integer, not 9223372036854775808n/],
  [() => encode('x', {lineSize: -(2n ** 63n) - 1n}), RangeError, /option lineSize must be a signed 64-bit integer/],
  [() => crack('12', {count: 0.5}), RangeError, /option count must be a safe integer/],
  [() => crack('12', {language: 3}), TypeError, /option language must be a string, not number/],
  [() => crack('12', {language: null}), TypeError, /option language must be a string, not null/],
  [() => crack('12', {language: 'xx'}), RangeError,
   /^velpack: option language must be one of en, de, fr, es, it, nl, pt, sv, auto, not "xx"$/],
  [() => crack('12', {language: 'EN'}), RangeError, /option language must be one of .* not "EN"/],
  [() => crack('12', {language: ''}), RangeError, /option language must be one of .* not ""/],
  [() => crack('12', {language: 'en\0'}), RangeError, /option language must be one of/],
];

for (const [call, kind, message] of refused) {
  test(`refused: ${call.toString().slice(6)}`, () => {
    assert.throws(call, (error) => error instanceof kind && error.constructor === kind && message.test(error.message));
  });
}

test('an error leaves the module working', () => {
  assert.throws(() => encode('x', {shift: 0.1}));
  assert.equal(encode('AB', {groupSize: 2}), '01 02');
});
