// Starts Debian's Chromium for the browser tests, with the network closed except for our own servers.
'use strict';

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
// answered from node_modules (or from `options.cdnOverrides`, URL to Buffer, to serve altered copies);
// every other request is aborted and recorded in `blocked`.
async function launchBrowser(options = {}) {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'krale-chromium-'));
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: findChromium(),
    headless: true,
    args: CHROMIUM_FLAGS,
    viewport: { width: 1024, height: 768 },
  });

  const blocked = [];
  const cdnServed = [];
  const cdnOverrides = options.cdnOverrides || {};

  await context.route('**/*', async (route) => {
    const url = route.request().url();
    if (isLoopback(url)) {
      await route.continue();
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
