// The viewer module's exports (main, SetArgument, Initialize) driven as the viewer page drives
// them, with Node.js standing in for the browser: a `window` that receives the module's events
// and a console whose lines are recorded.
//
// Usage: node --no-experimental-fetch ModuleExportsTest.js path/to/HalvorinWasm.js
// (without the flag, the loader sees a `fetch` and tries to fetch the .wasm file by URL).
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const vm = require('node:vm');

const loaderPath = path.resolve(process.argv[2] || '');
if (!process.argv[2] || !fs.existsSync(loaderPath)) {
  console.error('usage: node --no-experimental-fetch ModuleExportsTest.js path/to/HalvorinWasm.js');
  process.exit(2);
}
const loaderCode = fs.readFileSync(loaderPath, 'utf8');

const REQUIRED_ARGUMENT_ASSERTION =
  'VelkoraException: Internal error: Assertion failed. Condition = ' +
  '"HasArgument("ctseries")"';

// Records what the module writes: the logger goes to the console's channels, the C library's
// standard streams to the loader's print and printErr hooks.
class Recorder {
  constructor() {
    this.lines = [];
    this.saved = null;
  }

  start() {
    this.saved = { log: console.log, warn: console.warn, error: console.error };
    console.log = (text) => this.lines.push({ channel: 'log', text: String(text) });
    console.warn = (text) => this.lines.push({ channel: 'warn', text: String(text) });
    console.error = (text) => this.lines.push({ channel: 'error', text: String(text) });
  }

  stop() {
    if (this.saved) {
      Object.assign(console, this.saved);
      this.saved = null;
    }
  }

  clear() {
    this.lines = [];
  }

  texts(channel) {
    return this.lines.filter((l) => channel === undefined || l.channel === channel).map((l) => l.text);
  }
}

// A page with the viewer's three canvases, for the module's views: each canvas gives a WebGL
// context that accepts every call and draws nothing, the window never paints (no animation
// frame arrives) and every request fails, so that Initialize runs as on the real page.
function installFakePage(page) {
  const COMPILE_STATUS = 0x8b81;
  const LINK_STATUS = 0x8b82;
  const VALIDATE_STATUS = 0x8b83;
  const ACTIVE_UNIFORMS = 0x8b86;
  // The loader enumerates a program's uniforms: they are read from its shaders' sources.
  const uniforms = (program) =>
    program.shaders.flatMap((shader) => [...shader.source.matchAll(/uniform\s+\w+\s+(\w+)/g)].map((m) => m[1]));
  const answers = {
    getSupportedExtensions: () => [],
    getExtension: () => null,
    getContextAttributes: () => ({ alpha: true, depth: true, antialias: true, preserveDrawingBuffer: true }),
    isContextLost: () => false,
    getShaderParameter: (shader, name) => (name === COMPILE_STATUS ? true : 0),
    createShader: () => ({ source: '' }),
    shaderSource: (shader, source) => {
      shader.source = source;
    },
    createProgram: () => ({ shaders: [] }),
    attachShader: (program, shader) => program.shaders.push(shader),
    getProgramParameter: (program, name) => {
      if (name === ACTIVE_UNIFORMS) return uniforms(program).length;
      return name === LINK_STATUS || name === VALIDATE_STATUS ? true : 0;
    },
    getActiveUniform: (program, i) => ({ name: uniforms(program)[i], size: 1, type: 0 }),
    getShaderPrecisionFormat: () => ({ rangeMin: 127, rangeMax: 127, precision: 23 }),
    getParameter: () => 0,
    getAttribLocation: () => 0,
    getShaderInfoLog: () => '',
    getProgramInfoLog: () => '',
  };
  // The loader checks the class of the context it is given.
  globalThis.WebGLRenderingContext = class {};
  const gl = new Proxy(new WebGLRenderingContext(), {
    get: (target, name) => answers[name] || (() => ({})),
  });
  const canvases = {};
  const element = (id) => {
    if (!canvases[id]) {
      canvases[id] = {
        id,
        width: 0,
        height: 0,
        style: {},
        getContext: () => gl,
        addEventListener() {},
        removeEventListener() {},
        getBoundingClientRect: () => ({ left: 0, top: 0, width: 0, height: 0 }),
        // The views write their overlay's text into the canvas's aria-label.
        attributes: {},
        setAttribute(name, value) {
          this.attributes[name] = String(value);
        },
        getAttribute(name) {
          return name in this.attributes ? this.attributes[name] : null;
        },
      };
    }
    return canvases[id];
  };
  globalThis.document = {
    querySelector: (selector) => (selector.startsWith('#') ? element(selector.slice(1)) : null),
    getElementById: element,
  };
  globalThis.requestAnimationFrame = () => 0;
  // The loader registers its window listeners with a number for useCapture, which a browser
  // accepts and Node's EventTarget does not.
  const addEventListener = page.addEventListener.bind(page);
  const removeEventListener = page.removeEventListener.bind(page);
  page.addEventListener = (type, listener, capture) => addEventListener(type, listener, !!capture);
  page.removeEventListener = (type, listener, capture) => removeEventListener(type, listener, !!capture);
  // Every request fails at once, as with the server gone, so that the loaders end and with them
  // the module's timers.
  globalThis.XMLHttpRequest = class {
    open() {}
    setRequestHeader() {}
    getAllResponseHeaders() {
      return '';
    }
    send() {
      setTimeout(() => {
        this.readyState = 4;
        this.status = 0;
        if (this.onerror) this.onerror(new Event('error'));
      }, 0);
    }
    abort() {}
  };
}

// One fresh instance of the module, its page `window` and its recorded output. Resolves once
// "WasmModuleInitialized" was dispatched (or fails after a few seconds).
async function startModule() {
  const recorder = new Recorder();
  const page = new EventTarget();
  const events = [];
  for (const name of ['WasmModuleInitialized', 'KraleException']) {
    page.addEventListener(name, (event) => {
      events.push(name);
      recorder.lines.push({ channel: 'event', text: name, event });
    });
  }
  globalThis.window = page;
  installFakePage(page);

  const initialized = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('no WasmModuleInitialized event')), 10000);
    page.addEventListener('WasmModuleInitialized', () => {
      clearTimeout(timer);
      resolve();
    });
  });

  const Module = {
    print: (text) => recorder.lines.push({ channel: 'stdout', text }),
    printErr: (text) => recorder.lines.push({ channel: 'stderr', text }),
    onAbort: (what) => recorder.lines.push({ channel: 'abort', text: String(what) }),
  };
  // The loader reads its settings from a `Module` in scope, as it does from the page's global
  // one in a browser; a function scope gives every test its own instance.
  const load = vm.compileFunction(loaderCode, ['Module', 'require', 'module', '__dirname', '__filename'], {
    filename: loaderPath,
  });

  recorder.start();
  try {
    load(Module, require, { exports: {} }, path.dirname(loaderPath), loaderPath);
    await initialized;
  } finally {
    recorder.stop();
  }

  const wrap = (name, types) => {
    const fn = Module.cwrap(name, null, types);
    return (...args) => {
      recorder.start();
      try {
        return fn(...args);
      } finally {
        recorder.stop();
      }
    };
  };

  return {
    recorder,
    events,
    setArgument: wrap('SetArgument', ['string', 'string']),
    initialize: wrap('Initialize', ['string']),
  };
}

// Sets the arguments in order, then calls Initialize; returns the lines written by Initialize.
function initializeWith(module, args) {
  for (const [key, value] of args) {
    module.setArgument(key, value);
  }
  module.recorder.clear();
  module.initialize(null);
  return module.recorder.texts();
}

test('main writes the start-up lines, then dispatches WasmModuleInitialized', async () => {
  const module = await startModule();
  const lines = module.recorder.lines.filter((l) => l.channel !== 'stdout' && l.channel !== 'stderr');

  assert.deepEqual(
    lines.map((l) => [l.channel, l.text.replace(/\d+\.\d+\.\d+$/, 'X.Y.Z')]),
    [
      ['warn', 'Initializing native Krale'],
      ['warn', 'Compiled with Emscripten X.Y.Z'],
      ['log', 'Endianness: Little-endian'],
      ['event', 'WasmModuleInitialized'],
    ],
  );
  assert.match(lines[1].text, /^Compiled with Emscripten \d+\.\d+\.\d+$/);

  const event = lines[3].event;
  assert.ok(event instanceof CustomEvent);
  assert.equal(event.bubbles, false);
  assert.equal(event.cancelable, false);
  assert.equal(event.detail, null);
  assert.deepEqual(module.events, ['WasmModuleInitialized']);
});

test('SetArgument logs every argument it receives, UTF-8 included', async () => {
  const module = await startModule();
  module.recorder.clear();

  const cases = [
    ['ctseries', '1b6a2a4f-0e7c8f31-5a5d2d34-6f0e8a39-3c8b0d11'],
    ['velkora', 'http://localhost:8042/'],
    ['patient', 'Jürgen Ø'],
    ['empty', ''],
    ['with spaces', 'a b'],
  ];
  for (const [key, value] of cases) {
    module.setArgument(key, value);
  }

  assert.deepEqual(
    module.recorder.texts(),
    cases.map(([key, value]) => `Received GET argument: [${key}] = [${value}]`),
  );
  assert.deepEqual(module.events, ['WasmModuleInitialized']);
});

test('the loglevel argument chooses the INFO and TRACE levels', async () => {
  // Observed through the next argument: its "Received GET argument" line is INFO, and storing
  // it writes a TRACE line.
  const cases = [
    { value: 'warning', info: false, trace: false },
    { value: 'WARNING', info: false, trace: false },
    { value: 'info', info: true, trace: false },
    { value: 'INFO', info: true, trace: false },
    { value: 'Info', info: true, trace: false },
    { value: 'trace', info: true, trace: true },
    { value: 'TrAcE', info: true, trace: true },
    { value: 'error', info: true, trace: true, unknown: 'error' },
    { value: 'ERROR', info: true, trace: true, unknown: 'error' },
    { value: '', info: true, trace: true, unknown: '' },
    { value: ' info', info: true, trace: true, unknown: ' info' },
    { value: 'debug', info: true, trace: true, unknown: 'debug' },
  ];

  const module = await startModule();
  for (const c of cases) {
    // Start from the opposite state, so that each case must change something.
    module.setArgument('loglevel', c.info ? 'warning' : 'trace');
    module.recorder.clear();

    module.setArgument('loglevel', c.value);
    const unknownLines = module.recorder.texts('stderr');
    module.recorder.clear();
    module.setArgument('probe', c.value);
    const texts = module.recorder.texts();

    const label = `loglevel=${JSON.stringify(c.value)}`;
    assert.equal(texts.includes(`Received GET argument: [probe] = [${c.value}]`), c.info, `${label}: INFO`);
    assert.equal(texts.some((t) => t.startsWith('HalvorinApp::SetArgument(probe)')), c.trace, `${label}: TRACE`);
    if (c.unknown === undefined) {
      assert.deepEqual(unknownLines, [], label);
    } else {
      assert.deepEqual(unknownLines, [`Unknown log level "${c.unknown}". Will use TRACE as default!`], label);
    }
  }

  // WARNING and ERROR lines are written whatever the level.
  module.setArgument('loglevel', 'warning');
  module.recorder.clear();
  module.initialize(null);
  assert.deepEqual(module.recorder.texts('error'), [REQUIRED_ARGUMENT_ASSERTION]);
  assert.deepEqual(module.recorder.texts('log'), []);
  assert.deepEqual(module.events, ['WasmModuleInitialized', 'KraleException']);
});

test('Initialize reports the arguments it has; loglevel is not one of them', async () => {
  const module = await startModule();
  const lines = initializeWith(module, [
    ['loglevel', 'info'],
    ['ctseries', 'first'],
    ['rtdose', 'dose-1'],
    ['ctseries', 'second'],
    ['rtstruct', 'rtstruct-1'],
    ['velkora', '../velkora'],
    ['unknown', 'kept'],
  ]);

  assert.deepEqual(lines, [
    'Initialize() called',
    'HalvorinApp::Initialize(): 5 argument(s)',
    '  [ctseries] = [second]',
    '  [rtdose] = [dose-1]',
    '  [rtstruct] = [rtstruct-1]',
    '  [unknown] = [kept]',
    '  [velkora] = [../velkora]',
    'DCMTK support is disabled, the DICOM cache is disabled',
    'Initializing Krale viewport on HTML canvas: Halvorin_Axial',
    'Initializing Krale viewport on HTML canvas: Halvorin_Coronal',
    'Initializing Krale viewport on HTML canvas: Halvorin_Sagittal',
    'About to load:',
    '  CT       : second',
    '  RTDOSE   : dose-1',
    '  RTSTRUCT : : rtstruct-1',
  ]);
  assert.deepEqual(module.events, ['WasmModuleInitialized']);
});

test('Initialize with empty identifiers loads nothing for them', async () => {
  const module = await startModule();
  const lines = initializeWith(module, [
    ['ctseries', ''],
    ['rtdose', ''],
    ['rtstruct', ''],
  ]);

  assert.deepEqual(lines.slice(-4), [
    'About to load:',
    '  CT       : <unspecified>',
    '  RTDOSE   : <unspecified>',
    '  RTSTRUCT : : <unspecified>',
  ]);
  assert.deepEqual(module.events, ['WasmModuleInitialized']);
});

test('a failing export logs the failure and dispatches KraleException instead of throwing', async () => {
  const missing = [
    { name: 'no arguments at all', args: [] },
    { name: 'without ctseries', args: [['rtdose', 'dose'], ['rtstruct', 'rt']] },
    { name: 'with loglevel standing in for ctseries', args: [['loglevel', 'info'], ['rtdose', 'dose'], ['rtstruct', 'rt']] },
  ];
  for (const c of missing) {
    const module = await startModule();
    const lines = initializeWith(module, c.args);
    assert.deepEqual(module.recorder.texts('error'), [REQUIRED_ARGUMENT_ASSERTION], c.name);
    assert.ok(!lines.includes('About to load:'), c.name);
    assert.deepEqual(module.events, ['WasmModuleInitialized', 'KraleException'], c.name);
  }

  const nulls = [
    { name: 'null key', key: null, value: 'x', text: 'key' },
    { name: 'undefined value', key: 'ctseries', value: undefined, text: 'value' },
  ];
  for (const c of nulls) {
    const module = await startModule();
    module.recorder.clear();
    assert.doesNotThrow(() => module.setArgument(c.key, c.value), c.name);
    assert.deepEqual(
      module.recorder.texts('error'),
      [`VelkoraException: Cannot handle a NULL pointer: SetArgument() without a ${c.text}`],
      c.name,
    );
    assert.deepEqual(module.events, ['WasmModuleInitialized', 'KraleException'], c.name);

    // The module lives on: the page's next calls work.
    const lines = initializeWith(module, [['ctseries', 'ct'], ['rtdose', 'dose'], ['rtstruct', 'rt']]);
    assert.ok(lines.includes('About to load:'), c.name);
    assert.deepEqual(module.events, ['WasmModuleInitialized', 'KraleException'], c.name);
  }
});
