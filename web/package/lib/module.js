// Starts one of the package's Emscripten modules with its WebAssembly file
// at url, which the environment's loader (#load) fetches or reads.
import {instantiate} from '#load';

// Resolves to the module: its functions (_name) and its memory (HEAPU8,
// replaced whenever the memory grows).
export async function start(create, url) {
  let failed;
  const failure = new Promise((resolve, reject) => {
    failed = reject;
  });
  const module = create({
    instantiateWasm(imports, receive) {
      instantiate(url, imports).then(({instance, module}) => receive(instance, module), failed);
      return {};
    },
  });
  return Promise.race([module, failure]);
}

// Runs call(at) with size bytes of the module's memory at at, and frees
// them afterwards.
export function withMemory(module, size, call) {
  const at = module._malloc(Math.max(size, 1));
  if (at === 0) {
    throw new RangeError('velpack: out of memory');
  }
  try {
    return call(at);
  } finally {
    module._free(at);
  }
}
