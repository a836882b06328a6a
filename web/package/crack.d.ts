// velcrack's ranking of shifts; its statistics load when this entry is
// imported.
import type {Input, Integer} from './index.js';

/**
 * The languages whose statistics rank the readings (velcrack -lang), and 'auto': each reading ranked by the
 * language it looks most like.
 */
export type Language = 'en' | 'de' | 'fr' | 'es' | 'it' | 'nl' | 'pt' | 'sv' | 'auto';

/** velcrack's options. */
export interface CrackOptions {
  /** How many candidates (velcrack -n): 3 when not given; 0 or less, or more than 37, for all 37. */
  count?: Integer;
  /** The language of the message (velcrack -lang): 'en' when not given. */
  language?: Language;
}

/** One reading of the code: the shift (0 to 36) and the text it gives. */
export interface Candidate {
  shift: number;
  text: string;
}

/** The readings of code under the likeliest shifts, best first, as velcrack lists them. */
export function crack(code: Input, options?: CrackOptions): Candidate[];
