// A page's script as a user writes it; bundled by esbuild for the browser.
import {encode} from 'velpack';

globalThis.encoded = encode('This is a test', {shift: 2, groupSize: 4});
