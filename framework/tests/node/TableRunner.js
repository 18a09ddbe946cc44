// Runs a table program of both builds: the native executable, and the WebAssembly one under
// Node.js. Each prints one line per case, so that a test can compare the two line by line.
'use strict';

const childProcess = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

// The non-empty lines that the native program prints.
function runNativeTable(nativePath) {
  const output = childProcess.execFileSync(nativePath, { maxBuffer: 1 << 30, encoding: 'utf8' });
  return output.split('\n').filter((line) => line.length > 0);
}

// The lines that the WebAssembly program prints, and those of its error stream, once it has run.
function runWasmTable(wasmPath) {
  return new Promise((resolve, reject) => {
    const lines = [];
    const errors = [];
    const timer = setTimeout(() => reject(new Error('the module did not finish')), 60000);
    const Module = {
      print: (text) => lines.push(String(text)),
      printErr: (text) => errors.push(String(text)),
      postRun: [() => {
        clearTimeout(timer);
        resolve({ lines, errors });
      }],
    };
    try {
      const load = vm.compileFunction(fs.readFileSync(wasmPath, 'utf8'),
        ['Module', 'require', 'module', '__dirname', '__filename'], { filename: wasmPath });
      load(Module, require, { exports: {} }, path.dirname(wasmPath), wasmPath);
    } catch (error) {
      clearTimeout(timer);
      reject(error);
    }
  });
}

module.exports = { runNativeTable, runWasmTable };
