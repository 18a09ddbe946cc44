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

const LISTENING = /KraleDevServer listening on (http:\/\/\S+?)\/?\s/;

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

// One GET (or another method) on the server; resolves to { status, headers, body (Buffer) }.
function request(url, method = 'GET', headers = {}) {
  return new Promise((resolve, reject) => {
    // No keep-alive: an idle connection would hold up the server's stop
    const req = http.request(url, { method, headers, agent: false }, (response) => {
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

// The series of the served folder: the CT series and the study's first RT dose and RT structure set
// instances, in the study's own order.
async function findStudy(url) {
  const seriesIds = await getJson(`${url}/series`);
  const all = await Promise.all(seriesIds.map((id) => getJson(`${url}/series/${id}`).then((s) => ({ id, ...s }))));
  const ct = all.find((s) => s.MainDicomTags.Modality === 'CT');
  if (!ct) throw new Error('the folder holds no CT series');
  const study = await getJson(`${url}/studies/${ct.ParentStudy}`);
  const inStudy = study.Series.map((id) => all.find((s) => s.id === id));
  const first = (modality) => {
    const found = inStudy.find((s) => s.MainDicomTags.Modality === modality && s.Instances.length > 0);
    return found ? found.Instances[0] : null;
  };
  return { ct: ct.id, rtdose: first('RTDOSE'), rtstruct: first('RTSTRUCT') };
}

// Starts the server and waits until it answers HTTP. `options.args` are added to the command line
// (e.g. ['--without-web-viewer'] or ['--server-version', '0.9.5']); `options.dicom` serves another
// folder than KRALE_TEST_DICOM.
async function startDevServer(options = {}) {
  const settings = devServerSettings();
  if (options.dicom) {
    settings.dicom = options.dicom;
    settings.missing = settings.missing.filter((m) => m !== 'KRALE_TEST_DICOM');
  }
  if (settings.missing.length > 0) {
    throw new Error(`The development server is not set up: ${settings.missing.join(', ')}`);
  }
  // Port 0: the server takes a free one and says which in the line "KraleDevServer listening on URL/ ..."
  const args = ['--port', '0', '--dicom', settings.dicom, '--plugin', settings.plugin,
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

  let url = null;
  const deadline = Date.now() + 60000;
  while (url === null) {
    if (exited !== null) {
      throw new Error(`The development server stopped (${JSON.stringify(exited)}):\n${log.join('\n')}`);
    }
    if (Date.now() > deadline) {
      child.kill('SIGKILL');
      throw new Error(`The development server did not say where it listens:\n${log.join('\n')}`);
    }
    const line = log.find((l) => LISTENING.test(l));
    if (line !== undefined) {
      url = LISTENING.exec(line)[1];
    } else {
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }
  await request(`${url}/app/explorer.html`); // it answers HTTP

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

module.exports = { devServerSettings, findStudy, getJson, request, startDevServer };
