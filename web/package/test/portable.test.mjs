// The codec on an engine without WebAssembly SIMD, made so by a validate
// that refuses every module before the package is loaded.
import {registerCases} from './cases.mjs';

WebAssembly.validate = () => false;
registerCases(false);
