// The types compiled by TypeScript (strict, module resolution nodenext) and
// the package checked by publint, with the tools of package-lock.json
// (VELPACK_TEST_TOOLS: their node_modules).
import {spawnSync} from 'node:child_process';
import {createRequire} from 'node:module';
import {join} from 'node:path';
import {fileURLToPath} from 'node:url';
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {environment} from './programs.mjs';

const tools = createRequire(join(environment('VELPACK_TEST_TOOLS'), 'x.js'));
const here = fileURLToPath(new URL('.', import.meta.url));

function node(script, args) {
  const result = spawnSync(process.execPath, [script, ...args], {cwd: here, encoding: 'utf8'});
  return {status: result.status, output: result.stdout + result.stderr};
}

test('a strict TypeScript file compiles against the types', () => {
  const {status, output} = node(tools.resolve('typescript/bin/tsc'), ['-p', 'tsconfig.json']);
  assert.equal(status, 0, output);
});

test('publint finds nothing to say of the package', () => {
  const publint = join(environment('VELPACK_TEST_TOOLS'), 'publint', 'src', 'cli.js');
  const {status, output} = node(publint, ['--strict', join(here, 'node_modules', 'velpack')]);
  assert.equal(status, 0, output);
  assert.doesNotMatch(output, /warning|suggestion|error/i, output);
});
