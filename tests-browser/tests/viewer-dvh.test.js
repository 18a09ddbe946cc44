// The dose-volume histograms on the real viewer page, through the development server on
// KRALE_TEST_DICOM: the table holds one row per ROI with closed planar contours, in doses that keep
// their order and stay below the dose grid's maximum (read from the RT dose's own pixels), the
// benchmark phantoms' rows within the tolerances of their analytical values, the page keeps painting
// frames while the histograms are computed, and the panel plots, reads and exports them.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { launchBrowser, waitUntil, watchPage } = require('../lib/browser');
const { devServerSettings, findStudy, getJson, request, startDevServer } = require('../lib/devserver');
const { nextFrames } = require('../lib/viewer-canvases');

const settings = devServerSettings();
const skip = settings.missing.length > 0 && !process.env.KRALE_REQUIRE_DEVSERVER
  ? `set ${settings.missing.join(', ')}` : false;

const COLUMNS = ['Structure', 'Volume (cc)', 'Dmin (Gy)', 'Dmean (Gy)', 'Dmax (Gy)', 'D99 (Gy)', 'D95 (Gy)',
  'D5 (Gy)', 'D1 (Gy)'];

// The analytical values of the benchmark phantoms (Nelms et al., Med. Phys. 42(8), 2015; the cone's
// from its closed form), and the tolerances: volume 2 %, Dmin and Dmax 3 %, Dmean 1 %, Dx 2 %.
const EXPECTED = {
  Sphere_30_0: [7.238, 4.00, 16.00, 28.00, 5.41, 7.245, 24.75, 26.585],
  Cone_10_X05Z05: [3.619, 4.5, 16.5, 28.5, 6.711, 8.796, 24.204, 26.289],
};
const TOLERANCES = [0.02, 0.03, 0.01, 0.03, 0.02, 0.02, 0.02, 0.02];

const items = (tags, tag) => (tags[tag] && Array.isArray(tags[tag].Value) ? tags[tag].Value : []);
const text = (tags, tag) => (tags[tag] && typeof tags[tag].Value === 'string' ? tags[tag].Value : null);

// The names of the ROIs that have a closed planar contour of three points at least, in the order
// of the ROI Contour Sequence, each named by its ROI number.
async function contouredRois(url, id) {
  const tags = await getJson(`${url}/instances/${id}/tags?ignore-length=3006-0050`);
  const names = {};
  for (const roi of items(tags, '3006,0020')) {
    names[(text(roi, '3006,0022') || '').trim()] = (text(roi, '3006,0026') || '').trim();
  }
  return items(tags, '3006,0039').filter((roi) => items(roi, '3006,0040').some((c) =>
    (text(c, '3006,0042') || '').trim() === 'CLOSED_PLANAR' && Number(text(c, '3006,0046')) >= 3))
    .map((roi) => names[(text(roi, '3006,0084') || '').trim()]);
}

// The largest dose of the grid: its largest stored value times its dose grid scaling.
async function doseMaximum(url, id) {
  const tags = await getJson(`${url}/instances/${id}/tags`);
  const scaling = Number(text(tags, '3004,000e'));
  const bits = Number(text(tags, '0028,0100'));
  const raw = (await request(`${url}/instances/${id}/content/7fe0,0010/0`)).body;
  let largest = 0;
  for (let i = 0; i + bits / 8 <= raw.length; i += bits / 8) {
    largest = Math.max(largest, bits === 32 ? raw.readUInt32LE(i) : raw.readUInt16LE(i));
  }
  return largest * scaling;
}

describe('the dose-volume histograms on the viewer page', { skip }, () => {
  let server;
  let browser;
  let page;
  let record;
  let ids;
  let rows;
  let frames;

  before(async () => {
    server = await startDevServer();
    browser = await launchBrowser();
    ids = await findStudy(server.url);
    assert.ok(ids.rtdose && ids.rtstruct, 'the study holds an RT dose and an RT structure set');
    page = await browser.context.newPage();
    record = watchPage(page);
    // The page's painted frames and its DVH events, timed from the page's start.
    await page.addInitScript(() => {
      // The moment each frame's callbacks ran (not the frame's own time stamp, which a late
      // frame dates back).
      window.kraleFrames = [];
      const count = () => {
        window.kraleFrames.push(performance.now());
        requestAnimationFrame(count);
      };
      requestAnimationFrame(count);
      window.kraleDvh = { progress: [] };
      window.addEventListener('DvhProgress', () => window.kraleDvh.progress.push(performance.now()));
      window.addEventListener('DvhComputed', () => { window.kraleDvh.computed = performance.now(); });
    });
    const query = new URLSearchParams({ ctseries: ids.ct, rtdose: ids.rtdose, rtstruct: ids.rtstruct });
    await page.goto(`${server.url}/krale-halvorin/index.html?${query}`);
    await page.waitForSelector('#Halvorin_DVH_Table', { state: 'attached', timeout: 180000 });
    rows = await page.evaluate(() => [...document.querySelectorAll('#Halvorin_DVH_Table tr')].map((tr) =>
      [...tr.children].map((cell) => cell.textContent)));
    frames = await page.evaluate(() => {
      const { progress, computed } = window.kraleDvh;
      const start = progress[0];
      return {
        start, computed, events: progress.length,
        painted: window.kraleFrames.filter((t) => t >= start && t <= computed).length,
        timings: JSON.parse(Module.ccall('GetDvhTimings', 'string', [], [])),
      };
    });
    console.log(`DVHs: ${rows.length - 1} structures in ${(frames.computed - frames.start).toFixed(0)} ms ` +
      `after the first step, ${frames.painted} frames painted meanwhile, longest frame's work ` +
      `${frames.timings.longestTask.toFixed(1)} ms`);
  });

  after(async () => {
    if (browser) await browser.close();
    if (server) await server.stop();
  });

  it('lists every contoured ROI once, under the header, with doses in their order', async () => {
    assert.ok(!record.console.some((m) => /KraleException/.test(m.text)), 'no KraleException');
    assert.deepEqual(rows[0], COLUMNS);
    const expectedNames = await contouredRois(server.url, ids.rtstruct);
    assert.deepEqual(rows.slice(1).map((r) => r[0]), expectedNames);
    const maximum = await doseMaximum(server.url, ids.rtdose);
    for (const row of rows.slice(1)) {
      const [volume, dmin, dmean, dmax, d99, d95, d5, d1] = row.slice(1).map(Number);
      assert.ok(volume > 0, `${row[0]}: volume ${volume}`);
      assert.ok(dmin <= dmean && dmean <= dmax && dmax <= maximum + 0.001,
        `${row[0]}: Dmin ${dmin} <= Dmean ${dmean} <= Dmax ${dmax} <= ${maximum}`);
      assert.ok(d99 <= d95 && d95 <= d5 && d5 <= d1, `${row[0]}: D99 ${d99} <= D95 ${d95} <= D5 ${d5} <= D1 ${d1}`);
    }
  });

  it('reads the benchmark phantoms within the tolerances of their analytical values', (t) => {
    const phantoms = rows.slice(1).filter((r) => EXPECTED[r[0]]);
    if (phantoms.length === 0) {
      t.skip('no benchmark phantom in this study');
      return;
    }
    for (const row of phantoms) {
      const values = row.slice(1).map(Number);
      EXPECTED[row[0]].forEach((expected, m) => {
        assert.ok(Math.abs(values[m] - expected) <= TOLERANCES[m] * expected,
          `${row[0]} ${COLUMNS[m + 1]}: ${values[m]} for ${expected}`);
      });
    }
  });

  it('kept painting frames while the histograms were computed', () => {
    const elapsed = frames.computed - frames.start;
    assert.ok(frames.events >= 1, 'progress was reported');
    // Each report comes from a frame of its own (the first and the last may share theirs with
    // the count's callbacks either side); a frozen page would report once and paint nothing
    // until the end (allowing for a loaded machine, not for a freeze). A computation shorter than
    // a few frames, as one small structure's, need not have painted any.
    assert.ok(elapsed < 50 || frames.events >= 2, `${frames.events} reports in ${elapsed.toFixed(0)} ms`);
    assert.ok(frames.painted >= frames.events - 2 && frames.painted >= Math.floor(elapsed / 200),
      `${frames.painted} frames in ${elapsed.toFixed(0)} ms for ${frames.events} reports`);
  });

  it('opens the panel on the button, plots the curves in their colours, reads them under the mouse', async () => {
    const button = page.locator('#Halvorin_DVH_Button');
    assert.equal(await page.locator('#Halvorin_DVH_Panel').isVisible(), false);
    await button.click();
    assert.equal(await page.locator('#Halvorin_DVH_Panel').isVisible(), true);
    await nextFrames(page);
    const shot = path.join(os.tmpdir(), `krale-dvh-${path.basename(process.env.KRALE_TEST_DICOM || 'study')}.png`);
    await page.screenshot({ path: shot });
    console.log(`screenshot: ${shot}`);

    // Pixels of the first structure's colour on the plot, and none once it is hidden.
    const colourPixels = () => page.evaluate(() => {
      const plot = document.getElementById('Halvorin_DVH_Plot');
      const colour = document.querySelector('#Halvorin_DVH_Table tbody tr td').style.borderLeftColor
        .match(/\d+/g).map(Number);
      const data = plot.getContext('2d').getImageData(0, 0, plot.width, plot.height).data;
      let count = 0;
      for (let i = 0; i < data.length; i += 4) {
        if ([0, 1, 2].every((c) => Math.abs(data[i + c] - colour[c]) <= 8)) count++;
      }
      return count;
    });
    const shown = await colourPixels();
    assert.ok(shown > 100, `${shown} pixels of the first curve's colour`);

    const box = await page.locator('#Halvorin_DVH_Plot').boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    const readout = await page.locator('#Halvorin_DVH_Readout').textContent();
    assert.match(readout, /^.+: \d+\.\d\d Gy, \d+\.\d % of the volume$/);

    // The marker under the mouse goes with the mouse. Reading the canvas back turns it into a
    // canvas of the processor, whose lines are smoothed otherwise: counts agree to a part only.
    const near = (a, b) => Math.abs(a - b) <= 0.3 * b;
    await page.mouse.move(box.x - 20, box.y - 20);
    assert.equal(await page.locator('#Halvorin_DVH_Readout').textContent(), '');
    const again = await colourPixels();
    assert.ok(near(again, shown), `${again} pixels of the first curve's colour, ${shown} before`);

    const index = await page.evaluate(() => Number(document.querySelector('#Halvorin_DVH_Table tbody tr').dataset.index));
    await page.evaluate((i) => window.dispatchEvent(new CustomEvent('StructureVisibilityChanged',
      { detail: { index: i, visible: false } })), index);
    // Other structures may share the colour (three ROIs of the thorax do).
    const hidden = await colourPixels();
    assert.ok(rows.length > 2 || hidden === 0, `${hidden} pixels of a hidden curve's colour`);
    assert.ok(hidden < again, `hiding the curve leaves ${hidden} of ${again} pixels`);
    await page.evaluate((i) => HalvorinDvh.SetStructureVisible(i, true), index);
    const back = await colourPixels();
    assert.ok(near(back, again), `${back} pixels of the curve shown again, ${again} before`);
  });

  it('exports the table and the curves at 0.1 Gy as CSV', async () => {
    const download = async (id) => {
      const [file] = await Promise.all([page.waitForEvent('download'), page.locator(id).click()]);
      return fs.readFileSync(await file.path(), 'utf8');
    };
    const table = (await download('#Halvorin_DVH_ExportTable')).split('\r\n');
    assert.equal(table[0], COLUMNS.join(','));
    assert.equal(table.length - 2, rows.length - 1); // a line per structure, then the last line break
    const curves = (await download('#Halvorin_DVH_ExportCurves')).split('\r\n');
    assert.match(curves[0], /^Dose \(Gy\),/);
    assert.match(curves[1], /^0\.00,/);
    assert.match(curves[2], /^0\.10,/);
  });
});
