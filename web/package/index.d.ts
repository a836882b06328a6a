// velpack's codec: encode and decode, ready once the module is imported.

/**
 * A whole number for an option: a Number that is a safe integer, or a
 * BigInt in the signed 64-bit range. Any other number is a RangeError, any
 * other type a TypeError.
 */
export type Integer = number | bigint;

/** Text or code: a string (taken as UTF-8) or bytes. */
export type Input = string | Uint8Array;

/** velpack's options; each 0 when not given, as in the program. */
export interface EncodeOptions {
  /** The shift of the cipher (velpack -s). */
  shift?: Integer;
  /** Digits per group, 0 or less for none (velpack -g). */
  groupSize?: Integer;
  /** Groups (or, without groups, digits) per line, 0 or less for one line (velpack -l). */
  lineSize?: Integer;
}

/** velunpack's options; 0 when not given, as in the program. */
export interface DecodeOptions {
  /** The shift of the cipher (velunpack -s). */
  shift?: Integer;
}

/**
 * velpack's code text of text up to its first line feed, without the final
 * line feed.
 */
export function encode(text: Input, options?: EncodeOptions): string;

/** velunpack's reading of code, without the final line feed. */
export function decode(code: Input, options?: DecodeOptions): string;
