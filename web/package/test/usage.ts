// The package's types as a strict TypeScript user meets them: this file
// compiles, and every line marked @ts-expect-error is an error.
import {decode, encode, type EncodeOptions, type Input} from 'velpack';
import {crack, type Candidate, type Language} from 'velpack/crack';

const options: EncodeOptions = {shift: 2n, groupSize: 4, lineSize: 0};
const input: Input = new Uint8Array([84, 104, 105, 115]);
const code: string = encode('This is a test', options);
const reading: string = decode(code, {shift: 2});
const fromBytes: string = encode(input) + decode(Uint8Array.of(48, 49, 32, 48, 50));
const candidates: Candidate[] = crack(code, {count: 1n});
const best: number = candidates[0] === undefined ? -1 : candidates[0].shift;
const texts: string[] = crack(code).map(({text}) => text);
const language: Language = 'auto';
const german: Candidate[] = crack(code, {count: 2, language: 'de'});
export const used = [reading, fromBytes, best, texts, german, crack(code, {language})];

// @ts-expect-error: a shift is a number or a bigint
encode('x', {shift: '2'});
// @ts-expect-error: an option that does not exist
encode('x', {group: 4});
// @ts-expect-error: decode has no group size
decode('x', {groupSize: 4});
// @ts-expect-error: an ArrayBuffer is not taken
decode(new ArrayBuffer(4));
// @ts-expect-error: a language is one of velcrack's codes
crack('12', {language: 'english'});
// @ts-expect-error: crack gives candidates, not text
export const wrong: string = crack('12');
