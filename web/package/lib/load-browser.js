// Browsers, workers and bundles: the WebAssembly file fetched from beside
// the module (or where the bundler put it), compiled while it streams in
// when the server says it is WebAssembly.
export async function instantiate(url, imports) {
  const response = await fetch(url);
  if (!response.ok) {
    throw new Error(`velpack: cannot load ${url}: ${response.status} ${response.statusText}`);
  }
  if (typeof WebAssembly.instantiateStreaming === 'function' &&
      response.headers.get('Content-Type')?.split(';')[0].trim() === 'application/wasm') {
    return WebAssembly.instantiateStreaming(response, imports);
  }
  return WebAssembly.instantiate(await response.arrayBuffer(), imports);
}
