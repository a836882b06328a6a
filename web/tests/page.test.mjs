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

// A program's output for the given input, as it writes it (latin1 text).
function nativeBytes(program, args, input) {
  const run = spawnSync(programs[program], args, {input, maxBuffer: 1 << 30});
  assert.equal(run.status, 0, `${program} ${args.join(' ')}: ${run.stderr}`);
  return run.stdout.toString('latin1');
}

// The same without its final line feed, as the page shows it.
function native(program, args, input) {
  const out = nativeBytes(program, args, input);
  return out.endsWith('\n') ? out.slice(0, -1) : out;
}

// Encode's bytes: velpack on each line of the text (a line feed at the very
// end ends the last line), with an empty line between their outputs.
function encodedBytes(args, text) {
  const body = text.endsWith('\n') ? text.slice(0, -1) : text;
  return body.split('\n').map((line) => nativeBytes('velpack', args, line)).join('\n');
}

// Decode's bytes: velunpack on each block of the code text. A block is its
// first line and the lines after it up to an empty line (nothing but
// spaces, tabs and carriage returns), which ends it; code that ends just
// after an empty line begins no block.
function decodedBytes(args, code) {
  const lines = code.split('\n');
  const blocks = [];
  let block = null;
  lines.forEach((line, i) => {
    const last = i === lines.length - 1;
    if (block === null) {
      if (last && line === '' && blocks.length) return;
      block = [line];
    } else if (/^[ \t\r]*$/.test(line) && !last) {
      blocks.push(block.join('\n'));
      block = null;
    } else {
      block.push(line);
    }
  });
  if (block !== null || blocks.length === 0) blocks.push((block || []).join('\n'));
  return blocks.map((each) => nativeBytes('velunpack', args, each)).join('');
}

// Whether the programs refuse a flag's value (status 2).
function refusedByPrograms(program, args) {
  return spawnSync(programs[program], args, {input: ''}).status === 2;
}

// A static server for the site on the loopback address; it notes every
// path asked for and sends the headers given.
const types = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json'};
async function startServer(headers = {}, replaced = {}) {
  const served = [];
  const server = createServer((request, response) => {
    const path = new URL(request.url, 'http://localhost').pathname;
    served.push(path);
    const name = path === '/' ? 'index.html' : path.slice(1);
    if (!readdirSync(site).includes(name)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {'content-type': types[extname(name)] || 'application/octet-stream', ...headers});
    response.end(replaced[name] ?? readFileSync(join(site, name)));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    served,
    close: () => {
      server.closeAllConnections();
      server.close();
    },
  };
}

let browser;
let main;    // the server most tests use
let origin;
const profile = mkdtempSync(join(tmpdir(), 'vel-web-chromium-'));

before(async () => {
  main = await startServer();
  origin = main.origin;
  browser = await chromium.launchPersistentContext(profile, {
    executablePath: environment('VEL_CHROMIUM'),
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
    viewport: {width: 1280, height: 900},
    permissions: ['clipboard-read', 'clipboard-write'],
  });
  browser.setDefaultTimeout(20000);
});

after(async () => {
  await browser?.close();
  main.close();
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

async function openPage(fragment = '', at = origin) {
  const page = await browser.newPage();
  const strays = watchRequests(page, at + '/');
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.goto(`${at}/index.html${fragment}`);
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

// Puts a value in a field and leaves it, so that it is judged at once.
async function setField(page, label, value) {
  const field = page.getByLabel(label, {exact: true});
  await field.fill(value);
  await field.dispatchEvent('change');
}

// Sets the page up and waits for the result of what was set.
async function setUp(page, {mode, shift, group, line, text}) {
  const before = await runs(page);
  await page.getByRole('radio', {name: mode[0].toUpperCase() + mode.slice(1), exact: true}).check();
  if (shift !== undefined && mode !== 'crack') await setField(page, 'Shift', shift);
  if (group !== undefined) await setField(page, 'Group size', group);
  if (line !== undefined) await setField(page, 'Line size', line);
  if (text !== undefined) {
    // Set as a paste would; typing would make U+2029 a line break.
    await page.getByLabel('Text', {exact: true}).evaluate((area, text) => {
      area.value = text;
      area.dispatchEvent(new Event('input'));
    }, text);
  }
  // At least one job, even when nothing changed.
  await page.getByLabel('Text', {exact: true}).dispatchEvent('input');
  await settled(page, before);
}

const result = (page) => page.getByLabel('Result').inputValue();

// What the page must show for a case, from the programs.
function expected({mode, shift = '0', group = '0', line = '0', text}) {
  if (mode === 'encode') {
    return encodedBytes(['-s', shift, '-g', group, '-l', line], text).slice(0, -1);
  }
  if (mode === 'decode') {
    return decodedBytes(['-s', shift], text).slice(0, -1);
  }
  const best = native('velcrack', ['-n', '1'], text).split('\t')[0];
  return native('velunpack', ['-s', best], text);
}

// The whole result as Download gives it, as latin1 text, and its name.
const downloaded = (page) => page.evaluate(async () => {
  const link = await new Promise((resolve) => {
    const original = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function () {
      HTMLAnchorElement.prototype.click = original;
      resolve({href: this.href, name: this.download});
    };
    document.getElementById('download').click();
  });
  const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
  let text = '';
  for (let at = 0; at < bytes.length; at += 65536) {
    text += String.fromCharCode(...bytes.subarray(at, at + 65536));
  }
  return {name: link.name, text};
});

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
    for (let start = 0; start < bytes.length;) {
      let end = bytes.indexOf(0x0a, start);
      if (end < 0) end = bytes.length;
      lines.push(nativeBytes('velpack', ['-s', '5', '-g', '4', '-l', '2'], bytes.subarray(start, end)));
      start = end + 1;
    }
    assert.equal(await result(page), lines.join('\n').slice(0, -1));
    assert.equal(await page.locator('#chip').isVisible(), true);
    assert.match(await page.locator('#chip').textContent(), /odd\.txt\s+\d+ bytes/);

    // The same file chosen again is coded again.
    before = await runs(page);
    await page.locator('#file').setInputFiles({name: 'odd.txt', mimeType: 'text/plain', buffer: bytes});
    await settled(page, before);

    const code = Buffer.from(native('velpack', ['-s', '5'], 'Decoded from a file'));
    await setUp(page, {mode: 'decode'});
    before = await runs(page);
    const file = Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), code, Buffer.from('\r\n')]);
    await page.locator('#file').setInputFiles({name: 'code.txt', mimeType: 'text/plain', buffer: file});
    await settled(page, before);
    assert.equal(await result(page), native('velunpack', ['-s', '5'], file));

    // Remove: the file is gone, focus goes to Open.
    before = await runs(page);
    await page.getByRole('button', {name: 'Remove the file code.txt'}).click();
    await settled(page, before);
    assert.equal(await page.locator('#chip').isVisible(), false);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'open');
  });

  test('Download gives the programs\' bytes, final line feed included', async () => {
    const text = 'This is a test';
    await setUp(page, {mode: 'encode', shift: '2', group: '4', line: '3', text});
    assert.deepEqual(await downloaded(page),
        {name: 'encoded.txt', text: nativeBytes('velpack', ['-s', '2', '-g', '4', '-l', '3'], text)});
    const code = '2210 1121 0211\n2102 0302 2207 2122';
    await setUp(page, {mode: 'decode', shift: '2', text: code});
    assert.deepEqual(await downloaded(page), {name: 'decoded.txt', text: nativeBytes('velunpack', ['-s', '2'], code)});
    await setUp(page, {mode: 'crack', text: code});
    assert.deepEqual(await downloaded(page), {name: 'candidates.txt', text: nativeBytes('velcrack', ['-n', '0'], code)});
  });
});

describe('values the flags refuse', () => {
  // [field, flag, value, the page's words]
  const refused = [
    ['Shift', '-s', 'x', 'Shift must be a whole number, such as 3, -5 or 0x1F'],
    ['Shift', '-s', '9223372036854775808', 'Shift is too large: the largest it takes is 9,223,372,036,854,775,807'],
    ['Shift', '-s', '-9223372036854775809', 'Shift is too small: the smallest it takes is -9,223,372,036,854,775,808'],
    ['Group size', '-g', '1__0', 'Group size must be a whole number, such as 3, -5 or 0x1F'],
    ['Group size', '-g', '0x1_0000_0000_0000_0000', 'Group size is too large: the largest it takes is 9,223,372,036,854,775,807'],
    ['Line size', '-l', '_1', 'Line size must be a whole number, such as 3, -5 or 0x1F'],
    ['Line size', '-l', 'zwölf', 'Line size must be a whole number, such as 3, -5 or 0x1F'],
  ];
  let page;
  before(async () => ({page} = await openPage()));
  after(() => page.close());
  for (const [label, flag, value, words] of refused) {
    test(`${label} ${JSON.stringify(value)}: named, out of date, nothing to take away`, async () => {
      assert.ok(refusedByPrograms('velpack', [flag, value]), 'the programs refuse it too');
      await setUp(page, {mode: 'encode', shift: '2', group: '4', line: '0', text: 'Kept as it was'});
      const good = await result(page);
      const fragment = new URL(page.url()).hash;
      const field = page.getByLabel(label, {exact: true});
      const before = await runs(page);
      await setField(page, label, value);
      await settled(page, before);
      const alert = page.locator(`#${await field.getAttribute('id')}-error`);
      assert.equal(await alert.getAttribute('role'), 'alert');
      assert.equal(await alert.textContent(), words);
      assert.equal(await field.getAttribute('aria-invalid'), 'true');
      assert.equal(await result(page), good, 'the result keeps its last good value');
      const resultArea = page.getByLabel('Result');
      assert.match(await resultArea.getAttribute('class'), /stale/);
      assert.equal(await page.locator('#stale-badge').isVisible(), true);
      const description = await resultArea.evaluate((area) => area.getAttribute('aria-describedby').split(' ')
          .map((id) => document.getElementById(id).textContent).join(' '));
      assert.match(description, new RegExp(`Out of date.*${label}`));
      for (const name of ['Copy', 'Download', 'Use as input']) {
        assert.equal(await page.getByRole('button', {name, exact: true}).isDisabled(), true, `${name} is disabled`);
      }
      assert.equal(new URL(page.url()).hash, fragment, 'the refused value is not in the address');
      await setField(page, label, ' 0 ');
      await settled(page, before + 1);
      assert.equal(await alert.textContent(), '');
      assert.doesNotMatch(await resultArea.getAttribute('class') || '', /stale/);
      assert.equal(await page.getByRole('button', {name: 'Copy'}).isDisabled(), false);
      assert.equal(await field.inputValue(), '0', 'spaces around a value are ignored');
    });
  }

  test('a field is judged when typing pauses: "-" on the way to "-5" is no error; one alert per refusal', async () => {
    await setUp(page, {mode: 'encode', shift: '1', group: '0', line: '0', text: 'Pause'});
    const shift = page.getByLabel('Shift', {exact: true});
    await shift.evaluate((field) => {
      window.alertsSeen = [];
      new MutationObserver(() => window.alertsSeen.push(document.getElementById('shift-error').textContent))
          .observe(document.getElementById('shift-error'), {childList: true, characterData: true, subtree: true});
    });
    await shift.fill('');
    await shift.pressSequentially('-');
    await page.waitForTimeout(250);
    let before = await runs(page);
    await shift.pressSequentially('5');
    await settled(page, before);
    assert.equal(await result(page), native('velpack', ['-s', '-5'], 'Pause'));
    assert.deepEqual(await page.evaluate(() => window.alertsSeen), [], 'no alert for "-"');

    before = await runs(page);
    await shift.pressSequentially('x', {delay: 50});
    await shift.pressSequentially('yz', {delay: 50});
    await settled(page, before);
    await page.waitForTimeout(700);
    assert.deepEqual(await page.evaluate(() => window.alertsSeen), ['Shift must be a whole number, such as 3, -5 or 0x1F']);
    await setField(page, 'Shift', '1');
  });

  test('Decode takes its shift as velunpack does', async () => {
    assert.ok(refusedByPrograms('velunpack', ['-s', '0b102']));
    await setUp(page, {mode: 'decode', shift: '0b102', text: '01'});
    assert.equal(await page.locator('#shift-error').textContent(), 'Shift must be a whole number, such as 3, -5 or 0x1F');
    await setField(page, 'Shift', '0');
  });
});

describe('Crack', () => {
  const sentence = 'It was the best of times, it was the worst of times, it was the age of wisdom';
  let page;
  before(async () => ({page} = await openPage()));
  after(() => page.close());

  test('ranks the true shift first and gives its reading as velunpack does', async () => {
    const code = native('velpack', ['-s', '11', '-g', '5'], sentence);
    await setUp(page, {mode: 'crack', text: code});
    const list = page.getByRole('list', {name: 'Candidates'});
    const items = list.getByRole('listitem');
    assert.equal(await items.count(), 3);
    const first = list.getByRole('button').first();
    assert.equal(await first.locator('.shift').textContent(), 'Shift 11');
    assert.equal(await first.getAttribute('aria-pressed'), 'true');
    assert.equal(await result(page), native('velunpack', ['-s', '11'], code));
    // The accessible name begins with the visible text and is short.
    const name = await first.evaluate((button) => button.textContent);
    assert.ok(name.startsWith('Shift 11 IT WAS THE BEST'), name);
    assert.ok(name.length <= 'Shift 11 '.length + 61, name);
    const velcrack = native('velcrack', ['-n', '0'], code).split('\n').map((line) => line.split('\t')[0]);
    assert.deepEqual(await list.getByRole('button').evaluateAll((buttons) => buttons.map((b) => b.dataset.shift)),
        velcrack.slice(0, 3));
  });

  test('another candidate changes the reading and keeps Crack', async () => {
    const code = native('velpack', ['-s', '30'], sentence);
    await setUp(page, {mode: 'crack', text: code});
    const second = page.getByRole('list', {name: 'Candidates'}).getByRole('button').nth(1);
    const shift = await second.getAttribute('data-shift');
    const before = await runs(page);
    await second.press('Enter');
    await settled(page, before);
    assert.equal(await page.getByRole('radio', {name: 'Crack'}).isChecked(), true);
    assert.equal(await result(page), native('velunpack', ['-s', shift], code));
    const focused = await page.evaluate(() => document.activeElement.dataset.shift);
    assert.equal(focused, shift, 'focus stays on the candidate chosen');
    assert.equal(await page.locator(`button[data-shift="${shift}"]`).getAttribute('aria-pressed'), 'true');
  });

  test('Show all 37 and Show fewer keep the focus in the list', async () => {
    await setUp(page, {mode: 'crack', text: native('velpack', ['-s', '3'], sentence)});
    const items = page.getByRole('list', {name: 'Candidates'}).getByRole('listitem');
    await page.getByRole('button', {name: 'Show all 37'}).focus();
    await page.keyboard.press('Space');
    assert.equal(await items.count(), 37);
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Show fewer');
    await page.keyboard.press('Space');
    assert.equal(await items.count(), 3);
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Show all 37');
    assert.notEqual(await page.evaluate(() => document.activeElement.tagName), 'BODY');
  });
});

describe('the workflow', () => {
  let page;
  before(async () => ({page} = await openPage()));
  after(() => page.close());

  test('Use as input: a round trip in two clicks', async () => {
    const text = 'Round trip 42';
    await setUp(page, {mode: 'encode', shift: '5', group: '3', line: '0', text});
    const code = await result(page);
    let before = await runs(page);
    await page.getByRole('button', {name: 'Use as input'}).click();
    await settled(page, before);
    assert.equal(await page.getByRole('radio', {name: 'Decode'}).isChecked(), true);
    assert.equal(await page.getByLabel('Text', {exact: true}).inputValue(), code);
    assert.equal(await result(page), native('velunpack', ['-s', '5'], code));
    before = await runs(page);
    await page.getByRole('button', {name: 'Use as input'}).click();
    await settled(page, before);
    assert.equal(await page.getByRole('radio', {name: 'Encode'}).isChecked(), true);
    assert.equal(await result(page), code);
  });

  test('Try an example leaves the settings as they are; Clear empties the text', async () => {
    await setUp(page, {mode: 'decode', shift: '3'});
    await setUp(page, {mode: 'encode', group: '5', line: '4'});
    let before = await runs(page);
    await page.getByRole('button', {name: 'Try an example'}).click();
    await settled(page, before);
    const values = {};
    for (const label of ['Shift', 'Group size', 'Line size']) {
      values[label] = await page.getByLabel(label, {exact: true}).inputValue();
    }
    const text = await page.getByLabel('Text', {exact: true}).inputValue();
    assert.ok(text.length > 10);
    assert.deepEqual(values, {'Shift': '3', 'Group size': '5', 'Line size': '4'});
    const shown = await result(page);
    assert.equal(shown, native('velpack', ['-s', values.Shift, '-g', values['Group size'], '-l', values['Line size']], text));
    assert.match(shown, / .*\n/, 'groups and lines');
    before = await runs(page);
    await page.getByRole('button', {name: 'Clear'}).click();
    await settled(page, before);
    assert.equal(await page.getByLabel('Text', {exact: true}).inputValue(), '');
    assert.equal(await result(page), '');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'text');
  });

  test('code given to Encode: a hint offers Decode and Crack', async () => {
    const code = native('velpack', ['-s', '0'], 'Hello there');
    await setUp(page, {mode: 'encode', shift: '0', text: code});
    const hint = page.locator('#hint');
    assert.equal(await hint.isVisible(), true);
    let before = await runs(page);
    await hint.getByRole('button', {name: 'Decode'}).click();
    await settled(page, before);
    assert.equal(await page.getByRole('radio', {name: 'Decode'}).isChecked(), true);
    assert.equal(await result(page), 'HELLO THERE');
    assert.equal(await hint.isVisible(), false);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'text');
    await setUp(page, {mode: 'encode', text: code});
    before = await runs(page);
    await hint.getByRole('button', {name: 'Crack'}).click();
    await settled(page, before);
    assert.equal(await page.getByRole('radio', {name: 'Crack'}).isChecked(), true);
    await setUp(page, {mode: 'encode', text: 'words 12'});
    assert.equal(await hint.isVisible(), false);
  });

  test('the counts of symbols kept and characters dropped', async () => {
    const text = 'Hi, there! Ça va? ¿Sí? 100%';
    await setUp(page, {mode: 'encode', shift: '0', group: '0', line: '0', text});
    const kept = native('velpack', [], text).length / 2;
    assert.equal(await page.locator('#counts').textContent(),
        `${kept} symbols kept, 8 characters dropped: ${['“,”', '“!”', '“Ç”', '“?”', '“¿”'].join('\u00a0')} and others.`);
    await setUp(page, {mode: 'encode', text: 'Plain words'});
    assert.equal(await page.locator('#counts').textContent(), '11 symbols kept, no character dropped.');
  });

  test('the result announced politely once when typing pauses', async () => {
    await setUp(page, {mode: 'encode', shift: '0', group: '0', line: '0', text: ''});
    await page.evaluate(() => {
      window.announced = [];
      new MutationObserver(() => window.announced.push(document.getElementById('announce').textContent))
          .observe(document.getElementById('announce'), {childList: true, characterData: true, subtree: true});
    });
    const announce = page.locator('#announce');
    assert.equal(await announce.getAttribute('role'), 'status');
    await page.getByLabel('Text', {exact: true}).pressSequentially('Announced', {delay: 30});
    await page.waitForFunction(() => window.announced.length > 0, null, {timeout: 5000});
    await page.waitForTimeout(700);
    assert.deepEqual(await page.evaluate(() => window.announced), ['Result: 18 characters.']);
  });
});

// A worker that can be made slow or made to fail, for the page's handling
// of both: a job whose Shift is 12 waits 1.5 s before it begins, one whose
// Shift is 13 sends a byte and fails.
const unreliableWorker = () => {
  let source = '';
  Object.defineProperty(window, 'velWorkerSource', {
    configurable: true,
    get: () => source,
    set: (value) => {
      source = value + `
{
  const reliable = run;
  run = async (vel, job, post) => {
    const shift = job.fields[0] && job.fields[0].text;
    if (shift === '12') await new Promise((resolve) => setTimeout(resolve, 1500));
    if (shift === '13') {
      post({type: 'fields', refusals: job.fields.map((field) => (field === null ? null : 0))});
      post({type: 'output', bytes: new Uint8Array([0x30])});
      throw new Error('made to fail');
    }
    return reliable(vel, job, post);
  };
}`;
    },
  });
};

// Clicks Copy, Download or Use as input as a mouse would (the focus leaves
// a field first) and says what the page showed at the click and what it
// handed out: the clipboard's text, the download's bytes (latin1) or the
// text that Use as input put in Text; null when it handed out nothing.
async function takeOut(page, name) {
  const id = {'Copy': 'copy', 'Download': 'download', 'Use as input': 'use'}[name];
  return page.evaluate(async (id) => {
    const shown = {
      mode: document.querySelector('input[name=mode]:checked').value,
      shift: document.getElementById('shift').value.trim(),
      group: document.getElementById('group').value.trim(),
      line: document.getElementById('line').value.trim(),
      text: document.getElementById('text').value,
    };
    let taken = null;
    const click = HTMLAnchorElement.prototype.click;
    const write = navigator.clipboard.writeText;
    HTMLAnchorElement.prototype.click = function () {
      taken = fetch(this.href).then((answer) => answer.arrayBuffer()).then((bytes) => {
        let text = '';
        const all = new Uint8Array(bytes);
        for (let at = 0; at < all.length; at += 65536) text += String.fromCharCode(...all.subarray(at, at + 65536));
        return text;
      });
    };
    navigator.clipboard.writeText = async (text) => {
      taken = text;
    };
    const button = document.getElementById(id);
    document.activeElement.blur();
    button.dispatchEvent(new MouseEvent('mousedown', {bubbles: true}));
    button.click();
    await new Promise((resolve) => setTimeout(resolve, 250));
    HTMLAnchorElement.prototype.click = click;
    navigator.clipboard.writeText = write;
    if (id === 'use') {
      const mode = document.querySelector('input[name=mode]:checked').value;
      taken = mode !== shown.mode ? document.getElementById('text').value : null;
    }
    return {shown, taken: await taken, disabled: button.disabled};
  }, id);
}

// What the programs give for the settings shown: Download's bytes, or the
// text Copy and Use as input take (without the final line feed).
function programsBytes(name, {mode, shift, group, line, text}) {
  const bytes = mode === 'encode' ? encodedBytes(['-s', shift, '-g', group, '-l', line], text)
    : decodedBytes(['-s', shift], text);
  return name === 'Download' ? bytes : bytes.slice(0, -1);
}

describe('the result handed out is the one for what is shown', () => {
  let page;
  before(async () => {
    page = await browser.newPage();
    await page.addInitScript(unreliableWorker);
    await page.goto(`${origin}/index.html`);
    await settled(page, 0);
  });
  after(() => page.close());

  // [name, what is done after a good result for Shift 3, whether what is
  // handed out at once must be refused]
  const sequences = [
    ['a click at once after typing a Shift', async () => {
      const shift = page.getByLabel('Shift', {exact: true});
      await shift.fill('');
      await shift.pressSequentially('5');
    }, true],
    ['a click at once after typing text', async () => {
      await page.getByLabel('Text', {exact: true}).pressSequentially('abc');
    }, false],
    ['during a job', async () => {
      await setField(page, 'Shift', '12');
    }, true],
    ['during a job, once it shows', async () => {
      await setField(page, 'Shift', '12');
      await page.locator('#busy').waitFor();
      await page.waitForTimeout(300);
    }, true],
    ['after Cancel', async () => {
      const before = await runs(page);
      await setField(page, 'Shift', '12');
      await page.getByRole('button', {name: 'Cancel'}).click();
      await settled(page, before);
    }, true],
    ['after a worker failure', async () => {
      const before = await runs(page);
      await setField(page, 'Shift', '13');
      await settled(page, before);
      assert.match(await page.locator('#status').textContent(), /Could not finish: made to fail/);
    }, true],
    ['after a refused field', async () => {
      const before = await runs(page);
      await setField(page, 'Shift', '3x');
      await settled(page, before);
    }, true],
  ];
  for (const [name, sequence, refused] of sequences) {
    for (const action of ['Copy', 'Download', 'Use as input']) {
      test(`${name}: ${action}`, async () => {
        await setUp(page, {mode: 'encode', shift: '3', group: '2', line: '0', text: 'Hand me out'});
        await sequence();
        const {shown, taken} = await takeOut(page, action);
        if (refused) {
          assert.equal(taken, null, `${action} handed out ${JSON.stringify(taken)}`);
          if (action === 'Copy' && name.includes('job, once')) {
            // The badge and the description say it, for the eye and for screen readers.
            assert.equal(await page.locator('#stale-badge').isVisible(), true);
            assert.match(await page.locator('#result-state').textContent(), /Out of date: .*being made/);
            await page.screenshot({path: join(outputDir, 'page-1280-light-remaking.png'), fullPage: true});
          }
          if (action === 'Copy' && (name.includes('Cancel') || name.includes('failure'))) {
            assert.equal(await page.locator('#stale-badge').isVisible(), true);
            assert.match(await page.locator('#result-state').textContent(), /Out of date/);
            await page.screenshot({path: join(outputDir, `page-1280-light-${name.split(' ').at(-1)}.png`), fullPage: true});
          }
        } else if (taken !== null) {
          assert.equal(taken, programsBytes(action, shown));
        }
        // Once the page has caught up (Ctrl+Enter makes the result for what
        // is shown), it hands out the programs' bytes for what it shows.
        await page.waitForFunction(() => document.body.dataset.running === 'false', null, {timeout: 10000});
        if (['3x', '12', '13'].includes(shown.shift)) {
          await setField(page, 'Shift', '4');
        }
        const before = await runs(page);
        await page.getByLabel('Text', {exact: true}).press('Control+Enter');
        await settled(page, before);
        const later = await takeOut(page, action);
        assert.equal(later.taken, programsBytes(action, later.shown));
      });
    }
  }

  test('Escape cancels a job; Ctrl+Enter runs one', async () => {
    await setUp(page, {mode: 'encode', shift: '3', text: 'Escape'});
    const before = await runs(page);
    await setField(page, 'Shift', '12');
    await page.keyboard.press('Escape');
    await settled(page, before);
    assert.match(await page.locator('#status').textContent(), /Cancelled/);
    assert.equal(await page.locator('#download').isDisabled(), true);
    await setField(page, 'Shift', '3');
  });
});

describe('the lines of a round trip, undo, links, drops and names', () => {
  let page;
  before(async () => ({page} = await openPage()));
  after(() => page.close());

  test('a text of several lines comes back line by line; code of one message over lines is one block', async () => {
    const text = 'Dear Bob\nMeet at noon\n\nAlice';
    await setUp(page, {mode: 'encode', shift: '7', group: '5', line: '2', text});
    const code = encodedBytes(['-s', '7', '-g', '5', '-l', '2'], text);
    assert.equal(await result(page), code.slice(0, -1));
    const before = await runs(page);
    await page.getByRole('button', {name: 'Use as input'}).click();
    await settled(page, before);
    assert.equal(await result(page), 'DEAR BOB\nMEET AT NOON\n\nALICE');
    assert.equal(await result(page), decodedBytes(['-s', '7'], code).slice(0, -1));
    for (const each of ['0102\n0304\n\n', '01 02\r\n  \r\n03\n\n\n04\n\n  ', '\n\n01', '']) {
      await setUp(page, {mode: 'decode', shift: '0', text: each});
      assert.equal(await result(page), decodedBytes(['-s', '0'], each).slice(0, -1), JSON.stringify(each));
    }
  });

  test('Decode says how many pairs it skipped and shows the first few', async () => {
    // [code, the page's words]
    const skipped = [
      ['hello 12 world 0x33', '7 pairs skipped, not code: “he”\u00a0“ll”\u00a0“o1”\u00a0“2w”\u00a0“or” and others.'],
      ['0\u30001 zz\u00a0x', '1 pair skipped, not code: “zz”.'],
      ['1\n\n2', 'No pair skipped.'],
      ['01 02', 'No pair skipped.'],
      ['01 '.repeat(400000) + 'zz', ''],  // past the first MiB: not counted
    ];
    for (const [code, words] of skipped) {
      await setUp(page, {mode: 'decode', shift: '0', text: code});
      assert.equal(await result(page), decodedBytes(['-s', '0'], code).slice(0, -1).slice(0, 200000));
      assert.equal(await page.locator('#counts').textContent(), words, JSON.stringify(code.slice(0, 40)));
    }
  });

  const textArea = () => page.getByLabel('Text', {exact: true});
  async function undoWith(keys) {
    const before = await runs(page);
    await textArea().focus();
    await page.keyboard.press(keys);
    await settled(page, before);
  }

  test('Clear, Try an example, Use as input, a file and a candidate are taken back by Ctrl+Z', async () => {
    const mine = 'My own words, typed';
    await setUp(page, {mode: 'encode', shift: '2', group: '0', line: '0', text: mine});
    let before = await runs(page);
    await page.getByRole('button', {name: 'Clear'}).click();
    await settled(page, before);
    assert.equal(await page.locator('#undo-offer').isVisible(), true);
    await page.screenshot({path: join(outputDir, 'page-1280-light-cleared.png'), fullPage: true});
    before = await runs(page);
    await page.getByRole('button', {name: 'Undo'}).click();
    await settled(page, before);
    assert.equal(await textArea().inputValue(), mine);
    assert.equal(await page.locator('#undo-offer').isVisible(), false);

    for (const name of ['Clear', 'Try an example', 'Use as input']) {
      before = await runs(page);
      await page.getByRole('button', {name, exact: true}).click();
      await settled(page, before);
      assert.notEqual(await textArea().inputValue(), mine);
      await undoWith('Control+z');
      assert.equal(await textArea().inputValue(), mine, name);
      assert.equal(await page.getByRole('radio', {name: 'Encode'}).isChecked(), true, name);
      assert.equal(await result(page), native('velpack', ['-s', '2'], mine), name);
    }

    before = await runs(page);
    await page.locator('#file').setInputFiles({name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('From a file')});
    await settled(page, before);
    await undoWith('Control+z');
    assert.equal(await textArea().inputValue(), mine);
    assert.equal(await page.locator('#chip').isVisible(), false);

    const code = native('velpack', ['-s', '11'], 'It was the best of times, it was the worst of times');
    await setUp(page, {mode: 'crack', text: code});
    const best = await result(page);
    before = await runs(page);
    await page.getByRole('list', {name: 'Candidates'}).getByRole('button').nth(2).click();
    await settled(page, before);
    assert.notEqual(await result(page), best);
    await undoWith('Control+z');
    assert.equal(await result(page), best);
  });

  test('a link\'s settings stay in the address', async () => {
    for (const fragment of ['#mode=decode&shift=3&group=5&line=4', '#mode=crack&shift=5&group=0&line=0']) {
      const {page: linked} = await openPage(fragment);
      assert.equal(new URL(linked.url()).hash, fragment);
      await linked.close();
    }
  });

  test('text may be dropped on Text; files open wherever they are dropped', async () => {
    const cancelled = await page.evaluate(() => ['text/plain', 'Files'].map((type) => {
      const carried = new DataTransfer();
      if (type === 'Files') carried.items.add(new File(['x'], 'x.txt'));
      else carried.setData(type, 'dropped words');
      const event = new DragEvent('dragover', {dataTransfer: carried, bubbles: true, cancelable: true});
      document.getElementById('text').dispatchEvent(event);
      document.getElementById('text').dispatchEvent(new DragEvent('dragleave', {bubbles: true}));
      return event.defaultPrevented;
    }));
    assert.deepEqual(cancelled, [false, true], 'only a drag of files is taken from the browser');
  });

  test('an empty result is not handed out; downloads are named after the file opened', async () => {
    for (const each of [{mode: 'encode', text: ''}, {mode: 'encode', text: '!?'}, {mode: 'decode', text: 'zz'}]) {
      await setUp(page, {shift: '0', ...each});
      assert.equal(await result(page), '');
      for (const name of ['Copy', 'Download', 'Use as input']) {
        assert.equal(await page.getByRole('button', {name, exact: true}).isDisabled(), true, `${name} ${each.text}`);
      }
    }
    await setUp(page, {mode: 'encode', shift: '1', group: '0', line: '0'});
    let before = await runs(page);
    await page.locator('#file').setInputFiles({name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('0102')});
    await settled(page, before);
    assert.deepEqual(await downloaded(page), {name: 'notes.encoded.txt', text: nativeBytes('velpack', ['-s', '1'], '0102')});
    before = await runs(page);
    await page.getByRole('radio', {name: 'Decode'}).check();
    await settled(page, before);
    assert.equal((await downloaded(page)).name, 'notes.decoded.txt');
  });

  test('targets of at least 44 by 44 px at 360 px', async () => {
    await page.setViewportSize({width: 360, height: 780});
    const code = native('velpack', ['-s', '4'], 'Small screens and big fingers');
    for (const mode of ['encode', 'crack']) {
      await setUp(page, {mode, shift: '1', text: mode === 'crack' ? code : 'Targets'});
      const small = await page.evaluate(() => Array.from(document.querySelectorAll('button, .modes label, input[type=text]'))
          .filter((element) => element.getClientRects().length)
          .map((element) => [element.id || element.textContent.trim().slice(0, 20), element.getBoundingClientRect()])
          .filter(([, box]) => box.width < 44 || box.height < 44)
          .map(([name, box]) => `${name} ${box.width}x${box.height}`));
      assert.deepEqual(small, [], mode);
      await page.screenshot({path: join(outputDir, `page-360-light-${mode}-targets.png`), fullPage: true});
    }
    await page.setViewportSize({width: 1280, height: 900});
  });
});

describe('a patient start', () => {
  test('a slow connection: "Loading…" with what has arrived, then the page codes', async () => {
    const host = await startServer();
    const page = await browser.newPage();
    const session = await browser.newCDPSession(page);
    await session.send('Network.enable');
    // 50 kB/s and 400 ms: the module takes more than ten seconds.
    await session.send('Network.emulateNetworkConditions',
        {offline: false, latency: 400, downloadThroughput: 50000, uploadThroughput: 50000});
    const started = Date.now();
    await page.goto(`${host.origin}/index.html#mode=encode&shift=2&group=4`);
    await page.getByRole('status').filter({hasText: /Loading… \d.* kB/}).first().waitFor({timeout: 15000});
    await page.screenshot({path: join(outputDir, 'page-1280-light-loading.png'), fullPage: true});
    await settled(page, 0);
    assert.ok(Date.now() - started > 8000, `the module came in ${Date.now() - started} ms`);
    assert.equal(await page.locator('#trouble').textContent(), '');
    await setUp(page, {mode: 'encode', text: 'This is a test'});
    assert.equal(await result(page), '2210 1121 0211 2102 0302 2207 2122');
    await page.close();
    host.close();
  });

  test('without app.js the page says that it cannot work', async () => {
    // A server of its own: no service worker of another test answers.
    const host = await startServer();
    const page = await browser.newPage();
    await page.route('**/app.js', (route) => route.abort());
    await page.goto(`${host.origin}/index.html`);
    await page.getByRole('alert').filter({hasText: 'its script (app.js) did not load'}).waitFor({timeout: 6000});
    await page.screenshot({path: join(outputDir, 'page-1280-light-no-script.png'), fullPage: true});
    await page.close();
    host.close();
  });

  test('a worker that throws as it starts is reported as that', async () => {
    const page = await browser.newPage();
    await page.addInitScript(() => {
      let source = '';
      Object.defineProperty(window, 'velWorkerSource', {
        configurable: true, get: () => source, set: (value) => { source = 'throw new Error("broken at start");\n' + value; },
      });
    });
    await page.goto(`${origin}/index.html`);
    const alert = page.getByRole('alert').filter({hasText: 'This page cannot code in this browser'});
    await alert.waitFor({timeout: 5000});
    assert.match(await alert.textContent(), /failed as it started \(.*broken at start/);
    await page.close();
  });
});

describe('big inputs', () => {
  const line = 'Zwölf Boxkämpfer jagen Viktor quer über den großen Sylter Deich. ';

  // Download's whole result: its length and SHA-256.
  const digestOfDownload = (page) => page.evaluate(async () => {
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
  async function shownInPartAndWhole(page, shown, bytes) {
    assert.match(await page.locator('#result-note').textContent(), /Showing the first 200,000 of [\d,]+ characters/);
    assert.equal(await result(page), shown.slice(0, 200000));
    assert.deepEqual(await digestOfDownload(page), {
      size: bytes.length,
      digest: createHash('sha256').update(bytes, 'latin1').digest('hex'),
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
    const bytes = nativeBytes('velpack', ['-s', '3', '-g', '5', '-l', '8'], line.repeat(400000));
    await shownInPartAndWhole(page, bytes, bytes);
    assert.match(await page.locator('#chip').textContent(), /big\.txt\s+28 MB/);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('Crack on a multi-megabyte text: its reading shown in part, the listing of 37 downloaded whole', async () => {
    const {page, errors} = await openPage('#mode=crack');
    const code = '20 08 05 00 17 21 09 03 11 00 02 18 15 23 14 00 '.repeat(16384);  // 768 KiB
    await setUp(page, {mode: 'crack', text: code});
    const best = native('velcrack', ['-n', '1'], code).split('\t')[0];
    const reading = nativeBytes('velunpack', ['-s', best], code);
    await shownInPartAndWhole(page, reading, nativeBytes('velcrack', ['-n', '0'], code));
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('Copy of megabytes: "Copying…", then what was copied', async () => {
    const {page} = await openPage('#mode=encode&shift=1&group=0&line=0');
    await setUp(page, {mode: 'encode', text: 'copy me '.repeat(80000)});  // 1.3 MB of code
    const seen = page.evaluate(() => new Promise((resolve) => {
      const said = [];
      new MutationObserver(() => {
        said.push(document.getElementById('status').textContent);
        if (said.at(-1).startsWith('Copied')) resolve(said);
      }).observe(document.getElementById('status'), {childList: true, characterData: true, subtree: true});
    }));
    await page.getByRole('button', {name: 'Copy'}).click();
    const said = await seen;
    assert.equal(said[0], 'Copying…');
    const size = nativeBytes('velpack', ['-s', '1'], 'copy me '.repeat(80000)).length - 1;
    assert.equal(said.at(-1), `Copied ${size.toLocaleString('en')} characters.`);
    assert.equal((await page.evaluate(() => navigator.clipboard.readText())).length, size);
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
    assert.match(await page.locator('#chip').textContent(), /big\.txt/);
    assert.match(await page.getByLabel('Text', {exact: true}).getAttribute('placeholder'), /too large to show here/);
    assert.equal(await result(page), good);
    assert.notEqual(await page.evaluate(() => document.activeElement.tagName), 'BODY');
    await page.close();
  });
});

describe('never stuck', () => {
  // The page opened with something missing: an alert within 2 s, no
  // progress, the controls disabled.
  async function refusedStart(page, url) {
    const started = Date.now();
    await page.goto(url);
    const alert = page.getByRole('alert').filter({hasText: 'This page cannot code in this browser'});
    await alert.waitFor({timeout: 2000});
    assert.ok(Date.now() - started < 3000);
    await page.waitForTimeout(400);  // longer than the delay before progress shows
    assert.equal(await page.locator('#busy').isVisible(), false, 'no progress');
    for (const name of ['Copy', 'Open a file…', 'Try an example']) {
      assert.equal(await page.getByRole('button', {name}).isDisabled(), true, `${name} disabled`);
    }
    assert.equal(await page.getByLabel('Text', {exact: true}).isDisabled(), true);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'trouble', 'the focus is on the message');
    return alert.textContent();
  }

  for (const [missing, words] of [['Worker', /background worker/], ['WebAssembly', /WebAssembly/]]) {
    test(`a browser without ${missing}`, async () => {
      const page = await browser.newPage();
      await page.addInitScript((name) => { delete window[name]; }, missing);
      assert.match(await refusedStart(page, `${origin}/index.html`), words);
      await page.close();
    });
  }

  // The module with SIMD where the browser runs it; else, or where it cannot
  // be loaded, the portable one. The page asks for no other.
  for (const [browserKind, prepare, module, unasked] of [
    ['with WebAssembly SIMD', () => {}, 'simd', '/module-portable.js'],
    ['without WebAssembly SIMD', (page) => page.addInitScript(() => { WebAssembly.validate = () => false; }),
      'portable', '/module-simd.js'],
    ['that cannot load the module with SIMD', (page) => page.route('**/module-simd.js', (route) => route.abort()),
      'portable', null],
  ]) {
    test(`a browser ${browserKind} codes with the ${module} module`, async () => {
      // A server of its own: no service worker of another test answers.
      const host = await startServer();
      const page = await browser.newPage();
      const asked = [];
      page.on('request', (request) => asked.push(new URL(request.url()).pathname));
      await prepare(page);
      await page.goto(`${host.origin}/index.html#mode=encode&shift=2&group=4`);
      await settled(page, 0);
      await setUp(page, {mode: 'encode', text: 'This is a test'});
      assert.equal(await result(page), '2210 1121 0211 2102 0302 2207 2122');
      assert.equal(await page.evaluate(() => document.body.dataset.module), module);
      assert.ok(asked.includes(`/module-${module}.js`) && !asked.includes(unasked), asked.join(' '));
      await page.close();
      host.close();
    });
  }

  test('a host whose Content-Security-Policy forbids the worker', async () => {
    const strict = await startServer({'content-security-policy': 'default-src \'self\''});
    const page = await browser.newPage();
    assert.match(await refusedStart(page, `${strict.origin}/index.html`), /security policy/);
    await page.close();
    strict.close();
  });

  test('a host with the Content-Security-Policy of docs/web.md', async () => {
    const docs = readFileSync(new URL('../../docs/web.md', import.meta.url), 'utf8');
    const policy = docs.match(/Content-Security-Policy: (.+)/)[1].replace(/`/g, '').trim();
    const host = await startServer({'content-security-policy': policy});
    const {page, errors} = await openPage('#mode=encode&shift=2&group=4', host.origin);
    await setUp(page, {mode: 'encode', text: 'This is a test'});
    assert.equal(await result(page), '2210 1121 0211 2102 0302 2207 2122');
    assert.equal(await page.locator('#trouble').textContent(), '');
    assert.deepEqual(errors, []);
    await page.close();
    host.close();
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
    for (const id of ['example', 'open', 'clear', 'text']) {
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement.id), id);
    }
    const before = await runs(page);
    await page.keyboard.type('2210 1121');
    await settled(page, before);
    await page.waitForFunction(() => document.body.dataset.running === 'false');
    const shift = await page.getByLabel('Shift', {exact: true}).inputValue();
    assert.match(shift, /^0?2$/);
    assert.equal(await result(page), native('velunpack', ['-s', shift], '2210 1121'));
    await page.close();
  });

  for (const scheme of ['light', 'dark']) {
    test(`axe-core with WCAG AAA and experimental rules finds nothing serious, ${scheme} scheme`, async () => {
      const {page} = await openPage();
      await page.emulateMedia({colorScheme: scheme});
      await setUp(page, {mode: 'encode', shift: '2', text: 'Checked for access'});
      for (const mode of ['encode', 'decode', 'crack', 'refused']) {
        if (mode === 'refused') {
          await setUp(page, {mode: 'encode', shift: 'x'});
        } else {
          await setUp(page, {mode, shift: '2', text: mode === 'encode' ? '2210 1121 0211' : 'Checked 4 access!'});
        }
        await page.locator('#help').evaluate((details) => { details.open = true; });
        await page.addScriptTag({content: axeSource});
        const found = await page.evaluate(async () => (await axe.run(document, {
          runOnly: {type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag2aaa', 'wcag21a', 'wcag21aa', 'wcag22aa',
            'best-practice', 'experimental']},
        })).violations
            .filter((v) => v.impact === 'serious' || v.impact === 'critical')
            .map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`));
        assert.deepEqual(found, [], `${mode}: ${found.join('; ')}`);
      }
      await page.close();
    });
  }

  test('screenshots: 1280 and 360 px, light and dark, each mode, an error, a failure to start', async () => {
    const {page} = await openPage();
    const example = 'Meet me at the old mill at 9 tonight. Bring the map!';
    const code = native('velpack', ['-s', '3', '-g', '5', '-l', '4'], example);
    for (const [width, height] of [[1280, 900], [360, 780]]) {
      await page.setViewportSize({width, height});
      for (const scheme of ['light', 'dark']) {
        await page.emulateMedia({colorScheme: scheme});
        for (const mode of ['encode', 'decode', 'crack']) {
          await setUp(page, {mode, shift: '3', text: mode === 'encode' ? example : code,
            ...(mode === 'encode' ? {group: '5', line: '4'} : {})});
          const widths = await page.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.clientWidth]);
          assert.ok(widths[0] <= widths[1], `${mode}: the page is ${widths[0]} px wide in ${widths[1]}`);
          await page.screenshot({path: join(outputDir, `page-${width}-${scheme}-${mode}.png`), fullPage: true});
          if (width === 1280 && scheme === 'light' && mode === 'encode') {
            // The picture of the page in the README (docs/web-page.png).
            await page.getByLabel('Line size').blur();
            const footer = await page.locator('footer').boundingBox();
            await page.screenshot({path: join(outputDir, 'web-page.png'),
              clip: {x: 216, y: 0, width: 848, height: Math.ceil(footer.y + footer.height + 16)}});
          }
        }
        await setUp(page, {mode: 'encode', shift: '3x'});
        await page.screenshot({path: join(outputDir, `page-${width}-${scheme}-refused.png`), fullPage: true});
        await setUp(page, {mode: 'encode', shift: '3'});
      }
      if (width === 360) {
        const header = await page.locator('header').boundingBox();
        assert.ok(header.y + header.height <= height / 8 * 1.1, `the title and privacy note take ${header.height} px of ${height}`);
      }
    }
    await page.close();
    const failed = await browser.newPage();
    await failed.addInitScript(() => { delete window.WebAssembly; });
    await failed.goto(`${origin}/index.html`);
    await failed.getByRole('alert').filter({hasText: 'cannot code'}).waitFor();
    await failed.screenshot({path: join(outputDir, 'page-1280-light-failed.png'), fullPage: true});
    await failed.setViewportSize({width: 360, height: 780});
    await failed.emulateMedia({colorScheme: 'dark'});
    await failed.screenshot({path: join(outputDir, 'page-360-dark-failed.png'), fullPage: true});
    await failed.close();
  });
});

describe('offline and private', () => {
  test('after an update of the site, an open page offers to reload', async () => {
    const replaced = {};
    const host = await startServer({}, replaced);
    const {page} = await openPage('', host.origin);
    try {
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, {timeout: 20000});
      assert.equal(await page.locator('#update').isVisible(), false, 'the first service worker is no update');
      replaced['sw.js'] = readFileSync(join(site, 'sw.js'), 'utf8').replace(/velpack-[0-9a-f]+/, 'velpack-0123456789abcdef');
      await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
      await page.getByRole('button', {name: 'Reload'}).waitFor({timeout: 20000});
      await page.screenshot({path: join(outputDir, 'page-1280-light-update.png'), fullPage: true});
    } finally {
      await page.close();
      host.close();
    }
  });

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

  test('from a web server: installable, nothing asked for beyond its own files, and offline once loaded', async () => {
    const host = await startServer();
    const {page, strays, errors} = await openPage('#mode=encode&shift=2&group=4', host.origin);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, {timeout: 20000});
    const session = await browser.newCDPSession(page);
    const {installabilityErrors} = await session.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
    const manifest = await session.send('Page.getAppManifest');
    assert.deepEqual(manifest.errors, []);
    await setUp(page, {mode: 'crack', text: '24212 82831 16023 13428 20'});
    await setUp(page, {mode: 'encode', text: 'nothing leaves'});
    assert.deepEqual(strays, []);
    const files = new Set(['/', ...readdirSync(site).map((name) => '/' + name)]);
    assert.deepEqual(host.served.filter((path) => !files.has(path)), []);
    assert.match(await page.locator('.private').textContent(), /Nothing you type or open is sent anywhere/);

    // The network gone, the server gone: the page reloads and codes.
    host.close();
    await browser.setOffline(true);
    try {
      await page.reload();
      await settled(page, 0);
      await setUp(page, {mode: 'encode', text: 'This is a test'});
      assert.equal(await result(page), '2210 1121 0211 2102 0302 2207 2122');
    } finally {
      await browser.setOffline(false);
    }
    assert.deepEqual(errors, []);
    await page.close();
  });
});
