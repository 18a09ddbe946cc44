// What the viewer page drew: the pixels of its three canvases, and where a fitted texture lies in
// a canvas.
'use strict';

const { windowed } = require('./ct-volume');

const CANVASES = ['Halvorin_Axial', 'Halvorin_Coronal', 'Halvorin_Sagittal'];

// The RGBA pixels of each canvas, as drawn (the contexts preserve their drawing buffers).
// Resolves once the page has painted two more animation frames: whatever the viewer was asked to
// draw before is on its canvases.
function nextFrames(page) {
  return page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

async function readCanvases(page) {
  const canvases = await page.evaluate((ids) => ids.map((id) => {
    const source = document.getElementById(id);
    const copy = document.createElement('canvas');
    copy.width = source.width;
    copy.height = source.height;
    const context = copy.getContext('2d');
    context.drawImage(source, 0, 0);
    const data = context.getImageData(0, 0, copy.width, copy.height).data;
    let binary = '';
    for (let i = 0; i < data.length; i += 8192) {
      binary += String.fromCharCode.apply(null, data.subarray(i, i + 8192));
    }
    return { id, width: copy.width, height: copy.height, rgba: btoa(binary) };
  }), CANVASES);
  return canvases.map((c) => ({ ...c, rgba: Buffer.from(c.rgba, 'base64') }));
}

// The texture coordinates under the centre of canvas pixel (px, py), the texture fitted to the
// canvas along its limiting dimension and centred.
function textureCoordinates(projection, canvas, px, py) {
  const [tw, th] = projection.size;
  const [sx, sy] = projection.step;
  const zoom = Math.min(canvas.width / (tw * sx), canvas.height / (th * sy));
  const u = (px + 0.5 - canvas.width / 2) / zoom / sx + (tw - 1) / 2;
  const v = (py + 0.5 - canvas.height / 2) / zoom / sy + (th - 1) / 2;
  return [u, v];
}

// The slice (z of the volume) that row v of the coronal and sagittal views shows: the head is at
// the top, whichever way the slices' normal points.
function sliceOfRow(volume, v) {
  const headFirst = !volume.axes || volume.axes[2][2] >= 0;
  return headFirst ? volume.depth - 1 - v : v;
}

// Where each projection's texture lies in its canvas once fitted: texture pixel centres are at
// integer (u, v); `voxel(u, v)` gives the volume's (x, y, z) of texture pixel (u, v), each view at
// `slices` (the axial view's z, the coronal's y, the sagittal's x; by default the middle ones,
// where a CT without dose opens).
function projections(volume, slices) {
  const { width: W, height: H, depth: D, spacing: [sx, sy, sz] } = volume;
  const [z, y, x] = slices || [Math.floor(D / 2), Math.floor(H / 2), Math.floor(W / 2)];
  return [
    { size: [W, H], step: [sx, sy], voxel: (u, v) => [u, v, z] },
    { size: [W, D], step: [sx, sz], voxel: (u, v) => [u, y, sliceOfRow(volume, v)] },
    { size: [H, D], step: [sy, sz], voxel: (u, v) => [x, u, sliceOfRow(volume, v)] },
  ];
}

// What each canvas's aria-label (the overlay's text) says, and its slice: { label, slice (0-based),
// position (mm) }, in the order of CANVASES.
async function readViews(page) {
  const labels = await page.evaluate((ids) => ids.map((id) => document.getElementById(id).getAttribute('aria-label')),
    CANVASES);
  return labels.map((label) => {
    const found = /Slice : (\d+) \/ \d+ \([xyz] = (-?[\d.]+) mm\)/.exec(label || '');
    return { label, slice: found ? Number(found[1]) - 1 : null, position: found ? Number(found[2]) : null };
  });
}

// The slices the views show, for projections().
async function currentSlices(page) {
  return (await readViews(page)).map((view) => view.slice);
}

// Compares a grid of canvas pixels with the windowed values of the voxels under them: with linear
// interpolation, a pixel lies between the extremes of its four nearest voxels. The overlay's text
// (green) is left out, and with `greyOnly` every coloured pixel (a dose or a structure over the CT).
function compareWithVolume(canvas, projection, volume, { greyOnly = false } = {}) {
  const [tw, th] = projection.size;
  const mismatches = [];
  let checked = 0;
  for (let py = 3; py < canvas.height; py += 7) {
    for (let px = 3; px < canvas.width; px += 7) {
      const [u, v] = textureCoordinates(projection, canvas, px, py);
      const offset = 4 * (py * canvas.width + px);
      const [r, g, b] = [canvas.rgba[offset], canvas.rgba[offset + 1], canvas.rgba[offset + 2]];
      if (u < 0.5 || v < 0.5 || u > tw - 1.5 || v > th - 1.5 || (g > r && g > b) ||
        (greyOnly && (r !== g || g !== b))) {
        continue; // the texture's border, where the fit's rounding decides, or the overlay
      }
      const greys = [];
      for (const du of [0, 1]) {
        for (const dv of [0, 1]) {
          const [x, y, z] = projection.voxel(Math.floor(u) + du, Math.floor(v) + dv);
          greys.push(windowed(volume.hu(x, y, z), volume.window));
        }
      }
      checked++;
      const low = Math.min(...greys) - 2;
      const high = Math.max(...greys) + 2;
      if (r < low || r > high || g !== r || b !== r) {
        mismatches.push(`(${px}, ${py}): ${r},${g},${b} not grey in [${low}, ${high}]`);
      }
    }
  }
  return { checked, mismatches };
}

module.exports = {
  CANVASES, compareWithVolume, currentSlices, nextFrames, projections, readCanvases, readViews, sliceOfRow,
  textureCoordinates,
};
