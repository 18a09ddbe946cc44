// A timed run of the viewer page on the development server, on KRALE_TEST_DICOM: each figure next to
// its physical limit measured in the same browser and the same run, as a ratio. It prints a table
// and asserts nothing: the figures depend on the machine.
//   first CT pixels   from Initialize (and from the page's navigation) to a grey pixel on the axial
//                     canvas, against a bare page fetching the same first preview the viewer asked for;
//   full quality      from Initialize to "The CT is loaded in full quality", against a bare page
//                     fetching every exact-pixel slice with the viewer's 4 requests in flight;
//   all three views   from Initialize to the frame in which each canvas shows the CT and the dose
//                     and the structures are drawn (the animation frame after the later of "Dose
//                     colour range" and "The structures are ready"), against a bare page fetching
//                     the first preview and every request of the dose and structure loaders, 4 at
//                     a time;
//   wheel scroll      from a wheel event on the axial canvas, all layers shown, to the next animation
//                     frame, against an empty animation frame;
//   module size       the bytes of HalvorinWasm.wasm as served, against 1.8 MB;
//   all DVHs          from the first step of the dose-volume histograms to the last (computed between
//                     frames once everything is loaded), against one copy of the dose grid's bytes in
//                     the page (TypedArray.set, the browser's memcpy); and the longest work of one
//                     frame meanwhile, against a frame of 16.7 ms.
// Both the viewer and the bare page run once to warm the server's and the system's caches, then once
// measured. Environment: that of lib/devserver.js.
'use strict';

const { launchBrowser, waitUntil, watchPage } = require('../lib/browser');
const { devServerSettings, findStudy, getJson, request, startDevServer } = require('../lib/devserver');

const IN_FLIGHT = 4;
const WHEEL_STEPS = 40;
const MODULE_AIM = 1.8e6;
const BARE_PAGE = '/krale-bench-bare.html';

// Runs in the viewer page before its scripts: the moments of Initialize, of the first grey pixel on
// the axial canvas and on all three canvases (polled once per animation frame on small copies), of
// the full-quality line, and of the frame that draws the later of the dose and the structures.
function instrumentViewer() {
  const marks = { initialize: null, firstPixels: null, ctInAllViews: null, fullQuality: null, dose: null,
    structures: null, allLayers: null };
  window.kraleBench = marks;
  // The module asks for its frame in the same callback that logs, after the line: a frame asked
  // for once that callback has returned comes after the module's painting.
  const afterNextPaint = (mark) => setTimeout(() => requestAnimationFrame(mark), 0);
  const layersLogged = () => {
    if (marks.dose !== null && marks.structures !== null) {
      afterNextPaint(() => { marks.allLayers = performance.now(); });
    }
  };
  // Registered before the launcher's own listener, which calls Initialize
  window.addEventListener('WasmModuleInitialized', () => {
    marks.initialize = performance.now();
  });
  window.addEventListener('DvhComputed', () => {
    marks.dvhComputed = performance.now();
  });
  for (const level of ['log', 'info', 'warn', 'error']) {
    const original = console[level];
    console[level] = function (...args) {
      const text = args.join(' ');
      if (marks.fullQuality === null && /The CT is loaded in full quality/.test(text)) {
        marks.fullQuality = performance.now();
      }
      if (marks.dose === null && /Dose colour range/.test(text)) {
        marks.dose = performance.now();
        layersLogged();
      }
      if (marks.structures === null && /The structures are ready/.test(text)) {
        marks.structures = performance.now();
        layersLogged();
      }
      return original.apply(this, args);
    };
  }
  const probe = document.createElement('canvas');
  probe.width = 64;
  probe.height = 64;
  const context = probe.getContext('2d', { willReadFrequently: true });
  const showsCt = (id) => {
    const canvas = document.getElementById(id);
    if (canvas === null || canvas.width === 0 || canvas.height === 0) return false;
    context.clearRect(0, 0, 64, 64);
    context.drawImage(canvas, 0, 0, 64, 64);
    const data = context.getImageData(0, 0, 64, 64).data;
    for (let i = 0; i < data.length; i += 4) {
      // Grey: the CT under its window; the dose and the structures are coloured
      if (data[i] > 0 && data[i] === data[i + 1] && data[i] === data[i + 2]) return true;
    }
    return false;
  };
  // The axial canvas alone until it shows the CT: each copy waits for the canvas's drawing
  const pending = ['Halvorin_Axial', 'Halvorin_Coronal', 'Halvorin_Sagittal'];
  const poll = () => {
    for (const id of pending.slice(0, marks.firstPixels === null ? 1 : pending.length)) {
      if (showsCt(id)) {
        pending.splice(pending.indexOf(id), 1);
        if (id === 'Halvorin_Axial') marks.firstPixels = performance.now();
      }
    }
    if (pending.length === 0) {
      marks.ctInAllViews = performance.now();
      return;
    }
    requestAnimationFrame(poll);
  };
  requestAnimationFrame(poll);
}

// One viewer run on the study; resolves to the page's marks, the slice requests it made, in order,
// and the requests of the dose and structure loaders (path, method and body).
async function runViewer(browser, url, ids) {
  const page = await browser.context.newPage();
  const record = watchPage(page);
  const slices = [];
  const others = [];
  page.on('request', (r) => {
    const path = new URL(r.url()).pathname;
    if (/\/instances\/[^/]+\/image-u?int16|\/web-viewer\/instances\/jpeg/.test(r.url())) {
      slices.push(path);
    } else if (r.url().startsWith(url) && /^\/(instances|tools)\//.test(path)) {
      others.push({ url: path + new URL(r.url()).search, method: r.method(), body: r.postData() });
    }
  });
  await page.addInitScript(instrumentViewer);
  const query = new URLSearchParams({ ctseries: ids.ct, rtdose: ids.rtdose || '', rtstruct: ids.rtstruct || '' });
  await page.goto(`${url}/krale-halvorin/index.html?${query}`);
  await waitUntil(() => record.console.some((m) => /The CT is loaded in full quality/.test(m.text)),
    'the CT in full quality', 300000);
  if (ids.rtdose && ids.rtstruct) {
    await page.waitForFunction(() => window.kraleBench.allLayers !== null, null, { timeout: 300000 });
  }
  const marks = await page.evaluate(() => window.kraleBench);
  if (record.errors.length > 0) throw new Error(`the viewer failed: ${record.errors.join('; ')}`);
  return { page, marks, slices, others };
}

// Runs in the bare page: fetches `urls` (paths, or { url, method, body }) with `inFlight` requests at
// once, reading every body in full; resolves to the moments (page time) of the first start and the
// last end.
function fetchAll([urls, headers, inFlight]) {
  const start = performance.now();
  let next = 0;
  const worker = async () => {
    while (next < urls.length) {
      const item = urls[next++];
      const { url, method, body } = typeof item === 'string' ? { url: item, method: 'GET' } : item;
      const answer = await fetch(url, { method, body: body || undefined, headers, cache: 'no-store' });
      if (!answer.ok) throw new Error(`${answer.url}: HTTP ${answer.status}`);
      await answer.arrayBuffer();
    }
  };
  return Promise.all(Array.from({ length: inFlight }, worker)).then(() => ({ start, end: performance.now() }));
}

// The bare page's figures: navigation to the first preview fetched, that fetch alone, every
// exact-pixel slice fetched with IN_FLIGHT requests in flight, and the first preview with the dose's
// and the structures' requests, IN_FLIGHT at a time.
async function runBare(browser, url, preview, exactSlices, layerRequests) {
  const page = await browser.context.newPage();
  await page.goto(`${url}${BARE_PAGE}`);
  const first = await page.evaluate(fetchAll, [[preview], {}, 1]);
  const all = await page.evaluate(fetchAll, [exactSlices, { Accept: 'image/x-portable-arbitrarymap' }, IN_FLIGHT]);
  const layers = await page.evaluate(fetchAll, [[preview, ...layerRequests], {}, IN_FLIGHT]);
  await page.close();
  return {
    previewFromNavigation: first.end, preview: first.end - first.start, fullQuality: all.end - all.start,
    allLayers: layers.end - layers.start,
  };
}

// Runs in the viewer page: WHEEL_STEPS frames, each started on an animation frame, with or without a
// wheel event on the axial canvas (alternately down and up, to stay within the volume); resolves to
// the median time from the frame's start to the next animation frame.
function frameTimes([steps, withWheel]) {
  const axial = document.getElementById('Halvorin_Axial');
  const box = axial.getBoundingClientRect();
  const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => resolve(performance.now())));
  return (async () => {
    const times = [];
    for (let i = 0; i < steps; i++) {
      await nextFrame();
      const start = performance.now();
      if (withWheel) {
        axial.dispatchEvent(new WheelEvent('wheel', {
          deltaY: i % 2 === 0 ? 100 : -100, clientX: box.left + box.width / 2, clientY: box.top + box.height / 2,
          bubbles: true, cancelable: true,
        }));
      }
      times.push((await nextFrame()) - start);
    }
    times.sort((a, b) => a - b);
    return times[Math.floor(times.length / 2)];
  })();
}

// The dose-volume histograms' times in the page, once computed, and one copy of the dose grid's
// bytes there.
async function dvhTimes(page, url, doseId) {
  const tags = await getJson(`${url}/instances/${doseId}/tags`);
  const value = (tag) => Number(tags[tag].Value);
  const bytes = value('0028,0010') * value('0028,0011') * value('0028,0008') * value('0028,0100') / 8;
  await page.waitForFunction(() => window.kraleBench.dvhComputed !== undefined, null, { timeout: 300000 });
  return page.evaluate((size) => {
    const timings = JSON.parse(Module.ccall('GetDvhTimings', 'string', [], []));
    const source = new Uint8Array(size).fill(1);
    const target = new Uint8Array(size);
    // The page's clock is coarse: 200 copies at once, each run of them 5 times, the fastest run.
    let fastest = Infinity;
    for (let run = 0; run < 5; run++) {
      const start = performance.now();
      for (let i = 0; i < 200; i++) {
        target.set(source);
      }
      fastest = Math.min(fastest, (performance.now() - start) / 200);
    }
    const structures = JSON.parse(Module.ccall('GetDvhResults', 'string', ['number'], [0])).structures.length;
    return { ...timings, memcpy: fastest, structures };
  }, bytes);
}

function row(label, figure, limit, unit) {
  const ratio = limit > 0 ? (figure / limit).toFixed(2) : '-';
  const number = (v) => (unit === 'bytes' ? String(Math.round(v)) : v.toFixed(v < 1 ? 3 : 1));
  console.log(`${label.padEnd(44)} ${number(figure).padStart(12)} ${number(limit).padStart(12)} ${unit.padEnd(6)}` +
    ` ${ratio.padStart(7)}`);
}

async function main() {
  const settings = devServerSettings();
  if (settings.missing.length > 0) throw new Error(`set ${settings.missing.join(', ')}`);
  const server = await startDevServer();
  const browser = await launchBrowser({ unroutedLoopback: true });
  try {
    await browser.context.route(`${server.url}${BARE_PAGE}`, (route) => route.fulfill({
      status: 200, headers: { 'content-type': 'text/html' }, body: '<!DOCTYPE html><title>bare</title>',
    }));
    const ids = await findStudy(server.url);
    const ct = await getJson(`${server.url}/series/${ids.ct}`);

    const warm = await runViewer(browser, server.url, ids);
    await warm.page.close();
    const preview = warm.slices.find((p) => /\/web-viewer\/instances\/jpeg50-/.test(p));
    const exact = warm.slices.find((p) => /image-u?int16$/.test(p));
    if (!preview || !exact) throw new Error(`the viewer asked for no preview or no exact slice: ${warm.slices}`);
    const suffix = exact.slice(exact.lastIndexOf('/') + 1);
    const exactSlices = ct.Instances.map((id) => `/instances/${id}/${suffix}`);
    await runBare(browser, server.url, preview, exactSlices, warm.others);

    const bare = await runBare(browser, server.url, preview, exactSlices, warm.others);
    const viewer = await runViewer(browser, server.url, ids);
    // All layers in place: the dose and the structures have arrived once the network is quiet
    await viewer.page.waitForLoadState('networkidle', { timeout: 60000 }).catch(() => {});
    const wheel = await viewer.page.evaluate(frameTimes, [WHEEL_STEPS, true]);
    const empty = await viewer.page.evaluate(frameTimes, [WHEEL_STEPS, false]);
    const wasm = await request(`${server.url}/krale-halvorin/HalvorinWasm.wasm`);

    const { marks } = viewer;
    if (marks.initialize === null || marks.firstPixels === null || marks.fullQuality === null) {
      throw new Error(`a moment is missing: ${JSON.stringify(marks)}`);
    }
    console.log(`== Viewer in Chromium on ${settings.dicom}: ${ct.Instances.length} CT slices (${suffix}),` +
      ` dose ${ids.rtdose ? 'yes' : 'no'}, structures ${ids.rtstruct ? 'yes' : 'no'}`);
    console.log(`${'figure'.padEnd(44)} ${'viewer'.padStart(12)} ${'limit'.padStart(12)} ${'unit'.padEnd(6)}` +
      ` ${'ratio'.padStart(7)}`);
    row('first CT pixels, from Initialize', marks.firstPixels - marks.initialize, bare.preview, 'ms');
    row('first CT pixels, from navigation', marks.firstPixels, bare.previewFromNavigation, 'ms');
    row(`full quality, from Initialize (${IN_FLIGHT} in flight)`, marks.fullQuality - marks.initialize,
      bare.fullQuality, 'ms');
    if (marks.allLayers !== null && marks.ctInAllViews !== null) {
      // CT in every canvas, then the dose and the structures drawn
      row('all three views: CT, dose, structures', Math.max(marks.allLayers, marks.ctInAllViews) - marks.initialize,
        bare.allLayers, 'ms');
    }
    row('wheel scroll frame, all layers (median)', wheel, empty, 'ms');
    row('HalvorinWasm.wasm (limit: the aim)', wasm.body.length, MODULE_AIM, 'bytes');
    if (ids.rtdose && ids.rtstruct) {
      const dvh = await dvhTimes(viewer.page, server.url, ids.rtdose);
      row(`all DVHs, ${dvh.structures} ROIs (limit: memcpy of dose)`, dvh.elapsed, dvh.memcpy, 'ms');
      row('longest DVH frame\'s work (limit: a frame)', dvh.longestTask, 1000 / 60, 'ms');
    }
    // Where the first pixels' time goes: the viewer's first request of any slice (the current slice
    // may come exact before any preview), and the first request of all
    const entries = await viewer.page.evaluate((origin) => performance.getEntriesByType('resource')
      .filter((e) => e.name.startsWith(origin))
      .map((e) => ({ path: new URL(e.name).pathname, start: e.startTime, end: e.responseEnd })), server.url);
    const sinceInitialize = (t) => `${(t - marks.initialize).toFixed(1)} ms`;
    const firstAfter = entries.find((e) => e.start >= marks.initialize);
    const slice = entries.find((e) => e.path === viewer.slices[0]);
    if (firstAfter && slice) {
      console.log(`after Initialize: first request at ${sinceInitialize(firstAfter.start)} (${firstAfter.path}); ` +
        `first slice asked at ${sinceInitialize(slice.start)}, answered at ${sinceInitialize(slice.end)} ` +
        `(${slice.path}), drawn at ` +
        `${sinceInitialize(marks.firstPixels)}`);
    }
    if (marks.allLayers !== null && marks.ctInAllViews !== null) {
      console.log(`all three views: the CT in all three at ${sinceInitialize(marks.ctInAllViews)}, the dose's colour ` +
        `range at ${sinceInitialize(marks.dose)}, the structures ready at ${sinceInitialize(marks.structures)}, ` +
        `drawn at ${sinceInitialize(marks.allLayers)}`);
    }
    await viewer.page.close();
  } finally {
    await browser.close();
    await server.stop();
  }
}

main().catch((error) => {
  console.error(`viewer-timing: ${error.stack || error}`);
  process.exit(1);
});
