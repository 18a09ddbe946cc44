// Starts Debian's Chromium for the browser tests, with the network closed except for our own servers.
'use strict';

const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { chromium } = require('playwright-core');

const NODE_MODULES = path.join(__dirname, '..', 'node_modules');

// The third-party scripts of the viewer page, by the exact URL that index.html names, and the pinned npm
// copy of the same published file. Serving these copies also checks the page's integrity attributes:
// Chromium refuses a script whose SHA-384 digest differs.
const CDN_FILES = {
  'https://code.jquery.com/jquery-3.4.1.min.js': path.join(NODE_MODULES, 'jquery', 'dist', 'jquery.min.js'),
  'https://cdn.jsdelivr.net/npm/axios@0.19.0/dist/axios.min.js':
    path.join(NODE_MODULES, 'axios', 'dist', 'axios.min.js'),
};

const CHROMIUM_FLAGS = [
  '--use-angle=swiftshader',
  '--enable-unsafe-swiftshader',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];

function findOnPath(names) {
  const dirs = (process.env.PATH || '').split(path.delimiter).filter((d) => d.length > 0);
  for (const name of names) {
    for (const dir of dirs) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch (e) {
        // not here
      }
    }
  }
  return null;
}

function findChromium() {
  if (process.env.CHROMIUM) {
    return process.env.CHROMIUM;
  }
  const found = findOnPath(['chromium', 'chromium-browser']);
  if (found === null) {
    throw new Error('Chromium not found: install Debian\'s chromium package or set $CHROMIUM');
  }
  return found;
}

// The Chromium that playwright-core was released with drives its DevTools protocol; an older Chromium
// lacks parts of it, and the tests then fail in ways that name neither program. Both versions are
// printed once per test process, and an older major version stops the tests with a clear message.
let checkedChromium = null;
function checkChromiumVersion(executable) {
  if (checkedChromium === executable) {
    return;
  }
  const playwright = JSON.parse(fs.readFileSync(path.join(NODE_MODULES, 'playwright-core', 'package.json'), 'utf8'));
  const browsers = JSON.parse(fs.readFileSync(path.join(NODE_MODULES, 'playwright-core', 'browsers.json'), 'utf8'));
  const expected = browsers.browsers.find((b) => b.name === 'chromium').browserVersion;
  const output = execFileSync(executable, ['--version'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  const found = /(\d+)\.\d+\.\d+\.\d+/.exec(output);
  console.log(`[browser] ${found ? `Chromium ${found[0]}` : `unknown Chromium "${output.trim()}"`} (${executable}); ` +
    `playwright-core ${playwright.version}, released with Chromium ${expected}`);
  if (found === null || Number(found[1]) < Number(expected.split('.')[0])) {
    throw new Error(`Chromium ${found ? found[0] : '(unknown version)'} is older than the Chromium ${expected} that ` +
      `playwright-core ${playwright.version} drives: update Debian's chromium package, or pin an older ` +
      'playwright-core in tests-browser/package.json');
  }
  checkedChromium = executable;
}

function isLoopback(url) {
  let host;
  try {
    host = new URL(url).hostname;
  } catch (e) {
    return false;
  }
  return host === 'localhost' || host === '[::1]' || /^127\.\d+\.\d+\.\d+$/.test(host);
}

// Launches Chromium with a fresh profile. Requests to loopback servers go through; the CDN scripts are
// answered from node_modules (or from `options.cdnOverrides`, URL to Buffer, to serve altered copies, or
// not at all with `options.cdnOffline`); every other request is aborted and recorded in `blocked`.
// With `options.unroutedLoopback` (for timings), only the CDN URLs pass through the DevTools protocol,
// which otherwise adds a round trip to every request; other hosts then fail name resolution instead.
async function launchBrowser(options = {}) {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'krale-chromium-'));
  const executable = findChromium();
  checkChromiumVersion(executable);
  const resolveLoopbackOnly = '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE localhost, EXCLUDE 127.0.0.1';
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: executable,
    headless: true,
    args: options.unroutedLoopback ? [...CHROMIUM_FLAGS, resolveLoopbackOnly] : CHROMIUM_FLAGS,
    viewport: { width: 1024, height: 768 },
    // A high-density screen with `options.deviceScaleFactor` 2.
    deviceScaleFactor: options.deviceScaleFactor || 1,
  });

  const blocked = [];
  const cdnServed = [];
  const cdnOverrides = options.cdnOverrides || {};

  const routed = options.unroutedLoopback ? (url) => Object.prototype.hasOwnProperty.call(CDN_FILES, url) : '**/*';
  await context.route(routed, async (route) => {
    const url = route.request().url();
    if (isLoopback(url)) {
      await route.continue();
    } else if (options.cdnOffline && Object.prototype.hasOwnProperty.call(CDN_FILES, url)) {
      // A network without internet access
      await route.abort('internetdisconnected');
    } else if (Object.prototype.hasOwnProperty.call(CDN_FILES, url)) {
      cdnServed.push(url);
      const body = cdnOverrides[url] || fs.readFileSync(CDN_FILES[url]);
      await route.fulfill({
        status: 200,
        // What the content networks send; without it a crossorigin="anonymous" script fails CORS
        headers: { 'content-type': 'application/javascript; charset=utf-8', 'access-control-allow-origin': '*' },
        body,
      });
    } else {
      blocked.push(url);
      console.log(`[browser] aborted outside request: ${url}`);
      await route.abort('blockedbyclient');
    }
  });

  return {
    context,
    blocked,
    cdnServed,
    async close() {
      await context.close();
      fs.rmSync(userDataDir, { recursive: true, force: true });
    },
  };
}

// Records what a page says: console messages (type and text), alerts, uncaught errors.
function watchPage(page) {
  const record = { console: [], alerts: [], errors: [] };
  page.on('console', (message) => record.console.push({ type: message.type(), text: message.text() }));
  page.on('pageerror', (error) => record.errors.push(String(error)));
  page.on('dialog', async (dialog) => {
    record.alerts.push(dialog.message());
    await dialog.dismiss();
  });
  return record;
}

module.exports = { CDN_FILES, CHROMIUM_FLAGS, NODE_MODULES, findChromium, launchBrowser, watchPage };

// Polls `condition` (a function run in Node) until it holds; fails after `timeoutMs`.
async function waitUntil(condition, what, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  while (!condition()) {
    if (Date.now() > deadline) {
      throw new Error(`Timed out waiting for ${what}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

module.exports.waitUntil = waitUntil;
