// The native programs of the same build, whose bytes the package is held
// to: VELPACK, VELUNPACK and VELCRACK in the environment.
import {spawnSync} from 'node:child_process';
import assert from 'node:assert/strict';

export function environment(name) {
  const value = process.env[name];
  assert.ok(value, `${name} is not set`);
  return value;
}

// What program writes for input (bytes or a string), as bytes.
export function run(program, args, input) {
  const result = spawnSync(environment(program), args, {input, maxBuffer: 1 << 28});
  assert.equal(result.status, 0, `${program} ${args.join(' ')}: ${result.stderr}`);
  return result.stdout;
}

// The output without its final line feed.
export function withoutLineFeed(bytes) {
  assert.equal(bytes.at(-1), 0x0a, 'the output ends with a line feed');
  return bytes.subarray(0, bytes.length - 1);
}

export const bytesOf = (input) => (typeof input === 'string' ? Buffer.from(input, 'utf8') : Buffer.from(input));

// velpack's output for the first line of text, as encode gives it.
export function velpack(text, {shift = 0, groupSize = 0, lineSize = 0} = {}) {
  const bytes = bytesOf(text);
  const end = bytes.indexOf(0x0a);
  const firstLine = end < 0 ? bytes : bytes.subarray(0, end);
  return withoutLineFeed(run('VELPACK', ['-s', `${shift}`, '-g', `${groupSize}`, '-l', `${lineSize}`], firstLine));
}

export function velunpack(code, {shift = 0} = {}) {
  return withoutLineFeed(run('VELUNPACK', ['-s', `${shift}`], bytesOf(code)));
}

// velcrack's candidates as {shift, text}.
export function velcrack(code, args) {
  const lines = run('VELCRACK', args, bytesOf(code)).toString('latin1').split('\n');
  assert.equal(lines.pop(), '');
  return lines.map((line) => {
    const tab = line.indexOf('\t');
    return {shift: Number(line.slice(0, tab)), text: line.slice(tab + 1)};
  });
}
