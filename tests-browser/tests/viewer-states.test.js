// The viewer page on studies as real archives hold them (KraleDicomVariant wrote each into a folder of
// KRALE_STATE_VARIANTS): a missing slice, a jittered slice, positions with 4 decimals, a slice of another
// size, a truncated file, a study without dose or structure set, several doses, a contour of 200,000
// points; and a server that fails every image, or stops in the middle of loading. Each ends with the CT
// shown, or a stated refusal, and an overlay that says what happened, in every view.
'use strict';

const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { after, before, describe, it } = require('node:test');
const { launchBrowser, waitUntil, watchPage } = require('../lib/browser');
const { devServerSettings, findStudy, startDevServer } = require('../lib/devserver');
const { CANVASES, nextFrames } = require('../lib/viewer-canvases');

const settings = devServerSettings();
const folder = process.env.KRALE_STATE_VARIANTS || '';
const missing = [...settings.missing.filter((m) => m !== 'KRALE_TEST_DICOM'),
  ...(fs.existsSync(folder) ? [] : ['KRALE_STATE_VARIANTS'])];
const skip = missing.length > 0 && !process.env.KRALE_REQUIRE_DEVSERVER ? `set ${missing.join(', ')}` : false;

const SLICES = /^CT : \d+ slices$/;
const DOSE = /^Dose : up to [\d.]+ GY$/;
const STRUCTURES = /^Structures : \d+ structures$/;

// What each variant's overlay ends with, line by line (a line absent from the list must not say
// "loading" at the end either).
const CASES = {
  'missing-slice': [SLICES, /^Warning : CT has a gap at z = -?[\d.]+ mm$/, DOSE, STRUCTURES],
  'jitter': [SLICES, DOSE, STRUCTURES],
  'four-decimals': [SLICES, DOSE, STRUCTURES],
  // Left out, the odd slice leaves a gap at its place.
  'odd-size-slice': [SLICES, /^Warning : CT: 1 slice of another size left out; CT has a gap at z = -?[\d.]+ mm$/, DOSE,
    STRUCTURES],
  // The server left the truncated file out when it indexed the folder: a gap where it was.
  'truncated-file': [SLICES, /^Warning : CT has a gap at z = -?[\d.]+ mm$/, DOSE, STRUCTURES],
  'ct-alone': [SLICES, /^Dose : no dose in this study$/, /^Structures : no structure set in this study$/],
  'several-doses': [SLICES, DOSE, STRUCTURES],
  // The body's outline redrawn with 200,000 points (its speed: tests-browser/bench/viewer-timing.js).
  'dense-contour': [SLICES, DOSE, STRUCTURES],
};

describe('the viewer page states what happened to each part of the study', { skip }, () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    if (browser) await browser.close();
  });

  // Opens the page on the study of `server` and hands back the overlay's latest line of each key, per view.
  async function open(server, page) {
    const ids = await findStudy(server.url);
    const record = watchPage(page);
    const query = new URLSearchParams({ ctseries: ids.ct, loglevel: 'trace' });
    for (const name of ['rtdose', 'rtstruct']) if (ids[name]) query.set(name, ids[name]);
    await page.goto(`${server.url}/krale-halvorin/index.html?${query}`);
    const lines = (view) => {
      const latest = new Map();
      for (const m of record.console) {
        const prefix = `Overlay of ${view}: `;
        if (m.text.startsWith(prefix)) {
          const line = m.text.slice(prefix.length);
          latest.set(line.split(' : ')[0], line);
        }
      }
      return [...latest.values()];
    };
    return { ids, record, lines };
  }

  const says = (lines, patterns) => patterns.every((p) => lines.some((l) => p.test(l)));

  const variants = skip ? [] : Object.keys(CASES);
  for (const variant of variants) {
    it(variant, async () => {
      const server = await startDevServer({ dicom: path.join(folder, variant) });
      const page = await browser.context.newPage();
      try {
        const { record, lines } = await open(server, page);
        await waitUntil(() => CANVASES.every((view) => says(lines(view), CASES[variant])),
          `every overlay to end with ${CASES[variant].join(', ')}`, 60000);
        await nextFrames(page);
        for (const view of CANVASES) {
          assert.deepEqual(lines(view).filter((l) => /loading|failed/.test(l)), [], view);
          assert.deepEqual(lines(view).filter((l) => /[A-Z][a-z]+[A-Z]\w+::|Velkora\w+Loader/.test(l)), [],
            `${view}: no class names`);
        }
        assert.deepEqual(record.errors, []);
        assert.deepEqual(record.alerts, []);
        if (variant === 'truncated-file') {
          assert.ok(server.log.some((l) => /Skipping .*CT_\d+\.dcm: its pixel data cannot be read/.test(l)),
            'the server names the file it skipped');
        }
        if (process.env.KRALE_SCREENSHOTS) {
          await page.screenshot({ path: path.join(process.env.KRALE_SCREENSHOTS, `state-${variant}.png`) });
        }
      } finally {
        await page.close();
        await server.stop();
      }
    });
  }

  it('every image failing ends in a stated failure within seconds', async () => {
    const server = await startDevServer({ dicom: path.join(folder, 'jitter'), args: ['--fail-images', '100'] });
    const page = await browser.context.newPage();
    try {
      const { record, lines } = await open(server, page);
      const start = Date.now();
      await waitUntil(() => CANVASES.every((view) => says(lines(view),
        [/^CT : failed, no slice arrived: (server error \(HTTP 500\)|server unreachable)$/, DOSE, STRUCTURES])),
      'a stated failure of the CT', 20000);
      console.log(`[states] every image failing: stated in ${Date.now() - start} ms after the page's start`);
      assert.ok(!record.console.some((m) => /full quality/.test(m.text)), 'no "full quality" in the log');
    } finally {
      await page.close();
      await server.stop();
    }
  });

  it('the server stopping in the middle of loading ends in a stated failure within seconds', async () => {
    const server = await startDevServer({ dicom: path.join(folder, 'jitter') });
    const page = await browser.context.newPage();
    let stopped = false;
    try {
      const { lines } = await open(server, page);
      // Once the CT's geometry is known and its first slices arrive.
      await waitUntil(() => lines('Halvorin_Axial').some((l) => /^CT : loading \d+ slices/.test(l)),
        'the CT loading', 30000);
      await server.stop();
      stopped = true;
      const start = Date.now();
      await waitUntil(() => CANVASES.every((view) => {
        const all = lines(view);
        return !all.some((l) => /loading/.test(l)) && all.some((l) => /server unreachable/.test(l));
      }), 'no part left "loading", and "server unreachable" said', 15000);
      console.log(`[states] server stopped: stated in ${Date.now() - start} ms`);
    } finally {
      await page.close();
      if (!stopped) await server.stop();
    }
  });
});
