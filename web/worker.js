// The page's worker: runs one job at a time on the WebAssembly module
// (createVel, from the module's script, which comes before this one in the
// worker's source). It only moves bytes: reading the input in pieces,
// handing them to the module and passing its output on to the page.
//
// A job: {id, mode: 0 encode | 1 decode | 2 crack, fields: [shift, group,
// line] (texts, or null for a field the mode does not use), source: a Blob,
// candidates: how many candidates Crack lists}. Replies, each with the job's
// id: {type: 'fields', errors} (a message or null per field), then, when no
// field is refused, {type: 'output', bytes} any number of times,
// {type: 'progress', done, total}, {type: 'ranking', shifts, previews} for
// Crack, and at last {type: 'done'}; or {type: 'failed', message}.
'use strict';

const pieceSize = 1 << 20;
const previewSize = 400;  // symbols of each reading shown in the list of candidates
const utf8 = new TextEncoder();
const bytesToText = new TextDecoder();
const modulePromise = createVel();

function copyIn(vel, bytes) {
  const at = vel._velweb_input(bytes.length);
  if (at === 0) {
    throw new Error('out of memory');
  }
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
  return vel._velweb_option(field, at, bytes.length) === 0 ? null : vel.UTF8ToString(vel._velweb_message());
}

async function run(vel, job, post) {
  const errors = job.fields.map((text, field) => (text === null ? null : option(vel, field, text)));
  post({type: 'fields', errors});
  if (errors.some((error) => error !== null)) {
    return;
  }
  const total = job.source.size;
  checked(vel._velweb_begin(job.mode));
  const passOn = () => {
    const bytes = takeOutput(vel);
    if (bytes.length !== 0) {
      post({type: 'output', bytes}, [bytes.buffer]);
    }
  };
  for (let done = 0; done < total;) {
    const bytes = new Uint8Array(await job.source.slice(done, done + pieceSize).arrayBuffer());
    copyIn(vel, bytes);
    checked(vel._velweb_feed(bytes.length));
    done += bytes.length;
    passOn();
    post({type: 'progress', done, total});
  }
  checked(vel._velweb_finish());
  passOn();
  if (job.mode === 2) {
    const at = vel._malloc(37 * 4);
    checked(vel._velweb_rank(at));
    const shifts = Array.from(vel.HEAP32.subarray(at / 4, at / 4 + 37));
    vel._free(at);
    const size = vel._velweb_reading_size();
    const previews = shifts.map((shift) => {
      checked(vel._velweb_candidate(0, shift, 0, previewSize));
      return bytesToText.decode(takeOutput(vel));
    });
    post({type: 'ranking', shifts, previews, size});
    const count = Math.min(job.candidates, shifts.length);
    for (let index = 0; index < count; ++index) {
      for (let from = 0; from === 0 || from < size; from += pieceSize) {
        checked(vel._velweb_candidate(index, shifts[index], from, pieceSize));
        passOn();
      }
      post({type: 'progress', done: total, total, candidate: index + 1, candidates: count});
    }
  }
  vel._velweb_release();
  post({type: 'done'});
}

let queue = Promise.resolve();
self.onmessage = (event) => {
  const job = event.data;
  const post = (message, transfer) => self.postMessage({id: job.id, ...message}, transfer || []);
  queue = queue.then(async () => {
    try {
      await run(await modulePromise, job, post);
    } catch (error) {
      post({type: 'failed', message: String(error && error.message ? error.message : error)});
    }
  });
};
