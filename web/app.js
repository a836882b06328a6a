// The page: gathers what the user gives, sends it to the worker and shows
// what comes back. Every rule of the code (the alphabet, the layout, white
// space, the flags' values, the ranking of shifts) is on the WebAssembly side.
'use strict';

(() => {
  const modes = ['encode', 'decode', 'crack'];
  const previewLimit = 200000;  // characters of a result shown in the page
  const busyDelay = 250;        // ms of work before progress is shown
  const bigInput = 4 << 20;     // bytes of input whose progress is shown at once
  const $ = (id) => document.getElementById(id);
  const text = $('text');
  const result = $('result');
  const fields = [$('shift'), $('group'), $('line')];
  const fieldNames = ['shift', 'group', 'line'];
  const candidatesList = $('candidates');

  let source = null;      // a file opened or dropped, coded in place of the text area
  let worker = null;
  let job = null;         // the job running: {id, chunks, size, ...}
  let nextId = 1;
  let showAll = false;    // Crack: all 37 candidates
  let whole = new Blob([]);  // the whole of the last good result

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

  // The settings, never the text, in the address's fragment.
  function saveSettings() {
    const parameters = new URLSearchParams();
    parameters.set('mode', mode());
    fields.forEach((field, i) => parameters.set(fieldNames[i], field.value));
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

  function startWorker() {
    const script = new Blob([self.velWorkerSource], {type: 'text/javascript'});
    const url = URL.createObjectURL(script);
    worker = new Worker(url);
    URL.revokeObjectURL(url);
    worker.onmessage = (event) => answer(event.data);
    worker.onerror = (event) => {
      event.preventDefault();
      fail('the page\'s worker stopped: ' + (event.message || 'unknown error'));
    };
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
  }

  // Stops the job running, if any: its worker is ended and a new one made.
  function cancel(why) {
    if (!job) {
      return;
    }
    worker.terminate();
    ended();
    startWorker();
    if (why) {
      $('status').textContent = why;
    }
  }

  function fail(message) {
    ended();
    $('status').textContent = 'Could not finish: ' + message + '. The result shown is the last complete one.';
  }

  function run() {
    saveSettings();
    cancel();
    const current = mode();
    const used = {encode: [true, true, true], decode: [true, false, false], crack: [false, false, false]}[current];
    fields.forEach((field, i) => {
      if (!used[i]) {
        showError(i, null);
      }
    });
    const input = source || new Blob([text.value]);
    job = {
      id: nextId++,
      mode: current,
      chunks: [],
      preview: '',
      size: 0,
      ranking: null,
      started: performance.now(),
    };
    if (input.size >= bigInput) {
      setBusy(true);
    } else {
      job.busyTimer = setTimeout(() => setBusy(true), busyDelay);
    }
    document.body.dataset.running = 'true';
    $('progress').value = 0;
    worker.postMessage({
      id: job.id,
      mode: modes.indexOf(current),
      fields: fields.map((field, i) => (used[i] ? field.value : null)),
      source: input,
      candidates: showAll ? 37 : 3,
    });
  }

  function showError(i, message) {
    const alert = $(fieldNames[i] + '-error');
    if (alert.textContent !== (message || '')) {
      alert.textContent = message || '';
    }
    fields[i].setAttribute('aria-invalid', message ? 'true' : 'false');
  }

  const latin1 = new TextDecoder('latin1');

  function answer(message) {
    if (!job || message.id !== job.id) {
      return;
    }
    switch (message.type) {
      case 'fields':
        message.errors.forEach((error, i) => {
          if (error !== null || job.mode !== 'crack') {
            showError(i, error);
          }
        });
        if (message.errors.some((error) => error !== null)) {
          ended();
        }
        break;
      case 'output':
        job.chunks.push(message.bytes);
        if (job.preview.length < previewLimit) {
          // The output is ASCII: digits, capitals, spaces, tabs and line feeds.
          job.preview += latin1.decode(message.bytes.subarray(0, previewLimit - job.preview.length));
        }
        job.size += message.bytes.length;
        break;
      case 'progress':
        $('progress').value = message.total === 0 ? 1 : message.done / message.total;
        break;
      case 'ranking':
        job.ranking = message;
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
    whole = new Blob(job.chunks, {type: 'text/plain'});
    result.value = job.preview;
    const seconds = (performance.now() - job.started) / 1000;
    $('result-note').textContent =
        job.size > previewLimit
            ? `Showing the first ${previewLimit.toLocaleString('en')} of ${job.size.toLocaleString('en')} characters; Download or Copy takes the whole.`
            : '';
    $('status').textContent = seconds >= 1 ? `Done in ${seconds.toFixed(1)} s.` : '';
    if (job.mode === 'crack') {
      showCandidates(job.ranking);
    }
    ended();
  }

  function showCandidates(ranking) {
    candidatesList.replaceChildren();
    const count = showAll ? ranking.shifts.length : 3;
    ranking.shifts.slice(0, count).forEach((shift, index) => {
      const line = ranking.previews[index];
      const tab = line.indexOf('\t');
      const item = document.createElement('li');
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'candidate';
      button.dataset.shift = String(shift);
      const shiftText = document.createElement('span');
      shiftText.className = 'shift';
      shiftText.textContent = line.slice(0, tab);
      const reading = document.createElement('span');
      reading.className = 'reading';
      reading.textContent = line.slice(tab + 1) + (ranking.size > line.length - tab - 1 ? '…' : '');
      button.append(shiftText, reading);
      button.setAttribute('aria-label', `Shift ${shift}: ${reading.textContent}`);
      button.addEventListener('click', () => {
        fields[0].value = String(shift);
        setMode('decode');
        run();
        fields[0].focus();
      });
      item.append(button);
      candidatesList.append(item);
    });
    $('all').hidden = showAll;
  }

  function download() {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(whole);
    link.download = {encode: 'encoded.txt', decode: 'decoded.txt', crack: 'candidates.txt'}[mode()];
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  async function copy() {
    const all = await whole.text();
    try {
      await navigator.clipboard.writeText(all);
    } catch {
      // Without the clipboard interface: the old way, through a selection.
      const area = document.createElement('textarea');
      area.value = all;
      document.body.append(area);
      area.select();
      document.execCommand('copy');
      area.remove();
    }
    $('status').textContent = `Copied ${whole.size.toLocaleString('en')} characters.`;
  }

  const shownLimit = 1 << 20;  // bytes of an opened file put in the text area

  async function open(file) {
    source = file;
    run();
    if (file.size <= shownLimit) {
      const bytes = new Uint8Array(await file.arrayBuffer());
      text.value = new TextDecoder('utf-8', {ignoreBOM: true}).decode(bytes);
      $('source').textContent = `From the file ${file.name} (${file.size.toLocaleString('en')} bytes); editing the text replaces it.`;
    } else {
      text.value = '';
      $('source').textContent = `Coding the file ${file.name} (${file.size.toLocaleString('en')} bytes), too large to show here; typing here replaces it.`;
    }
  }

  function typed() {
    if (source) {
      source = null;
      $('source').textContent = 'Type or paste here, open a file, or drop one anywhere on the page.';
    }
    run();
  }

  text.addEventListener('input', typed);
  fields.forEach((field) => field.addEventListener('input', run));
  document.querySelectorAll('input[name=mode]').forEach((radio) =>
    radio.addEventListener('change', () => {
      document.body.dataset.mode = mode();
      run();
    }));
  $('cancel').addEventListener('click', () => cancel('Cancelled. The result shown is the last complete one.'));
  $('all').addEventListener('click', () => {
    showAll = true;
    run();
  });
  $('copy').addEventListener('click', copy);
  $('download').addEventListener('click', download);
  $('open').addEventListener('click', () => $('file').click());
  $('file').addEventListener('change', () => {
    if ($('file').files.length) {
      open($('file').files[0]);
    }
  });
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dropping');
    if (event.dataTransfer.files.length) {
      open(event.dataTransfer.files[0]);
    }
  });
  window.addEventListener('hashchange', () => {
    loadSettings();
    run();
  });

  loadSettings();
  startWorker();
  run();
})();
