// The oracle in Chromium, through the development server: a test module built from the viewer's
// library (viewer/tests/browser/OracleTestModule.cpp) runs the real loaders context (fetch API,
// scheduler) and reports each answer; the test compares it with what the server serves, and holds
// requests on the wire to count how many the scheduler lets run at once.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const { after, before, describe, it } = require('node:test');
const { launchBrowser, waitUntil, watchPage } = require('../lib/browser');
const { devServerSettings, getJson, startDevServer } = require('../lib/devserver');

const MODULE = process.env.KRALE_ORACLE_MODULE || '';
const settings = devServerSettings();
const missing = [...settings.missing, ...(fs.existsSync(MODULE) ? [] : ['KRALE_ORACLE_MODULE'])];
const skip = missing.length > 0 && !process.env.KRALE_REQUIRE_DEVSERVER ? `set ${missing.join(', ')}` : false;

const ERROR_NETWORK_PROTOCOL = 9;
const PIXEL_FORMAT = { Grayscale8: 3, Grayscale16: 4, SignedGrayscale16: 5 };

// The page lives on the server's origin, one folder down, so that the REST root ".." is the server.
const PAGE = `<!DOCTYPE html>
<html><body>
<script>
  window.answers = {};
  var Module = {
    onRuntimeInitialized: function () { window.moduleReady = true; },
    onOracleAnswer: function (id, json) { window.answers[id] = JSON.parse(json); },
  };
</script>
<script src="OracleTestModule.js"></script>
</body></html>`;

// GET with headers; resolves to { status, headers, body (Buffer) }.
function get(url, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get(url, { headers, agent: false }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }));
    }).on('error', reject);
  });
}

// The gray samples of a PAM (one 16-bit sample per pixel, most significant byte first).
function readPam(body, signed) {
  const end = body.indexOf('ENDHDR\n');
  const header = body.subarray(0, end).toString('latin1');
  const field = (name) => Number(new RegExp(`^${name} (\\d+)$`, 'm').exec(header)[1]);
  const width = field('WIDTH');
  const height = field('HEIGHT');
  assert.equal(field('DEPTH'), 1);
  const start = end + 'ENDHDR\n'.length;
  const values = [];
  for (let i = 0; i < width * height; i++) {
    values.push(signed ? body.readInt16BE(start + 2 * i) : body.readUInt16BE(start + 2 * i));
  }
  return { width, height, values };
}

function tagValue(tags, tag) {
  return tags[tag] ? tags[tag].Value : undefined;
}

describe('the oracle on the development server', { skip }, () => {
  let server;
  let browser;
  let instances;

  before(async () => {
    server = await startDevServer();
    browser = await launchBrowser();
    const seriesIds = await getJson(`${server.url}/series`);
    const all = await Promise.all(seriesIds.map((id) => getJson(`${server.url}/series/${id}`)));
    const ct = all.find((s) => s.MainDicomTags.Modality === 'CT');
    assert.ok(ct && ct.Instances.length >= 10, 'the study has a CT series of at least 10 slices');
    instances = ct.Instances;
  });

  after(async () => {
    if (browser) await browser.close();
    if (server) await server.stop();
  });

  // A page running the test module with the given limits; `held` collects the requests that
  // `hold` (a function of the URL) says to keep on the wire until the test lets them go.
  async function openPage(limits, hold = () => false) {
    const page = await browser.context.newPage();
    const record = watchPage(page);
    const held = [];
    await page.route((url) => url.pathname.startsWith('/oracle-test/'), async (route) => {
      const name = new URL(route.request().url()).pathname.slice('/oracle-test/'.length);
      const files = {
        'index.html': [PAGE, 'text/html'],
        'OracleTestModule.js': [fs.readFileSync(MODULE), 'application/javascript'],
        'OracleTestModule.wasm': [fs.readFileSync(MODULE.replace(/\.js$/, '.wasm')), 'application/wasm'],
      };
      const file = files[name];
      await (file ? route.fulfill({ status: 200, contentType: file[1], body: file[0] }) : route.abort());
    });
    await page.route((url) => hold(url), (route) => { held.push(route); });
    await page.goto(`${server.url}/oracle-test/index.html`);
    await page.waitForFunction(() => window.moduleReady === true);
    const failed = await page.evaluate((l) => Module.ccall('Setup', 'number',
      ['string', 'number', 'number', 'number'], ['..', l[0], l[1], l[2]]), limits);
    assert.equal(failed, 0);
    return { page, record, held };
  }

  async function schedule(page, name, args) {
    const types = args.map((a) => (typeof a === 'string' ? 'string' : 'number'));
    const failed = await page.evaluate(([n, t, a]) => Module.ccall(n, 'number', t, a), [name, types, args]);
    assert.equal(failed, 0, `${name} ${JSON.stringify(args)}`);
  }

  async function answerOf(page, id) {
    await page.waitForFunction((i) => window.answers[i] !== undefined, id, { timeout: 20000 });
    return page.evaluate((i) => window.answers[i], id);
  }

  it('delivers a tags document, a PAM slice and a JPEG preview as their success messages', async () => {
    const { page, record } = await openPage([1, 4, 1]);
    const id = instances[Math.floor(instances.length / 2)];
    const tags = await getJson(`${server.url}/instances/${id}/tags`);
    const signed = tagValue(tags, '0028,0103') === '1';
    const format = signed ? PIXEL_FORMAT.SignedGrayscale16 : PIXEL_FORMAT.Grayscale16;

    await schedule(page, 'ScheduleRest', [1, `/instances/${id}/tags`, 0]);
    await schedule(page, 'ScheduleImage', [2, id, format, -100]);
    await schedule(page, 'ScheduleJpeg', [3, id, 50, PIXEL_FORMAT.SignedGrayscale16, -100]);

    const rest = await answerOf(page, 1);
    assert.equal(rest.kind, 'rest');
    assert.equal(rest.members, Object.keys(tags).length);
    assert.match(rest.headers['content-type'] || rest.headers['Content-Type'], /^application\/json/);

    // The very pixels the server sends, read here from its PAM.
    const image = await answerOf(page, 2);
    assert.equal(image.kind, 'image', JSON.stringify(image));
    assert.equal(image.mime, 'image/x-portable-arbitrarymap');
    const suffix = signed ? 'image-int16' : 'image-uint16';
    const pam = readPam((await get(`${server.url}/instances/${id}/${suffix}`,
      { accept: 'image/x-portable-arbitrarymap' })).body, signed);
    assert.equal(image.width, pam.width);
    assert.equal(image.height, pam.height);
    assert.equal(image.width, Number(tagValue(tags, '0028,0011')));
    assert.equal(image.format, format);
    assert.equal(image.sum, pam.values.reduce((a, b) => a + b, 0));
    assert.equal(image.min, pam.values.reduce((a, b) => Math.min(a, b)));
    assert.equal(image.max, pam.values.reduce((a, b) => Math.max(a, b)));
    const middle = pam.values.slice((pam.height >> 1) * pam.width, ((pam.height >> 1) + 1) * pam.width);
    assert.deepEqual(image.middleRow, middle);

    // The preview stretched back onto the plug-in's range: each value is the browser's own decode of
    // the same JPEG mapped linearly from [0, 255] onto [low, high], to within one gray level.
    const jpeg = await answerOf(page, 3);
    assert.equal(jpeg.kind, 'jpeg', JSON.stringify(jpeg));
    assert.equal(jpeg.format, PIXEL_FORMAT.SignedGrayscale16);
    const preview = JSON.parse((await get(`${server.url}/web-viewer/instances/jpeg50-${id}_0`)).body).Velkora;
    assert.equal(preview.Stretched, true);
    assert.equal(jpeg.width, preview.Width);
    assert.equal(jpeg.height, preview.Height);
    assert.ok(jpeg.min >= preview.StretchLow && jpeg.max <= preview.StretchHigh);
    const grays = await page.evaluate(async (data) => {
      const img = new Image();
      img.src = `data:image/jpeg;base64,${data}`;
      await img.decode();
      const canvas = document.createElement('canvas');
      canvas.width = img.width;
      canvas.height = img.height;
      const context = canvas.getContext('2d');
      context.drawImage(img, 0, 0);
      const row = context.getImageData(0, img.height >> 1, img.width, 1).data;
      return Array.from({ length: img.width }, (_, x) => row[4 * x]);
    }, preview.PixelData);
    const scale = (preview.StretchHigh - preview.StretchLow) / 255;
    grays.forEach((g, x) => {
      const expected = preview.StretchLow + g * scale;
      assert.ok(Math.abs(jpeg.middleRow[x] - expected) <= scale + 1,
        `x = ${x}: ${jpeg.middleRow[x]} for gray ${g}, expected about ${expected}`);
    });
    assert.deepEqual(record.errors, []);
    // The REST command's "Accept-Encoding" is the browser's to set: the oracle must not try.
    assert.ok(!record.console.some((m) => /unsafe header/i.test(m.text)), JSON.stringify(record.console));
    await page.close();
  });

  it('turns a 404 into an exception message of ErrorCode_NetworkProtocol, and answers a sleep', async () => {
    const { page } = await openPage([1, 4, 1]);
    await schedule(page, 'ScheduleRest', [1, '/instances/no-such-instance/tags', 0]);
    const failure = await answerOf(page, 1);
    assert.equal(failure.kind, 'exception');
    assert.equal(failure.code, ERROR_NETWORK_PROTOCOL);

    const start = Date.now();
    await schedule(page, 'ScheduleSleep', [2, 300]);
    assert.equal((await answerOf(page, 2)).kind, 'timeout');
    assert.ok(Date.now() - start >= 250, 'the timeout waited');
    await page.close();
  });

  // Schedules `count` tag requests at `priority` and lets them go one by one: at every moment the
  // number on the wire is that of the free slots, never more.
  async function countInFlight(priority, count, expected) {
    const { page, held } = await openPage([1, 4, 1], (url) => /^\/instances\/[^/]+\/tags$/.test(url.pathname));
    for (let i = 0; i < count; i++) {
      await schedule(page, 'ScheduleRest', [i, `/instances/${instances[i]}/tags`, priority]);
    }
    let released = 0;
    while (released < count) {
      const waiting = Math.min(expected, count - released);
      await waitUntil(() => held.length >= waiting, `${waiting} requests on the wire`);
      await new Promise((resolve) => setTimeout(resolve, 150)); // nothing more arrives
      assert.equal(held.length, waiting, `requests on the wire after ${released} answers`);
      await held.shift().continue();
      released++;
    }
    for (let i = 0; i < count; i++) {
      assert.equal((await answerOf(page, i)).kind, 'rest');
    }
    await page.close();
  }

  it('keeps at most 5 standard requests on the wire (4 slots and the low one)', () => countInFlight(0, 9, 5));

  it('keeps at most 6 high-priority requests on the wire (every slot)', () => countInFlight(-100, 8, 6));

  it('keeps at most 1 low-priority request on the wire', () => countInFlight(500, 3, 1));
});
