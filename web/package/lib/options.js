// The options of encode, decode and crack: Numbers that are safe integers
// or BigInts, both taken as the programs' signed 64-bit integers, and
// crack's language, a string.
const smallest = -(2n ** 63n);
const largest = 2n ** 63n - 1n;

// The options object of a call: undefined for all defaults, else an object.
export function optionsOf(options, call) {
  if (options === undefined) {
    return {};
  }
  if (options === null || typeof options !== 'object') {
    throw new TypeError(`velpack: the options of ${call} must be an object, not ${describe(options)}`);
  }
  return options;
}

// The value of option name as a BigInt; fallback when it is undefined.
export function integerOption(options, name, fallback = 0n) {
  const value = options[name];
  if (value === undefined) {
    return fallback;
  }
  if (typeof value === 'number') {
    if (!Number.isSafeInteger(value)) {
      throw new RangeError(`velpack: option ${name} must be a safe integer, not ${value}`);
    }
    return BigInt(value);
  }
  if (typeof value === 'bigint') {
    if (value < smallest || value > largest) {
      throw new RangeError(`velpack: option ${name} must be a signed 64-bit integer, not ${value}n`);
    }
    return value;
  }
  throw new TypeError(`velpack: option ${name} must be a Number or a BigInt, not ${describe(value)}`);
}

// The value of option name, a string; fallback when it is undefined.
export function stringOption(options, name, fallback) {
  const value = options[name];
  if (value === undefined) {
    return fallback;
  }
  if (typeof value !== 'string') {
    throw new TypeError(`velpack: option ${name} must be a string, not ${describe(value)}`);
  }
  return value;
}

// Text or code as bytes: a string as UTF-8, a Uint8Array as it is.
export function bytesOf(value, name) {
  if (typeof value === 'string') {
    return new TextEncoder().encode(value);
  }
  if (value instanceof Uint8Array) {
    return value;
  }
  throw new TypeError(`velpack: ${name} must be a string or a Uint8Array, not ${describe(value)}`);
}

function describe(value) {
  if (value === null) {
    return 'null';
  }
  if (typeof value === 'object') {
    return value.constructor?.name ?? 'an object';
  }
  return typeof value;
}
