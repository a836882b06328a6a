// crack against velcrack, with its count as velcrack's -n and its language
// as -lang.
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

// Messages of a few languages, each read under its own language, another
// and auto; all 37 readings, so that the whole ranking is velcrack's.
const messages = {
  de: encode('Wir treffen uns morgen um acht Uhr am alten Bahnhof', {shift: 7, groupSize: 4}),
  fr: encode('Rendez-vous demain soir devant la vieille maison du port', {shift: 23}),
  es: encode('Nos vemos manana por la noche en la plaza mayor', {shift: 2}),
  sv: encode('Vi ses i morgon vid den gamla kyrkan', {shift: 31, groupSize: 3}),
  nl: encode('Kom morgen', {shift: 5}),
};
const languageCases = [
  [messages.de, 'de'],
  [messages.de, 'en'],
  [messages.de, 'auto'],
  [messages.fr, 'fr'],
  [messages.fr, 'auto'],
  [messages.es, 'es'],
  [messages.es, 'it'],
  [messages.sv, 'sv'],
  [messages.sv, 'pt'],
  [messages.nl, 'nl'],
  [messages.nl, 'auto'],
  [message, 'auto'],
  ['', 'auto'],
];

for (const [code, language] of languageCases) {
  test(`crack: all readings of ${code.slice(0, 14) || 'no code'} in ${language}`, () => {
    assert.deepEqual(crack(code, {count: 0, language}), velcrack(code, ['-n', '0', '-lang', language]));
  });
}

test('English is the language when none is given', () => {
  assert.deepEqual(crack(messages.de, {count: 0}), crack(messages.de, {count: 0, language: 'en'}));
  assert.deepEqual(crack(messages.de, {count: 0, language: undefined}), velcrack(messages.de, ['-n', '0']));
});

test('each language has statistics of its own', () => {
  const rankings = ['en', 'de', 'fr', 'es', 'it', 'nl', 'pt', 'sv'].map((language) =>
    JSON.stringify(crack(messages.de, {count: 0, language}).map(({shift}) => shift)));
  assert.equal(new Set(rankings).size, rankings.length);
});

test('a German message reads best in German', () => {
  const [best] = crack(messages.de, {count: 1, language: 'de'});
  assert.deepEqual(best, {shift: 7, text: 'WIR TREFFEN UNS MORGEN UM ACHT UHR AM ALTEN BAHNHOF'});
});

test('the best reading of an English message is its text', () => {
  const [best] = crack(message, {count: 1});
  assert.deepEqual(best, {shift: 11, text: 'ATTACK THE NORTH GATE AT DAWN WITH ALL THE RIDERS WE HAVE'});
});
