// A bundle made by esbuild from `import {encode} from 'velpack'`, run in
// Debian's chromium (VEL_CHROMIUM) by playwright-core, with WebAssembly SIMD
// and with an engine that refuses it. The WebAssembly files go beside the
// bundle, where the package's `new URL(..., import.meta.url)` finds them.
// Then the package served as it is installed, with no bundler: an import
// map names it, and its #load in its scope.
import {copyFileSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync} from 'node:fs';
import {createServer} from 'node:http';
import {createRequire} from 'node:module';
import {tmpdir} from 'node:os';
import {extname, join} from 'node:path';
import {fileURLToPath} from 'node:url';
import {after, before, test} from 'node:test';
import assert from 'node:assert/strict';
import {environment, velpack} from './programs.mjs';

const tools = createRequire(join(environment('VELPACK_TEST_TOOLS'), 'x.js'));
const esbuild = tools('esbuild');
const {chromium} = tools('playwright-core');
const here = fileURLToPath(new URL('.', import.meta.url));
const site = join(here, 'bundle');
const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};

let server;
let origin;
let browser;
let profile;

before(async () => {
  rmSync(site, {recursive: true, force: true});
  mkdirSync(site);
  await esbuild.build({
    entryPoints: [join(here, 'bundle-entry.js')], bundle: true, format: 'esm', platform: 'browser',
    target: 'es2022', minify: true, outfile: join(site, 'bundle.js'), logLevel: 'error',
  });
  const lib = join(here, 'node_modules', 'velpack', 'lib');
  for (const file of readdirSync(lib).filter((name) => name.endsWith('.wasm'))) {
    copyFileSync(join(lib, file), join(site, file));
  }
  // The portable page refuses SIMD before the bundle runs.
  const page = (before) => `<!doctype html><title>velpack</title>${before}<script type="module" src="bundle.js"></script>`;
  const importMap = {
    imports: {velpack: '/velpack/index.js'},
    scopes: {'/velpack/': {'#load': '/velpack/lib/load-browser.js'}},
  };
  const pages = {
    '/': page(''),
    '/portable.html': page('<script>WebAssembly.validate = () => false;</script>'),
    '/unbundled.html': `<!doctype html><title>velpack</title>
      <script type="importmap">${JSON.stringify(importMap)}</script>
      <script type="module">${readFileSync(join(here, 'bundle-entry.js'), 'utf8')}</script>`,
  };
  const installed = join(here, 'node_modules', 'velpack');
  server = createServer((request, response) => {
    const path = new URL(request.url, 'http://x').pathname;
    if (pages[path] !== undefined) {
      response.writeHead(200, {'Content-Type': 'text/html'}).end(pages[path]);
      return;
    }
    try {
      const file = path.startsWith('/velpack/') ? join(installed, path.slice(9)) : join(site, path.slice(1));
      const body = readFileSync(file);
      response.writeHead(200, {'Content-Type': types[extname(path)] ?? 'application/octet-stream'}).end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
  profile = mkdtempSync(join(tmpdir(), 'velpack-chromium-'));
  browser = await chromium.launchPersistentContext(profile, {
    executablePath: environment('VEL_CHROMIUM'),
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  browser.setDefaultTimeout(20000);
});

after(async () => {
  await browser?.close();
  server?.close();
  if (profile) {
    rmSync(profile, {recursive: true, force: true});
  }
});

test('the bundle holds no Node.js module', () => {
  assert.doesNotMatch(readFileSync(join(site, 'bundle.js'), 'utf8'), /node:fs/);
});

// The page, the one WebAssembly file that it should load.
const runs = [
  ['/', 'codec-simd.wasm', 'the bundle'],
  ['/portable.html', 'codec-portable.wasm', 'the bundle without SIMD'],
  ['/unbundled.html', 'velpack/lib/codec-simd.wasm', 'the package unbundled'],
];
for (const [path, wasm, what] of runs) {
  test(`${what} encodes in chromium, loading ${wasm} alone`, async () => {
    const page = await browser.newPage();
    const loaded = [];
    page.on('request', (request) => {
      if (request.url().endsWith('.wasm')) {
        loaded.push(request.url().slice(origin.length + 1));
      }
    });
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await page.goto(origin + path);
    await page.waitForFunction(() => globalThis.encoded !== undefined || undefined);
    assert.deepEqual(errors, []);
    assert.equal(await page.evaluate(() => globalThis.encoded),
      velpack('This is a test', {shift: 2, groupSize: 4}).toString('latin1'));
    assert.deepEqual(loaded, [wasm]);
    await page.close();
  });
}
