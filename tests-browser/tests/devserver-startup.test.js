// The plug-in's start-up in the development server: the check of the web-viewer plug-in and the version check.
'use strict';

const assert = require('node:assert/strict');
const { describe, it } = require('node:test');
const { devServerSettings, request, startDevServer } = require('../lib/devserver');

const settings = devServerSettings();
// Under CTest a missing server is a failure; run by hand without one, the file is skipped.
const skip = settings.missing.length > 0 && !process.env.KRALE_REQUIRE_DEVSERVER
  ? `set ${settings.missing.join(', ')}` : false;

const MISSING_PLUGIN_LINE =
  /Internal error: The Krale MPR RT viewer requires the Velkora Web Viewer plugin to be installed\s*$/;
const EXCEPTION_LINE = /Exception: Internal error\s*$/;

describe('start-up check of the web-viewer plug-in', { skip }, () => {
  it('logs the missing plug-in, twice in order, and keeps serving', async () => {
    const server = await startDevServer({ args: ['--without-web-viewer'] });
    try {
      const first = await server.waitForLog(MISSING_PLUGIN_LINE);
      const second = await server.waitForLog(EXCEPTION_LINE);
      assert.ok(second > first, server.log.join('\n'));
      const page = await request(`${server.url}/krale-halvorin/index.html`);
      assert.equal(page.status, 200);
    } finally {
      await server.stop();
    }
  });

  it('logs nothing when the plug-in is there', async () => {
    // The same server without the flag: give it the time the check takes when it fails, and more
    const started = Date.now();
    const failing = await startDevServer({ args: ['--without-web-viewer'] });
    await failing.waitForLog(EXCEPTION_LINE);
    const checkMs = Date.now() - started;
    await failing.stop();

    const server = await startDevServer();
    try {
      await new Promise((resolve) => setTimeout(resolve, checkMs + 1000));
      assert.deepEqual(server.log.filter((line) => MISSING_PLUGIN_LINE.test(line) || EXCEPTION_LINE.test(line)), []);
      // The demo study's viewer URL, with what tells the study apart
      const viewers = server.log.filter((line) => line.startsWith('Viewer: '));
      assert.equal(viewers.length, 1, server.log.join('\n'));
      assert.match(viewers[0], /^Viewer: http:\/\/\S+\/krale-halvorin\/index\.html\?ctseries=\S+&rtdose=\S+&rtstruct=\S+ \(.+, Thorax RT planning \(synthetic demo\)\)$/);
    } finally {
      await server.stop();
    }
  });

  it('a server older than 1.0.0 gets the version message and no routes', async () => {
    const server = await startDevServer({ args: ['--server-version', '0.9.5'] });
    try {
      await server.waitForLog(/Your version of Velkora \(0\.9\.5\) must be above 1\.0\.0 to run this plugin/);
      assert.equal((await request(`${server.url}/krale-halvorin/index.html`)).status, 404);
      // The refusal is what the server reports, not viewer URLs that would only open an error
      await server.waitForLog(/^Plug-in failure: .* refused to start with code -?[1-9][0-9]*$/);
      assert.deepEqual(server.log.filter((line) => line.startsWith('Viewer: ')), []);
    } finally {
      await server.stop();
    }
  });
});

