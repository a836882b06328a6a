// The page's worker: runs one job at a time on the WebAssembly module
// (createVel, from the module's script, which comes before this one in the
// worker's source). It only moves bytes: reading the input in pieces,
// handing them to the module and passing its output on to the page.
//
// Once the module is ready it says {type: 'ready', shifts} (the number of
// shifts, which Crack ranks); when it cannot start, {type: 'unavailable',
// message}.
//
// A job: {id, mode: 0 encode | 1 decode | 2 crack, fields: per setting
// {option, text} (the module's number of the setting and its text), or null
// for a setting the mode does not use, source: a Blob,
// text: the same input as a string when it came from the text area (for the
// counts of Encode), shift: Crack's chosen candidate (null: the best),
// listing: Crack's listing of every shift instead of one reading}. Replies, each
// with the job's id: {type: 'fields', refusals} (per field 0 taken, 1 not a
// number, 2 too large, 3 too small, or null when not used), then, when no
// field is refused, {type: 'output', bytes} any number of times,
// {type: 'progress', done, total}, {type: 'ranking', shifts, previews, size}
// and {type: 'chosen', shift} for Crack, {type: 'counts', kept, dropped,
// examples} for Encode, {type: 'skipped', count, examples} (the pairs the
// decoder skipped, -1 past the first MiB, and the first few, as text) for
// Decode, and at last {type: 'done', spent} (the milliseconds
// the job spent on each step, for the benchmark); or {type: 'failed',
// message}.
'use strict';

const pieceSize = 4 << 20;  // bytes of input coded at a time
const readSize = 4 << 20;  // bytes asked of the file at a time
const previewSize = 60;  // symbols of each reading in the list of candidates
const countLimit = 1 << 20;  // characters of text whose dropped characters are counted
const utf8 = new TextEncoder();
const bytesToText = new TextDecoder();
const modulePromise = typeof WebAssembly === 'object'
  ? createVel()
  : Promise.reject(new Error('this browser runs no WebAssembly'));

modulePromise.then((vel) => self.postMessage({type: 'ready', shifts: vel._velweb_shift_count()}),
    (error) => self.postMessage({type: 'unavailable', message: String(error && error.message ? error.message : error)}));

// Room in the module's memory for size bytes of input.
function room(vel, size) {
  const at = vel._velweb_input(size);
  if (at === 0) {
    throw new Error('out of memory');
  }
  return at;
}

function copyIn(vel, bytes) {
  const at = room(vel, bytes.length);
  vel.HEAPU8.set(bytes, at);
  return at;
}

function checked(status) {
  if (status !== 0) {
    throw new Error('out of memory');
  }
}

// The output gathered so far, copied out of the module's memory.
function takeOutput(vel) {
  const size = vel._velweb_output_size();
  const at = vel._velweb_output();
  const bytes = vel.HEAPU8.slice(at, at + size);
  vel._velweb_take_output();
  return bytes;
}

function option(vel, field, text) {
  const bytes = utf8.encode(text);
  const at = copyIn(vel, bytes);
  return vel._velweb_option(field, at, bytes.length);
}

// Whether the encoder keeps a character, learnt from the module: "A", the
// character, "A" makes three symbols or two.
const kept = new Map([['\n', true]]);
function keeps(vel, character) {
  let answer = kept.get(character);
  if (answer === undefined) {
    const bytes = utf8.encode('A' + character + 'A');
    const at = copyIn(vel, bytes);
    answer = vel._velweb_symbols(at, bytes.length) !== 2;
    kept.set(character, answer);
  }
  return answer;
}

// The characters the encoder drops from a text: how many, and the first
// few distinct ones.
function dropped(vel, text) {
  let count = 0;
  const examples = [];
  for (const character of text) {
    if (!keeps(vel, character)) {
      ++count;
      if (examples.length < 5 && !examples.includes(character)) {
        examples.push(character);
      }
    }
  }
  return {count, examples};
}

// Milliseconds of the job spent in each step, sent with 'done' for the
// benchmark: waiting for the file, copying it in, coding, copying the output
// out, posting it.
const spent = {read: 0, copyIn: 0, code: 0, copyOut: 0, post: 0, job: 0};
function timed(step, work) {
  const started = performance.now();
  const value = work();
  spent[step] += performance.now() - started;
  return value;
}

async function run(vel, job, post) {
  const refusals = job.fields.map((field) => (field === null ? null : option(vel, field.option, field.text)));
  post({type: 'fields', refusals});
  if (refusals.some((refusal) => refusal)) {
    return;
  }
  const total = job.source.size;
  checked(vel._velweb_begin(job.mode));
  let digits = 0;
  const passOn = () => {
    const bytes = timed('copyOut', () => takeOutput(vel));
    if (bytes.length !== 0) {
      if (job.mode === 0 && typeof job.text === 'string') {
        for (const byte of bytes) {
          digits += byte >= 0x30 && byte <= 0x39 ? 1 : 0;
        }
      }
      timed('post', () => post({type: 'output', bytes}, [bytes.buffer]));
    }
  };
  // The input is read as a stream (the browser reads ahead while the module
  // codes) and each part is copied straight into the module's room for the
  // piece; a full piece is coded and its output handed on. A file of 4 MiB
  // or more is read into one buffer of the worker's, used again for every
  // part (fresh memory is slow to come by), where a plain reader gives a new
  // one for each. Other inputs keep the plain reader: a reader that fills a
  // given buffer, on a small Blob made of the text, now and then never
  // answered in Chromium 156 (it was not seen with files).
  const stream = job.source.stream();
  let reader = null;
  let buffer = null;
  try {
    if (job.source instanceof File && total >= readSize) {
      buffer = new ArrayBuffer(readSize);
      reader = stream.getReader({mode: 'byob'});
    }
  } catch (error) {
    buffer = null;
  }
  reader = reader || stream.getReader();
  let at = 0;
  let filled = 0;  // bytes of the piece in the room so far
  let done = 0;
  const code = () => {
    timed('code', () => checked(vel._velweb_feed(filled)));
    done += filled;
    filled = 0;
    passOn();
    post({type: 'progress', done, total});
  };
  for (;;) {
    const asked = performance.now();
    const {value, done: end} = await (buffer ? reader.read(new Uint8Array(buffer)) : reader.read());
    spent.read += performance.now() - asked;
    if (end) {
      break;
    }
    if (buffer) {
      buffer = value.buffer;
    }
    for (let part = value; part.length !== 0;) {
      if (filled === 0) {
        at = room(vel, pieceSize);
      }
      const count = Math.min(part.length, pieceSize - filled);
      timed('copyIn', () => vel.HEAPU8.set(part.subarray(0, count), at + filled));
      filled += count;
      part = part.subarray(count);
      if (filled === pieceSize) {
        code();
      }
    }
  }
  if (filled !== 0) {
    code();
  }
  timed('code', () => checked(vel._velweb_finish()));
  passOn();
  if (job.mode === 0 && typeof job.text === 'string') {
    const drops = typeof job.text === 'string' && job.text.length <= countLimit ? dropped(vel, job.text) : null;
    post({type: 'counts', kept: digits / 2, dropped: drops && drops.count, examples: drops && drops.examples});
  }
  if (job.mode === 1) {
    const at = vel._velweb_skipped_examples();
    const bytes = vel.HEAPU8.slice(at, at + vel._velweb_skipped_examples_size());
    const examples = [];
    for (let pair = 0; pair < bytes.length; pair += 2) {
      examples.push(bytesToText.decode(bytes.subarray(pair, pair + 2)));
    }
    post({type: 'skipped', count: vel._velweb_skipped(), examples});
  }
  if (job.mode === 2) {
    const count = vel._velweb_shift_count();
    const at = vel._malloc(count * 4);
    checked(at === 0 ? 1 : vel._velweb_rank(at));
    const shifts = Array.from(vel.HEAP32.subarray(at / 4, at / 4 + count));
    vel._free(at);
    const size = vel._velweb_reading_size();
    const previews = shifts.map((shift) => {
      checked(vel._velweb_candidate(shift, 0, 0, previewSize));
      return bytesToText.decode(takeOutput(vel)).replace(/\n$/, '');
    });
    post({type: 'ranking', shifts, previews, size});
    const chosen = job.listing || job.shift === null || !shifts.includes(job.shift) ? shifts[0] : job.shift;
    post({type: 'chosen', shift: chosen});
    // The listing: every candidate as velcrack prints it; else the reading
    // of the chosen one, as velunpack prints it.
    const lines = job.listing ? shifts : [chosen];
    lines.forEach((shift, index) => {
      for (let from = 0; from === 0 || from < size; from += pieceSize) {
        checked(vel._velweb_candidate(shift, job.listing ? 1 : 0, from, pieceSize));
        passOn();
      }
      post({type: 'progress', done: index + 1, total: lines.length});
    });
  }
  vel._velweb_release();
  post({type: 'done', spent});
}

let queue = Promise.resolve();
self.onmessage = (event) => {
  const job = event.data;
  const post = (message, transfer) => self.postMessage({id: job.id, ...message}, transfer || []);
  queue = queue.then(async () => {
    try {
      const vel = await modulePromise;
      Object.keys(spent).forEach((step) => {
        spent[step] = 0;
      });
      const started = performance.now();
      await run(vel, job, (message, transfer) => {
        spent.job = performance.now() - started;
        post(message, transfer);
      });
    } catch (error) {
      post({type: 'failed', message: String(error && error.message ? error.message : error)});
    }
  });
};
