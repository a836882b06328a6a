// The worker client: loads the module's script that this browser runs,
// starts the worker from it and passes jobs and answers between the worker
// and the view. It waits as long as the module keeps arriving, and gives up
// only after quietLimit ms without progress or on a real failure, which it
// reports as what it was (view.js's unavailable).

const client = {
  worker: null,
  status: 'starting',  // 'starting', 'ready' or 'failed'
  pendingJob: null,    // a job asked for while the module is still loading, for the worker once made
  quietTimer: 0,
  policy: false,       // a Content-Security-Policy refused something of the page's
};

document.addEventListener('securitypolicyviolation', () => {
  client.policy = true;
});

// Something arrived: the start may go on for quietLimit ms more.
function keepWaiting(why) {
  clearTimeout(client.quietTimer);
  client.quietTimer = setTimeout(() => {
    if (client.status === 'starting') {
      unavailable(why);
    }
  }, quietLimit);
}

function moduleScripts() {
  const choice = self.velModules;
  let simd = false;
  try {
    simd = WebAssembly.validate(new Uint8Array(choice.probe));
  } catch {
    simd = false;
  }
  return (simd ? [choice.simd, choice.portable] : [choice.portable])
      .map((name) => ({name, kind: name === choice.simd ? 'simd' : 'portable'}));
}

// The module's script as a script element (from disk, where it cannot be
// fetched): no progress to be had, but it is read from disk.
function loadByElement(name) {
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = name;
    script.onload = () => (typeof self.velModuleSource === 'string' ? resolve() : reject(new Error('no module')));
    script.onerror = () => reject(new Error('not loaded'));
    document.head.append(script);
  });
}

// The module's script fetched, with its progress shown; the script is one
// assignment of a JSON string (see assemble.mjs), read as such.
async function loadByFetch(name) {
  const response = await fetch(name);
  if (!response.ok) {
    throw new Error(`${name}: ${response.status}`);
  }
  const total = Number(response.headers.get('content-length')) || 0;
  const reader = response.body.getReader();
  const parts = [];
  let done = 0;
  for (;;) {
    const {value, done: end} = await reader.read();
    if (end) {
      break;
    }
    parts.push(value);
    done += value.length;
    keepWaiting('its WebAssembly module stopped arriving: nothing came for 30 seconds');
    loading(done, total);
  }
  const script = await new Blob(parts).text();
  const at = script.indexOf('= "');
  self.velModuleSource = JSON.parse(script.slice(at + 2, script.lastIndexOf('"') + 1));
}

// Loads the script of the module that this browser runs (the one with
// WebAssembly SIMD where it validates, else the portable one; the portable
// one too if the first cannot be loaded).
async function loadModule() {
  const load = location.protocol === 'file:' ? loadByElement : loadByFetch;
  for (const {name, kind} of moduleScripts()) {
    try {
      await load(name);
      document.body.dataset.module = kind;
      return true;
    } catch {
      // The next one, if any.
    }
  }
  return false;
}

async function startWorker() {
  client.status = 'starting';
  if (typeof Worker !== 'function') {
    unavailable('it cannot run the page\'s background worker');
    return;
  }
  if (typeof WebAssembly !== 'object') {
    unavailable('it does not run WebAssembly');
    return;
  }
  if (!self.velModules) {
    unavailable('a file of the page did not load (worker-source.js)');
    return;
  }
  keepWaiting('its WebAssembly module did not arrive: nothing came for 30 seconds');
  if (typeof self.velModuleSource !== 'string') {
    document.body.dataset.module = '';
    loading(0, 0);
    if (!await loadModule()) {
      unavailable('its WebAssembly module did not load (the file could not be read)');
      return;
    }
  }
  if (client.status === 'starting') {
    keepWaiting('its WebAssembly module did not start within 30 seconds');
    makeWorker();
  }
}

function makeWorker() {
  try {
    const script = new Blob([self.velModuleSource, '\n', self.velWorkerSource], {type: 'text/javascript'});
    const url = URL.createObjectURL(script);
    client.worker = new Worker(url);
    URL.revokeObjectURL(url);
  } catch (error) {
    unavailable(client.policy || (error && error.name === 'SecurityError')
      ? 'it refused to start the page\'s background worker (the site\'s security policy forbids it)'
      : `it could not start the page's background worker (${error && error.message ? error.message : error})`);
    return;
  }
  client.worker.onmessage = (event) => fromWorker(event.data);
  if (client.pendingJob) {
    client.worker.postMessage(client.pendingJob);
    client.pendingJob = null;
  }
  client.worker.onerror = (event) => {
    event.preventDefault();
    if (client.status === 'ready') {
      fail('the page\'s worker stopped: ' + (event.message || 'unknown error'));
      restartWorker();
    } else if (client.policy || !event.message) {
      // A worker the policy forbids fails without a message.
      unavailable('it refused to start the page\'s background worker (the site\'s security policy forbids it)');
    } else {
      unavailable(`the page's background worker failed as it started (${event.message})`);
    }
  };
}

function fromWorker(message) {
  if (message.type === 'ready') {
    client.status = 'ready';
    clearTimeout(client.quietTimer);
    state.shifts = message.shifts;
    ready();
    return;
  }
  if (message.type === 'unavailable') {
    const policy = /Content.Security.Policy|unsafe-eval/i.test(message.message);
    unavailable(policy
      ? 'its WebAssembly module may not start here (the site\'s security policy forbids it)'
      : `its WebAssembly module failed as it started (${message.message})`);
    return;
  }
  answer(message);
}

function send(message) {
  if (client.worker) {
    client.worker.postMessage(message);
  } else {
    client.pendingJob = message;
  }
}

// Ends the worker (and the job it runs) and makes a new one.
function restartWorker() {
  client.pendingJob = null;
  if (!client.worker) {
    return;  // the module is still loading: nothing runs yet
  }
  client.worker.terminate();
  client.worker = null;
  startWorker();
}

function stopWorker() {
  client.status = 'failed';
  clearTimeout(client.quietTimer);
  if (client.worker) {
    client.worker.terminate();
  }
}
