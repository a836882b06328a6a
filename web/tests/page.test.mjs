// The page in Debian's chromium, driven by playwright-core. Expected results
// come from running the native programs at test time, so the page is held to
// their exact bytes. Run by ctest (the web preset) with these in the
// environment: VEL_SITE (the site folder), VEL_TEST_TOOLS (node_modules of
// package-lock.json), VEL_CHROMIUM, VEL_TEST_OUTPUT (screenshots go there),
// VELPACK, VELUNPACK and VELCRACK (the programs).
import {spawnSync} from 'node:child_process';
import {createHash} from 'node:crypto';
import {mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync} from 'node:fs';
import {createServer} from 'node:http';
import {createRequire} from 'node:module';
import {tmpdir} from 'node:os';
import {extname, join} from 'node:path';
import {after, before, describe, test} from 'node:test';
import assert from 'node:assert/strict';

const environment = (name) => {
  const value = process.env[name];
  assert.ok(value, `${name} is not set`);
  return value;
};
const site = environment('VEL_SITE');
const tools = createRequire(join(environment('VEL_TEST_TOOLS'), 'x.js'));
const {chromium} = tools('playwright-core');
const axeSource = readFileSync(tools.resolve('axe-core/axe.min.js'), 'utf8');
const outputDir = environment('VEL_TEST_OUTPUT');
const programs = {velpack: environment('VELPACK'), velunpack: environment('VELUNPACK'), velcrack: environment('VELCRACK')};
mkdirSync(outputDir, {recursive: true});

// A program's output for the given input, without its final line feed.
function native(program, args, input) {
  const run = spawnSync(programs[program], args, {input, maxBuffer: 1 << 30});
  assert.equal(run.status, 0, `${program} ${args.join(' ')}: ${run.stderr}`);
  const out = run.stdout.toString('latin1');
  return out.endsWith('\n') ? out.slice(0, -1) : out;
}

// The first line that a program writes to standard error for these flags.
function refusal(program, args) {
  const run = spawnSync(programs[program], args, {input: ''});
  assert.equal(run.status, 2, `${program} ${args.join(' ')} was not refused`);
  return run.stderr.toString('utf8').split('\n')[0];
}

// A static server for the site on the loopback address; it notes every
// path asked for.
const served = [];
const types = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css'};
const server = createServer((request, response) => {
  const path = new URL(request.url, 'http://localhost').pathname;
  served.push(path);
  const name = path === '/' ? 'index.html' : path.slice(1);
  if (!readdirSync(site).includes(name)) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, {'content-type': types[extname(name)] || 'application/octet-stream'});
  response.end(readFileSync(join(site, name)));
});

let browser;
let origin;
const profile = mkdtempSync(join(tmpdir(), 'vel-web-chromium-'));

before(async () => {
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
  browser = await chromium.launchPersistentContext(profile, {
    executablePath: environment('VEL_CHROMIUM'),
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
    viewport: {width: 1280, height: 900},
    permissions: ['clipboard-read', 'clipboard-write'],
  });
});

after(async () => {
  await browser?.close();
  server.close();
  rmSync(profile, {recursive: true, force: true});
});

// Requests that leave the page's own files: every one must stay on the
// page's origin (or be made inside it, blob: and data:).
function watchRequests(page, allowed) {
  const strays = [];
  page.on('request', (request) => {
    const url = request.url();
    if (!url.startsWith(allowed) && !url.startsWith('blob:') && !url.startsWith('data:')) {
      strays.push(url);
    }
  });
  return strays;
}

async function openPage(fragment = '') {
  const page = await browser.newPage();
  const strays = watchRequests(page, origin + '/');
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.goto(`${origin}/index.html${fragment}`);
  await settled(page, 0);
  return {page, strays, errors};
}

// Waits until more than `runs` jobs have ended and none runs.
async function settled(page, runs) {
  await page.waitForFunction(
      (before) => Number(document.body.dataset.runs || 0) > before && document.body.dataset.running === 'false', runs,
      {timeout: 60000});
}

const runs = (page) => page.evaluate(() => Number(document.body.dataset.runs || 0));

// Sets the page up and waits for the result of what was set.
async function setUp(page, {mode, shift, group, line, text}) {
  const before = await runs(page);
  await page.getByRole('radio', {name: mode[0].toUpperCase() + mode.slice(1), exact: true}).check();
  if (shift !== undefined) await page.getByLabel('Shift', {exact: true}).fill(shift);
  if (group !== undefined) await page.getByLabel('Group size').fill(group);
  if (line !== undefined) await page.getByLabel('Line size').fill(line);
  if (text !== undefined) {
    // Set as a paste would; typing would make U+2029 a line break.
    await page.getByLabel('Text', {exact: true}).evaluate((area, text) => {
      area.value = text;
      area.dispatchEvent(new Event('input'));
    }, text);
  }
  // At least one job, even when nothing changed.
  await page.getByLabel('Shift', {exact: true}).dispatchEvent('input');
  await settled(page, before);
}

const result = (page) => page.getByLabel('Result').inputValue();

// What the page must show for a case, from the programs.
function expected({mode, shift = '0', group = '0', line = '0', text, candidates = 3}) {
  if (mode === 'encode') {
    return text.split('\n').map((each) => native('velpack', ['-s', shift, '-g', group, '-l', line], each)).join('\n');
  }
  if (mode === 'decode') {
    return native('velunpack', ['-s', shift], text);
  }
  return native('velcrack', ['-n', String(candidates)], text);
}

const unicodeSpace = '\u00a0\u1680\u2000\u2003\u200a\u2028\u2029\u202f\u205f\u3000\u0085\u000b\u000c\t';
const cases = [
  {name: 'the usage example', mode: 'encode', shift: '2', group: '4', text: 'This is a test'},
  {name: 'groups and lines', mode: 'encode', shift: '16', group: '5', line: '4',
    text: 'The quick brown fox jumps over the lazy dog 0123456789 and on and on'},
  {name: 'lines without groups', mode: 'encode', shift: '3', group: '0', line: '7', text: 'Seven digits a line'},
  {name: 'Unicode white space and a byte-order mark', mode: 'encode', shift: '1', group: '3',
    text: `\ufeff${unicodeSpace}Hello,${unicodeSpace}wor\u0131d \u017Fo ${unicodeSpace}`},
  {name: 'every line on its own, the encoder started over', mode: 'encode', shift: '0', group: '3',
    text: 'ab\n  cd\n\nEF  \n\u00a0last one'},
  {name: 'the largest shift, prefixes and underscores', mode: 'encode', shift: '9223372036854775807',
    group: '0x1_0', line: '0b11', text: 'Largest shift of all 64 bits'},
  {name: 'the smallest shift, negative sizes', mode: 'encode', shift: '-9223372036854775808', group: '-1',
    line: '-0o7', text: 'Smallest shift'},
  {name: 'octal and signs', mode: 'encode', shift: '+0o17', group: '07', line: '1_0', text: 'octal 17 is 15'},
  {name: 'decode the usage example', mode: 'decode', shift: '2', text: '22101 12102 11210 20302 22072 122'},
  {name: 'decode signs, odd bytes and Unicode white space', mode: 'decode', shift: '-9223372036854775808',
    text: `\ufeff+1-2 3 4${unicodeSpace}5x 99 36 0`},
  {name: 'decode the largest shift', mode: 'decode', shift: '0x7fff_ffff_ffff_ffff', text: '01 02 03\n04 05\n'},
];

describe('results are the programs\' bytes', () => {
  let page;
  before(async () => ({page} = await openPage()));
  after(() => page.close());
  for (const each of cases) {
    test(each.name, async () => {
      await setUp(page, {shift: '0', ...(each.mode === 'encode' ? {group: '0', line: '0'} : {}), ...each});
      assert.equal(await result(page), expected(each));
    });
  }

  test('a file with bytes a text area cannot hold: carriage returns and bytes that are not UTF-8', async () => {
    const bytes = Buffer.concat([Buffer.from('\ufeffFirst line\r\nSecond '), Buffer.from([0xff, 0xc3, 0x28, 0xe2]),
      Buffer.from('line\r\n\r\n')]);
    await setUp(page, {mode: 'encode', shift: '5', group: '4', line: '2'});
    let before = await runs(page);
    await page.locator('#file').setInputFiles({name: 'odd.txt', mimeType: 'text/plain', buffer: bytes});
    await settled(page, before);
    const lines = [];
    for (let start = 0; start <= bytes.length;) {
      let end = bytes.indexOf(0x0a, start);
      if (end < 0) end = bytes.length;
      lines.push(native('velpack', ['-s', '5', '-g', '4', '-l', '2'], bytes.subarray(start, end)));
      start = end + 1;
    }
    assert.equal(await result(page), lines.join('\n'));

    const code = Buffer.from(native('velpack', ['-s', '5'], 'Decoded from a file'));
    await setUp(page, {mode: 'decode'});
    before = await runs(page);
    await page.locator('#file').setInputFiles({name: 'code.txt', mimeType: 'text/plain',
      buffer: Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), code, Buffer.from('\r\n')])});
    await settled(page, before);
    assert.equal(await result(page), native('velunpack', ['-s', '5'], Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), code, Buffer.from('\r\n')])));
  });
});

describe('values the flags refuse', () => {
  const refused = [
    ['Shift', 'velpack', '-s', 'x'],
    ['Shift', 'velpack', '-s', '9223372036854775808'],
    ['Shift', 'velpack', '-s', '-9223372036854775809'],
    ['Shift', 'velpack', '-s', ' 2'],
    ['Group size', 'velpack', '-g', '1__0'],
    ['Group size', 'velpack', '-g', '0x'],
    ['Line size', 'velpack', '-l', '_1'],
    ['Line size', 'velpack', '-l', 'zwölf'],
  ];
  let page;
  before(async () => ({page} = await openPage()));
  after(() => page.close());
  for (const [label, program, flag, value] of refused) {
    test(`${label} ${JSON.stringify(value)}`, async () => {
      await setUp(page, {mode: 'encode', shift: '2', group: '4', line: '0', text: 'Kept as it was'});
      const good = await result(page);
      const field = page.getByLabel(label, {exact: true});
      const before = await runs(page);
      await field.fill(value);
      await settled(page, before);
      const alert = page.locator(`#${await field.getAttribute('id')}-error`);
      assert.equal(await alert.getAttribute('role'), 'alert');
      assert.equal(await alert.textContent(), refusal(program, [flag, value]));
      assert.equal(await field.getAttribute('aria-invalid'), 'true');
      assert.equal(await result(page), good, 'the result keeps its last good value');
      await field.fill('0');
      await settled(page, before + 1);
      assert.equal(await alert.textContent(), '');
    });
  }

  test('Decode takes its shift as velunpack does', async () => {
    await setUp(page, {mode: 'decode', shift: '0b102', text: '01'});
    assert.equal(await page.locator('#shift-error').textContent(), refusal('velunpack', ['-s', '0b102']));
  });
});

describe('Crack', () => {
  const sentence = 'It was the best of times, it was the worst of times, it was the age of wisdom';
  let page;
  before(async () => ({page} = await openPage()));
  after(() => page.close());

  test('ranks the true shift first and lists what velcrack lists', async () => {
    const code = native('velpack', ['-s', '11', '-g', '5'], sentence);
    await setUp(page, {mode: 'crack', text: code});
    const list = page.getByRole('list', {name: 'Candidates'});
    const items = list.getByRole('listitem');
    assert.equal(await items.count(), 3);
    assert.equal(await items.first().locator('.shift').textContent(), '11');
    assert.equal(await items.first().locator('.reading').textContent(), sentence.toUpperCase().replace(/,/g, ''));
    assert.equal(await result(page), expected({mode: 'crack', text: code}));

    const before = await runs(page);
    await page.getByRole('button', {name: 'Show all 37'}).click();
    await settled(page, before);
    assert.equal(await items.count(), 37);
    assert.equal(await result(page), expected({mode: 'crack', text: code, candidates: 0}));
  });

  test('choosing a candidate decodes with its shift', async () => {
    const code = native('velpack', ['-s', '30'], sentence);
    await setUp(page, {mode: 'crack', text: code});
    const before = await runs(page);
    await page.getByRole('list', {name: 'Candidates'}).getByRole('button').first().press('Enter');
    await settled(page, before);
    assert.equal(await page.getByRole('radio', {name: 'Decode'}).isChecked(), true);
    assert.equal(await page.getByLabel('Shift', {exact: true}).inputValue(), '30');
    assert.equal(await result(page), native('velunpack', ['-s', '30'], code));
  });
});

describe('big inputs', () => {
  const line = 'Zwölf Boxkämpfer jagen Viktor quer über den großen Sylter Deich. ';

  // The whole result as Download gives it: its length and SHA-256.
  const downloaded = (page) => page.evaluate(async () => {
    const link = await new Promise((resolve) => {
      const original = HTMLAnchorElement.prototype.click;
      HTMLAnchorElement.prototype.click = function () {
        HTMLAnchorElement.prototype.click = original;
        resolve(this.href);
      };
      document.getElementById('download').click();
    });
    const bytes = await (await fetch(link)).arrayBuffer();
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
    return {size: bytes.byteLength, digest: Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('')};
  });

  // A result too large to show whole: its start shown, the whole downloaded.
  async function shownInPartAndWhole(page, expectedOutput) {
    assert.match(await page.locator('#result-note').textContent(), /Showing the first 200,000 of [\d,]+ characters/);
    assert.equal(await result(page), expectedOutput.slice(0, 200000));
    assert.deepEqual(await downloaded(page), {
      size: expectedOutput.length,
      digest: createHash('sha256').update(expectedOutput, 'latin1').digest('hex'),
    });
  }

  test('a file of many megabytes is coded in the worker while the page answers a click', async () => {
    const {page, errors} = await openPage('#mode=encode&shift=3&group=5&line=8');
    const before = await runs(page);
    // The file is dropped and, at once, Help is clicked.
    const answered = await page.evaluate(([line, count]) => new Promise((resolve) => {
      const files = new DataTransfer();
      files.items.add(new File([line.repeat(count)], 'big.txt', {type: 'text/plain'}));
      document.querySelector('main').dispatchEvent(
          new DragEvent('drop', {dataTransfer: files, bubbles: true, cancelable: true}));
      const help = document.getElementById('help');
      const clicked = performance.now();
      help.addEventListener('toggle', () => resolve({
        running: document.body.dataset.running,
        progress: !document.getElementById('busy').hidden,
        ms: performance.now() - clicked,
      }), {once: true});
      help.querySelector('summary').click();
    }), [line, 400000]);  // 27 MB
    assert.equal(answered.progress, true, 'the progress is shown');
    assert.equal(answered.running, 'true', 'the work was still going on when the click was answered');
    assert.ok(answered.ms < 1000, `the click took ${answered.ms} ms`);
    await settled(page, before);
    await shownInPartAndWhole(page, native('velpack', ['-s', '3', '-g', '5', '-l', '8'], line.repeat(400000)));
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('Crack on a multi-megabyte text: all 37 readings, shown in part, downloaded whole', async () => {
    const {page, errors} = await openPage('#mode=crack');
    const before = await runs(page);
    await page.getByRole('button', {name: 'Show all 37'}).click();
    await settled(page, before);
    const code = '20 08 05 00 17 21 09 03 11 00 02 18 15 23 14 00 '.repeat(131072);  // 6 MiB
    await setUp(page, {mode: 'crack', text: code});
    assert.equal(await page.getByRole('list', {name: 'Candidates'}).getByRole('listitem').count(), 37);
    await shownInPartAndWhole(page, native('velcrack', ['-n', '0'], code));
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('a large file dropped on the page: progress shown, work cancelled, the last result kept', async () => {
    const {page} = await openPage('#mode=encode&shift=1&group=5&line=0');
    await setUp(page, {mode: 'encode', text: 'kept'});
    const good = await result(page);
    const before = await runs(page);
    // Cancel is pressed as soon as the progress shows.
    const shown = await page.evaluate(([line, count]) => {
      const files = new DataTransfer();
      files.items.add(new File([line.repeat(count)], 'big.txt', {type: 'text/plain'}));
      document.querySelector('main').dispatchEvent(
          new DragEvent('drop', {dataTransfer: files, bubbles: true, cancelable: true}));
      const busy = document.getElementById('busy');
      const state = {progress: !busy.hidden, running: document.body.dataset.running};
      document.getElementById('cancel').click();
      return state;
    }, [line, 600000]);  // 40 MB
    assert.deepEqual(shown, {progress: true, running: 'true'});
    await settled(page, before);
    assert.match(await page.locator('#status').textContent(), /Cancelled/);
    assert.match(await page.locator('#source').textContent(), /big\.txt .* too large to show here/);
    assert.equal(await result(page), good);
    await page.close();
  });
});

describe('the page for people', () => {
  test('settings, never the text, in the fragment, and a link opens the page set up the same way', async () => {
    const {page} = await openPage('#mode=decode&shift=0x10');
    assert.equal(await page.getByRole('radio', {name: 'Decode'}).isChecked(), true);
    assert.equal(await page.getByLabel('Shift', {exact: true}).inputValue(), '0x10');
    assert.equal(await page.getByLabel('Group size').isVisible(), false);
    await setUp(page, {mode: 'encode', shift: '7', group: '3', line: '2', text: 'secret words'});
    const fragment = new URLSearchParams(new URL(page.url()).hash.slice(1));
    assert.deepEqual(Object.fromEntries(fragment), {mode: 'encode', shift: '7', group: '3', line: '2'});
    assert.ok(!page.url().includes('secret'));
    await page.close();
  });

  test('Copy puts the whole result on the clipboard', async () => {
    const {page} = await openPage('#mode=encode&shift=2&group=4&line=0');
    await setUp(page, {mode: 'encode', text: 'This is a test\nand a second line'});
    await page.getByRole('button', {name: 'Copy'}).click();
    await page.getByRole('status').filter({hasText: 'Copied'}).waitFor();
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), await result(page));
    await page.close();
  });

  test('usable by keyboard alone', async () => {
    const {page} = await openPage();
    await page.getByRole('radio', {name: 'Encode'}).focus();
    await page.keyboard.press('ArrowRight');
    assert.equal(await page.getByRole('radio', {name: 'Decode'}).isChecked(), true);
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'shift');
    const outline = await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
    assert.notEqual(outline, 'none', 'the focus is visible');
    await page.keyboard.type('2');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'open');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'text');
    const before = await runs(page);
    await page.keyboard.type('2210 1121');
    await settled(page, before);
    const shift = await page.getByLabel('Shift', {exact: true}).inputValue();
    assert.match(shift, /^0?2$/);
    assert.equal(await result(page), native('velunpack', ['-s', shift], '2210 1121'));
    await page.close();
  });

  for (const scheme of ['light', 'dark']) {
    test(`axe-core finds nothing serious, ${scheme} scheme`, async () => {
      const {page} = await openPage();
      await page.emulateMedia({colorScheme: scheme});
      await setUp(page, {mode: 'encode', shift: 'x', text: 'Checked for access'});
      for (const mode of ['encode', 'crack']) {
        await setUp(page, {mode, shift: mode === 'crack' ? '0' : 'x'});
        await page.locator('#help').evaluate((details) => { details.open = true; });
        await page.addScriptTag({content: axeSource});
        const found = await page.evaluate(async () => (await axe.run()).violations
            .filter((v) => v.impact === 'serious' || v.impact === 'critical')
            .map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`));
        assert.deepEqual(found, [], `${mode}: ${found.join('; ')}`);
      }
      await page.close();
    });
  }

  test('screenshots at desktop and phone width, no sideways scrolling at 360 px', async () => {
    const {page} = await openPage('#mode=encode&shift=2&group=4&line=0');
    await setUp(page, {mode: 'encode', text: 'This is a test'});
    await page.locator('#help summary').click();
    await page.screenshot({path: join(outputDir, 'page-desktop.png'), fullPage: true});
    await page.locator('#help summary').click();
    await page.setViewportSize({width: 360, height: 780});
    await page.emulateMedia({colorScheme: 'dark'});
    for (const mode of ['encode', 'decode', 'crack']) {
      await setUp(page, {mode, text: mode === 'encode' ? 'This is a test' : '2210 1121 0211 2102 0302 2207 2122'});
      const widths = await page.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.clientWidth]);
      assert.ok(widths[0] <= widths[1], `${mode}: the page is ${widths[0]} px wide in ${widths[1]}`);
    }
    await page.screenshot({path: join(outputDir, 'page-phone-dark.png'), fullPage: true});
    await page.close();
  });
});

describe('offline and private', () => {
  test('works from disk (file://) and asks for nothing but its own files', async () => {
    const page = await browser.newPage();
    const base = 'file://' + site + '/';
    const strays = watchRequests(page, base);
    await page.goto(base + 'index.html#mode=encode&shift=2&group=4');
    await settled(page, 0);
    await setUp(page, {mode: 'encode', text: 'This is a test'});
    assert.equal(await result(page), '2210 1121 0211 2102 0302 2207 2122');
    assert.deepEqual(strays, []);
    await page.close();
  });

  test('from a web server: no request beyond the page\'s own files', async () => {
    served.length = 0;
    const {page, strays} = await openPage();
    await setUp(page, {mode: 'crack', text: '24212 82831 16023 13428 20'});
    await setUp(page, {mode: 'encode', text: 'nothing leaves'});
    assert.deepEqual(strays, []);
    assert.deepEqual([...new Set(served)].sort(), ['/app.js', '/index.html', '/style.css', '/worker-source.js']);
    assert.match(await page.locator('.private').textContent(), /never leaves this page/);
    await page.close();
  });
});
