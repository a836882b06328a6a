// The page's state: the settings, the text and the result, and the one rule
// by which a result may be handed out. The page's scripts (this one,
// worker-client.js and view.js) are joined in that order by assemble.mjs
// into the site's app.js, inside one function: the names declared at the
// top of each are shared by all three.
//
// Every rule of the code (the alphabet, the layout, white space, the flags'
// values, the ranking of shifts) is on the WebAssembly side; the words said
// to people are the page's.

const modes = ['encode', 'decode', 'crack'];
const previewLimit = 200000;  // characters of a result shown in the page
const busyDelay = 250;        // ms of work before progress (and an out-of-date result) is shown
const bigInput = 4 << 20;     // bytes of input whose progress is shown at once
const pause = 500;            // ms without typing after which a field is judged
const shownLimit = 1 << 20;   // bytes of a file (or a result used as input) put in the text area
const copyLimit = 16 << 20;   // bytes of a result Copy takes; Download takes any
const slowCopy = 1 << 20;     // bytes of a result whose copying is announced first
const quietLimit = 30000;     // ms the start may go on without any progress
const undoOffer = 10000;      // ms the offer to undo Clear stays at least
const $ = (id) => document.getElementById(id);
const number = (n) => n.toLocaleString('en');

// The settings, one entry each: its element's id (also its key in the
// address), its name for people, the modes that use it and its number in
// the module (velweb_option: the programs' flag it stands for). A new
// setting is one more entry here and one more field in index.html.
const fieldDescriptions = [
  {name: 'shift', label: 'Shift', modes: ['encode', 'decode'], option: 0},
  {name: 'group', label: 'Group size', modes: ['encode'], option: 1},
  {name: 'line', label: 'Line size', modes: ['encode'], option: 2},
];
const fieldOf = (description) => $(description.name);

// What the page holds besides what its controls show.
const state = {
  source: null,     // a file opened or dropped, coded in place of the text area
  chosen: null,     // Crack: the shift chosen (null: the best)
  ranking: null,    // Crack: the ranking of the result shown
  showAll: false,   // Crack: every candidate listed
  shifts: 37,       // the number of shifts, from the module once it is ready
  accepted: {},     // per setting, its last text the module took (the address holds these)
  refused: {},      // per setting, the text the module refused last, with the refusal
  job: null,        // the job running: {id, request, chunks, size, ...}
  trouble: null,    // why no result was made for what is shown: 'cancelled', 'failed' or null
  result: null,     // the result shown: {request, whole, size, counts, chosen}, or null
  pending: 0,       // settings typed into and not judged yet
};
fieldDescriptions.forEach((description) => {
  state.accepted[description.name] = fieldOf(description).value.trim();
});

function currentMode() {
  return document.querySelector('input[name=mode]:checked').value;
}

// What the page shows now, read from its controls at the moment of asking:
// the mode, the text of each setting the mode uses, the input (the file, or
// the text area's text) and Crack's chosen shift. A result carries the one
// it was made from.
function request() {
  const mode = currentMode();
  return {
    mode,
    fields: fieldDescriptions.map((description) =>
      (description.modes.includes(mode) ? fieldOf(description).value.trim() : null)),
    input: state.source || $('text').value,
    chosen: mode === 'crack' ? state.chosen : null,
  };
}

function sameRequest(a, b) {
  return a.mode === b.mode && a.input === b.input && a.chosen === b.chosen &&
         a.fields.every((text, i) => text === b.fields[i]);
}

// Whether the result shown was made from what the page shows.
function current() {
  return state.result !== null && sameRequest(state.result.request, request());
}

// The one rule: the result may be copied, downloaded or used only while it
// was made from what the page shows now, and only when it holds something.
function handOut() {
  return current() && state.result.size > 1 ? state.result : null;
}

// The settings shown that the module refused, by name for people.
function refusedLabels() {
  const shown = request();
  return fieldDescriptions.filter((description, i) =>
    shown.fields[i] !== null && state.refused[description.name] === shown.fields[i]).map((d) => d.label);
}

// The whole of a result, the programs' bytes: the pieces the worker sent,
// made into one Blob when first asked for (Download, Copy, Use as input),
// as making a Blob of a hundred megabytes takes a good part of a second.
function wholeOf(pieces) {
  let blob = null;
  return {
    blob() {
      if (blob === null) {
        blob = new Blob(pieces, {type: 'text/plain'});
        pieces = null;
      }
      return blob;
    },
  };
}

// The mode and the settings the module took (never the text nor a refused
// value) in the address's fragment; a setting the mode does not use keeps
// the value it came with.
function saveSettings() {
  const parameters = new URLSearchParams();
  parameters.set('mode', currentMode());
  fieldDescriptions.forEach((description) => parameters.set(description.name, state.accepted[description.name]));
  const fragment = '#' + parameters.toString();
  if (location.hash !== fragment) {
    history.replaceState(null, '', fragment);
  }
}

function loadSettings() {
  const parameters = new URLSearchParams(location.hash.slice(1));
  if (modes.includes(parameters.get('mode'))) {
    document.querySelector(`input[name=mode][value=${parameters.get('mode')}]`).checked = true;
  }
  fieldDescriptions.forEach((description) => {
    const value = parameters.get(description.name);
    if (value !== null) {
      fieldOf(description).value = value;
      state.accepted[description.name] = value.trim();
    }
  });
  document.body.dataset.mode = currentMode();
}
