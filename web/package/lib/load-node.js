// Node.js: the WebAssembly file beside the module, read from disk (Node.js
// fetches no file: URL).
import {readFile} from 'node:fs/promises';

export async function instantiate(url, imports) {
  return WebAssembly.instantiate(await readFile(url), imports);
}
