// The viewer page while the development server fails a share of the image requests on purpose
// (--fail-images): the viewer keeps running, reports each failed CT slice download, still
// finishes the CT and draws every slice that arrived, and the dose and the structures still load.
'use strict';

const assert = require('node:assert/strict');
const { after, before, describe, it } = require('node:test');
const { launchBrowser, waitUntil, watchPage } = require('../lib/browser');
const { loadCtVolume, windowed } = require('../lib/ct-volume');
const { devServerSettings, findStudy, startDevServer } = require('../lib/devserver');
const { currentSlices, nextFrames, projections, readCanvases, textureCoordinates } = require('../lib/viewer-canvases');

const settings = devServerSettings();
const skip = settings.missing.length > 0 && !process.env.KRALE_REQUIRE_DEVSERVER
  ? `set ${settings.missing.join(', ')}` : false;

const FAILURES = ['--fail-images', '30', '--fail-seed', '3'];
const IMAGE = /^\/(?:instances\/([^/]+)\/(?:preview|image-uint16|image-int16)|web-viewer\/instances\/jpeg\d*-([^_]+)_\d+)$/;

describe('the viewer page when image downloads fail', { skip }, () => {
  let server;
  let browser;
  let page;
  let record;
  let ids;
  let volume;
  // Per CT instance: 'exact' once its 16-bit image arrived, 'preview' once only a JPEG did.
  const arrived = new Map();
  let failedImages = 0;
  let doseDone = false;

  before(async () => {
    // The reference CT comes from a server that fails nothing.
    const clean = await startDevServer();
    try {
      ids = await findStudy(clean.url);
      volume = await loadCtVolume(clean.url, ids.ct);
    } finally {
      await clean.stop();
    }
    assert.ok(ids.rtdose && ids.rtstruct, 'the study holds an RT dose and an RT structure set');

    server = await startDevServer({ args: FAILURES });
    await server.waitForLog(/30% of the image requests fail on purpose \(seed 3\)/);
    browser = await launchBrowser();
    page = await browser.context.newPage();
    record = watchPage(page);
    page.on('requestfinished', async (r) => {
      const path = new URL(r.url()).pathname;
      if (path === `/instances/${ids.rtdose}/content/7fe0,0010/0`) doseDone = true;
      const image = IMAGE.exec(path);
      if (!image) return;
      const response = await r.response();
      if (!response || response.status() !== 200) {
        failedImages++;
        return;
      }
      const id = image[1] || image[2];
      if (/image-u?int16$/.test(path)) arrived.set(id, 'exact');
      else if (!arrived.has(id)) arrived.set(id, 'preview');
    });
    page.on('requestfailed', (r) => {
      if (IMAGE.test(new URL(r.url()).pathname)) failedImages++;
    });

    const query = new URLSearchParams({ ctseries: ids.ct, rtdose: ids.rtdose, rtstruct: ids.rtstruct });
    await page.goto(`${server.url}/krale-halvorin/index.html?${query}`);
    const logged = (pattern) => () => record.console.some((m) => pattern.test(m.text));
    // Some slices failed at every quality: the CT finishes, but never in full quality.
    await waitUntil(logged(/The CT finished loading without the exact pixels of \d+ of \d+ slices/),
      'the CT to finish loading', 120000);
    assert.ok(!record.console.some((m) => /The CT is loaded in full quality/.test(m.text)));
    await waitUntil(() => doseDone, 'the dose pixel data', 30000);
    await waitUntil(logged(/The structures are ready/), 'the structures', 30000);
    await new Promise((resolve) => setTimeout(resolve, 500));
    // Without the cross-reference lines (key C).
    await page.keyboard.press('c');
    await nextFrames(page);
  });

  after(async () => {
    if (browser) await browser.close();
    if (server) await server.stop();
  });

  it('keeps running and reports each failed slice download', () => {
    assert.deepEqual(record.errors, []);
    assert.ok(!record.console.some((m) => /KraleException|Error in the state machine/.test(m.text)));
    assert.ok(failedImages > 0, 'some image requests failed');
    const counts = record.console
      .map((m) => /VelkoraSeriesVolumeProgressiveLoader: a slice download failed \(.*\); (\d+) so far/.exec(m.text))
      .filter((m) => m !== null)
      .map((m) => Number(m[1]));
    assert.ok(counts.length > 0, 'the CT loader warns of its failed downloads');
    assert.equal(Math.max(...counts), failedImages, 'one warning per failed image request');
  });

  it('draws every slice that arrived, in the coronal view', async () => {
    const [, coronal] = await readCanvases(page);
    // The coronal view opens through the dose's maximum.
    const projection = projections(volume, await currentSlices(page))[1];
    const [tw, th] = projection.size;
    const D = volume.depth;
    const stateOf = (z) => arrived.get(volume.sliceIds[z]);
    const exact = volume.sliceIds.filter((id) => arrived.get(id) === 'exact').length;
    const previews = volume.sliceIds.filter((id) => arrived.get(id) === 'preview').length;
    assert.ok(exact > D / 2, `most slices arrived at full quality (${exact} of ${D})`);
    console.log(`[faults] ${failedImages} failed image requests; ${exact} slices exact, ${previews} previews only,` +
      ` ${D - exact - previews} never arrived, of ${D}`);

    // Grey pixels (the dose wash, the contours and the overlay's text are coloured) between slices
    // that both arrived: exact ones hold the CT's windowed values, previews a lossy copy of them.
    const tally = { exact: { checked: 0, wrong: [] }, preview: { checked: 0, wrong: [] } };
    for (let py = 2; py < coronal.height; py += 3) {
      for (let px = 3; px < coronal.width; px += 7) {
        const [u, v] = textureCoordinates(projection, coronal, px, py);
        if (u < 0.5 || v < 0.5 || u > tw - 1.5 || v > th - 1.5) continue;
        const o = 4 * (py * coronal.width + px);
        const [r, g, b] = [coronal.rgba[o], coronal.rgba[o + 1], coronal.rgba[o + 2]];
        if (r !== g || g !== b) continue;
        const greys = [];
        const states = new Set();
        for (const du of [0, 1]) {
          for (const dv of [0, 1]) {
            const [x, y, z] = projection.voxel(Math.floor(u) + du, Math.floor(v) + dv);
            greys.push(windowed(volume.hu(x, y, z), volume.window));
            states.add(stateOf(z));
          }
        }
        if (states.has(undefined)) continue;
        const kind = states.has('preview') ? 'preview' : 'exact';
        const slack = kind === 'exact' ? 2 : 40;
        tally[kind].checked++;
        if (r < Math.min(...greys) - slack || r > Math.max(...greys) + slack) {
          tally[kind].wrong.push(`(${px}, ${py}): ${r} outside [${Math.min(...greys)}, ${Math.max(...greys)}]`);
        }
      }
    }
    console.log(`[faults] coronal: ${JSON.stringify({
      exact: [tally.exact.checked, tally.exact.wrong.length],
      preview: [tally.preview.checked, tally.preview.wrong.length] })}`);
    assert.ok(tally.exact.checked > 200, `enough pixels between exact slices (${tally.exact.checked})`);
    assert.ok(tally.exact.wrong.length <= tally.exact.checked / 100, tally.exact.wrong.slice(0, 10).join('\n'));
    assert.ok(tally.preview.wrong.length <= tally.preview.checked / 10, tally.preview.wrong.slice(0, 10).join('\n'));
  });
});
