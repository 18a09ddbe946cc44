// End to end on the development server: the plug-in's routes, the explorer's button and the real viewer
// module started by the page, on the DICOM folder that KRALE_TEST_DICOM names.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { after, before, describe, it } = require('node:test');
const { CDN_FILES, launchBrowser, waitUntil, watchPage } = require('../lib/browser');
const { nextFrames, readCanvases } = require('../lib/viewer-canvases');
const { devServerSettings, findStudy, getJson, request, startDevServer } = require('../lib/devserver');
const { WEB } = require('../lib/static-server');

const JQUERY_URL = 'https://code.jquery.com/jquery-3.4.1.min.js';
const AXIOS_URL = 'https://cdn.jsdelivr.net/npm/axios@0.19.0/dist/axios.min.js';

const settings = devServerSettings();
// Under CTest a missing server is a failure; run by hand without one, the file is skipped.
const skip = settings.missing.length > 0 && !process.env.KRALE_REQUIRE_DEVSERVER
  ? `set ${settings.missing.join(', ')}` : false;

// Goes to the series page as a user does: the patient, its study, then the CT series in the study's list.
async function openSeriesPage(page, url, modality) {
  await page.goto(`${url}/app/explorer.html`);
  await page.locator('#patients-list a').first().click();
  await page.locator('#patient-studies a').first().click();
  await page.locator('#study-series a').filter({ hasText: new RegExp(`^${modality}\\b`) }).first().click();
  await page.waitForFunction(() => jQuery.mobile.activePage.attr('id') === 'series');
}

describe('with the development server', { skip }, () => {
  let server;
  let browser;
  let ids;

  before(async () => {
    server = await startDevServer();
    browser = await launchBrowser();
    ids = await findStudy(server.url);
  });

  after(async () => {
    if (browser) await browser.close();
    if (server) await server.stop();
  });

  it('serves the six files with their types, the web files byte for byte, GET only', async () => {
    const routes = [
      // The development server names the charset of text types.
      ['index.html', 'text/html; charset=utf-8', fs.readFileSync(path.join(WEB, 'index.html'))],
      ['HalvorinWasmApp.js', 'application/javascript; charset=utf-8', fs.readFileSync(path.join(WEB, 'HalvorinWasmApp.js'))],
      ['HalvorinWasm.js', 'application/javascript; charset=utf-8', null],
      ['HalvorinWasm.wasm', 'application/wasm', null],
      // The page's third-party scripts, for a network without internet: the published npm files.
      ['libs/jquery-3.4.1.min.js', 'application/javascript; charset=utf-8', fs.readFileSync(CDN_FILES[JQUERY_URL])],
      ['libs/axios-0.19.0.min.js', 'application/javascript; charset=utf-8', fs.readFileSync(CDN_FILES[AXIOS_URL])],
    ];
    for (const [file, type, bytes] of routes) {
      const answer = await request(`${server.url}/krale-halvorin/${file}`);
      assert.equal(answer.status, 200, file);
      assert.equal(answer.headers['content-type'], type, file);
      if (bytes !== null) {
        assert.ok(answer.body.equals(bytes), `${file} is served as committed`);
      }
      const post = await request(`${server.url}/krale-halvorin/${file}`, 'POST');
      assert.equal(post.status, 405, file);
      assert.equal(post.headers.allow, 'GET', file);
    }
  });

  it('serves the module gzipped to a client that asks, and answers its validator with 304', async () => {
    const url = `${server.url}/krale-halvorin/HalvorinWasm.wasm`;
    const plain = await request(url);
    const zipped = await request(url, 'GET', { 'Accept-Encoding': 'gzip' });
    assert.equal(plain.headers['content-encoding'], undefined);
    assert.equal(zipped.headers['content-encoding'], 'gzip');
    assert.ok(zipped.body.length < plain.body.length * 0.7, `${zipped.body.length} of ${plain.body.length} bytes`);
    assert.ok(zlib.gunzipSync(zipped.body).equals(plain.body));
    const etag = zipped.headers.etag;
    assert.ok(etag, 'a validator');
    assert.equal(plain.headers.etag, etag, 'one validator for both encodings');
    const again = await request(url, 'GET', { 'Accept-Encoding': 'gzip', 'If-None-Match': etag });
    assert.equal(again.status, 304);
    assert.equal(again.body.length, 0);
  });

  it('after a reload the cached module starts again', async () => {
    const page = await browser.context.newPage();
    const record = watchPage(page);
    const open = `${server.url}/krale-halvorin/index.html?ctseries=${ids.ct}&rtdose=${ids.rtdose}` +
      `&rtstruct=${ids.rtstruct}&loglevel=info`;
    const isModule = (response) => response.url().endsWith('/krale-halvorin/HalvorinWasm.wasm');
    const first = page.waitForResponse(isModule);
    await page.goto(open);
    const etag = (await first).headers().etag;
    assert.equal((await first).headers()['content-encoding'], 'gzip');
    await waitUntil(() => record.console.some((m) => /About to load:/.test(m.text)), 'the module to start', 30000);
    const second = page.waitForResponse(isModule);
    await page.reload();
    // Chromium revalidates the cached module with its ETag (the server's 304 is tested above) and
    // shows the cached answer, headers included.
    assert.ok([200, 304].includes((await second).status()), `HTTP ${(await second).status()}`);
    assert.equal((await second).headers().etag, etag, 'the same module');
    await waitUntil(() => record.console.filter((m) => /About to load:/.test(m.text)).length >= 2,
      'the module to start again', 30000);
    assert.deepEqual(record.alerts, []);
    await page.close();
  });

  it('the series page has the button, in the delete button\'s list, and it opens the viewer', async () => {
    const page = await browser.context.newPage();
    const record = watchPage(page);
    await openSeriesPage(page, server.url, 'CT');
    assert.equal(await page.evaluate(() => jQuery.mobile.pageData.uuid), ids.ct);
    const place = await page.evaluate(() => {
      const found = [...document.querySelectorAll('#series a')].filter((a) => a.textContent.trim() ===
        'Krale MPR RT Sample Viewer');
      const group = document.getElementById('series-delete').parentElement.parentElement;
      return { count: found.length, beforeDeleteGroup: found.length === 1 && found[0].nextElementSibling === group };
    });
    assert.deepEqual(place, { count: 1, beforeDeleteGroup: true });

    const popupOpened = page.waitForEvent('popup');
    await page.getByText('Krale MPR RT Sample Viewer').click();
    const viewer = await popupOpened;
    const viewerRecord = watchPage(viewer);
    const expected = new URL(`${server.url}/krale-halvorin/index.html`);
    expected.search = `?ctseries=${ids.ct}&rtdose=${ids.rtdose}&rtstruct=${ids.rtstruct}`;
    assert.equal(viewer.url(), expected.href);
    assert.notEqual(ids.rtdose, null);
    assert.notEqual(ids.rtstruct, null);
    assert.deepEqual(record.errors, []);

    // The whole study opens in the page: the CT in full quality, the dose and the structures.
    const logged = (pattern) => viewerRecord.console.some((m) => pattern.test(m.text));
    await waitUntil(() => logged(/The CT is loaded in full quality/) && logged(/Dose colour range/) &&
      logged(/The structures are ready/), 'the CT, the dose and the structures', 120000);
    await nextFrames(viewer);
    assert.ok(!logged(/KraleException/), 'no KraleException');
    assert.deepEqual(viewerRecord.errors, []);
    // Grey CT everywhere; somewhere the dose's warm wash (red above green above blue) and the
    // structures' lines in other colours.
    const canvases = await readCanvases(viewer);
    const share = (canvas, test) => {
      let n = 0;
      for (let o = 0; o < canvas.rgba.length; o += 4) {
        if (test(canvas.rgba[o], canvas.rgba[o + 1], canvas.rgba[o + 2])) n++;
      }
      return n / (canvas.rgba.length / 4);
    };
    // (Near grey: a low dose tints the CT only slightly.)
    const greyish = (r, g, b) => r > 40 && Math.abs(r - g) <= 12 && Math.abs(g - b) <= 12;
    for (const canvas of canvases) {
      assert.ok(share(canvas, greyish) > 0.02, `${canvas.id}: CT (${share(canvas, greyish)})`);
    }
    const warm = (r, g, b) => r > g + 30 && g >= b;
    assert.ok(canvases.some((c) => share(c, warm) > 0.001), 'the dose somewhere');
    const drawnColours = new Set();
    for (const canvas of canvases) {
      for (let o = 0; o < canvas.rgba.length; o += 4) {
        const [r, g, b] = [canvas.rgba[o], canvas.rgba[o + 1], canvas.rgba[o + 2]];
        if (Math.max(r, g, b) - Math.min(r, g, b) > 60) drawnColours.add(`${r >> 5},${g >> 5},${b >> 5}`);
      }
    }
    assert.ok(drawnColours.size >= 4, `only ${drawnColours.size} colours drawn`);
    await viewer.close();
    await page.close();
  });

  it('the page starts the real module with the URL\'s arguments', async () => {
    const page = await browser.context.newPage();
    const record = watchPage(page);
    const wasm = page.waitForResponse((response) => response.url().endsWith('/krale-halvorin/HalvorinWasm.wasm'));
    await page.goto(`${server.url}/krale-halvorin/index.html?ctseries=${ids.ct}&rtdose=${ids.rtdose}` +
      `&rtstruct=${ids.rtstruct}&loglevel=info`);
    assert.equal((await wasm).headers()['content-type'], 'application/wasm');

    const logged = (pattern) => record.console.some((m) => pattern.test(m.text));
    await waitUntil(() => logged(/About to load:/), 'the module to start loading', 30000);
    assert.ok(logged(/Initializing native Krale/));
    for (const [key, value] of [['ctseries', ids.ct], ['rtdose', ids.rtdose], ['rtstruct', ids.rtstruct]]) {
      assert.ok(logged(new RegExp(`Received GET argument: \\[${key}\\] = \\[${value}\\]`)), key);
    }
    assert.deepEqual(record.alerts, []);
    assert.deepEqual(record.errors, []);
    assert.deepEqual(browser.blocked, []);
    await page.close();
  });

  it('without internet, the explorer and the viewer start from the server alone and draw the CT', async () => {
    const offline = await launchBrowser({ cdnOffline: true });
    try {
      const page = await offline.context.newPage();
      const record = watchPage(page);
      await openSeriesPage(page, server.url, 'CT');
      const popupOpened = page.waitForEvent('popup');
      await page.getByText('Krale MPR RT Sample Viewer').click();
      const viewer = await popupOpened;
      const viewerRecord = watchPage(viewer);
      const logged = (pattern) => viewerRecord.console.some((m) => pattern.test(m.text));
      await waitUntil(() => logged(/The CT is loaded in full quality/), 'the CT', 120000);
      await nextFrames(viewer);
      const [axial] = await readCanvases(viewer);
      // (Near grey, as above: the dose tints the CT.)
      let grey = 0;
      for (let o = 0; o < axial.rgba.length; o += 4) {
        const [r, g, b] = [axial.rgba[o], axial.rgba[o + 1], axial.rgba[o + 2]];
        if (r > 40 && Math.abs(r - g) <= 12 && Math.abs(g - b) <= 12) grey++;
      }
      assert.ok(grey / (axial.rgba.length / 4) > 0.02, `the axial CT (${grey} grey pixels)`);
      assert.deepEqual(viewerRecord.alerts, []);
      assert.deepEqual(record.errors, []);
      // Nothing but the two content networks' scripts asked for the internet.
      assert.deepEqual([...new Set(offline.blocked)].sort(), []);
      await viewer.close();
      await page.close();
    } finally {
      await offline.close();
    }
  });

  it('a missing ctseries makes the module report a failure to the page', async () => {
    const page = await browser.context.newPage();
    const record = watchPage(page);
    await page.goto(`${server.url}/krale-halvorin/index.html?rtdose=${ids.rtdose}&rtstruct=${ids.rtstruct}`);
    await waitUntil(() => record.alerts.length > 0, 'the module\'s failure', 30000);
    assert.equal(record.alerts.length, 1);
    assert.match(record.alerts[0], /exception was caught/i);
    const assertion = 'Assertion failed. Condition = "HasArgument("ctseries")"';
    assert.ok(record.console.some((m) => m.type === 'error' && m.text.includes(assertion)),
      JSON.stringify(record.console));
    await page.close();
  });

  it('a missing rtstruct opens the CT and the dose, and the overlay says there is no structure set', async () => {
    const page = await browser.context.newPage();
    const record = watchPage(page);
    await page.goto(`${server.url}/krale-halvorin/index.html?ctseries=${ids.ct}&rtdose=${ids.rtdose}&loglevel=trace`);
    const said = (text) => record.console.some((m) => m.text.endsWith(`Overlay of Halvorin_Axial: ${text}`));
    await waitUntil(() => said('Structures : no structure set in this study') && record.console.some((m) =>
      /Overlay of Halvorin_Axial: CT : \d+ slices$/.test(m.text)), 'the CT alone, stated', 30000);
    assert.deepEqual(record.alerts, []);
    await page.close();
  });
});
