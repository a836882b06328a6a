// The codec with SIMD (Node.js validates it), against the programs.
import {registerCases} from './cases.mjs';

registerCases(true);
