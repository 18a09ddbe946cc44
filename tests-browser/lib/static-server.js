// A small HTTP server for the browser tests that need no development server: the plug-in's web files
// under /krale-halvorin/, a stand-in for the module loader, and a minimal explorer page under /app/.
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');
const { NODE_MODULES } = require('./browser');

const REPO = path.join(__dirname, '..', '..');
const WEB = path.join(REPO, 'plugin', 'web');
const FIXTURES = path.join(__dirname, '..', 'fixtures');

const JS = 'application/javascript';

// A fixed table: nothing outside it is ever read from disk, whatever the URL.
const FILES = {
  '/krale-halvorin/index.html': { file: path.join(WEB, 'index.html'), type: 'text/html' },
  '/krale-halvorin/HalvorinWasmApp.js': { file: path.join(WEB, 'HalvorinWasmApp.js'), type: JS },
  '/krale-halvorin/HalvorinWasm.js': { file: path.join(FIXTURES, 'FakeHalvorinWasm.js'), type: JS },
  // The plug-in's own copies of the page's third-party scripts (the same npm files it embeds).
  '/krale-halvorin/libs/jquery-3.4.1.min.js': { file: path.join(NODE_MODULES, 'jquery', 'dist', 'jquery.min.js'), type: JS },
  '/krale-halvorin/libs/axios-0.19.0.min.js': { file: path.join(NODE_MODULES, 'axios', 'dist', 'axios.min.js'), type: JS },
  '/app/explorer.html': { file: path.join(FIXTURES, 'explorer.html'), type: 'text/html' },
  '/app/explorer-extension.js': { file: path.join(WEB, 'explorer.js'), type: JS },
  '/app/libs/jquery.min.js': { file: path.join(NODE_MODULES, 'jquery-for-mobile', 'dist', 'jquery.min.js'), type: JS },
  '/app/libs/jquery.mobile.min.js': {
    file: path.join(NODE_MODULES, 'jquery-mobile', 'dist', 'jquery.mobile.min.js'),
    type: JS,
  },
  '/app/libs/jquery.mobile.min.css': {
    file: path.join(NODE_MODULES, 'jquery-mobile', 'dist', 'jquery.mobile.min.css'),
    type: 'text/css',
  },
};

// Starts the server on a free loopback port. `options.missing` lists paths to answer with 404, to play a
// plug-in that lacks a file. Resolves to { url, requests, close() }; `requests` lists "METHOD path?query".
function startStaticServer(options = {}) {
  const missing = new Set(options.missing || []);
  const requests = [];

  const server = http.createServer((request, response) => {
    requests.push(`${request.method} ${request.url}`);
    const pathname = new URL(request.url, 'http://localhost').pathname;
    const entry = FILES[pathname];
    if (entry === undefined || missing.has(pathname)) {
      response.writeHead(404, { 'content-type': 'text/plain' });
      response.end('Not found');
    } else if (request.method !== 'GET') {
      response.writeHead(405, { allow: 'GET' });
      response.end();
    } else {
      const body = fs.readFileSync(entry.file);
      response.writeHead(200, { 'content-type': entry.type, 'content-length': body.length });
      response.end(body);
    }
  });

  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({
        url: `http://127.0.0.1:${port}`,
        requests,
        close: () =>
          new Promise((done) => {
            server.close(done);
            server.closeAllConnections(); // the browser keeps idle connections open
          }),
      });
    });
  });
}

module.exports = { startStaticServer, WEB };
