// The viewer page: its markup, the layout of the three canvases, and the integrity of its third-party scripts.
'use strict';

const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { CDN_FILES, launchBrowser, waitUntil, watchPage } = require('../lib/browser');
const { startStaticServer, WEB } = require('../lib/static-server');

const JQUERY_URL = 'https://code.jquery.com/jquery-3.4.1.min.js';
const AXIOS_URL = 'https://cdn.jsdelivr.net/npm/axios@0.19.0/dist/axios.min.js';
const LOCAL_JQUERY = '/krale-halvorin/libs/jquery-3.4.1.min.js';
const LOCAL_AXIOS = '/krale-halvorin/libs/axios-0.19.0.min.js';

let server;

before(async () => {
  server = await startStaticServer();
});

after(async () => {
  await server.close();
});

async function withBrowser(options, body) {
  const browser = await launchBrowser(options);
  try {
    await body(browser);
  } finally {
    await browser.close();
  }
}

async function openPage(browser, query = '?ctseries=A&rtdose=B&rtstruct=C') {
  const page = await browser.context.newPage();
  const record = watchPage(page);
  await page.goto(`${server.url}/krale-halvorin/index.html${query}`);
  await page.waitForLoadState('load');
  return { page, record };
}

describe('markup', () => {
  const bytes = fs.readFileSync(path.join(WEB, 'index.html'));

  it('is UTF-8 with a byte-order mark', () => {
    assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
    assert.doesNotThrow(() => new TextDecoder('utf-8', { fatal: true }).decode(bytes));
  });

  it('names its head as the server expects', async () => {
    await withBrowser({}, async (browser) => {
      const { page } = await openPage(browser);
      const head = await page.evaluate(() => ({
        title: document.querySelector('title').textContent, // document.title trims it
        lang: document.documentElement.lang,
        charset: document.characterSet,
        meta: [...document.querySelectorAll('meta')].map((m) => [
          m.getAttribute('name') || m.getAttribute('http-equiv') || 'charset', m.getAttribute('content')]),
        icon: document.querySelector('link[rel="icon"]').getAttribute('href'),
      }));
      assert.equal(head.title, 'Krale of Velkora Single Frame Viewer ');
      assert.equal(head.lang, 'en-us');
      assert.equal(head.charset, 'UTF-8');
      assert.deepEqual(head.meta, [
        ['charset', null],
        ['X-UA-Compatible', 'IE=edge, chrome=1'],
        ['viewport', 'width=device-width, initial-scale=1, maximum-scale=1, minimum-scale=1, user-scalable=no'],
        ['apple-mobile-web-app-capable', 'yes'],
        ['apple-mobile-web-app-status-bar-style', 'black-translucent'],
        ['HandheldFriendly', 'true'],
        ['viewport', 'width=device-width, initial-scale=1.0, maximum-scale=1.0, user-scalable=no'],
      ]);
      assert.equal(head.icon, 'data:;base64,iVBORw0KGgo=');
      await page.close();
    });
  });

  it('loads its scripts in order: jQuery, axios, the launcher', async () => {
    await withBrowser({}, async (browser) => {
      const { page } = await openPage(browser);
      // Only the page's own tags: the launcher appends the module loader as an inline script of its own,
      // as soon as its request is answered, which may well be before this runs
      const scripts = await page.evaluate(() =>
        [...document.querySelectorAll('body > script[src]')].map((s) => s.getAttribute('src')));
      assert.deepEqual(scripts, [JQUERY_URL, AXIOS_URL, 'HalvorinWasmApp.js']);
      await page.close();
    });
  });
});

describe('layout', () => {
  it('fills the window with three canvases and no scroll bars', async () => {
    await withBrowser({}, async (browser) => {
      const { page } = await openPage(browser);
      const layout = await page.evaluate(() => {
        const canvases = {};
        for (const id of ['Halvorin_Axial', 'Halvorin_Coronal', 'Halvorin_Sagittal']) {
          const element = document.getElementById(id);
          const box = element.getBoundingClientRect();
          canvases[id] = {
            box: [box.left, box.top, box.width, box.height],
            position: getComputedStyle(element).position,
            background: getComputedStyle(element).backgroundColor,
            contextMenu: element.getAttribute('oncontextmenu'),
          };
        }
        const body = getComputedStyle(document.body);
        return {
          canvases,
          body: [body.margin, body.borderWidth, body.overflow, body.display],
          scrolls: document.documentElement.scrollHeight > window.innerHeight ||
            document.documentElement.scrollWidth > window.innerWidth,
        };
      });
      // The window is 1024 x 768
      assert.deepEqual(layout.canvases, {
        Halvorin_Axial: { box: [0, 0, 512, 768], position: 'absolute', background: 'rgb(255, 0, 0)', contextMenu: 'return false;' },
        Halvorin_Coronal: { box: [512, 0, 512, 384], position: 'absolute', background: 'rgb(0, 128, 0)', contextMenu: 'return false;' },
        Halvorin_Sagittal: { box: [512, 384, 512, 384], position: 'absolute', background: 'rgb(0, 0, 255)', contextMenu: 'return false;' },
      });
      assert.deepEqual(layout.body, ['0px', '0px', 'hidden', 'block']);
      assert.equal(layout.scrolls, false);
      await page.close();
    });
  });

  it('opens no context menu on a canvas', async () => {
    await withBrowser({}, async (browser) => {
      const { page } = await openPage(browser);
      const prevented = await page.evaluate(() =>
        ['Halvorin_Axial', 'Halvorin_Coronal', 'Halvorin_Sagittal'].map((id) => {
          const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
          document.getElementById(id).dispatchEvent(event);
          return event.defaultPrevented;
        }));
      assert.deepEqual(prevented, [true, true, true]);
      await page.close();
    });
  });
});

describe('third-party scripts', () => {
  it('carry the SHA-384 digest of the pinned published files, requested anonymously', async () => {
    await withBrowser({}, async (browser) => {
      const { page } = await openPage(browser);
      const tags = await page.evaluate(() =>
        [...document.querySelectorAll('script[src^="https:"]')].map((s) => ({
          src: s.getAttribute('src'), integrity: s.getAttribute('integrity'), crossorigin: s.getAttribute('crossorigin'),
        })));
      assert.equal(tags.length, 2);
      for (const tag of tags) {
        const digest = crypto.createHash('sha384').update(fs.readFileSync(CDN_FILES[tag.src])).digest('base64');
        assert.deepEqual(tag, { src: tag.src, integrity: `sha384-${digest}`, crossorigin: 'anonymous' });
      }
      await page.close();
    });
  });

  it('run in the browser with their integrity checks passing', async () => {
    await withBrowser({}, async (browser) => {
      const { page, record } = await openPage(browser);
      await page.waitForFunction(() => (window.fakeModuleCalls || []).some((c) => c.call === 'Initialize'));
      const loaded = await page.evaluate(() => ({
        jquery: window.jQuery && window.jQuery.fn.jquery,
        axios: typeof window.axios === 'function' && typeof window.axios.get === 'function',
      }));
      assert.deepEqual(loaded, { jquery: '3.4.1', axios: true });
      assert.deepEqual(browser.cdnServed.sort(), [AXIOS_URL, JQUERY_URL].sort());
      assert.deepEqual(record.console.filter((m) => m.type === 'error'), []);
      assert.deepEqual(browser.blocked, []);
      await page.close();
    });
  });

  it('an altered axios is refused; the page runs the plug-in\'s copy instead and starts the module', async () => {
    const altered = Buffer.concat([fs.readFileSync(CDN_FILES[AXIOS_URL]), Buffer.from('\n;window.altered=true;\n')]);
    await withBrowser({ cdnOverrides: { [AXIOS_URL]: altered } }, async (browser) => {
      const before = server.requests.length;
      const { page, record } = await openPage(browser);
      await page.waitForFunction(() => (window.fakeModuleCalls || []).some((c) => c.call === 'Initialize'));
      assert.deepEqual(await page.evaluate(() => [typeof window.axios, window.altered]), ['function', undefined]);
      assert.ok(record.console.some((m) => m.type === 'error' && /integrity/i.test(m.text)),
        JSON.stringify(record.console));
      const fetched = server.requests.slice(before).filter((r) => r.includes('/libs/'));
      assert.deepEqual(fetched, [`GET ${LOCAL_AXIOS}`]);
      assert.deepEqual(record.alerts, []);
      await page.close();
    });
  });

  it('an altered jQuery is refused; the page runs the plug-in\'s copy instead', async () => {
    const altered = Buffer.concat([fs.readFileSync(CDN_FILES[JQUERY_URL]), Buffer.from('\n;window.altered=true;\n')]);
    await withBrowser({ cdnOverrides: { [JQUERY_URL]: altered } }, async (browser) => {
      const { page, record } = await openPage(browser);
      await page.waitForFunction(() => (window.fakeModuleCalls || []).some((c) => c.call === 'Initialize'));
      assert.deepEqual(await page.evaluate(() => [window.jQuery && window.jQuery.fn.jquery, window.altered]),
        ['3.4.1', undefined]);
      assert.ok(record.console.some((m) => m.type === 'error' && /integrity/i.test(m.text)),
        JSON.stringify(record.console));
      assert.deepEqual(record.alerts, []);
      await page.close();
    });
  });

  it('without internet, the page runs the plug-in\'s copies and starts the module', async () => {
    await withBrowser({ cdnOffline: true }, async (browser) => {
      const before = server.requests.length;
      const { page, record } = await openPage(browser);
      await page.waitForFunction(() => (window.fakeModuleCalls || []).some((c) => c.call === 'Initialize'));
      const loaded = await page.evaluate(() => ({
        jquery: window.jQuery && window.jQuery.fn.jquery,
        axios: typeof window.axios === 'function' && typeof window.axios.get === 'function',
      }));
      assert.deepEqual(loaded, { jquery: '3.4.1', axios: true });
      // (The browser fetches both at once: in either order.)
      const fetched = server.requests.slice(before).filter((r) => r.includes('/libs/')).sort();
      assert.deepEqual(fetched, [`GET ${LOCAL_AXIOS}`, `GET ${LOCAL_JQUERY}`]);
      assert.deepEqual(record.alerts, []);
      await page.close();
    });
  });

  it('without internet nor the plug-in\'s copies, the alert names both scripts and all their addresses', async () => {
    const bare = await startStaticServer({ missing: [LOCAL_JQUERY, LOCAL_AXIOS] });
    try {
      await withBrowser({ cdnOffline: true }, async (browser) => {
        const page = await browser.context.newPage();
        const record = watchPage(page);
        await page.goto(`${bare.url}/krale-halvorin/index.html?ctseries=A`);
        await waitUntil(() => record.alerts.length > 0, 'an alert');
        const local = (file) => `${bare.url}${file}`;
        assert.deepEqual(record.alerts, [
          `The viewer cannot start: this computer cannot load jQuery (${JQUERY_URL} or ${local(LOCAL_JQUERY)}) and ` +
            `axios (${AXIOS_URL} or ${local(LOCAL_AXIOS)}) from the internet nor from the server (a network without ` +
            'internet access and a server without the viewer\'s copies, or a proxy that alters them)']);
        assert.equal(await page.evaluate(() => window.fakeModuleCalls), undefined);
        await page.close();
      });
    } finally {
      await bare.close();
    }
  });
});
