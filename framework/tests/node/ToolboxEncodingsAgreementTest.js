// The byte-level toolbox of the WebAssembly build must give what the native build gives: both
// print tests/ToolboxEncodingsTable.cpp's table, and every line must agree. The one expected
// difference: the multi-byte character sets (encodings 13 to 17) cannot be converted in the
// browser build, which then keeps the ASCII characters only, as for encoding 0.
//
// Usage: node --no-experimental-fetch ToolboxEncodingsAgreementTest.js NATIVE_TABLE WASM_TABLE.js
// (without the flag, the loader sees a `fetch` and tries to fetch the .wasm file by URL).
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const { runNativeTable, runWasmTable } = require('./TableRunner');

const [nativePath, wasmPath] = process.argv.slice(2).map((p) => path.resolve(p));
if (!nativePath || !wasmPath || !fs.existsSync(nativePath) || !fs.existsSync(wasmPath)) {
  console.error('usage: node --no-experimental-fetch ToolboxEncodingsAgreementTest.js ' +
    'ToolboxEncodingsTable ToolboxEncodingsTable.js');
  process.exit(2);
}

const UNSUPPORTED_IN_WASM = new Set(['13', '14', '15', '16', '17']);

// "convert ENCODING FLAG SOURCE RESULT" lines by their first three fields.
function asciiResults(lines) {
  const results = new Map();
  for (const line of lines) {
    const fields = line.split(' ');
    if (fields[0] === 'convert' && fields[1] === '0') {
      results.set(`${fields[2]} ${fields[3]}`, fields[4]);
    }
  }
  return results;
}

test('the WebAssembly build agrees with the native build on the whole table', async () => {
  const native = runNativeTable(nativePath);
  const { lines: wasm, errors } = await runWasmTable(wasmPath);

  assert.deepEqual(errors, [], 'the module wrote to its error stream');
  assert.equal(native[native.length - 1], 'end');
  assert.equal(wasm.length, native.length, 'both tables have the same number of lines');
  assert.ok(native.includes('identifiers well-formed'));

  const nativeAscii = asciiResults(native);
  const mismatches = [];
  let multiByteLines = 0;
  for (let i = 0; i < native.length; i++) {
    const fields = native[i].split(' ');
    let expected = native[i];
    if (fields[0] === 'convert' && UNSUPPORTED_IN_WASM.has(fields[1])) {
      expected = `convert ${fields[1]} ${fields[2]} ${fields[3]} ` +
        nativeAscii.get(`${fields[2]} ${fields[3]}`);
      multiByteLines++;
    }
    if (wasm[i] !== expected) {
      mismatches.push(`native: ${expected}\n  wasm: ${wasm[i]}`);
    }
  }
  assert.ok(multiByteLines > 0);
  assert.deepEqual(mismatches.slice(0, 20), [], `${mismatches.length} lines differ`);
});
