// The launcher script of the viewer page, against a stand-in module: URL arguments, start-up and failures.
'use strict';

const assert = require('node:assert/strict');
const { after, before, describe, it } = require('node:test');
const { launchBrowser, waitUntil, watchPage } = require('../lib/browser');
const { startStaticServer } = require('../lib/static-server');

let browser;
let server;

before(async () => {
  server = await startStaticServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser.close();
  await server.close();
});

// Opens the viewer page with `query` and waits until the launcher has called Initialize (or `until`).
async function openViewer(query, options = {}) {
  const page = await browser.context.newPage();
  const record = watchPage(page);
  if (options.beforeLoad) {
    await page.addInitScript(options.beforeLoad);
  }
  await page.goto(`${server.url}/krale-halvorin/index.html${query}`);
  await page.waitForFunction(
    options.until || (() => (window.fakeModuleCalls || []).some((c) => c.call === 'Initialize')));
  const calls = await page.evaluate(() => window.fakeModuleCalls || []);
  return { page, record, calls };
}

function moduleCalls(calls) {
  return calls.filter((c) => c.call !== undefined).map((c) => [c.call, ...c.args]);
}

describe('URL arguments reach the module in URL order, then Initialize once', () => {
  const cases = [
    {
      name: 'the three identifiers',
      query: '?ctseries=A&rtdose=B&rtstruct=C',
      args: [['ctseries', 'A'], ['rtdose', 'B'], ['rtstruct', 'C']],
    },
    { name: 'a value is URI-decoded', query: '?ctseries=a%2Fb', args: [['ctseries', 'a/b']] },
    { name: 'a key is passed undecoded', query: '?ct%73eries=x', args: [['ct%73eries', 'x']] },
    { name: 'UTF-8 escapes decode to the character', query: '?name=%C3%A9t%C3%A9', args: [['name', 'été']] },
    { name: 'a plus sign stays a plus sign', query: '?v=1+2', args: [['v', '1+2']] },
    { name: 'a piece without "=" is skipped', query: '?flag&a=1', args: [['a', '1']] },
    { name: 'a piece with two "=" is skipped', query: '?x=1=2&a=1', args: [['a', '1']] },
    { name: 'an empty piece is skipped', query: '?a=1&&b=2', args: [['a', '1'], ['b', '2']] },
    { name: 'an empty value is passed as empty', query: '?ctseries=&rtdose=B', args: [['ctseries', ''], ['rtdose', 'B']] },
    { name: 'an empty key is passed as written', query: '?=v', args: [['', 'v']] },
    { name: 'a repeated key is passed twice', query: '?a=1&b=2&a=3', args: [['a', '1'], ['b', '2'], ['a', '3']] },
    { name: 'the fragment is no argument', query: '?a=1#b=2', args: [['a', '1']] },
    { name: 'no query at all', query: '', args: [] },
    { name: 'an empty query', query: '?', args: [] },
    {
      name: 'a malformed escape skips that argument only',
      query: '?ctseries=A&bad=%ZZ&rtdose=B',
      args: [['ctseries', 'A'], ['rtdose', 'B']],
      consoleError: /Ignoring the URL argument "bad"/,
    },
  ];

  for (const testCase of cases) {
    it(testCase.name, async () => {
      const { page, record, calls } = await openViewer(testCase.query);
      const expected = testCase.args.map(([key, value]) => ['SetArgument', key, value]);
      expected.push(['Initialize', null]);
      assert.deepEqual(moduleCalls(calls), expected);
      assert.deepEqual(record.errors, []);
      if (testCase.consoleError) {
        assert.ok(record.console.some((m) => m.type === 'error' && testCase.consoleError.test(m.text)),
          JSON.stringify(record.console));
      }
      await page.close();
    });
  }
});

describe('start-up', () => {
  it('binds the two exports with the types of the module and says what it does', async () => {
    const { page, record, calls } = await openViewer('?ctseries=A');
    assert.deepEqual(calls.filter((c) => c.cwrap !== undefined), [
      { cwrap: 'SetArgument', returnType: null, argTypes: ['string', 'string'] },
      { cwrap: 'Initialize', returnType: null, argTypes: ['string'] },
    ]);
    const warnings = record.console.filter((m) => m.type === 'warning').map((m) => m.text);
    assert.ok(warnings.includes('Loading WebAssembly'), JSON.stringify(warnings));
    assert.ok(warnings.some((text) => /initialized/i.test(text)), JSON.stringify(warnings));
    assert.deepEqual(record.alerts, []);
    await page.close();
  });

  it('fetches the module loader next to the page, once, and nothing from outside', async () => {
    const before = server.requests.length;
    const { page } = await openViewer('');
    const fetched = server.requests.slice(before);
    assert.deepEqual(fetched.filter((r) => r.includes('HalvorinWasm.js')), ['GET /krale-halvorin/HalvorinWasm.js']);
    assert.deepEqual(fetched.filter((r) => r.includes('favicon')), []);
    assert.deepEqual(browser.blocked, []);
    await page.close();
  });

  it('shows an alert for each failure that the module reports', async () => {
    const { page, record } = await openViewer('?ctseries=A', {
      beforeLoad: () => {
        window.fakeModuleOptions = { kraleExceptions: 2 };
      },
    });
    await waitUntil(() => record.alerts.length >= 2, 'two alerts');
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 100))); // and no third one
    assert.equal(record.alerts.length, 2);
    for (const text of record.alerts) {
      assert.match(text, /exception was caught/i);
    }
    await page.close();
  });
});

describe('failures before the module runs', () => {
  it('a missing loader script gives the alert and nothing else', async () => {
    const missing = await startStaticServer({ missing: ['/krale-halvorin/HalvorinWasm.js'] });
    const page = await browser.context.newPage();
    const record = watchPage(page);
    const alerted = page.waitForEvent('dialog');
    await page.goto(`${missing.url}/krale-halvorin/index.html?ctseries=A`);
    await alerted;
    assert.deepEqual(record.alerts, ['Cannot load the WebAssembly framework']);
    assert.equal(await page.evaluate(() => window.fakeModuleCalls), undefined);
    await page.close();
    await missing.close();
  });

  it('a browser without WebAssembly gets the console error and no loader request', async () => {
    const before = server.requests.length;
    const { page, record } = await openViewer('?ctseries=A', {
      beforeLoad: () => {
        delete window.WebAssembly;
      },
      until: () => document.readyState === 'complete',
    });
    await page.waitForTimeout(200); // a wrong launcher would be fetching the loader by now
    assert.ok(
      record.console.some((m) => m.type === 'error' && m.text === 'Your browser does not support WebAssembly!'),
      JSON.stringify(record.console));
    assert.deepEqual(record.alerts, ['Your browser does not support WebAssembly!']);
    assert.deepEqual(server.requests.slice(before).filter((r) => r.includes('HalvorinWasm.js')), []);
    await page.close();
  });
});
