// velcrack's ranking of shifts; its statistics load when this entry is
// imported.
import type {Input, Integer} from './index.js';

/** velcrack's options. */
export interface CrackOptions {
  /** How many candidates (velcrack -n): 3 when not given; 0 or less, or more than 37, for all 37. */
  count?: Integer;
}

/** One reading of the code: the shift (0 to 36) and the text it gives. */
export interface Candidate {
  shift: number;
  text: string;
}

/** The readings of code under the likeliest shifts, best first, as velcrack lists them. */
export function crack(code: Input, options?: CrackOptions): Candidate[];
