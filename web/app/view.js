// The view: shows the state, turns what the user does into jobs and shows
// what comes back. Whether a result may be handed out is decided in one
// place, state.js's handOut; render() shows that decision.

$('no-app').remove();  // the message for a page whose script did not load
const text = $('text');
const resultArea = $('result');
const candidatesList = $('candidates');
const judgeTimers = fieldDescriptions.map(() => 0);
let lastInput = 0;      // when the user last typed
let announcePending = false;
let announceTimer = 0;
let mismatchSince = 0;  // when the result stopped matching what is shown
let staleTimer = 0;
let replacing = false;  // the page itself is replacing the text
let loadingShown = 0;
const undoStack = [];   // the page's changes that Ctrl+Z takes back, latest last
const latin1 = new TextDecoder('latin1');

function setMode(name) {
  document.querySelector(`input[name=mode][value=${name}]`).checked = true;
  document.body.dataset.mode = currentMode();
}

// Shows whether the result matches what the page shows. A result that does
// not is marked out of date (for the eye and, through the result's
// description, for screen readers) at once when nothing is on its way, and
// after busyDelay while a new one is being made, so that typing does not
// make it flicker; until then, a click on Copy, Download or Use as input is
// judged at the click (judged below).
function render() {
  const matching = current();
  const coming = state.job !== null || state.pending > 0;
  let stale = false;
  clearTimeout(staleTimer);
  if (state.result === null || matching) {
    mismatchSince = 0;
  } else if (!coming) {
    stale = true;
  } else {
    mismatchSince = mismatchSince || performance.now();
    const wait = mismatchSince + busyDelay - performance.now();
    stale = wait <= 0;
    if (!stale) {
      staleTimer = setTimeout(render, wait);
    }
  }
  const refused = refusedLabels();
  let words = '';
  if (stale) {
    if (refused.length) {
      words = `Out of date: the result is for the settings before. Mend ${refused.join(' and ')} to bring it up to date.`;
    } else if (coming) {
      words = 'Out of date: the result is for what was shown before; the new one is being made.';
    } else if (state.trouble === 'cancelled') {
      words = 'Out of date: the result is for what was shown before; making the new one was cancelled.';
    } else if (state.trouble === 'failed') {
      words = 'Out of date: the result is for what was shown before; the new one could not be made.';
    } else {
      words = 'Out of date: the result is for what was shown before.';
    }
  }
  resultArea.classList.toggle('stale', stale);
  $('rerun').hidden = !stale || coming || refused.length !== 0 || state.trouble === null;
  $('stale-badge').hidden = !stale;
  if ($('result-state').textContent !== words) {
    $('result-state').textContent = words;
  }
  const size = state.result ? state.result.size : 0;
  const usable = !stale && size > 1 && (matching || coming);
  $('copy').disabled = !usable || size > copyLimit + 1;
  $('download').disabled = !usable;
  $('use').disabled = !usable;
}

// Whatever cannot work without the worker is disabled, and the page says
// why in plain words.
function unavailable(why) {
  if (client.status === 'failed') {
    return;
  }
  stopWorker();
  if (state.job) {
    ended();
  }
  const headline = document.createElement('strong');
  headline.textContent = `This page cannot code in this browser: ${why}.`;
  $('trouble').replaceChildren(headline,
      ' Your text stays on this computer. The programs velpack, velunpack and velcrack do the same on the command line.');
  const hadFocus = document.activeElement === document.body || $('trouble').parentElement.contains(document.activeElement);
  document.querySelectorAll('main input, main textarea, main button').forEach((control) => {
    control.disabled = true;
  });
  // The focus goes to the message rather than to the page's body.
  $('trouble').tabIndex = -1;
  if (hadFocus) {
    $('trouble').focus();
  }
  $('status').textContent = '';
  document.body.dataset.failed = 'true';
}

// The module arriving: how much of it, at most twice a second.
function loading(done, total) {
  const now = performance.now();
  if (done !== 0 && now - loadingShown < 500) {
    return;
  }
  loadingShown = now;
  $('status').textContent = done === 0 ? 'Loading…'
    : `Loading… ${formatSize(done)}${total ? ` of ${formatSize(total)}` : ''} of the page's coder arrived.`;
}

function ready() {
  if ($('status').textContent.startsWith('Loading')) {
    $('status').textContent = '';
  }
  if (state.job && state.job.busy) {
    $('busy').hidden = false;
  }
  offerUpdates();
}

function setBusy(busy) {
  if (state.job) {
    state.job.busy = busy;
  }
  $('busy').hidden = !busy || client.status !== 'ready';
}

// The state of the work, for the tests and for styles: data-running while
// a job runs, and data-runs counting the jobs ended (finished, refused,
// failed or cancelled).
function ended() {
  if (state.job) {
    clearTimeout(state.job.busyTimer);
  }
  state.job = null;
  setBusy(false);
  document.body.dataset.running = 'false';
  document.body.dataset.runs = String(Number(document.body.dataset.runs || 0) + 1);
  render();
  maybeAnnounce();
}

// Stops the job running, if any: its worker is ended and a new one made.
function cancel(why) {
  if (!state.job) {
    return;
  }
  if (why) {
    state.trouble = 'cancelled';
  }
  ended();
  restartWorker();
  if (why) {
    $('status').textContent = why;
  }
}

function fail(message) {
  state.trouble = 'failed';
  ended();
  $('status').textContent = 'Could not finish: ' + message + '. The result shown is out of date.';
}

// Starts a job for what the page shows now; listing: Crack's listing of
// every shift, for Download.
function run(listing = false) {
  if (client.status === 'failed') {
    return;
  }
  cancel();
  judgeTimers.forEach((timer, i) => {
    clearTimeout(timer);
    judgeTimers[i] = 0;
  });
  state.pending = 0;
  state.trouble = null;
  const asked = request();
  fieldDescriptions.forEach((description, i) => {
    if (asked.fields[i] === null) {
      showError(i, 0);
    }
  });
  const input = state.source || new Blob([asked.input]);
  const job = {id: (state.lastId = (state.lastId || 0) + 1), request: asked, listing, chunks: [], preview: '', size: 0,
    started: performance.now()};
  state.job = job;
  if (input.size >= bigInput) {
    setBusy(true);
  } else {
    job.busyTimer = setTimeout(() => setBusy(true), busyDelay);
  }
  document.body.dataset.running = 'true';
  $('progress').value = 0;
  const showing = state.source === null || state.source.size <= shownLimit;
  send({
    id: job.id,
    mode: modes.indexOf(asked.mode),
    fields: fieldDescriptions.map((description, i) =>
      (asked.fields[i] === null ? null : {option: description.option, text: asked.fields[i]})),
    source: input,
    text: asked.mode === 'encode' && showing ? text.value : null,
    shift: asked.chosen,
    listing,
  });
  showHint();
  render();
}

// The words for a setting's refusal: 0 taken, 1 not a number the flags
// read, 2 too large, 3 too small.
function refusalText(i, refusal) {
  const label = fieldDescriptions[i].label;
  return ['',
    `${label} must be a whole number, such as 3, -5 or 0x1F`,
    `${label} is too large: the largest it takes is 9,223,372,036,854,775,807`,
    `${label} is too small: the smallest it takes is -9,223,372,036,854,775,808`][refusal];
}

function showError(i, refusal) {
  const alert = $(fieldDescriptions[i].name + '-error');
  const message = refusalText(i, refusal);
  if (alert.textContent !== message) {
    alert.textContent = message;
  }
  fieldOf(fieldDescriptions[i]).setAttribute('aria-invalid', refusal ? 'true' : 'false');
}

function answer(message) {
  const job = state.job;
  if (!job || message.id !== job.id) {
    return;
  }
  switch (message.type) {
    case 'fields': {
      let refused = false;
      message.refusals.forEach((refusal, i) => {
        if (refusal === null) {
          return;
        }
        const name = fieldDescriptions[i].name;
        showError(i, refusal);
        if (refusal) {
          state.refused[name] = job.request.fields[i];
          refused = true;
        } else {
          state.accepted[name] = job.request.fields[i];
          delete state.refused[name];
        }
      });
      if (refused) {
        announcePending = false;
        ended();
      } else {
        saveSettings();
      }
      break;
    }
    case 'output':
      job.chunks.push(message.bytes);
      if (job.preview.length < previewLimit + 1) {
        // The output is ASCII: digits, capitals, spaces, tabs and line feeds.
        job.preview += latin1.decode(message.bytes.subarray(0, previewLimit + 1 - job.preview.length));
      }
      job.size += message.bytes.length;
      break;
    case 'progress':
      $('progress').value = message.total === 0 ? 1 : message.done / message.total;
      break;
    case 'ranking':
      job.ranking = message;
      break;
    case 'chosen':
      job.chosen = message.shift;
      break;
    case 'counts':
    case 'skipped':
      job.counts = message;
      break;
    case 'done':
      finished();
      break;
    case 'failed':
      fail(message.message);
      break;
  }
}

function finished() {
  const done = state.job;
  if (done.listing) {
    ended();
    save(new Blob(done.chunks, {type: 'text/plain'}), downloadName(done.request));
    return;
  }
  const made = {...done.request};
  if (made.mode === 'crack') {
    // The reading shown is the chosen candidate's, the best unless one was
    // chosen.
    made.chosen = done.chosen;
    if (request().chosen === done.request.chosen) {
      state.chosen = done.chosen;
    }
    state.ranking = done.ranking;
  }
  state.result = {request: made, whole: wholeOf(done.chunks), size: done.size, chosen: done.chosen};
  state.trouble = null;
  // Shown without the programs' final line feed.
  const shown = done.size - 1;
  resultArea.value = done.preview.slice(0, Math.min(shown, previewLimit));
  $('result-note').textContent =
      shown > previewLimit
        ? `Showing the first ${number(previewLimit)} of ${number(shown)} characters; Download takes the whole` +
          (shown > copyLimit ? '.' : ', and so does Copy.')
        : '';
  const seconds = (performance.now() - done.started) / 1000;
  $('status').textContent = seconds >= 1 ? `Done in ${seconds.toFixed(1)} s.` : '';
  if (made.mode === 'crack') {
    showCandidates();
  }
  showCounts(made.mode, done.counts);
  ended();
}

function showCounts(mode, counts) {
  const shown = $('counts');
  if (mode === 'decode' && counts && counts.type === 'skipped' && counts.count >= 0) {
    const {count, examples} = counts;
    const named = examples.map((pair) => `“${pair}”`).join('\u00a0');
    shown.textContent = count === 0 ? 'No pair skipped.'
      : `${number(count)} ${count === 1 ? 'pair' : 'pairs'} skipped, not code: ${named}` +
        (count > examples.length ? ' and others.' : '.');
    return;
  }
  if (mode !== 'encode' || !counts) {
    shown.textContent = '';
    return;
  }
  const {kept, dropped, examples} = counts;
  let words = `${number(kept)} ${kept === 1 ? 'symbol' : 'symbols'} kept`;
  if (dropped === 0) {
    words += ', no character dropped.';
  } else if (dropped) {
    const named = examples.map((character) => (character.trim() === ''
      ? `U+${character.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')}` : `“${character}”`));
    words += `, ${number(dropped)} ${dropped === 1 ? 'character' : 'characters'} dropped: ${named.join('\u00a0')}` +
        (examples.length === 5 ? ' and others.' : '.');
  } else {
    words += '.';
  }
  shown.textContent = words;
}

// The result announced once, politely, when typing has paused.
function announceWords() {
  if (!current()) {
    return '';
  }
  const size = Math.max(state.result.size - 1, 0);
  if (size === 0) {
    return 'Result: empty.';
  }
  const chosen = state.result.request.mode === 'crack' ? state.result.chosen : null;
  const reading = chosen !== null && chosen !== undefined ? ` (reading with shift ${chosen})` : '';
  return `Result${reading}: ${number(size)} ${size === 1 ? 'character' : 'characters'}.`;
}

function maybeAnnounce() {
  clearTimeout(announceTimer);
  if (!announcePending || state.job) {
    return;
  }
  const wait = lastInput + pause - performance.now();
  if (wait > 0) {
    announceTimer = setTimeout(maybeAnnounce, wait);
    return;
  }
  announcePending = false;
  const words = announceWords();
  if (words) {
    $('announce').textContent = words;
  }
}

// A change by the user: the offer to undo Clear goes, and the result is
// announced when typing pauses.
function typing() {
  lastInput = performance.now();
  announcePending = true;
  $('undo-offer').hidden = true;
}

function showCandidates() {
  const ranking = state.ranking;
  const focused = candidatesList.contains(document.activeElement) ? document.activeElement.dataset.shift : null;
  candidatesList.replaceChildren();
  const count = state.showAll ? ranking.shifts.length : 3;
  ranking.shifts.slice(0, count).forEach((shift, index) => {
    const preview = ranking.previews[index];
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'candidate';
    button.dataset.shift = String(shift);
    button.setAttribute('aria-pressed', String(shift === state.result.chosen));
    const shiftText = document.createElement('span');
    shiftText.className = 'shift';
    shiftText.textContent = `Shift ${shift}`;
    const reading = document.createElement('span');
    reading.className = 'reading';
    reading.textContent = preview + (ranking.size > preview.length ? '…' : '');
    button.append(shiftText, ' ', reading);
    button.addEventListener('click', () => {
      if (state.chosen === shift) {
        return;
      }
      remember(false);
      state.chosen = shift;
      typing();
      run();
    });
    item.append(button);
    candidatesList.append(item);
  });
  $('all').hidden = ranking.shifts.length <= 3;
  $('all').textContent = state.showAll ? 'Show fewer' : `Show all ${ranking.shifts.length}`;
  $('all').setAttribute('aria-expanded', String(state.showAll));
  if (focused !== null) {
    const again = candidatesList.querySelector(`button[data-shift="${focused}"]`);
    (again || $('all')).focus();
  }
}

function save(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

// Downloads are named after the file opened (notes.txt gives
// notes.encoded.txt), else after what they hold.
function downloadName(made) {
  const kind = {encode: 'encoded', decode: 'decoded', crack: 'candidates'}[made.mode];
  if (!(made.input instanceof File)) {
    return `${kind}.txt`;
  }
  const base = made.input.name.replace(/\.[^.]*$/, '') || made.input.name;
  return `${base}.${kind}.txt`;
}

// A click on Copy, Download or Use as input: the fields are judged at the
// click; if what is shown is not what the result was made from, nothing is
// handed out and the page says that the result is being made again.
function judged(action) {
  return () => {
    if (judgeTimers.some((timer) => timer !== 0)) {
      run();
    }
    const out = handOut();
    if (out === null) {
      $('status').textContent = state.job
        ? 'What is shown changed: the result is being made again. Nothing was taken.'
        : 'The result is out of date or empty: nothing was taken.';
      render();
      return;
    }
    action(out);
  };
}

function download(out) {
  if (out.request.mode === 'crack') {
    // velcrack's listing of every shift, made when asked for.
    run(true);
    return;
  }
  save(out.whole.blob(), downloadName(out.request));
}

// A result as shown, without the programs' final line feed.
const resultText = (out) => out.whole.blob().slice(0, Math.max(out.size - 1, 0));

async function copy(out) {
  const size = Math.max(out.size - 1, 0);
  const status = $('status');
  if (size > slowCopy) {
    status.textContent = 'Copying…';
    // Lets the page show it before the work begins.
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
  const all = await resultText(out).text();
  try {
    await navigator.clipboard.writeText(all);
  } catch {
    // Without the clipboard interface: the old way, through a selection.
    const focused = document.activeElement;
    const area = document.createElement('textarea');
    area.value = all;
    document.body.append(area);
    area.select();
    document.execCommand('copy');
    area.remove();
    if (focused) {
      focused.focus();
    }
  }
  status.textContent = `Copied ${number(size)} ${size === 1 ? 'character' : 'characters'}.`;
}

// What Ctrl+Z restores besides the text: the mode, the settings, the file
// and Crack's choice.
function snapshot() {
  return {
    mode: currentMode(),
    fields: fieldDescriptions.map((description) => fieldOf(description).value),
    source: state.source,
    chosen: state.chosen,
  };
}

// Notes the page's state before a change that Ctrl+Z takes back;
// textChanged: the change replaces the text too (through replaceText, which
// the text area's own undo takes back).
function remember(textChanged) {
  undoStack.push({...snapshot(), textChanged});
}

function undo() {
  const entry = undoStack.pop();
  if (!entry) {
    return false;
  }
  if (entry.textChanged) {
    replacing = true;
    text.focus();
    document.execCommand('undo');
    replacing = false;
  }
  setMode(entry.mode);
  fieldDescriptions.forEach((description, i) => {
    fieldOf(description).value = entry.fields[i];
  });
  if (entry.source) {
    showFile(entry.source);
  } else {
    forgetFile();
  }
  state.chosen = entry.chosen;
  typing();
  run();
  return true;
}

// Replaces the text as an edit of the text area, so that Ctrl+Z there
// brings the text before back.
function replaceText(value) {
  if (text.value === value) {
    return false;
  }
  replacing = true;
  text.focus();
  text.select();
  const done = value === '' ? document.execCommand('delete') : document.execCommand('insertText', false, value);
  replacing = false;
  if (!done || text.value !== value) {
    text.value = value;
  }
  return true;
}

// The result becomes the text: Encode's code is decoded, Decode's and
// Crack's reading encoded.
async function useAsInput(out) {
  const from = out.request.mode;
  const piece = resultText(out);
  const before = snapshot();
  let textChanged;
  if (piece.size <= shownLimit) {
    forgetFile();
    textChanged = replaceText(await piece.text());
  } else {
    textChanged = replaceText('');
    showFile(new File([piece], downloadName(out.request), {type: 'text/plain'}));
  }
  undoStack.push({...before, textChanged});
  if (from === 'crack' && out.chosen !== null) {
    $('shift').value = String(out.chosen);
  }
  setMode(from === 'encode' ? 'decode' : 'encode');
  state.chosen = null;
  typing();
  run();
}

function formatSize(size) {
  if (size < 1000) {
    return `${size} ${size === 1 ? 'byte' : 'bytes'}`;
  }
  const units = ['kB', 'MB', 'GB'];
  let value = size / 1000;
  let unit = 0;
  while (value >= 1000 && unit < units.length - 1) {
    value /= 1000;
    ++unit;
  }
  return `${value.toFixed(value < 10 ? 1 : 0)} ${units[unit]}`;
}

function showFile(file) {
  state.source = file;
  $('chip-name').textContent = file.name;
  $('chip-size').textContent = formatSize(file.size);
  $('remove').setAttribute('aria-label', `Remove the file ${file.name}`);
  $('chip').hidden = false;
  text.placeholder = file.size > shownLimit
    ? `${file.name} is coded as it is, too large to show here. Typing here codes your own text instead.`
    : '';
}

function forgetFile() {
  state.source = null;
  $('chip').hidden = true;
  text.placeholder = 'Type, paste or drop text here; open a file, or drop one anywhere on the page.';
}

async function open(file) {
  const before = snapshot();
  const shown = file.size <= shownLimit
    ? new TextDecoder('utf-8', {ignoreBOM: true}).decode(new Uint8Array(await file.arrayBuffer()))
    : '';
  const textChanged = replaceText(shown);
  undoStack.push({...before, textChanged});
  showFile(file);
  state.chosen = null;
  typing();
  run();
}

function typed(event) {
  if (replacing) {
    return;
  }
  if (event.inputType !== 'historyUndo' && event.inputType !== 'historyRedo') {
    undoStack.length = 0;  // the text area's own undo takes over
  }
  if (state.source) {
    forgetFile();
  }
  state.chosen = null;
  typing();
  run();
}

// When Encode is given only digits and white space, it is probably code.
function showHint() {
  const looksLikeCode = currentMode() === 'encode' && state.source === null && /\d/.test(text.value) &&
                        /^[\d\s]*$/.test(text.value);
  if ($('hint').contains(document.activeElement) && !looksLikeCode) {
    text.focus();
  }
  $('hint').hidden = !looksLikeCode;
}

function switchTo(name) {
  remember(false);
  setMode(name);
  state.chosen = null;
  typing();
  run();
  text.focus();
}

// The example goes into the text; the settings stay as they are.
function example() {
  const before = snapshot();
  forgetFile();
  setMode('encode');
  const textChanged = replaceText('Meet me at the old mill at 9 tonight. Bring the map!');
  undoStack.push({...before, textChanged});
  state.chosen = null;
  typing();
  run();
}

function clear() {
  const before = snapshot();
  const hadSomething = text.value !== '' || state.source !== null;
  forgetFile();
  const textChanged = replaceText('');
  undoStack.push({...before, textChanged});
  state.chosen = null;
  typing();
  run();
  $('undo-offer').hidden = !hadSomething;
  text.focus();
}

// Served from a web site, the page keeps its files for offline use, and
// when a new version of the site has taken over, offers to reload.
function offerUpdates() {
  if (!('serviceWorker' in navigator) || !location.protocol.startsWith('http') || offerUpdates.done) {
    return;
  }
  offerUpdates.done = true;
  // The first service worker to take the page over is no update.
  let controller = navigator.serviceWorker.controller;
  navigator.serviceWorker.addEventListener('controllerchange', () => {
    if (controller !== null) {
      $('update').hidden = false;
    }
    controller = navigator.serviceWorker.controller;
  });
  navigator.serviceWorker.register('sw.js').then((registration) => registration.update()).catch(() => {});
}

// A setting is judged when typing pauses or when it is left, so that "-" on
// the way to "-5" is not refused.
fieldDescriptions.forEach((description, i) => {
  const field = fieldOf(description);
  field.addEventListener('input', () => {
    typing();
    clearTimeout(judgeTimers[i]);
    judgeTimers[i] = setTimeout(() => run(), pause);
    state.pending = judgeTimers.filter((timer) => timer !== 0).length;
    render();
  });
  field.addEventListener('change', () => {
    const trimmed = field.value.trim();
    if (field.value !== trimmed) {
      field.value = trimmed;
    }
    if (judgeTimers[i]) {
      run();
    }
  });
});
text.addEventListener('input', typed);
text.addEventListener('keydown', (event) => {
  if ((event.ctrlKey || event.metaKey) && !event.shiftKey && event.key.toLowerCase() === 'z' && undoStack.length) {
    event.preventDefault();
    undo();
  }
});
document.addEventListener('keydown', (event) => {
  if (event.key === 'Escape' && state.job) {
    event.preventDefault();
    cancel('Cancelled.');
  } else if (event.key === 'Enter' && (event.ctrlKey || event.metaKey) && client.status !== 'failed') {
    event.preventDefault();
    typing();
    run();
  }
});
document.querySelectorAll('input[name=mode]').forEach((radio) =>
  radio.addEventListener('change', () => {
    document.body.dataset.mode = currentMode();
    state.chosen = null;
    typing();
    run();
  }));
$('cancel').addEventListener('click', () => {
  cancel('Cancelled.');
  $('cancel').blur();
  text.focus();
});
$('all').addEventListener('click', () => {
  state.showAll = !state.showAll;
  if (state.ranking) {
    showCandidates();
  }
});
$('copy').addEventListener('click', judged(copy));
$('download').addEventListener('click', judged(download));
$('use').addEventListener('click', judged(useAsInput));
$('example').addEventListener('click', example);
$('clear').addEventListener('click', clear);
$('undo').addEventListener('click', () => {
  undo();
  $('undo-offer').hidden = true;
  text.focus();
});
$('reload').addEventListener('click', () => location.reload());
$('rerun').addEventListener('click', () => {
  typing();
  run();
  text.focus();
});
$('hint-decode').addEventListener('click', () => switchTo('decode'));
$('hint-crack').addEventListener('click', () => switchTo('crack'));
$('remove').addEventListener('click', () => {
  const before = snapshot();
  const textChanged = replaceText('');
  undoStack.push({...before, textChanged});
  forgetFile();
  typing();
  run();
  $('open').focus();
});
$('open').addEventListener('click', () => $('file').click());
$('file').addEventListener('change', () => {
  if ($('file').files.length) {
    open($('file').files[0]);
  }
  // The same file may be chosen again.
  $('file').value = '';
});
// Files open wherever they are dropped; text dropped on Text goes in as
// typed text does.
const carriesFiles = (event) => event.dataTransfer && Array.from(event.dataTransfer.types).includes('Files');
document.addEventListener('dragover', (event) => {
  if (carriesFiles(event)) {
    event.preventDefault();
    document.body.classList.add('dropping');
  }
});
document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
document.addEventListener('drop', (event) => {
  document.body.classList.remove('dropping');
  if (carriesFiles(event)) {
    event.preventDefault();
    if (event.dataTransfer.files.length && client.status !== 'failed') {
      open(event.dataTransfer.files[0]);
    }
  }
});
window.addEventListener('hashchange', () => {
  loadSettings();
  run();
});

loadSettings();
startWorker();
render();
run();
