// What the viewer page drew: the pixels of its three canvases, and where a fitted texture lies in
// a canvas.
'use strict';

const CANVASES = ['Halvorin_Axial', 'Halvorin_Coronal', 'Halvorin_Sagittal'];

// The RGBA pixels of each canvas, as drawn (the contexts preserve their drawing buffers).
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

module.exports = { CANVASES, readCanvases, textureCoordinates };
