// The WebGL compositor in Chromium: a known float texture under a thick line, drawn by a small test
// module into a 64 x 64 canvas, read back pixel by pixel and compared with the grey levels computed
// from the texture's values under the window in use; and a text in the embedded font, placed by its
// anchor and border; and a lost context, on which nothing is drawn and no font installed.
'use strict';

const assert = require('node:assert/strict');
const fs = require('fs');
const http = require('http');
const path = require('path');
const { after, before, describe, it } = require('node:test');
const { launchBrowser, watchPage } = require('../lib/browser');

const MODULE = process.env.KRALE_COMPOSITOR_MODULE;

// The texture of viewer/tests/browser/CompositorTestModule.cpp, texel (x, y) at VALUES[y][x].
const VALUES = [[-160, 40, 240, 1000], [-159, -100, 0, 100], [-1000, 39, 41, 239], [12.5, 77.25, -33, 3000]];
const WINDOW_CENTER = 40;
const WINDOW_WIDTH = 400;
const TEXEL = 16; // canvas pixels per texel

const PAGE = `<!DOCTYPE html>
<html><body style="margin:0">
<canvas id="canvas" style="width:64px;height:64px"></canvas>
<script>var Module = { onRuntimeInitialized: function () { window.moduleReady = true; } };</script>
<script src="CompositorTestModule.js"></script>
</body></html>`;

// The grey level of the float program: 0 at or below the window's lower end, 1 at its upper end.
function expectedGrey(value, inverted) {
  const low = WINDOW_CENTER - WINDOW_WIDTH / 2;
  const v = value <= low ? 0 : Math.min((value - low) / WINDOW_WIDTH, 1);
  return 255 * (inverted ? 1 - v : v);
}

let browser;
let server;
let url;

before(async () => {
  const files = {
    '/index.html': { body: PAGE, type: 'text/html' },
    '/CompositorTestModule.js': { file: MODULE, type: 'application/javascript' },
    '/CompositorTestModule.wasm': { file: MODULE.replace(/\.js$/, '.wasm'), type: 'application/wasm' },
  };
  server = http.createServer((request, response) => {
    const entry = files[new URL(request.url, 'http://localhost').pathname];
    if (entry === undefined) {
      response.writeHead(404);
      response.end();
      return;
    }
    const body = entry.body !== undefined ? entry.body : fs.readFileSync(entry.file);
    response.writeHead(200, { 'content-type': entry.type });
    response.end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  url = `http://127.0.0.1:${server.address().port}/index.html`;
  browser = await launchBrowser();
});

after(async () => {
  await browser.close();
  await new Promise((resolve) => server.close(resolve));
});

// Draws the test scene and returns the canvas as { width, height, data } (RGBA bytes).
async function draw(page, inverted) {
  const failed = await page.evaluate((flag) => Module.ccall('DrawTestScene', 'number', ['number'], [flag]),
    inverted ? 1 : 0);
  assert.equal(failed, 0);
  return readCanvas(page);
}

function readCanvas(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const copy = document.createElement('canvas');
    copy.width = canvas.width;
    copy.height = canvas.height;
    const context = copy.getContext('2d');
    context.drawImage(canvas, 0, 0);
    return { width: copy.width, height: copy.height, data: Array.from(context.getImageData(0, 0, copy.width, copy.height).data) };
  });
}

function pixel(image, x, y) {
  const i = 4 * (y * image.width + x);
  return image.data.slice(i, i + 4);
}

describe('compositor', () => {
  for (const inverted of [false, true]) {
    it(`windows the float texture on the GPU to within one grey level${inverted ? ', inverted' : ''}`, async () => {
      const page = await browser.context.newPage();
      const record = watchPage(page);
      await page.goto(url);
      await page.waitForFunction(() => window.moduleReady === true);
      const image = await draw(page, inverted);
      assert.equal(image.width, 64);
      assert.equal(image.height, 64);

      for (let y = 0; y < 4; y++) {
        // Row 1 lies under the line: sample it just above the band.
        const py = y === 1 ? TEXEL + 1 : y * TEXEL + TEXEL / 2;
        for (let x = 0; x < 4; x++) {
          const [r, g, b, a] = pixel(image, x * TEXEL + TEXEL / 2, py);
          const expected = expectedGrey(VALUES[y][x], inverted);
          assert.ok(Math.abs(r - expected) <= 1, `texel (${x}, ${y}) = ${VALUES[y][x]}: ${r}, expected ${expected}`);
          assert.equal(g, r);
          assert.equal(b, r);
          assert.equal(a, 255);
        }
      }

      // The line: opaque red along its centre, whatever lies below, and the texture again past its
      // edge, 5 pixels from the centre line at canvas row 24.
      for (const x of [2, 31, 61]) {
        assert.deepEqual(pixel(image, x, 24), [255, 0, 0, 255]);
        assert.deepEqual(pixel(image, x, 22), [255, 0, 0, 255]);
      }
      const belowEdge = pixel(image, 40, 30);
      assert.ok(Math.abs(belowEdge[0] - expectedGrey(VALUES[1][2], inverted)) <= 1, `${belowEdge}`);
      assert.equal(belowEdge[1], belowEdge[0]);

      // The canvas of swiftshader has highp: no precision error is logged.
      assert.ok(!record.console.some((m) => /only mediump/.test(m.text)), JSON.stringify(record.console));
      assert.deepEqual(record.errors, []);
      await page.close();
    });
  }

  it('draws a text at its anchor, in pixels of the canvas, in the colour of its layer', async () => {
    const page = await browser.context.newPage();
    const record = watchPage(page);
    await page.goto(url);
    await page.waitForFunction(() => window.moduleReady === true);
    const width = await page.evaluate(() => Module.ccall('DrawTextScene', 'number', [], []));
    assert.ok(width > 15 && width < 44, `measured width ${width}`);
    const image = await readCanvas(page);

    // The ink of "Hi": green only, starting just right of and below the 20-pixel border.
    let minX = image.width;
    let minY = image.height;
    let maxX = -1;
    for (let y = 0; y < image.height; y++) {
      for (let x = 0; x < image.width; x++) {
        const [r, g, b, a] = pixel(image, x, y);
        assert.equal(a, 255);
        if (g > 0) {
          assert.equal(r, 0, `(${x}, ${y})`);
          assert.equal(b, 0, `(${x}, ${y})`);
          minX = Math.min(minX, x);
          minY = Math.min(minY, y);
          maxX = Math.max(maxX, x);
        }
      }
    }
    assert.ok(minX >= 20 && minX <= 24, `ink from x = ${minX}`);
    assert.ok(minY >= 20 && minY <= 22, `ink from y = ${minY}`);
    assert.ok(maxX < 20 + width, `ink to x = ${maxX}, text ${width} wide`);
    assert.ok(record.console.some((m) => /There is no font at index 0/.test(m.text)), JSON.stringify(record.console));
    await page.close();
  });

  it('skips drawing on a lost context, and installs no font there', async () => {
    const page = await browser.context.newPage();
    const record = watchPage(page);
    await page.goto(url);
    await page.waitForFunction(() => window.moduleReady === true);
    await draw(page, false);
    await page.evaluate(() => {
      const gl = document.getElementById('canvas').getContext('webgl');
      gl.getExtension('WEBGL_lose_context').loseContext();
    });

    // The frame is skipped without an error; the font is not installed, so measuring fails.
    assert.equal(await page.evaluate(() => Module.ccall('DrawTestScene', 'number', ['number'], [0])), 0);
    assert.equal(await page.evaluate(() => Module.ccall('DrawTextScene', 'number', [], [])), -1);
    assert.ok(record.console.some((m) => /No such font: 1/.test(m.text)), JSON.stringify(record.console));
    assert.deepEqual(record.errors, []);
    await page.close();
  });
});
