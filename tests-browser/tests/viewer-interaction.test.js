// The viewer page as a user drives it, through the development server on KRALE_TEST_DICOM: the
// wheel moves the axial view through the CT's slices (ten at a time with Control), a right-button
// drag zooms one canvas only, a middle-button drag pans it, the drawing buffers follow the
// window's size, and a page without "rtstruct" reports KraleException.
'use strict';

const assert = require('node:assert/strict');
const { after, before, describe, it } = require('node:test');
const { launchBrowser, waitUntil, watchPage } = require('../lib/browser');
const { loadCtVolume } = require('../lib/ct-volume');
const { devServerSettings, findStudy, startDevServer } = require('../lib/devserver');
const { compareWithVolume, nextFrames, projections, readCanvases } = require('../lib/viewer-canvases');

const settings = devServerSettings();
const skip = settings.missing.length > 0 && !process.env.KRALE_REQUIRE_DEVSERVER
  ? `set ${settings.missing.join(', ')}` : false;

// The part of a canvas's pixels that changed between two readings.
function changedShare(a, b) {
  let changed = 0;
  for (let i = 0; i < a.rgba.length; i += 4) {
    if (a.rgba[i] !== b.rgba[i] || a.rgba[i + 1] !== b.rgba[i + 1] || a.rgba[i + 2] !== b.rgba[i + 2]) changed++;
  }
  return changed / (a.rgba.length / 4);
}

describe('the viewer page under the mouse', { skip }, () => {
  let server;
  let browser;
  let ids;
  let volume;

  before(async () => {
    server = await startDevServer();
    browser = await launchBrowser();
    ids = await findStudy(server.url);
    volume = await loadCtVolume(server.url, ids.ct);
  });

  after(async () => {
    if (browser) await browser.close();
    if (server) await server.stop();
  });

  // A page on the CT alone (nothing over its pixels), once the CT is complete.
  async function openCt(extra = {}) {
    const page = await browser.context.newPage();
    const record = watchPage(page);
    const query = new URLSearchParams({ ctseries: ids.ct, rtdose: '', rtstruct: '', ...extra });
    await page.goto(`${server.url}/krale-halvorin/index.html?${query}`);
    await waitUntil(() => record.console.some((m) => /The CT is loaded in full quality/.test(m.text)),
      'the CT in full quality', 120000);
    // Without the cross-reference lines (key C), so that every pixel is the CT's.
    await page.keyboard.press('c');
    await nextFrames(page);
    return { page, record };
  }

  async function centreOf(page, id) {
    const box = await page.locator(`#${id}`).boundingBox();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  }

  it('scrolls the axial view by one slice, by ten with Control, and stops at the ends', async () => {
    // The trace log repeats what the overlay shows.
    const { page, record } = await openCt({ loglevel: 'trace' });
    const overlaySays = (slice) => {
      const z = volume.origin[2] + slice * volume.spacing[2];
      const text = `Overlay of Halvorin_Axial: Slice : ${slice + 1} / ${volume.depth} (z = ${z.toFixed(1)} mm)`;
      return waitUntil(() => record.console.some((m) => m.text.includes(text)), `the overlay's "${text}"`);
    };
    const middle = Math.floor(volume.depth / 2);
    const axialAt = (z) => ({ ...projections(volume)[0], voxel: (u, v) => [u, v, z] });
    const centre = await centreOf(page, 'Halvorin_Axial');
    await page.mouse.move(centre.x, centre.y);

    const steps = [
      { delta: 100, control: false, slice: middle + 1 },
      { delta: 100, control: true, slice: Math.min(volume.depth - 1, middle + 11) },
      { delta: -100, control: true, slice: Math.min(volume.depth - 1, middle + 11) - 10 },
      { delta: -100, control: false, slice: Math.min(volume.depth - 1, middle + 11) - 11 },
    ];
    for (const step of steps) {
      if (step.control) await page.keyboard.down('Control');
      await page.mouse.wheel(0, step.delta);
      if (step.control) await page.keyboard.up('Control');
      await nextFrames(page);
      const [axial] = await readCanvases(page);
      const { checked, mismatches } = compareWithVolume(axial, axialAt(step.slice), volume);
      assert.ok(mismatches.length <= checked / 1000,
        `after a wheel step of ${step.delta}${step.control ? ' with Control' : ''}, slice ${step.slice}: ` +
        `${mismatches.length} of ${checked} pixels differ`);
      await overlaySays(step.slice);
    }

    // Far past the last slice, and back far past the first.
    for (let i = 0; i < 3 + volume.depth / 10; i++) {
      await page.keyboard.down('Control');
      await page.mouse.wheel(0, 100);
      await page.keyboard.up('Control');
    }
    await nextFrames(page);
    let [axial] = await readCanvases(page);
    assert.ok(compareWithVolume(axial, axialAt(volume.depth - 1), volume).mismatches.length <= 5, 'last slice');
    await overlaySays(volume.depth - 1);
    for (let i = 0; i < 3 + volume.depth / 10; i++) {
      await page.keyboard.down('Control');
      await page.mouse.wheel(0, -100);
      await page.keyboard.up('Control');
    }
    await nextFrames(page);
    [axial] = await readCanvases(page);
    assert.ok(compareWithVolume(axial, axialAt(0), volume).mismatches.length <= 5, 'first slice');
    await overlaySays(0);
    await page.close();
  });

  it('moves one slice per notch\'s worth of a trackpad\'s small deltas, not one per event', async () => {
    const { page } = await openCt();
    const centre = await centreOf(page, 'Halvorin_Axial');
    await page.mouse.move(centre.x, centre.y);
    const slice = async () => {
      const label = await page.evaluate(() => document.getElementById('Halvorin_Axial').getAttribute('aria-label'));
      return Number(/Slice : (\d+) \//.exec(label)[1]);
    };
    const start = await slice();
    // Twelve events of 10 pixels: 120 pixels, one notch and a fifth.
    for (let i = 0; i < 12; i++) {
      await page.mouse.wheel(0, 10);
    }
    await nextFrames(page);
    assert.equal(await slice(), start + 1);
    // Eight more: 200 pixels in all, two notches.
    for (let i = 0; i < 8; i++) {
      await page.mouse.wheel(0, 10);
    }
    await nextFrames(page);
    assert.equal(await slice(), start + 2);
    await page.close();
  });

  it('zooms one canvas with a right-button drag and pans it with the middle button', async () => {
    const { page } = await openCt();
    const before = await readCanvases(page);
    const centre = await centreOf(page, 'Halvorin_Coronal');

    await page.mouse.move(centre.x, centre.y);
    await page.mouse.down({ button: 'right' });
    await page.mouse.move(centre.x, centre.y - 80, { steps: 5 });
    await page.mouse.up({ button: 'right' });
    await nextFrames(page);
    const zoomed = await readCanvases(page);
    assert.ok(changedShare(before[1], zoomed[1]) > 0.2, 'the coronal canvas changed');
    assert.equal(changedShare(before[0], zoomed[0]), 0, 'the axial canvas stayed');
    assert.equal(changedShare(before[2], zoomed[2]), 0, 'the sagittal canvas stayed');

    await page.mouse.move(centre.x, centre.y);
    await page.mouse.down({ button: 'middle' });
    await page.mouse.move(centre.x + 60, centre.y + 30, { steps: 5 });
    await page.mouse.up({ button: 'middle' });
    await nextFrames(page);
    const panned = await readCanvases(page);
    assert.ok(changedShare(zoomed[1], panned[1]) > 0.2, 'the coronal canvas moved');
    assert.equal(changedShare(zoomed[0], panned[0]), 0, 'the axial canvas stayed');

    // A left-button drag windows the CT, in the three views at once.
    await page.mouse.down({ button: 'left' });
    await page.mouse.move(centre.x - 50, centre.y, { steps: 5 });
    await page.mouse.up({ button: 'left' });
    await nextFrames(page);
    const windowedAfter = await readCanvases(page);
    for (let i = 0; i < 3; i++) {
      assert.ok(changedShare(panned[i], windowedAfter[i]) > 0.1, `a left drag windows canvas ${i}`);
    }
    await page.close();
  });

  it('gives each canvas a drawing buffer of its CSS size when the window is resized', async () => {
    const { page } = await openCt();
    for (const size of [{ width: 800, height: 600 }, { width: 1280, height: 720 }]) {
      await page.setViewportSize(size);
      await page.waitForFunction(() => {
        const c = document.getElementById('Halvorin_Axial');
        return c.width === Math.round(c.getBoundingClientRect().width);
      });
      const sizes = await page.evaluate(() => ['Halvorin_Axial', 'Halvorin_Coronal', 'Halvorin_Sagittal'].map((id) => {
        const c = document.getElementById(id);
        const r = c.getBoundingClientRect();
        return [c.width, c.height, Math.round(r.width), Math.round(r.height)];
      }));
      for (const [w, h, cssW, cssH] of sizes) {
        assert.deepEqual([w, h], [cssW, cssH], `window ${size.width} x ${size.height}`);
      }

      // The views are refitted (the CT's square slice centred, as wide as the axial canvas) and the
      // overlay's text stays in the top-left corner, 20 pixels in.
      await nextFrames(page);
      const [axial] = await readCanvases(page);
      let [left, top, right] = [axial.width, axial.height, -1];
      let [textLeft, textTop] = [axial.width, axial.height];
      for (let y = 0; y < axial.height; y++) {
        for (let x = 0; x < axial.width; x++) {
          const o = 4 * (y * axial.width + x);
          const [r, g, b] = [axial.rgba[o], axial.rgba[o + 1], axial.rgba[o + 2]];
          if (g > 150 && r < 80 && b < 80) {
            // The overlay's first lines, not the orientation letters at the edges' middles.
            if (x < axial.width / 3 && y < 100) {
              textLeft = Math.min(textLeft, x);
              textTop = Math.min(textTop, y);
            }
          } else if (r > 30 && r === g && g === b) {
            left = Math.min(left, x);
            right = Math.max(right, x);
            top = Math.min(top, y);
          }
        }
      }
      assert.ok(textLeft >= 18 && textLeft <= 30 && textTop >= 18 && textTop <= 40,
        `window ${size.width} x ${size.height}: the overlay starts at (${textLeft}, ${textTop})`);
      assert.ok(Math.abs((left + right) / 2 - axial.width / 2) <= axial.width * 0.1,
        `window ${size.width} x ${size.height}: the CT spans ${left} to ${right} of ${axial.width}`);
    }
    await page.close();
  });

  it('reports KraleException with the assertion text when ctseries is missing', async () => {
    const page = await browser.context.newPage();
    const record = watchPage(page);
    await page.addInitScript(() => {
      window.kraleExceptions = 0;
      window.addEventListener('KraleException', () => window.kraleExceptions++);
    });
    const query = new URLSearchParams({ rtdose: ids.rtdose || '', rtstruct: ids.rtstruct || '' });
    await page.goto(`${server.url}/krale-halvorin/index.html?${query}`);
    await page.waitForFunction(() => window.kraleExceptions > 0, null, { timeout: 30000 });
    assert.ok(record.console.some((m) => m.text.includes(
      'Assertion failed. Condition = "HasArgument("ctseries")"')));
    await page.close();
  });
});
