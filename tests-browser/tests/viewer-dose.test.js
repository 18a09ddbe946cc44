// The RT dose on the real viewer page, through the development server on KRALE_TEST_DICOM: the
// dose loader's four requests leave in their order, and the coronal canvas through the target shows
// the dose's colour wash where the dose file holds a high dose and the CT's bare grey where it
// holds none.
'use strict';

const assert = require('node:assert/strict');
const { after, before, describe, it } = require('node:test');
const { launchBrowser, waitUntil, watchPage } = require('../lib/browser');
const { loadCtVolume, windowed } = require('../lib/ct-volume');
const { devServerSettings, findStudy, getJson, request, startDevServer } = require('../lib/devserver');
const { CANVASES, currentSlices, nextFrames, readCanvases, textureCoordinates } = require('../lib/viewer-canvases');

const settings = devServerSettings();
const skip = settings.missing.length > 0 && !process.env.KRALE_REQUIRE_DEVSERVER
  ? `set ${settings.missing.join(', ')}` : false;

const numbers = (text) => text.split('\\').map((v) => Number(v.trim()));

// The dose as the tests' own reference, read from the server's routes (whose pixels come from
// DCMTK): stored values on its grid, axial orientation, offsets relative to its position.
async function loadDose(url, id) {
  const tags = await getJson(`${url}/instances/${id}/tags`);
  const value = (tag) => tags[tag].Value;
  const offsets = numbers((await request(`${url}/instances/${id}/content/3004,000c`)).body.toString());
  const raw = (await request(`${url}/instances/${id}/content/7fe0,0010/0`)).body;
  const width = Number(value('0028,0011'));
  const height = Number(value('0028,0010'));
  const spacing = numbers(value('0028,0030'));
  const origin = numbers(value('0020,0032'));
  assert.equal(value('0020,0037').split('\\').map(Number).join(','), '1,0,0,0,1,0', 'an axial dose');
  assert.equal(value('0028,0100'), '32');
  const at = (i, j, k) => raw.readUInt32LE(4 * ((k * height + j) * width + i));
  let max = 0;
  for (let o = 0; o + 4 <= raw.length; o += 4) max = Math.max(max, raw.readUInt32LE(o));
  return {
    max, // the largest stored value of the whole dose
    // The largest stored value within `reach` voxels (and frames) of the patient point, and the
    // smallest; both null outside the grid.
    around(x, y, z, reach) {
      const i = Math.round((x - origin[0]) / spacing[1]);
      const j = Math.round((y - origin[1]) / spacing[0]);
      let k = -1;
      let best = Infinity;
      offsets.forEach((o, n) => {
        const d = Math.abs(origin[2] + o - z);
        if (d < best) { best = d; k = n; }
      });
      let high = -Infinity;
      let low = Infinity;
      for (let dk = -reach; dk <= reach; dk++) {
        for (let dj = -reach; dj <= reach; dj++) {
          for (let di = -reach; di <= reach; di++) {
            const [a, b, c] = [i + di, j + dj, k + dk];
            if (a < 0 || b < 0 || c < 0 || a >= width || b >= height || c >= offsets.length) {
              low = Math.min(low, 0);
              continue;
            }
            const v = at(a, b, c);
            high = Math.max(high, v);
            low = Math.min(low, v);
          }
        }
      }
      return high === -Infinity ? null : { high, low };
    },
  };
}

describe('the RT dose on the viewer page', { skip }, () => {
  let server;
  let browser;
  let page;
  let record;
  let ids;
  let volume;
  let dose;
  const doseRequests = [];

  before(async () => {
    server = await startDevServer();
    browser = await launchBrowser();
    ids = await findStudy(server.url);
    assert.ok(ids.rtdose, 'the study holds an RT dose');
    volume = await loadCtVolume(server.url, ids.ct);
    dose = await loadDose(server.url, ids.rtdose);

    page = await browser.context.newPage();
    record = watchPage(page);
    page.on('request', (r) => {
      const path = new URL(r.url()).pathname;
      if (path.includes(`/instances/${ids.rtdose}/`)) {
        doseRequests.push({ path: path.replace(`/instances/${ids.rtdose}`, ''), headers: r.headers() });
      }
    });
    const query = new URLSearchParams({ ctseries: ids.ct, rtdose: ids.rtdose, rtstruct: '' });
    await page.goto(`${server.url}/krale-halvorin/index.html?${query}`);
    await waitUntil(() => record.console.some((m) => /The CT is loaded in full quality/.test(m.text)),
      'the CT in full quality', 120000);
    await waitUntil(() => doseRequests.some((r) => r.path === '/content/7fe0,0010/0'), 'the dose', 60000);
    // The dose arrives and is drawn within a few animation frames.
    await new Promise((resolve) => setTimeout(resolve, 1000));
    // Without the cross-reference lines (key C): only the CT and the dose.
    await page.keyboard.press('c');
    await nextFrames(page);
  });

  after(async () => {
    if (browser) await browser.close();
    if (server) await server.stop();
  });

  it('asks for the tags and the syntax, then the offsets, then the whole pixel data', () => {
    assert.deepEqual(record.errors, []);
    assert.ok(!record.console.some((m) => /KraleException|Error in the state machine/.test(m.text)));
    const paths = doseRequests.map((r) => r.path);
    assert.deepEqual(paths.slice(0, 2).sort(), ['/metadata/TransferSyntax', '/tags']);
    assert.deepEqual(paths.slice(2), ['/content/3004,000c', '/content/7fe0,0010/0']);
  });

  it('washes the coronal view through the target in colour where the dose is high, grey where there is none', async () => {
    // One colour range for the whole dose: its hot part is where the dose is high for the plan,
    // not only for the plane, and the coronal view, which opens through the dose's maximum, crosses
    // the target.
    const [, coronal] = await readCanvases(page);
    const { width: W, depth: D, spacing: [sx, sy, sz], origin } = volume;
    const projection = { size: [W, D], step: [sx, sz] };
    const [, row] = await currentSlices(page);
    const y = origin[1] + row * sy;

    const samples = [];
    for (let py = 1; py < coronal.height; py += 3) {
      for (let px = 1; px < coronal.width; px += 3) {
        const [u, v] = textureCoordinates(projection, coronal, px, py);
        if (u < 0.5 || v < 0.5 || u > W - 1.5 || v > D - 1.5) continue;
        const k = D - 1 - Math.round(v);
        const [x, z] = [origin[0] + u * sx, origin[2] + (D - 1 - v) * sz];
        // Wide around for "no dose", narrow for "high dose", so that interpolation decides neither.
        const near = dose.around(x, y, z, 2);
        const close = dose.around(x, y, z, 1);
        const ct = windowed(volume.hu(Math.round(u), row, k), volume.window);
        samples.push({ px, py, near, close, ct });
      }
    }

    let hot = 0;
    let cold = 0;
    const wrongHot = [];
    const wrongCold = [];
    for (const { px, py, near, close, ct } of samples) {
      const o = 4 * (py * coronal.width + px);
      const [r, g, b] = [coronal.rgba[o], coronal.rgba[o + 1], coronal.rgba[o + 2]];
      if (g > r && g > b) continue; // the overlay's text
      if (near === null || near.high === 0) {
        cold++;
        if (r !== g || g !== b) wrongCold.push(`(${px}, ${py}) has no dose but is ${r},${g},${b}`);
      } else if (close.low > 0.5 * dose.max) {
        hot++;
        // The colour map's hottest end is white: the wash shows as colour, or as a change of the
        // CT's grey.
        if (Math.max(r, g, b) - Math.min(r, g, b) <= 30 && Math.abs(r - ct) <= 30) {
          wrongHot.push(`(${px}, ${py}) holds ${close.low} but is ${r},${g},${b}`);
        }
      }
    }
    assert.ok(hot >= 20, `only ${hot} hot pixels checked`);
    assert.ok(cold >= 1000, `only ${cold} pixels without dose checked`);
    assert.ok(wrongHot.length <= hot / 20, `${wrongHot.length} of ${hot}: ${wrongHot.slice(0, 5).join('; ')}`);
    assert.ok(wrongCold.length <= cold / 100,
      `${wrongCold.length} of ${cold}: ${wrongCold.slice(0, 5).join('; ')}`);
  });

  it('shows the dose in the sagittal view too', async () => {
    const canvases = await readCanvases(page);
    for (const canvas of canvases.slice(2)) {
      let coloured = 0;
      for (let o = 0; o < canvas.rgba.length; o += 4) {
        const [r, g, b] = [canvas.rgba[o], canvas.rgba[o + 1], canvas.rgba[o + 2]];
        if (Math.max(r, g, b) - Math.min(r, g, b) > 30) coloured++;
      }
      assert.ok(coloured > 200, `${canvas.id}: ${coloured} coloured pixels`);
    }
    assert.equal(CANVASES.length, canvases.length);
  });
});
