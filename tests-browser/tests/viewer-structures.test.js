// The RT structure set on the real viewer page, through the development server on
// KRALE_TEST_DICOM: the axial canvas draws each contour of its slice in its ROI's display colour
// where the structure set's Contour Data puts it, and the coronal and sagittal canvases show the
// structures' outlines in their colours.
'use strict';

const assert = require('node:assert/strict');
const { after, before, describe, it } = require('node:test');
const { launchBrowser, waitUntil, watchPage } = require('../lib/browser');
const { loadCtVolume } = require('../lib/ct-volume');
const { devServerSettings, findStudy, getJson, startDevServer } = require('../lib/devserver');
const { nextFrames, readCanvases } = require('../lib/viewer-canvases');

const settings = devServerSettings();
const skip = settings.missing.length > 0 && !process.env.KRALE_REQUIRE_DEVSERVER
  ? `set ${settings.missing.join(', ')}` : false;

const numbers = (text) => text.split('\\').map((v) => Number(v.trim()));
const items = (tags, tag) => (tags[tag] && Array.isArray(tags[tag].Value) ? tags[tag].Value : []);
const text = (tags, tag) => (tags[tag] && typeof tags[tag].Value === 'string' ? tags[tag].Value : null);

// The number of ROIs with contours, and the closed planar contours of the structure set, each
// with its ROI's display colour.
async function loadStructureSet(url, id) {
  const tags = await getJson(`${url}/instances/${id}/tags?ignore-length=3006-0050`);
  const contours = [];
  for (const roi of items(tags, '3006,0039')) {
    const colour = text(roi, '3006,002a');
    if (colour === null) continue;
    for (const contour of items(roi, '3006,0040')) {
      if ((text(contour, '3006,0042') || '').trim() !== 'CLOSED_PLANAR') continue;
      const data = numbers(text(contour, '3006,0050'));
      const points = [];
      for (let i = 0; i + 2 < data.length; i += 3) points.push([data[i], data[i + 1], data[i + 2]]);
      contours.push({ colour: numbers(colour), points });
    }
  }
  return { rois: items(tags, '3006,0039').length, contours, referenced: referencedSlices(tags) };
}

// The SOP Instance UIDs of the CT slices that the contours reference.
function referencedSlices(tags) {
  const uids = new Set();
  for (const roi of items(tags, '3006,0039')) {
    for (const contour of items(roi, '3006,0040')) {
      for (const image of items(contour, '3006,0016')) {
        const uid = (text(image, '0008,1155') || '').trim();
        if (uid !== '') uids.add(uid);
      }
    }
  }
  return uids;
}

describe('the RT structure set on the viewer page', { skip }, () => {
  let server;
  let browser;
  let page;
  let record;
  let volume;
  let contours;
  let rois;
  let referenced;
  let seriesUids;
  const wire = [];

  before(async () => {
    server = await startDevServer();
    browser = await launchBrowser();
    const ids = await findStudy(server.url);
    assert.ok(ids.rtstruct, 'the study holds an RT structure set');
    volume = await loadCtVolume(server.url, ids.ct);
    ({ rois, contours, referenced } = await loadStructureSet(server.url, ids.rtstruct));
    const seriesTags = await getJson(`${server.url}/series/${ids.ct}/instances-tags`);
    seriesUids = new Set(Object.values(seriesTags).map((tags) => text(tags, '0008,0018')));

    page = await browser.context.newPage();
    record = watchPage(page);
    page.on('request', (r) => wire.push({ method: r.method(), url: r.url(), path: new URL(r.url()).pathname, body: r.postData() }));
    // The structures over the CT alone: no dose colour near the lines. The trace log repeats what
    // the overlays show.
    const query = new URLSearchParams({ ctseries: ids.ct, rtdose: '', rtstruct: ids.rtstruct, loglevel: 'trace' });
    await page.goto(`${server.url}/krale-halvorin/index.html?${query}`);
    const logged = (pattern) => record.console.some((m) => pattern.test(m.text));
    await waitUntil(() => logged(/The CT is loaded in full quality/) && logged(/The structures are ready/),
      'the CT and the structures', 120000);
    await nextFrames(page);
  });

  after(async () => {
    if (browser) await browser.close();
    if (server) await server.stop();
  });

  it('places the structures from the CT series\' own tags: requests only for slices of other series', async () => {
    const lookups = wire.filter((r) => r.method === 'POST' && r.path.endsWith('/tools/lookup'));
    // The tags of CT instances: not those of the structure set, asked with ignore-length (and so
    // by the patient banner).
    const instanceTags = wire.filter((r) => /\/instances\/[^/]+\/tags$/.test(r.path) && !r.url.includes('ignore-length'));
    const outside = [...referenced].filter((uid) => !seriesUids.has(uid));
    assert.ok(referenced.size > outside.length, 'the structure set references slices of the CT');
    assert.deepEqual(lookups.map((r) => r.body.trim()).sort(), outside.sort());
    // At most one per slice outside that the server holds.
    assert.ok(instanceTags.length <= outside.length,
      `${instanceTags.length} tags requests for ${outside.length} slices outside the CT`);
  });

  it('draws the contours of the axial slice in their colours where their points lie', async () => {
    assert.ok(!record.console.some((m) => /KraleException/.test(m.text)), 'no KraleException');
    const [axial] = await readCanvases(page);
    const { width: W, height: H, depth: D, spacing: [sx, sy, sz], origin } = volume;
    const z = origin[2] + Math.floor(D / 2) * sz;
    const zoom = Math.min(axial.width / (W * sx), axial.height / (H * sy));
    const toCanvas = ([x, y]) => [
      Math.round(((x - origin[0]) / sx - (W - 1) / 2) * sx * zoom + axial.width / 2 - 0.5),
      Math.round(((y - origin[1]) / sy - (H - 1) / 2) * sy * zoom + axial.height / 2 - 0.5),
    ];
    const near = (px, py, colour) => {
      for (let dy = -2; dy <= 2; dy++) {
        for (let dx = -2; dx <= 2; dx++) {
          const o = 4 * ((py + dy) * axial.width + px + dx);
          if ([0, 1, 2].every((c) => Math.abs(axial.rgba[o + c] - colour[c]) <= 40)) return true;
        }
      }
      return false;
    };

    const onSlice = contours.filter((c) => Math.abs(c.points[0][2] - z) < sz / 2);
    assert.ok(onSlice.length > 0, `no contour on the axial slice at z = ${z}`);
    let checked = 0;
    const missed = [];
    for (const contour of onSlice) {
      for (let i = 0; i < contour.points.length; i += 4) {
        const [px, py] = toCanvas(contour.points[i]);
        if (px < 3 || py < 130 || px >= axial.width - 3 || py >= axial.height - 3) continue; // overlay
        checked++;
        if (!near(px, py, contour.colour)) missed.push(`(${px}, ${py}) not ${contour.colour}`);
      }
    }
    assert.ok(checked >= 30, `only ${checked} contour points checked`);
    assert.ok(missed.length <= checked / 20, `${missed.length} of ${checked}: ${missed.slice(0, 5).join('; ')}`);
  });

  it('outlines the structures in their colours in the coronal and sagittal canvases', async () => {
    const [, coronal, sagittal] = await readCanvases(page);
    const colours = [...new Set(contours.map((c) => c.colour.join(',')))].map((c) => c.split(',').map(Number));
    for (const canvas of [coronal, sagittal]) {
      let outlined = 0;
      for (let o = 4 * 130 * canvas.width; o < canvas.rgba.length; o += 4) {
        const pixel = [canvas.rgba[o], canvas.rgba[o + 1], canvas.rgba[o + 2]];
        if (pixel[0] === pixel[1] && pixel[1] === pixel[2]) continue; // the CT's grey
        if (colours.some((c) => c.every((v, i) => Math.abs(pixel[i] - v) <= 40))) outlined++;
      }
      assert.ok(outlined > 200, `${canvas.id}: ${outlined} pixels in the structures' colours`);
    }
  });

  it('tells in every overlay that the CT is complete and how many structures it holds', async () => {
    for (const view of ['Halvorin_Axial', 'Halvorin_Coronal', 'Halvorin_Sagittal']) {
      for (const text of [`CT : ${volume.depth} slices`, 'Dose : no dose in this study', `Structures : ${rois} structures`]) {
        await waitUntil(() => record.console.some((m) => m.text.endsWith(`Overlay of ${view}: ${text}`)),
          `${view}'s overlay to say "${text}"`);
      }
    }
  });
});
