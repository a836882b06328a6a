// The speed of the page's WebAssembly codec under Node.js beside the native
// portable kernel, in the same run and on the same input: a text of SIZE MiB
// (one line of English-like words, capitals, digits and punctuation),
// encoded with shift 7 in groups of 5, and its code decoded. The module is
// driven as the page's worker drives it: the input copied in piece by piece,
// the output copied out after each piece. Two figures for the module: the
// time spent in its coding calls alone ("codec"), and the whole job with the
// copies in and out ("job"). The native coder runs before the modules and
// after each; its best time is the one compared. Given more than one module (separated by
// commas), it measures each in turn, named by its folder (the page's two:
// wasm, with SIMD and its kernel, and wasm-portable).
//
// Usage: node web_speed.mjs VEL_JS[,VEL_JS...] VEL_WEB_SPEED [SIZE_MIB] [ROUNDS]
import {spawnSync} from 'node:child_process';
import {mkdtempSync, rmSync, writeFileSync} from 'node:fs';
import {createRequire} from 'node:module';
import {tmpdir} from 'node:os';
import {basename, dirname, join, resolve} from 'node:path';

const [moduleScripts, nativeProgram, sizeMiB = '32', roundsText = '5'] = process.argv.slice(2);
const size = Number(sizeMiB) * (1 << 20);
const rounds = Number(roundsText);
const pieceSize = 1 << 20;

// The input: words drawn by a fixed pseudo-random sequence.
const words = ['the', 'Quick', 'brown', 'fox', 'jumps', 'over', 'a', 'lazy', 'dog,', 'and', 'then', 'THE', 'year',
  '1984', 'was', 'gone.', 'Is', 'this', 'a', 'test?', 'number-group', 'ciphers', 'are', 'fun;', 'café', 'x7'];
let seed = 12345;
const parts = [];
let length = 0;
while (length < size) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  const word = words[seed % words.length] + ' ';
  parts.push(word);
  length += Buffer.byteLength(word);
}
const input = Buffer.from(parts.join('')).subarray(0, size);
const folder = mkdtempSync(join(tmpdir(), 'vel-web-speed-'));
const file = join(folder, 'input.txt');
writeFileSync(file, input);

// The native coder, best of its rounds; run before the modules and after
// each, its best time of all taken, so that a busy moment of the machine
// does not count against one side alone.
const nativeFigures = {encode: Infinity, decode: Infinity};
let encodedText = '';
let decodedText = '';
function runNative() {
  const native = spawnSync(nativeProgram, [file, '5', String(rounds)], {encoding: 'utf8'});
  if (native.status !== 0) {
    console.error(native.stderr);
    process.exit(1);
  }
  const [, , encodeText, , decodeText, , , , encoded, , decoded] = native.stdout.trim().split(' ');
  nativeFigures.encode = Math.min(nativeFigures.encode, Number(encodeText));
  nativeFigures.decode = Math.min(nativeFigures.decode, Number(decodeText));
  encodedText = encoded;
  decodedText = decoded;
}
runNative();

const utf8 = new TextEncoder();
const now = () => Number(process.hrtime.bigint()) / 1e9;
const mibs = (bytes, seconds) => bytes / (1 << 20) / seconds;
const column = (speed) => `${speed.toFixed(0).padStart(5)} MiB/s`;
console.log(`web_speed: ${sizeMiB} MiB of text as one line, shift 7, groups of 5, best of ${rounds}; ` +
            `native portable kernel against WebAssembly under Node.js ${process.versions.node}`);

// The outputs of the first module, against which the others' are checked.
let first = null;
const lines = [];
for (const moduleScript of moduleScripts.split(',')) {
  const vel = await createRequire(import.meta.url)(resolve(moduleScript))();
  lines.push(...measure(vel, basename(dirname(resolve(moduleScript)))));
  runNative();
}
rmSync(folder, {recursive: true});
for (const line of lines) {
  console.log(line(nativeFigures));
}

function measure(vel, name) {
  function option(field, text) {
    const bytes = utf8.encode(text);
    const at = vel._velweb_input(bytes.length);
    vel.HEAPU8.set(bytes, at);
    const refusal = vel._velweb_option(field, at, bytes.length);
    if (refusal !== 0) {
      throw new Error(`the module refuses ${JSON.stringify(text)} for field ${field} (kind ${refusal})`);
    }
  }
  option(0, '7');
  option(1, '5');

  // One job over the input, as the worker runs it. copy: 'none' (the output
  // only counted: nothing is allocated on the JavaScript side, so no garbage
  // collection runs while the coding calls are timed), 'drop' (each piece
  // copied out and let go, as the worker hands it on to the page) or 'keep'
  // (the pieces kept, to check them and to decode them).
  function job(mode, bytes, copy) {
    const pieces = [];
    let size = 0;
    let coding = 0;
    const take = () => {
      const at = vel._velweb_output();
      const produced = vel._velweb_output_size();
      if (copy !== 'none') {
        const piece = vel.HEAPU8.slice(at, at + produced);
        if (copy === 'keep') {
          pieces.push(piece);
        }
      }
      size += produced;
      vel._velweb_take_output();
    };
    vel._velweb_begin(mode);
    for (let done = 0; done < bytes.length; done += pieceSize) {
      const piece = bytes.subarray(done, done + pieceSize);
      const at = vel._velweb_input(piece.length);
      vel.HEAPU8.set(piece, at);
      const start = now();
      vel._velweb_feed(piece.length);
      coding += now() - start;
      take();
    }
    const start = now();
    vel._velweb_finish();
    coding += now() - start;
    take();
    return {pieces, size, coding};
  }

  // The best of the rounds: the coding calls alone, and whole jobs with their
  // copies; then the output, from one more job.
  function best(mode, bytes) {
    let coding = Infinity;
    let seconds = Infinity;
    for (let round = 0; round < rounds; ++round) {
      coding = Math.min(coding, job(mode, bytes, 'none').coding);
    }
    for (let round = 0; round < rounds; ++round) {
      const start = now();
      job(mode, bytes, 'drop');
      seconds = Math.min(seconds, now() - start);
    }
    return {seconds, coding, output: Buffer.concat(job(mode, bytes, 'keep').pieces)};
  }

  // The module writes the programs' bytes, each output ending with the line
  // feed that the native codec alone does not write.
  const encoded = best(0, input);
  const decoded = best(1, encoded.output);
  if (encoded.output.length !== Number(encodedText) + 1 || decoded.output.length !== Number(decodedText) + 1) {
    console.error(`web_speed: the module's output differs in size from the native one: encoded ${encoded.output.length} ` +
                  `against ${encodedText}, decoded ${decoded.output.length} against ${decodedText}`);
    process.exit(1);
  }
  first = first || {encoded: encoded.output, decoded: decoded.output};
  if (!encoded.output.equals(first.encoded) || !decoded.output.equals(first.decoded)) {
    console.error(`web_speed: the output of ${name} differs from that of the first module`);
    process.exit(1);
  }

  // The lines to print, once the native figures are final.
  return [['encode', encoded, input.length], ['decode', decoded, encoded.output.length]].map(([work, wasm, bytes]) =>
    (nativeBest) => {
      const nativeSpeed = mibs(bytes, nativeBest[work]);
      const codecSpeed = mibs(bytes, wasm.coding);
      const jobSpeed = mibs(bytes, wasm.seconds);
      return `${work}  ${name.padEnd(13)}  native portable ${column(nativeSpeed)}   ` +
             `wasm codec ${column(codecSpeed)} (${(codecSpeed / nativeSpeed).toFixed(2)} of native)   ` +
             `wasm job ${column(jobSpeed)} (${(jobSpeed / nativeSpeed).toFixed(2)})`;
    });
}
