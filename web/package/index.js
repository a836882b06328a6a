// velpack's codec for JavaScript: encode and decode, ready once this module
// is imported.
export {decode, encode} from './lib/codec.js';
