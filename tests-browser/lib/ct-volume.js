// The CT of a study as the tests' own reference: its slices sorted along their normal and their
// voxels in Hounsfield units, read from the development server's DICOM routes (whose pixels come
// from DCMTK), independently of the viewer's own loader.
'use strict';

const { getJson, request } = require('./devserver');

function tagValue(tags, tag) {
  const entry = tags[tag];
  return entry && typeof entry.Value === 'string' ? entry.Value : null;
}

function numbers(text) {
  return text === null ? [] : text.split('\\').map((v) => Number(v.trim()));
}

const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];

// A PAM answer of the server: 16-bit samples, most significant byte first.
function decodePam16(buffer, signed) {
  const text = buffer.toString('latin1', 0, Math.min(buffer.length, 200));
  const end = text.indexOf('ENDHDR\n');
  const header = text.slice(0, end);
  const width = Number(/WIDTH (\d+)/.exec(header)[1]);
  const height = Number(/HEIGHT (\d+)/.exec(header)[1]);
  const values = new Float64Array(width * height);
  for (let i = 0, offset = end + 7; i < values.length; i++, offset += 2) {
    values[i] = signed ? buffer.readInt16BE(offset) : buffer.readUInt16BE(offset);
  }
  return { width, height, values };
}

// Loads every slice of the series: { width, height, depth, spacing: [x, y, z], window: {center,
// width}, hu(x, y, z) } with z = 0 the lowest slice along the normal.
async function loadCtVolume(url, seriesId) {
  const instances = await getJson(`${url}/series/${seriesId}/instances-tags`);
  const slices = Object.entries(instances).map(([id, tags]) => {
    const orientation = numbers(tagValue(tags, '0020,0037'));
    const normal = cross(orientation.slice(0, 3), orientation.slice(3, 6));
    return { id, tags, normal, depth: dot(normal, numbers(tagValue(tags, '0020,0032'))) };
  });
  slices.sort((a, b) => a.depth - b.depth);

  const first = slices[0].tags;
  const signed = tagValue(first, '0028,0103') === '1';
  const slope = Number(tagValue(first, '0028,1053') || '1');
  const intercept = Number(tagValue(first, '0028,1052') || '0');
  const spacing = numbers(tagValue(first, '0028,0030'));
  const centers = numbers(tagValue(first, '0028,1050'));
  const widths = numbers(tagValue(first, '0028,1051'));
  // Without a window of its own, the viewer opens a CT at soft tissue.
  let window = { center: 40, width: 400 };
  for (let i = 0; i < Math.min(centers.length, widths.length); i++) {
    if (widths[i] > 0) {
      window = { center: centers[i], width: widths[i] };
      break;
    }
  }

  const route = signed ? 'image-int16' : 'image-uint16';
  const pixels = [];
  for (const slice of slices) {
    const answer = await request(`${url}/instances/${slice.id}/${route}`, 'GET', {
      Accept: 'image/x-portable-arbitrarymap',
    });
    if (answer.status !== 200) throw new Error(`${slice.id}/${route}: HTTP ${answer.status}`);
    pixels.push(decodePam16(answer.body, signed));
  }

  const { width, height } = pixels[0];
  return {
    width,
    height,
    depth: slices.length,
    // Along a row (between columns), along a column, between slices.
    spacing: [spacing[1], spacing[0], slices.length > 1 ? slices[1].depth - slices[0].depth : 1],
    // The patient position of voxel (0, 0, 0), and the directions of increasing x, y and z.
    origin: numbers(tagValue(first, '0020,0032')),
    axes: [numbers(tagValue(first, '0020,0037')).slice(0, 3), numbers(tagValue(first, '0020,0037')).slice(3, 6),
      slices[0].normal],
    window,
    sliceIds: slices.map((s) => s.id),
    hu(x, y, z) {
      return pixels[z].values[y * width + x] * slope + intercept;
    },
  };
}

// The grey level (0 to 255) of a value under a window, as the viewer's shader computes it.
function windowed(value, window) {
  const low = window.center - window.width / 2;
  if (value <= low) return 0;
  return Math.min(1, (value - low) / window.width) * 255;
}

module.exports = { loadCtVolume, tagValue, windowed };
