// Runs the development server (with the plug-in loaded) for the browser tests that need the real module,
// the real plug-in routes and the server's explorer page.
//   KRALE_DEVSERVER       the server's executable
//   KRALE_DEVSERVER_ARGS  optional further arguments, separated by blanks
//   KRALE_PLUGIN          the plug-in's shared library
//   KRALE_TEST_DICOM      the DICOM folder to serve (a CT series with its RT dose and RT structure set)
'use strict';

const { spawn } = require('child_process');
const fs = require('fs');
const http = require('http');
const net = require('net');

function devServerSettings() {
  const settings = {
    executable: process.env.KRALE_DEVSERVER || '',
    extraArgs: (process.env.KRALE_DEVSERVER_ARGS || '').split(/\s+/).filter((a) => a.length > 0),
    plugin: process.env.KRALE_PLUGIN || '',
    dicom: process.env.KRALE_TEST_DICOM || '',
  };
  const missing = [];
  if (!settings.executable || !fs.existsSync(settings.executable)) missing.push('KRALE_DEVSERVER');
  if (!settings.plugin || !fs.existsSync(settings.plugin)) missing.push('KRALE_PLUGIN');
  if (!settings.dicom || !fs.existsSync(settings.dicom)) missing.push('KRALE_TEST_DICOM');
  settings.missing = missing;
  return settings;
}

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// One GET (or another method) on the server; resolves to { status, headers, body (Buffer) }.
function request(url, method = 'GET') {
  return new Promise((resolve, reject) => {
    const req = http.request(url, { method }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () =>
        resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }));
    });
    req.on('error', reject);
    req.end();
  });
}

async function getJson(url) {
  const answer = await request(url);
  if (answer.status !== 200) {
    throw new Error(`GET ${url}: HTTP ${answer.status}`);
  }
  return JSON.parse(answer.body.toString('utf8'));
}

// Starts the server and waits until it answers HTTP. `options.args` are added to the command line
// (e.g. ['--without-web-viewer'] or ['--server-version', '0.9.5']).
async function startDevServer(options = {}) {
  const settings = devServerSettings();
  if (settings.missing.length > 0) {
    throw new Error(`The development server is not set up: ${settings.missing.join(', ')}`);
  }
  const port = await freePort();
  const args = ['--port', String(port), '--dicom', settings.dicom, '--plugin', settings.plugin,
    ...settings.extraArgs, ...(options.args || [])];
  const child = spawn(settings.executable, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  const log = [];
  let exited = null;
  for (const stream of [child.stdout, child.stderr]) {
    let partial = '';
    stream.on('data', (data) => {
      const lines = (partial + data.toString('utf8')).split('\n');
      partial = lines.pop();
      log.push(...lines);
    });
  }
  child.on('exit', (code, signal) => {
    exited = { code, signal };
  });

  const url = `http://127.0.0.1:${port}`;
  const deadline = Date.now() + 60000;
  for (;;) {
    if (exited !== null) {
      throw new Error(`The development server stopped (${JSON.stringify(exited)}):\n${log.join('\n')}`);
    }
    try {
      await request(`${url}/app/explorer.html`);
      break;
    } catch (e) {
      if (Date.now() > deadline) {
        child.kill('SIGKILL');
        throw new Error(`The development server did not answer on ${url}:\n${log.join('\n')}`);
      }
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }

  return {
    url,
    log,
    // Resolves once a log line matches `pattern`, to its index in `log`.
    async waitForLog(pattern, timeoutMs = 10000) {
      const end = Date.now() + timeoutMs;
      for (;;) {
        const index = log.findIndex((line) => pattern.test(line));
        if (index >= 0) return index;
        if (Date.now() > end) throw new Error(`No log line matches ${pattern}:\n${log.join('\n')}`);
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
    },
    stop() {
      if (exited !== null) return Promise.resolve();
      return new Promise((resolve) => {
        child.once('exit', () => resolve());
        child.kill('SIGTERM');
        setTimeout(() => child.kill('SIGKILL'), 5000).unref();
      });
    },
  };
}

module.exports = { devServerSettings, getJson, request, startDevServer };
