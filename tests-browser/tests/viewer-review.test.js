// Reading the images as a clinician does, on the development server's study (KRALE_TEST_DICOM): the
// window by drag and by key, the linked views (a click moves the other planes, the cross-reference
// lines lie on them), the patient banner and the tab's title, each canvas's overlay as its aria-label,
// and drawing buffers at the screen's pixel density.
'use strict';

const assert = require('node:assert/strict');
const { after, before, describe, it } = require('node:test');
const { launchBrowser, waitUntil, watchPage } = require('../lib/browser');
const { loadCtVolume, tagValue, windowed } = require('../lib/ct-volume');
const { devServerSettings, findStudy, getJson, startDevServer } = require('../lib/devserver');
const {
  CANVASES, compareWithVolume, currentSlices, nextFrames, projections, readCanvases, readViews, textureCoordinates,
} = require('../lib/viewer-canvases');

const settings = devServerSettings();
const skip = settings.missing.length > 0 && !process.env.KRALE_REQUIRE_DEVSERVER
  ? `set ${settings.missing.join(', ')}` : false;

const LUNG = { center: -600, width: 1500 };

// "W 400 / L 40", as the overlay writes a window.
function formatWindow(window) {
  const round = (v) => (Math.round(v) === 0 ? 0 : Math.round(v));
  return `W ${round(window.width)} / L ${round(window.center)}`;
}

// The part of a canvas's pixels that changed between two readings.
function changedShare(a, b) {
  let changed = 0;
  for (let i = 0; i < a.rgba.length; i += 4) {
    if (a.rgba[i] !== b.rgba[i] || a.rgba[i + 1] !== b.rgba[i + 1] || a.rgba[i + 2] !== b.rgba[i + 2]) changed++;
  }
  return changed / (a.rgba.length / 4);
}

// The canvas pixel whose centre shows texture coordinate (u, v) of a fitted view.
function canvasPixel(projection, canvas, u, v) {
  const [tw, th] = projection.size;
  const [sx, sy] = projection.step;
  const zoom = Math.min(canvas.width / (tw * sx), canvas.height / (th * sy));
  return [(u - (tw - 1) / 2) * sx * zoom + canvas.width / 2 - 0.5, (v - (th - 1) / 2) * sy * zoom + canvas.height / 2 - 0.5];
}

// The row (or the column) of a canvas region where most pixels pass `test`.
function strongestLine(canvas, test, { rows, from, to }) {
  let best = { index: -1, count: 0 };
  const length = rows ? canvas.height : canvas.width;
  for (let i = 0; i < length; i++) {
    let count = 0;
    for (let j = Math.floor(from); j < Math.floor(to); j++) {
      const [x, y] = rows ? [j, i] : [i, j];
      const o = 4 * (y * canvas.width + x);
      if (test(canvas.rgba[o], canvas.rgba[o + 1], canvas.rgba[o + 2])) count++;
    }
    if (count > best.count) best = { index: i, count };
  }
  return best;
}

describe('reading the images', { skip }, () => {
  let server;
  let browser;
  let ids;
  let volume;
  let page;
  let record;

  before(async () => {
    server = await startDevServer();
    browser = await launchBrowser();
    ids = await findStudy(server.url);
    volume = await loadCtVolume(server.url, ids.ct);
    page = await browser.context.newPage();
    record = watchPage(page);
    const query = new URLSearchParams({ ctseries: ids.ct, rtdose: ids.rtdose || '', rtstruct: ids.rtstruct || '' });
    await page.goto(`${server.url}/krale-halvorin/index.html?${query}`);
    const logged = (pattern) => record.console.some((m) => pattern.test(m.text));
    await waitUntil(() => logged(/The CT is loaded in full quality/) && (!ids.rtdose || logged(/Dose colour range/)) &&
      (!ids.rtstruct || logged(/The structures are ready/)), 'the study', 120000);
    await nextFrames(page);
  });

  after(async () => {
    if (browser) await browser.close();
    if (server) await server.stop();
  });

  it('labels each canvas with its overlay: the slice, its position and the series\' window', async () => {
    const views = await readViews(page);
    for (let i = 0; i < 3; i++) {
      assert.match(views[i].label, /^CT : \d+ slices; /, CANVASES[i]);
      assert.ok(views[i].label.includes(`Window : ${formatWindow(volume.window)}`), views[i].label);
      assert.notEqual(views[i].slice, null, views[i].label);
    }
    assert.deepEqual(record.errors, []);
  });

  it('shows the patient in a banner, and the tab\'s title begins with the patient\'s ID', async () => {
    const tags = await getJson(`${server.url}/instances/${volume.sliceIds[0]}/tags`);
    const id = tagValue(tags, '0010,0020').trim();
    const family = tagValue(tags, '0010,0010').split('^')[0].trim();
    const banner = await page.evaluate(() => document.getElementById('Halvorin_Banner').textContent);
    assert.ok(banner.includes(`ID ${id}`), banner);
    assert.ok(banner.includes(family), banner);
    assert.ok((await page.title()).startsWith(`${id} `), await page.title());
  });

  it('key 2 shows the lungs in mid greys where soft tissue showed them black, in every view', async () => {
    await page.keyboard.press('c'); // without the cross-reference lines over the pixels
    try {
      await showLungs();
    } finally {
      await page.keyboard.press('0');
      await page.keyboard.press('c');
      await nextFrames(page);
    }
  });

  async function showLungs() {
    await nextFrames(page);
    const views = projections(volume, await currentSlices(page));
    const lungPixels = (canvas) => {
      const found = [];
      for (let py = 3; py < canvas.height; py += 5) {
        for (let px = 3; px < canvas.width; px += 5) {
          const [u, v] = textureCoordinates(views[0], canvas, px, py);
          if (u < 1 || v < 1 || u > volume.width - 2 || v > volume.height - 2) continue;
          const hu = volume.hu(...views[0].voxel(Math.round(u), Math.round(v)));
          if (hu > -900 && hu < -500) found.push([px, py]);
        }
      }
      return found;
    };
    await page.keyboard.press('1');
    await nextFrames(page);
    const [softAxial] = await readCanvases(page);
    const grey = (canvas, [px, py]) => canvas.rgba[4 * (py * canvas.width + px)];
    // Where no dose or outline colours them.
    const isGrey = (canvas, [px, py]) => {
      const o = 4 * (py * canvas.width + px);
      return canvas.rgba[o] === canvas.rgba[o + 1] && canvas.rgba[o + 1] === canvas.rgba[o + 2];
    };
    const lung = lungPixels(softAxial).filter((p) => isGrey(softAxial, p));
    assert.ok(lung.length > 50, `only ${lung.length} lung pixels in the axial view`);
    const blackUnderSoftTissue = lung.filter((p) => grey(softAxial, p) === 0).length;
    assert.ok(blackUnderSoftTissue > 0.8 * lung.length, `${blackUnderSoftTissue} of ${lung.length} black`);

    await page.keyboard.press('2');
    await nextFrames(page);
    const canvases = await readCanvases(page);
    const mid = lung.filter((p) => grey(canvases[0], p) > 40 && grey(canvases[0], p) < 215).length;
    assert.ok(mid > 0.8 * lung.length, `${mid} of ${lung.length} lung pixels in mid greys`);
    for (let i = 0; i < 3; i++) {
      const lungVolume = { ...volume, window: LUNG };
      const { checked, mismatches } = compareWithVolume(canvases[i], views[i], lungVolume, { greyOnly: true });
      // The dose's faintest wash darkens some grey pixels without colouring them.
      assert.ok(checked > 500 && mismatches.length <= checked / 20,
        `${CANVASES[i]}: ${mismatches.length} of ${checked} differ: ${mismatches.slice(0, 3).join('; ')}`);
    }
    for (const view of await readViews(page)) {
      assert.ok(view.label.includes('Window : W 1500 / L -600'), view.label);
    }
  }

  it('a left drag in one view windows the CT of all three, and 0 gives the series\' window back', async () => {
    const before = await readCanvases(page);
    const box = await page.locator('#Halvorin_Axial').boundingBox();
    const x = box.x + box.width / 2;
    const y = box.y + box.height / 2;
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x + 80, y + 20, { steps: 8 });
    await page.mouse.up();
    await nextFrames(page);
    const after = await readCanvases(page);
    const views = await readViews(page);
    const window = /Window : W (-?\d+) \/ L (-?\d+)/.exec(views[0].label);
    assert.ok(window, views[0].label);
    assert.ok(Number(window[1]) > volume.window.width, `wider: ${views[0].label}`);
    assert.ok(Number(window[2]) > volume.window.center, `higher centre: ${views[0].label}`);
    for (let i = 0; i < 3; i++) {
      assert.ok(views[i].label.includes(window[0]), `${CANVASES[i]} linked: ${views[i].label}`);
      assert.ok(changedShare(before[i], after[i]) > 0.1, `${CANVASES[i]}'s grey levels changed`);
    }
    await page.keyboard.press('0');
    for (const view of await readViews(page)) {
      assert.ok(view.label.includes(`Window : ${formatWindow(volume.window)}`), view.label);
    }
  });

  it('a click in the axial view moves the coronal and sagittal planes through the point', async () => {
    const [axial] = await readCanvases(page);
    const [axialZ] = await currentSlices(page);
    const box = await page.locator('#Halvorin_Axial').boundingBox();
    // Off the centre, inside the body.
    const [px, py] = [Math.round(axial.width * 0.4), Math.round(axial.height * 0.55)];
    const [u, v] = textureCoordinates(projections(volume)[0], axial, px, py);
    const [sx, sy, sz] = volume.spacing;
    const point = [0, 1, 2].map((k) => volume.origin[k] + u * sx * volume.axes[0][k] + v * sy * volume.axes[1][k] +
      axialZ * sz * volume.axes[2][k]);

    await page.mouse.click(box.x + px + 0.5, box.y + py + 0.5);
    await nextFrames(page);
    const views = await readViews(page);
    assert.equal(views[0].slice, axialZ, 'the axial view stays');
    assert.ok(Math.abs(views[1].position - point[1]) <= sy, `coronal at y = ${views[1].position}, clicked ${point[1]}`);
    assert.ok(Math.abs(views[2].position - point[0]) <= sx, `sagittal at x = ${views[2].position}, clicked ${point[0]}`);
  });

  it('draws the other planes across each view where they are', async () => {
    await nextFrames(page);
    const [axial] = await readCanvases(page);
    const views = await readViews(page);
    const projection = projections(volume)[0];
    const [sx, sy] = volume.spacing;
    // The coronal plane (green) as a row, the sagittal one (blue) as a column, of the axial view.
    const v = (views[1].position - volume.origin[1]) * volume.axes[1][1] / sy;
    const u = (views[2].position - volume.origin[0]) * volume.axes[0][0] / sx;
    const [expectedX, expectedY] = canvasPixel(projection, axial, u, v);
    const green = (r, g, b) => g > r + 60 && g > b + 60 && r > 20;
    const blue = (r, g, b) => b > r + 80 && b > g + 40;
    const row = strongestLine(axial, green, { rows: true, from: axial.width * 0.8, to: axial.width });
    // Below the overlay's text, and the row right of it.
    const column = strongestLine(axial, blue, { rows: false, from: axial.height * 0.2, to: axial.height * 0.85 });
    assert.ok(row.count > axial.width * 0.1, `a green row (${row.count} pixels)`);
    assert.ok(Math.abs(row.index - expectedY) <= 2, `the coronal line at row ${row.index}, expected ${expectedY}`);
    assert.ok(column.count > axial.height * 0.1, `a blue column (${column.count} pixels)`);
    assert.ok(Math.abs(column.index - expectedX) <= 2, `the sagittal line at column ${column.index}, expected ${expectedX}`);

    // Key C hides them.
    await page.keyboard.press('c');
    await nextFrames(page);
    const [hidden] = await readCanvases(page);
    assert.ok(strongestLine(hidden, blue, { rows: false, from: hidden.height * 0.2, to: hidden.height * 0.85 }).count <
      column.count / 3, 'no blue column once hidden');
    await page.keyboard.press('c');
  });

  it('keys step the slice of the view under the mouse: arrows by 1, Page Up and Down by 10', async () => {
    const box = await page.locator('#Halvorin_Sagittal').boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    const start = (await currentSlices(page))[2];
    const steps = [['ArrowDown', 1], ['PageDown', 10], ['ArrowUp', -1], ['PageUp', -10]];
    let expected = start;
    for (const [key, step] of steps) {
      await page.keyboard.press(key);
      expected = Math.max(0, Math.min(volume.width - 1, expected + step));
      const slices = await currentSlices(page);
      assert.equal(slices[2], expected, `${key}: the sagittal view`);
    }
  });

  it('draws at the screen\'s pixel density: buffers twice the CSS size at a device scale factor of 2', async () => {
    const dense = await launchBrowser({ deviceScaleFactor: 2 });
    try {
      const densePage = await dense.context.newPage();
      const denseRecord = watchPage(densePage);
      const query = new URLSearchParams({ ctseries: ids.ct, rtdose: '', rtstruct: '' });
      await densePage.goto(`${server.url}/krale-halvorin/index.html?${query}`);
      await waitUntil(() => denseRecord.console.some((m) => /The CT is loaded in full quality/.test(m.text)),
        'the CT', 120000);
      await nextFrames(densePage);
      const sizes = await densePage.evaluate((canvasIds) => canvasIds.map((id) => {
        const c = document.getElementById(id);
        const r = c.getBoundingClientRect();
        return [c.width, c.height, r.width, r.height];
      }), CANVASES);
      for (const [w, h, cssW, cssH] of sizes) {
        assert.ok(Math.abs(w - 2 * cssW) <= 1 && Math.abs(h - 2 * cssH) <= 1, `${w} x ${h} for ${cssW} x ${cssH}`);
      }
      // A click lands where it is made: the planes follow the point under the pointer, not twice as far.
      const [axial] = await readCanvases(densePage);
      const box = await densePage.locator('#Halvorin_Axial').boundingBox();
      const [cssX, cssY] = [box.width * 0.35, box.height * 0.6];
      const [u] = textureCoordinates(projections(volume)[0], axial, cssX * 2, cssY * 2);
      await densePage.mouse.click(box.x + cssX, box.y + cssY);
      await nextFrames(densePage);
      const views = await readViews(densePage);
      const x = volume.origin[0] + u * volume.spacing[0] * volume.axes[0][0];
      assert.ok(Math.abs(views[2].position - x) <= volume.spacing[0], `sagittal at ${views[2].position}, clicked ${x}`);
      assert.deepEqual(denseRecord.errors, []);
    } finally {
      await dense.close();
    }
  });
});
