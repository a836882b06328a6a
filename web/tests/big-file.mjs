// By hand, not a test: how long the page takes to encode a big file, from
// choosing it to the result ready for Download, beside velpack's own time on
// the same file in the same run. Settings: -s 7 -g 5 -l 10 (the page's
// fields set to them through its address).
//
//   VEL_TEST_TOOLS=build-web/web/test-tools/node_modules VEL_CHROMIUM=/usr/bin/chromium \
//   VELPACK=build-web/velpack/velpack node web/tests/big-file.mjs [--mb 50] [--runs 3] SITE...
//
// Each SITE is a folder of the page as build-web/site is (e.g. a copy of
// the site of another commit, to compare them in one run). The file is one
// line of text (so the page's bytes are velpack's), written to a temporary
// folder and chosen with the file input as a user would; the time is taken
// in the page, from the input's change to the end of the job. Prints the
// best and the median of the runs of each, and their ratios to velpack's
// best; and, where the worker reports it with its 'done', the median of the
// milliseconds spent on each step inside the worker, and in the page after
// the worker's 'done'.
import {spawnSync} from 'node:child_process';
import {createHash} from 'node:crypto';
import {closeSync, mkdtempSync, openSync, readFileSync, readdirSync, rmSync, writeFileSync} from 'node:fs';
import {createServer} from 'node:http';
import {createRequire} from 'node:module';
import {tmpdir} from 'node:os';
import {extname, join, resolve} from 'node:path';

const argv = process.argv.slice(2);
let megabytes = 50;
let runs = 3;
const sites = [];
for (let i = 0; i < argv.length; ++i) {
  if (argv[i] === '--mb') {
    megabytes = Number(argv[++i]);
  } else if (argv[i] === '--runs') {
    runs = Number(argv[++i]);
  } else {
    sites.push(resolve(argv[i]));
  }
}
const environment = (name) => {
  if (!process.env[name]) {
    console.error(`big-file: ${name} is not set`);
    process.exit(2);
  }
  return process.env[name];
};
if (sites.length === 0) {
  console.error('big-file: give at least one site folder');
  process.exit(2);
}
const tools = createRequire(join(resolve(environment('VEL_TEST_TOOLS')), 'x.js'));
const {chromium} = tools('playwright-core');
const velpack = environment('VELPACK');
const settings = ['-s', '7', '-g', '5', '-l', '10'];

const work = mkdtempSync(join(tmpdir(), 'vel-big-file-'));
const inputPath = join(work, 'big.txt');
const outputPath = join(work, 'big.code');
const line = 'Zwölf Boxkämpfer jagen Viktor quer über den großen Sylter Deich. ';
const size = megabytes * 1000 * 1000;
writeFileSync(inputPath, Buffer.from(line.repeat(Math.ceil(size / Buffer.byteLength(line)))).subarray(0, size));

const best = (times) => Math.min(...times);
const median = (times) => [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)];

function nativeOnce() {
  const input = openSync(inputPath, 'r');
  const output = openSync(outputPath, 'w');
  const started = process.hrtime.bigint();
  const run = spawnSync(velpack, settings, {stdio: [input, output, 'inherit']});
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  closeSync(input);
  closeSync(output);
  if (run.status !== 0) {
    throw new Error(`velpack failed with status ${run.status}`);
  }
  return seconds;
}

const types = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.png': 'image/png'};
async function serve(folder) {
  const server = createServer((request, response) => {
    const path = new URL(request.url, 'http://localhost').pathname;
    const name = path === '/' ? 'index.html' : path.slice(1);
    if (!readdirSync(folder).includes(name)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {'content-type': types[extname(name)] || 'application/octet-stream'});
    response.end(readFileSync(join(folder, name)));
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return {origin: `http://127.0.0.1:${server.address().port}`, close: () => server.close()};
}

const profile = mkdtempSync(join(tmpdir(), 'vel-big-file-chromium-'));
const browser = await chromium.launchPersistentContext(profile, {
  executablePath: environment('VEL_CHROMIUM'),
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'],
});
browser.setDefaultTimeout(120000);
// What the worker says it spent, seen as its 'done' reaches the page.
await browser.addInitScript(() => {
  const Original = window.Worker;
  if (typeof Original !== 'function') {
    return;
  }
  window.Worker = class extends Original {
    constructor(...parameters) {
      super(...parameters);
      this.addEventListener('message', (event) => {
        if (event.data && event.data.type === 'done' && event.data.spent) {
          window.velSpent = {...event.data.spent, doneAt: performance.now()};
        }
      });
    }
  };
});

// One run of the page: a fresh tab, the file chosen, the seconds until the
// job has ended; and, on the first run, the digest of what Download gives.
async function pageOnce(origin, checkDownload) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.goto(`${origin}/index.html#mode=encode&shift=7&group=5&line=10`);
  await page.waitForFunction(() => Number(document.body.dataset.runs || 0) > 0 && document.body.dataset.running === 'false');
  const timing = page.evaluate(() => new Promise((done) => {
    const runs = Number(document.body.dataset.runs);
    let started = 0;
    document.getElementById('file').addEventListener('change', () => {
      started = performance.now();
    }, {capture: true, once: true});
    new MutationObserver((changes, observer) => {
      if (started && Number(document.body.dataset.runs) > runs && document.body.dataset.running === 'false') {
        observer.disconnect();
        const now = performance.now();
        const spent = window.velSpent ? {...window.velSpent, page: now - window.velSpent.doneAt} : null;
        if (spent) {
          delete spent.doneAt;
        }
        done({ms: now - started, status: document.getElementById('status').textContent, spent});
      }
    }).observe(document.body, {attributes: true, attributeFilter: ['data-runs', 'data-running']});
  }));
  await page.locator('#file').setInputFiles(inputPath);
  const {ms, status, spent} = await timing;
  let digest = null;
  if (checkDownload) {
    digest = await page.evaluate(async () => {
      const link = await new Promise((done) => {
        const original = HTMLAnchorElement.prototype.click;
        HTMLAnchorElement.prototype.click = function () {
          HTMLAnchorElement.prototype.click = original;
          done(this.href);
        };
        document.getElementById('download').click();
      });
      const bytes = await (await fetch(link)).arrayBuffer();
      return Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', bytes)),
          (b) => b.toString(16).padStart(2, '0')).join('');
    });
  }
  const module = await page.evaluate(() => document.body.dataset.module);
  await page.close();
  if (errors.length) {
    throw new Error(`the page failed: ${errors.join('; ')}`);
  }
  return {seconds: ms / 1000, status, digest, module, spent};
}

const native = [];
const pages = sites.map(() => []);
const modules = sites.map(() => '');
const steps = sites.map(() => []);
const expected = () => createHash('sha256').update(readFileSync(outputPath)).digest('hex');
try {
  const servers = await Promise.all(sites.map(serve));
  // Taken in turns, so that the neighbours' load falls on all alike.
  for (let run = 0; run < runs; ++run) {
    native.push(nativeOnce());
    for (const [index, server] of servers.entries()) {
      const once = await pageOnce(server.origin, run === 0);
      pages[index].push(once.seconds);
      modules[index] = once.module;
      if (once.spent) {
        steps[index].push(once.spent);
      }
      if (once.digest !== null && once.digest !== expected()) {
        throw new Error(`${sites[index]}: Download's bytes differ from velpack's`);
      }
    }
  }
  servers.forEach((server) => server.close());
} finally {
  await browser.close();
  rmSync(profile, {recursive: true, force: true});
  rmSync(work, {recursive: true, force: true});
}

const chromiumVersion = spawnSync(environment('VEL_CHROMIUM'), ['--version']).stdout.toString().trim();
const figure = (seconds) => `${seconds.toFixed(3)} s`;
console.log(`big-file: ${megabytes} MB of text as one line, velpack ${settings.join(' ')}, ${runs} runs in turns; ` +
            `page: from choosing the file to the result ready for Download, in ${chromiumVersion}`);
console.log(`velpack (native)  best ${figure(best(native))}  median ${figure(median(native))}`);
sites.forEach((site, index) => {
  console.log(`page ${site} (${modules[index]} module)  best ${figure(best(pages[index]))}  median ${figure(median(pages[index]))}  ` +
              `best ${(best(pages[index]) / best(native)).toFixed(2)}x velpack's best`);
  if (steps[index].length) {
    const names = Object.keys(steps[index][0]);
    console.log(`  median ms: ${names.map((name) => `${name} ${median(steps[index].map((spent) => spent[name])).toFixed(0)}`).join('  ')}`);
  }
});
