// The stretch of the web-viewer JPEGs in the WebAssembly build, whose vectorised form is compiled
// to WebAssembly SIMD, must give what the native build gives: both print
// tests/StretchTableResults.cpp's table (whether each range runs the vectorised form, and a
// digest of the stretched rows), and every line must agree.
//
// Usage: node --no-experimental-fetch StretchTableAgreementTest.js NATIVE_TABLE WASM_TABLE.js
// (without the flag, the loader sees a `fetch` and tries to fetch the .wasm file by URL).
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const { runNativeTable, runWasmTable } = require('../../../framework/tests/node/TableRunner');

const [nativePath, wasmPath] = process.argv.slice(2).map((p) => path.resolve(p));
if (!nativePath || !wasmPath || !fs.existsSync(nativePath) || !fs.existsSync(wasmPath)) {
  console.error('usage: node --no-experimental-fetch StretchTableAgreementTest.js ' +
    'StretchTableResults StretchTableResults.js');
  process.exit(2);
}

test('the WebAssembly stretch agrees with the native one, vectorised on the same ranges', async () => {
  const native = runNativeTable(nativePath);
  const { lines: wasm, errors } = await runWasmTable(wasmPath);

  assert.deepEqual(errors, [], 'the module wrote to its error stream');
  assert.equal(native[native.length - 1], 'end');
  // "stretch FORMAT LOW HIGH VECTORISED DIGEST": most ranges run the vectorised form, so that
  // an agreement on the table alone cannot pass for one.
  const vectorised = native.filter((line) => line.split(' ')[4] === '1').length;
  assert.ok(vectorised > native.length / 2, `only ${vectorised} ranges are vectorised`);
  assert.ok(vectorised < native.length - 1, 'some ranges must run the table');

  const mismatches = [];
  for (let i = 0; i < Math.max(native.length, wasm.length); i++) {
    if (wasm[i] !== native[i]) {
      mismatches.push(`native: ${native[i]}\n  wasm: ${wasm[i]}`);
    }
  }
  assert.deepEqual(mismatches.slice(0, 20), [], `${mismatches.length} lines differ`);
});
