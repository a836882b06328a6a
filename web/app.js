// The page: gathers what the user gives, sends it to the worker and shows
// what comes back. Every rule of the code (the alphabet, the layout, white
// space, the flags' values, the ranking of shifts) is on the WebAssembly side;
// the words said to people are the page's.
'use strict';

(() => {
  const modes = ['encode', 'decode', 'crack'];
  const previewLimit = 200000;  // characters of a result shown in the page
  const busyDelay = 250;        // ms of work before progress is shown
  const bigInput = 4 << 20;     // bytes of input whose progress is shown at once
  const pause = 500;            // ms without typing after which a field is judged
  const shownLimit = 1 << 20;   // bytes of a file (or a result used as input) put in the text area
  const copyLimit = 16 << 20;   // bytes of a result Copy takes; Download takes any
  const slowCopy = 1 << 20;     // bytes of a result whose copying is announced first
  const startLimit = 8000;      // ms the module may take to start
  const $ = (id) => document.getElementById(id);
  const text = $('text');
  const result = $('result');
  const fields = [$('shift'), $('group'), $('line')];
  const fieldNames = ['shift', 'group', 'line'];
  const fieldLabels = ['Shift', 'Group size', 'Line size'];
  const usedFields = {encode: [true, true, true], decode: [true, false, false], crack: [false, false, false]};
  const candidatesList = $('candidates');
  const number = (n) => n.toLocaleString('en');

  let source = null;      // a file opened or dropped, coded in place of the text area
  let worker = null;
  let pendingJob = null;  // a job asked for while the module is still loading, for the worker once made
  let workerState = 'starting';  // 'starting', 'ready' or 'failed'
  let startTimer = 0;
  let job = null;         // the job running: {id, chunks, size, ...}
  let nextId = 1;
  let showAll = false;    // Crack: all 37 candidates listed
  let ranking = null;     // Crack: the last ranking
  let chosen = null;      // Crack: the shift chosen (null: the best)
  // The whole of the last good result, the programs' bytes: the pieces the
  // worker sent, made into one Blob when first asked for (Download, Copy, Use
  // as input), as making a Blob of a hundred megabytes takes a good part of a
  // second.
  function wholeOf(pieces) {
    let blob = null;
    return {
      size: pieces.reduce((sum, piece) => sum + piece.length, 0),
      blob() {
        if (blob === null) {
          blob = new Blob(pieces, {type: 'text/plain'});
          pieces = null;
        }
        return blob;
      },
    };
  }
  let whole = wholeOf([]);
  let wholeMode = 'encode';
  let stale = false;      // a field is refused: the result is out of date
  const accepted = fields.map((field) => field.value.trim());  // the last accepted text of each field
  const judgeTimers = [0, 0, 0];
  let lastInput = 0;      // when the user last typed
  let announcePending = false;
  let announceTimer = 0;

  function mode() {
    return document.querySelector('input[name=mode]:checked').value;
  }

  function setMode(name) {
    const radio = document.querySelector(`input[name=mode][value=${name}]`);
    if (radio) {
      radio.checked = true;
    }
    document.body.dataset.mode = mode();
  }

  // The accepted settings, never the text nor a refused value, in the
  // address's fragment.
  function saveSettings() {
    const parameters = new URLSearchParams();
    parameters.set('mode', mode());
    accepted.forEach((value, i) => parameters.set(fieldNames[i], value));
    const fragment = '#' + parameters.toString();
    if (location.hash !== fragment) {
      history.replaceState(null, '', fragment);
    }
  }

  function loadSettings() {
    const parameters = new URLSearchParams(location.hash.slice(1));
    if (modes.includes(parameters.get('mode'))) {
      setMode(parameters.get('mode'));
    }
    fields.forEach((field, i) => {
      const value = parameters.get(fieldNames[i]);
      if (value !== null) {
        field.value = value;
      }
    });
    document.body.dataset.mode = mode();
  }

  // Whatever cannot work without the worker is disabled, and the page says
  // why in plain words.
  function unavailable(why) {
    if (workerState === 'failed') {
      return;
    }
    workerState = 'failed';
    clearTimeout(startTimer);
    if (worker) {
      worker.terminate();
    }
    if (job) {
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

  // Loads the script of the module that this browser runs (the one with
  // WebAssembly SIMD where it validates, else the portable one; the portable
  // one too if the first cannot be loaded), then goes on.
  function loadModule(then) {
    const choice = self.velModules;
    if (!choice) {
      unavailable('its WebAssembly module could not be loaded');
      return;
    }
    let simd = false;
    try {
      simd = WebAssembly.validate(new Uint8Array(choice.probe));
    } catch (error) {
      simd = false;
    }
    const names = simd ? [choice.simd, choice.portable] : [choice.portable];
    document.body.dataset.module = '';
    const load = (index) => {
      const script = document.createElement('script');
      script.src = names[index];
      script.onload = () => {
        if (typeof self.velModuleSource === 'string') {
          document.body.dataset.module = names[index] === choice.simd ? 'simd' : 'portable';
          then();
        } else {
          unavailable('its WebAssembly module could not be loaded');
        }
      };
      script.onerror = () => {
        if (index + 1 < names.length) {
          load(index + 1);
        } else {
          unavailable('its WebAssembly module could not be loaded');
        }
      };
      document.head.append(script);
    };
    load(0);
  }

  function startWorker() {
    workerState = 'starting';
    if (typeof Worker !== 'function') {
      unavailable('it cannot run the page\'s background worker');
      return;
    }
    if (typeof WebAssembly !== 'object') {
      unavailable('it does not run WebAssembly');
      return;
    }
    clearTimeout(startTimer);
    startTimer = setTimeout(() => {
      if (workerState === 'starting') {
        unavailable('its WebAssembly module did not start');
      }
    }, startLimit);
    if (typeof self.velModuleSource !== 'string') {
      loadModule(() => {
        if (workerState === 'starting') {
          makeWorker();
        }
      });
      return;
    }
    makeWorker();
  }

  function makeWorker() {
    try {
      const script = new Blob([self.velModuleSource, '\n', self.velWorkerSource], {type: 'text/javascript'});
      const url = URL.createObjectURL(script);
      worker = new Worker(url);
      URL.revokeObjectURL(url);
    } catch (error) {
      unavailable('it refused to start the page\'s background worker (the site\'s security policy may forbid it)');
      return;
    }
    worker.onmessage = (event) => answer(event.data);
    if (pendingJob) {
      worker.postMessage(pendingJob);
      pendingJob = null;
    }
    worker.onerror = (event) => {
      event.preventDefault();
      if (workerState === 'ready') {
        fail('the page\'s worker stopped: ' + (event.message || 'unknown error'));
        restartWorker();
      } else {
        unavailable('it refused to start the page\'s background worker (the site\'s security policy may forbid it)');
      }
    };
  }

  function restartWorker() {
    pendingJob = null;
    if (!worker) {
      return;  // the module is still loading: nothing runs yet
    }
    worker.terminate();
    worker = null;
    startWorker();
  }

  function setBusy(busy) {
    $('busy').hidden = !busy;
  }

  // The state of the work, for the tests and for styles: data-running while
  // a job runs, and data-runs counting the jobs ended (finished, refused,
  // failed or cancelled).
  function ended() {
    if (job) {
      clearTimeout(job.busyTimer);
    }
    job = null;
    setBusy(false);
    document.body.dataset.running = 'false';
    document.body.dataset.runs = String(Number(document.body.dataset.runs || 0) + 1);
    maybeAnnounce();
  }

  // Stops the job running, if any: its worker is ended and a new one made.
  function cancel(why) {
    if (!job) {
      return;
    }
    ended();
    restartWorker();
    if (why) {
      $('status').textContent = why;
    }
  }

  function fail(message) {
    ended();
    $('status').textContent = 'Could not finish: ' + message + '. The result shown is the last complete one.';
  }

  // Starts a job for what the page holds now; listing: Crack's listing of
  // all 37 for Download.
  function run(listing = false) {
    if (workerState === 'failed') {
      return;
    }
    cancel();
    const current = mode();
    const used = usedFields[current];
    fields.forEach((field, i) => {
      if (!used[i]) {
        showError(i, 0);
      }
    });
    const input = source || new Blob([text.value]);
    job = {
      id: nextId++,
      mode: current,
      listing,
      chunks: [],
      preview: '',
      size: 0,
      started: performance.now(),
    };
    if (input.size >= bigInput) {
      setBusy(true);
    } else {
      job.busyTimer = setTimeout(() => setBusy(true), busyDelay);
    }
    document.body.dataset.running = 'true';
    $('progress').value = 0;
    const showing = source === null || source.size <= shownLimit;
    const message = {
      id: job.id,
      mode: modes.indexOf(current),
      fields: fields.map((field, i) => (used[i] ? field.value.trim() : null)),
      source: input,
      text: current === 'encode' && showing ? text.value : null,
      shift: chosen,
      listing,
    };
    if (worker) {
      worker.postMessage(message);
    } else {
      pendingJob = message;
    }
    showHint();
  }

  // The words for a field's refusal: 0 taken, 1 not a number the flags
  // read, 2 too large, 3 too small.
  function refusalText(i, refusal) {
    const label = fieldLabels[i];
    return ['',
      `${label} must be a whole number, such as 3, -5 or 0x1F`,
      `${label} is too large: the largest it takes is 9,223,372,036,854,775,807`,
      `${label} is too small: the smallest it takes is -9,223,372,036,854,775,808`][refusal];
  }

  function showError(i, refusal) {
    const alert = $(fieldNames[i] + '-error');
    const message = refusalText(i, refusal);
    if (alert.textContent !== message) {
      alert.textContent = message;
    }
    fields[i].setAttribute('aria-invalid', refusal ? 'true' : 'false');
  }

  // The result out of date (a field refused) or current.
  function setStale(refused) {
    stale = refused.length !== 0;
    result.classList.toggle('stale', stale);
    $('stale-badge').hidden = !stale;
    $('result-state').textContent = stale
      ? `Out of date: the result is for the settings before. Mend ${refused.join(' and ')} to bring it up to date.`
      : '';
    updateActions();
  }

  function updateActions() {
    const empty = whole.size === 0;
    $('copy').disabled = stale || empty || whole.size > copyLimit + 1;
    $('download').disabled = stale || empty;
    $('use').disabled = stale || empty;
  }

  const latin1 = new TextDecoder('latin1');

  function answer(message) {
    if (message.type === 'ready') {
      workerState = 'ready';
      clearTimeout(startTimer);
      return;
    }
    if (message.type === 'unavailable') {
      unavailable('its WebAssembly module could not start (the site\'s security policy may forbid it)');
      return;
    }
    if (!job || message.id !== job.id) {
      return;
    }
    switch (message.type) {
      case 'fields': {
        const refused = [];
        message.refusals.forEach((refusal, i) => {
          if (refusal !== null) {
            showError(i, refusal);
            if (refusal) {
              refused.push(fieldLabels[i]);
            } else {
              accepted[i] = fields[i].value.trim();
            }
          }
        });
        if (refused.length) {
          announcePending = false;
          setStale(refused);
          ended();
        } else {
          if (stale) {
            setStale([]);
          }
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
    const done = job;
    if (done.listing) {
      ended();
      save(new Blob(done.chunks, {type: 'text/plain'}), 'candidates.txt');
      return;
    }
    whole = wholeOf(done.chunks);
    wholeMode = done.mode;
    // Shown without the programs' final line feed.
    const shown = done.size - 1;
    result.value = done.preview.slice(0, Math.min(shown, previewLimit));
    $('result-note').textContent =
        shown > previewLimit
          ? `Showing the first ${number(previewLimit)} of ${number(shown)} characters; Download takes the whole` +
            (shown > copyLimit ? '.' : ', and so does Copy.')
          : '';
    const seconds = (performance.now() - done.started) / 1000;
    $('status').textContent = seconds >= 1 ? `Done in ${seconds.toFixed(1)} s.` : '';
    if (done.mode === 'crack') {
      ranking = done.ranking;
      chosen = done.chosen;
      showCandidates();
    }
    showCounts(done);
    updateActions();
    ended();
  }

  function showCounts(done) {
    const counts = $('counts');
    if (done.mode !== 'encode' || !done.counts) {
      counts.textContent = '';
      return;
    }
    const {kept, dropped, examples} = done.counts;
    let words = `${number(kept)} ${kept === 1 ? 'symbol' : 'symbols'} kept`;
    if (dropped === 0) {
      words += ', no character dropped.';
    } else if (dropped) {
      const named = examples.map((character) => (character.trim() === '' ? `U+${character.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')}` : `“${character}”`));
      words += `, ${number(dropped)} ${dropped === 1 ? 'character' : 'characters'} dropped: ${named.join('\u00a0')}` +
          (examples.length === 5 ? ' and others.' : '.');
    } else {
      words += '.';
    }
    counts.textContent = words;
  }

  // The result announced once, politely, when typing has paused.
  function announceWords() {
    if (stale) {
      return '';
    }
    const size = Math.max(whole.size - 1, 0);
    if (size === 0) {
      return 'Result: empty.';
    }
    const reading = wholeMode === 'crack' && chosen !== null ? ` (reading with shift ${chosen})` : '';
    return `Result${reading}: ${number(size)} ${size === 1 ? 'character' : 'characters'}.`;
  }

  function maybeAnnounce() {
    clearTimeout(announceTimer);
    if (!announcePending || job) {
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

  function typing() {
    lastInput = performance.now();
    announcePending = true;
  }

  function showCandidates() {
    const focused = candidatesList.contains(document.activeElement) ? document.activeElement.dataset.shift : null;
    candidatesList.replaceChildren();
    const count = showAll ? ranking.shifts.length : 3;
    ranking.shifts.slice(0, count).forEach((shift, index) => {
      const preview = ranking.previews[index];
      const item = document.createElement('li');
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'candidate';
      button.dataset.shift = String(shift);
      button.setAttribute('aria-pressed', String(shift === chosen));
      const shiftText = document.createElement('span');
      shiftText.className = 'shift';
      shiftText.textContent = `Shift ${shift}`;
      const reading = document.createElement('span');
      reading.className = 'reading';
      reading.textContent = preview + (ranking.size > preview.length ? '…' : '');
      button.append(shiftText, ' ', reading);
      button.addEventListener('click', () => {
        chosen = shift;
        fields[0].value = String(shift);
        typing();
        run();
      });
      item.append(button);
      candidatesList.append(item);
    });
    $('all').hidden = ranking.shifts.length <= 3;
    $('all').textContent = showAll ? 'Show fewer' : `Show all ${ranking.shifts.length}`;
    $('all').setAttribute('aria-expanded', String(showAll));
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

  function download() {
    if (wholeMode === 'crack') {
      // velcrack's listing of all 37, made when asked for.
      run(true);
      return;
    }
    save(whole.blob(), {encode: 'encoded.txt', decode: 'decoded.txt'}[wholeMode]);
  }

  // The result as shown, without the programs' final line feed.
  const resultText = () => whole.blob().slice(0, Math.max(whole.size - 1, 0));

  async function copy() {
    const size = Math.max(whole.size - 1, 0);
    const status = $('status');
    if (size > slowCopy) {
      status.textContent = 'Copying…';
      // Lets the page show it before the work begins.
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
    const all = await resultText().text();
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

  // The result becomes the text: Encode's code is decoded, Decode's and
  // Crack's reading encoded.
  async function useAsInput() {
    const from = wholeMode;
    const piece = resultText();
    if (piece.size <= shownLimit) {
      text.value = await piece.text();
      forgetFile();
    } else {
      text.value = '';
      showFile(new File([piece], from === 'encode' ? 'encoded.txt' : 'decoded.txt', {type: 'text/plain'}));
    }
    if (from === 'crack' && chosen !== null) {
      fields[0].value = String(chosen);
    }
    setMode(from === 'encode' ? 'decode' : 'encode');
    chosen = null;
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
    source = file;
    $('chip-name').textContent = file.name;
    $('chip-size').textContent = formatSize(file.size);
    $('remove').setAttribute('aria-label', `Remove the file ${file.name}`);
    $('chip').hidden = false;
    text.placeholder = file.size > shownLimit
      ? `${file.name} is coded as it is, too large to show here. Typing here codes your own text instead.`
      : '';
  }

  function forgetFile() {
    source = null;
    $('chip').hidden = true;
    text.placeholder = 'Type or paste here, open a file, or drop one anywhere on the page.';
  }

  async function open(file) {
    showFile(file);
    chosen = null;
    if (file.size <= shownLimit) {
      const bytes = new Uint8Array(await file.arrayBuffer());
      text.value = new TextDecoder('utf-8', {ignoreBOM: true}).decode(bytes);
    } else {
      text.value = '';
    }
    typing();
    run();
  }

  function typed() {
    if (source) {
      forgetFile();
    }
    chosen = null;
    typing();
    run();
  }

  // When Encode is given only digits and white space, it is probably code.
  function showHint() {
    const looksLikeCode = mode() === 'encode' && source === null && /\d/.test(text.value) && /^[\d\s]*$/.test(text.value);
    if ($('hint').contains(document.activeElement) && !looksLikeCode) {
      text.focus();
    }
    $('hint').hidden = !looksLikeCode;
  }

  function switchTo(name) {
    setMode(name);
    chosen = null;
    typing();
    run();
    text.focus();
  }

  function example() {
    forgetFile();
    setMode('encode');
    [fields[0].value, fields[1].value, fields[2].value] = ['3', '5', '4'];
    text.value = 'Meet me at the old mill at 9 tonight. Bring the map!';
    chosen = null;
    typing();
    run();
  }

  function clear() {
    forgetFile();
    text.value = '';
    chosen = null;
    typing();
    run();
    text.focus();
  }

  // A field is judged when typing pauses or when it is left, so that "-" on
  // the way to "-5" is not refused.
  fields.forEach((field, i) => {
    field.addEventListener('input', () => {
      typing();
      clearTimeout(judgeTimers[i]);
      judgeTimers[i] = setTimeout(() => run(), pause);
    });
    field.addEventListener('change', () => {
      const trimmed = field.value.trim();
      if (field.value !== trimmed) {
        field.value = trimmed;
      }
      if (judgeTimers[i]) {
        clearTimeout(judgeTimers[i]);
        judgeTimers[i] = 0;
        run();
      }
    });
  });
  text.addEventListener('input', typed);
  document.querySelectorAll('input[name=mode]').forEach((radio) =>
    radio.addEventListener('change', () => {
      document.body.dataset.mode = mode();
      chosen = null;
      typing();
      run();
    }));
  $('cancel').addEventListener('click', () => {
    cancel('Cancelled. The result shown is the last complete one.');
    $('cancel').blur();
    text.focus();
  });
  $('all').addEventListener('click', () => {
    showAll = !showAll;
    if (ranking) {
      showCandidates();
    }
  });
  $('copy').addEventListener('click', copy);
  $('download').addEventListener('click', download);
  $('use').addEventListener('click', useAsInput);
  $('example').addEventListener('click', example);
  $('clear').addEventListener('click', clear);
  $('hint-decode').addEventListener('click', () => switchTo('decode'));
  $('hint-crack').addEventListener('click', () => switchTo('crack'));
  $('remove').addEventListener('click', () => {
    text.value = '';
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
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dropping');
    if (event.dataTransfer.files.length && workerState !== 'failed') {
      open(event.dataTransfer.files[0]);
    }
  });
  window.addEventListener('hashchange', () => {
    loadSettings();
    run();
  });

  // Served from a web site, the page keeps its files for offline use.
  if ('serviceWorker' in navigator && location.protocol.startsWith('http')) {
    navigator.serviceWorker.register('sw.js').catch(() => {});
  }

  loadSettings();
  startWorker();
  updateActions();
  run();
})();
