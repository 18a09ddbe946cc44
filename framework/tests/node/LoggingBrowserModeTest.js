// The logging of the WebAssembly build, run under Node.js: each message must reach the console
// channel of its level as the bare text, and disabled ones must reach nothing.
//
// Usage: node --no-experimental-fetch LoggingBrowserModeTest.js path/to/LoggingBrowserModeTests.js
// (without the flag, the loader sees a `fetch` and tries to fetch the .wasm file by URL).
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const vm = require('node:vm');

const modulePath = path.resolve(process.argv[2] || '');
if (!process.argv[2] || !fs.existsSync(modulePath)) {
  console.error('usage: node --no-experimental-fetch LoggingBrowserModeTest.js LoggingBrowserModeTests.js');
  process.exit(2);
}

// Runs the module's main once and returns what it wrote, channel by channel, in order.
function runModule() {
  return new Promise((resolve, reject) => {
    const lines = [];
    const saved = { log: console.log, warn: console.warn, error: console.error };
    const restore = () => Object.assign(console, saved);
    console.log = (text) => lines.push(['log', String(text)]);
    console.warn = (text) => lines.push(['warn', String(text)]);
    console.error = (text) => lines.push(['error', String(text)]);

    const timer = setTimeout(() => {
      restore();
      reject(new Error('the module did not finish'));
    }, 10000);

    const Module = {
      // The C library's own streams: nothing may come out there.
      print: (text) => lines.push(['stdout', String(text)]),
      printErr: (text) => lines.push(['stderr', String(text)]),
      postRun: [
        () => {
          clearTimeout(timer);
          restore();
          resolve(lines);
        },
      ],
    };
    // The loader reads its settings from a `Module` in scope, as from the page's global one in a
    // browser.
    try {
      const load = vm.compileFunction(fs.readFileSync(modulePath, 'utf8'),
        ['Module', 'require', 'module', '__dirname', '__filename'], { filename: modulePath });
      load(Module, require, { exports: {} }, path.dirname(modulePath), modulePath);
    } catch (error) {
      clearTimeout(timer);
      restore();
      reject(error);
    }
  });
}

test('messages reach the channel of their level as bare text, disabled ones nothing', async () => {
  const lines = await runModule();
  assert.deepEqual(lines, [
    ['error', 'error 1'],
    ['warn', 'warning'],
    ['warn', 'http warning'],
    ['log', 'http info'],
    ['log', 'trace 2.5'],
    ['log', 'dicom trace'],
    ['warn', 'direct warning'],
    ['warn', 'after finalize'],
  ]);
});
