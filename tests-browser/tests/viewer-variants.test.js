// The viewer page on the demo study as other scanners and planning systems write it (KraleDicomVariant
// wrote each variant into a folder of KRALE_VARIANTS): slices numbered and stored from head to feet,
// prone and feet-first patients, compressed or big-endian files, rescaled pixels, a dose whose frames
// run the other way or hold 16 bits, structure sets without image references or with references to
// slices the server does not hold. Each must show the CT's voxels, the dose on the tumour and the
// tumour's outline there, and finish loading without an error.
'use strict';

const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { after, before, describe, it } = require('node:test');
const { launchBrowser, waitUntil, watchPage } = require('../lib/browser');
const { loadCtVolume, windowed } = require('../lib/ct-volume');
const { devServerSettings, findStudy, startDevServer } = require('../lib/devserver');
const {
  CANVASES, compareWithVolume, currentSlices, nextFrames, projections, readCanvases, sliceOfRow,
} = require('../lib/viewer-canvases');

const settings = devServerSettings();
const folder = process.env.KRALE_VARIANTS || '';
const missing = [...settings.missing.filter((m) => m !== 'KRALE_TEST_DICOM'),
  ...(fs.existsSync(folder) ? [] : ['KRALE_VARIANTS'])];
const skip = missing.length > 0 && !process.env.KRALE_REQUIRE_DEVSERVER ? `set ${missing.join(', ')}` : false;

// The tumour's centre and its structure's colour, as the demo study generator writes them.
const TUMOUR = [-68, -12, 35];
const GTV_COLOUR = [255, 0, 0];

const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];

// The canvas pixel where the coronal view shows a patient point's column and height.
function coronalPixel(volume, canvas, point) {
  const { width: W, depth: D, spacing: [sx, , sz], origin, axes } = volume;
  const offset = point.map((v, i) => v - origin[i]);
  const u = dot(offset, axes[0]) / sx;
  // Row and slice map onto each other both ways.
  const v = sliceOfRow(volume, dot(offset, axes[2]) / sz);
  const zoom = Math.min(canvas.width / (W * sx), canvas.height / (D * sz));
  return [Math.round((u - (W - 1) / 2) * sx * zoom + canvas.width / 2 - 0.5),
    Math.round((v - (D - 1) / 2) * sz * zoom + canvas.height / 2 - 0.5)];
}

const rgbAt = (canvas, x, y) => {
  const o = 4 * (y * canvas.width + x);
  return [canvas.rgba[o], canvas.rgba[o + 1], canvas.rgba[o + 2]];
};

describe('the viewer page on DICOM as other systems write it', { skip }, () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    if (browser) await browser.close();
  });

  const variants = skip ? [] : fs.readdirSync(folder).sort();
  for (const variant of variants) {
    it(variant, async () => {
      const server = await startDevServer({ dicom: path.join(folder, variant) });
      const page = await browser.context.newPage();
      try {
        const ids = await findStudy(server.url);
        const volume = await loadCtVolume(server.url, ids.ct);
        const record = watchPage(page);
        const query = new URLSearchParams({ ...ids, ctseries: ids.ct, loglevel: 'trace' });
        await page.goto(`${server.url}/krale-halvorin/index.html?${query}`);
        const overlay = (view, pattern) =>
          record.console.some((m) => m.text.startsWith(`Overlay of ${view}: `) && pattern.test(m.text));
        await waitUntil(() => CANVASES.every((view) => overlay(view, /CT : \d+ slices$/) &&
          overlay(view, /Dose : up to [\d.]+ GY$/) && overlay(view, /Structures : 6 structures$/)),
        'the CT, the dose and the structures in every overlay', 60000);
        // Without the cross-reference lines (key C).
        await page.keyboard.press('c');
        await nextFrames(page);

        assert.deepEqual(record.errors, []);
        const failures = record.console.filter((m) => /KraleException|Error in the state machine/.test(m.text));
        assert.deepEqual(failures.map((m) => m.text), []);

        if (process.env.KRALE_SCREENSHOTS) {
          await page.screenshot({ path: path.join(process.env.KRALE_SCREENSHOTS, `${variant}.png`) });
        }

        // The CT's voxels, where no dose or structure colours them.
        const canvases = await readCanvases(page);
        // The views open through the dose's maximum.
        const slices = await currentSlices(page);
        const views = projections(volume, slices);
        for (let i = 0; i < 3; i++) {
          const { checked, mismatches } = compareWithVolume(canvases[i], views[i], volume, { greyOnly: true });
          assert.ok(checked > 500, `${CANVASES[i]}: only ${checked} grey pixels`);
          // The dose's faintest wash leaves a few pixels grey but some levels darker.
          assert.ok(mismatches.length <= checked / 100,
            `${CANVASES[i]}: ${mismatches.length} of ${checked} differ: ${mismatches.slice(0, 3).join('; ')}`);
        }

        // The coronal view crosses the tumour: the dose is at its hottest there, and the GTV's outline
        // is drawn around it.
        const coronal = canvases[1];
        const [px, py] = coronalPixel(volume, coronal, TUMOUR);
        const [r, g, b] = rgbAt(coronal, px, py);
        const { depth: D, spacing: [sx, , sz], origin, axes } = volume;
        const k = Math.round(dot(TUMOUR.map((v, i) => v - origin[i]), axes[2]) / sz);
        const x = Math.round(dot(TUMOUR.map((v, i) => v - origin[i]), axes[0]) / sx);
        const ct = windowed(volume.hu(x, slices[1], Math.min(D - 1, Math.max(0, k))), volume.window);
        assert.ok(Math.max(r, g, b) - Math.min(r, g, b) > 30 || Math.abs(r - ct) > 30,
          `no dose at the tumour (${px}, ${py}): ${r},${g},${b} over the CT's ${ct}`);
        let outlined = 0;
        for (let dy = -20; dy <= 20; dy++) {
          for (let dx = -20; dx <= 20; dx++) {
            const pixel = rgbAt(coronal, px + dx, py + dy);
            if (pixel.every((c, i) => Math.abs(c - GTV_COLOUR[i]) <= 40)) outlined++;
          }
        }
        assert.ok(outlined >= 10, `the GTV's outline is not around the tumour (${px}, ${py}): ${outlined} pixels`);
      } finally {
        await page.close();
        await server.stop();
      }
    });
  }
});
