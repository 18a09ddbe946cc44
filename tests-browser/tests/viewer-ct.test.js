// The CT on the real viewer page, through the development server on KRALE_TEST_DICOM: the three
// canvases show the voxels that the DICOM files hold, under the window in use, and the slices
// arrive coarse first, nearest the axial view's slice, within the scheduler's limits.
'use strict';

const assert = require('node:assert/strict');
const { after, before, describe, it } = require('node:test');
const { launchBrowser, waitUntil, watchPage } = require('../lib/browser');
const { loadCtVolume, windowed } = require('../lib/ct-volume');
const { devServerSettings, findStudy, startDevServer } = require('../lib/devserver');
const { CANVASES, compareWithVolume, nextFrames, projections, readCanvases, textureCoordinates } = require('../lib/viewer-canvases');

const settings = devServerSettings();
const skip = settings.missing.length > 0 && !process.env.KRALE_REQUIRE_DEVSERVER
  ? `set ${settings.missing.join(', ')}` : false;

describe('the CT on the viewer page', { skip }, () => {
  let server;
  let browser;
  let page;
  let record;
  let volume;
  const requests = [];

  before(async () => {
    server = await startDevServer();
    browser = await launchBrowser();
    const ids = await findStudy(server.url);
    volume = await loadCtVolume(server.url, ids.ct);

    page = await browser.context.newPage();
    record = watchPage(page);
    const isSlice = (url) => /\/instances\/[^/]+\/image-|\/web-viewer\/instances\/jpeg/.test(url);
    page.on('request', (request) => {
      if (isSlice(request.url())) requests.push(new URL(request.url()).pathname);
    });
    // The module's requests in flight, counted in the page: a request ends at its last state
    // change, before the module's completion handler may start the next one.
    await page.addInitScript(() => {
      window.kraleRequests = { inFlight: 0, max: 0 };
      const send = XMLHttpRequest.prototype.send;
      XMLHttpRequest.prototype.send = function (...args) {
        const counts = window.kraleRequests;
        counts.max = Math.max(counts.max, ++counts.inFlight);
        this.addEventListener('readystatechange', () => {
          if (this.readyState === 4) counts.inFlight--;
        });
        return send.apply(this, args);
      };
    });

    // The CT alone: no dose or structures over its pixels, no other loader's requests.
    const query = new URLSearchParams({ ctseries: ids.ct, rtdose: '', rtstruct: '' });
    await page.goto(`${server.url}/krale-halvorin/index.html?${query}`);
    await waitUntil(() => record.console.some((m) => /The CT is loaded in full quality/.test(m.text)),
      'the CT in full quality', 120000);
    // Without the cross-reference lines (key C), so that every pixel is the CT's.
    await page.keyboard.press('c');
    // The last slice's repaint happens on the next animation frames.
    await nextFrames(page);
  });

  after(async () => {
    if (browser) await browser.close();
    if (server) await server.stop();
  });

  it('draws the voxels of the DICOM files, windowed, in the three canvases', async () => {
    assert.deepEqual(record.errors, []);
    assert.ok(!record.console.some((m) => /KraleException/.test(m.text)), 'no KraleException');
    const canvases = await readCanvases(page);
    const views = projections(volume);
    for (let i = 0; i < 3; i++) {
      const { checked, mismatches } = compareWithVolume(canvases[i], views[i], volume);
      assert.ok(checked > 500, `${CANVASES[i]}: only ${checked} pixels over the CT`);
      assert.ok(mismatches.length <= checked / 1000,
        `${CANVASES[i]}: ${mismatches.length} of ${checked} pixels differ: ${mismatches.slice(0, 5).join('; ')}`);
    }
  });

  it('shows the voxel where the three planes meet in each canvas', async () => {
    const canvases = await readCanvases(page);
    const views = projections(volume);
    const centre = [Math.floor(volume.width / 2), Math.floor(volume.height / 2), Math.floor(volume.depth / 2)];
    const expected = windowed(volume.hu(...centre), volume.window);
    const texturePixel = [[centre[0], centre[1]], [centre[0], volume.depth - 1 - centre[2]],
      [centre[1], volume.depth - 1 - centre[2]]];
    for (let i = 0; i < 3; i++) {
      // Back from texture to canvas: the pixel whose centre is nearest the voxel's centre.
      const canvas = canvases[i];
      const [tw, th] = views[i].size;
      const [sx, sy] = views[i].step;
      const zoom = Math.min(canvas.width / (tw * sx), canvas.height / (th * sy));
      const px = Math.round((texturePixel[i][0] - (tw - 1) / 2) * sx * zoom + canvas.width / 2 - 0.5);
      const py = Math.round((texturePixel[i][1] - (th - 1) / 2) * sy * zoom + canvas.height / 2 - 0.5);
      const grey = canvas.rgba[4 * (py * canvas.width + px)];
      // Linear interpolation over a pixel of the canvas moves the value by less than a voxel's.
      const [u, v] = textureCoordinates(views[i], canvas, px, py);
      const near = [];
      for (const du of [-1, 0, 1]) {
        for (const dv of [-1, 0, 1]) {
          const [x, y, z] = views[i].voxel(Math.round(u) + du, Math.round(v) + dv);
          near.push(windowed(volume.hu(x, y, z), volume.window));
        }
      }
      assert.ok(grey >= Math.min(...near) - 2 && grey <= Math.max(...near) + 2,
        `${CANVASES[i]}: ${grey} at (${px}, ${py}), the centre voxel is ${expected}`);
    }
  });

  it('fetches coarse previews first, nearest the axial slice, within the scheduler limits', async () => {
    const quality = (r) => (r.includes('/jpeg50-') ? 0 : r.includes('/jpeg90-') ? 1 : 2);
    const slice = (r) => volume.sliceIds.indexOf(/\/instances\/(?:jpeg\d+-)?([^/_]+)/.exec(r)[1]);
    const fetched = requests.map((r) => ({ slice: slice(r), quality: quality(r) }));
    const middle = Math.floor(volume.depth / 2);
    assert.ok(fetched.every((f) => f.slice >= 0), `requests of no slice: ${requests.filter((r, i) => fetched[i].slice < 0)}`);

    // Each slice at increasing qualities, never twice at one, always ending with exact pixels.
    for (let z = 0; z < volume.depth; z++) {
      const qualities = fetched.filter((f) => f.slice === z).map((f) => f.quality);
      assert.ok(qualities.every((q, i) => i === 0 || qualities[i - 1] < q), `slice ${z}: ${qualities}`);
      assert.equal(qualities[qualities.length - 1], 2, `slice ${z}`);
    }

    // The first downloads, which leave with the geometry, are for the axial view's slice (the
    // middle one) in exact pixels, then its two neighbours from JPEG 90 and the next two from
    // JPEG 50, one quality after the other.
    assert.deepEqual(fetched.slice(0, 11), [
      { slice: middle, quality: 2 },
      { slice: middle + 1, quality: 1 }, { slice: middle - 1, quality: 1 },
      { slice: middle + 1, quality: 2 }, { slice: middle - 1, quality: 2 },
      { slice: middle + 2, quality: 0 }, { slice: middle - 2, quality: 0 },
      { slice: middle + 2, quality: 1 }, { slice: middle - 2, quality: 1 },
      { slice: middle + 2, quality: 2 }, { slice: middle - 2, quality: 2 },
    ]);
    const head = 11;
    const rest = fetched.slice(head);
    assert.ok(rest.every((f, i) => i === 0 || rest[i - 1].quality <= f.quality),
      `qualities after the first ones: ${rest.map((f) => f.quality).join('')}`);
    const previews = rest.filter((f) => f.quality === 0).map((f) => Math.abs(f.slice - middle));
    assert.ok(previews.every((d, i) => i === 0 || previews[i - 1] <= d), 'JPEG 50 nearest the axial slice first');

    // One high-priority command, which may borrow the four standard and the one low slots; the CT
    // loader itself keeps four downloads going.
    const { max } = await page.evaluate(() => window.kraleRequests);
    assert.ok(max >= 2 && max <= 4, `${max} requests at once`);
  });
});
