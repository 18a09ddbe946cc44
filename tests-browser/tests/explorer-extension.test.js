// The explorer extension on a stand-in explorer page, with the server's REST answers played by the test.
'use strict';

const assert = require('node:assert/strict');
const { after, before, describe, it } = require('node:test');
const { launchBrowser, watchPage } = require('../lib/browser');
const { startStaticServer } = require('../lib/static-server');

const BUTTON_TEXT = 'Krale MPR RT Sample Viewer';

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

function series(modality, instances, study = 'study') {
  return { ParentStudy: study, MainDicomTags: { Modality: modality }, Instances: instances };
}

// Opens the explorer, shows the series page of `uuid` (null: no page data) and clicks the button.
// `rest` maps a REST path ("/series/x") to { body, status, delayMs }; anything else answers 404.
// `holdStudySeries`: answer no series of the study's list before all of them have been asked for.
// When the button offers a choice (several doses or structure sets), `pick` maps the choice's element
// ids to the option to pick, and the choice's button is pressed; `choices` lists what each offered.
// Resolves to the viewer URLs the page tried to open and the REST requests it made.
async function clickButton(uuid, rest, options = {}) {
  const page = await browser.context.newPage();
  const record = watchPage(page);
  await page.addInitScript(() => {
    window.openedUrls = [];
    window.open = (url) => {
      window.openedUrls.push(new URL(url, window.location.href).href);
      return null;
    };
  });

  const requests = [];
  let release = null;
  const released = new Promise((resolve) => {
    release = resolve;
  });
  const studySeries = options.holdStudySeries || [];
  let studySeriesAsked = 0;

  await page.route((url) => /^\/(series|studies)\//.test(url.pathname), async (route) => {
    const url = new URL(route.request().url());
    requests.push({ path: url.pathname, search: url.search, accept: route.request().headers().accept });
    const key = decodeURIComponent(url.pathname);
    // The first two requests are the series on display and its study; the study's series follow
    if (studySeries.length > 0 && requests.length > 2) {
      if (++studySeriesAsked === studySeries.length) {
        release();
      }
      await released;
    }
    const answer = rest[key];
    if (answer === undefined) {
      await route.fulfill({ status: 404, contentType: 'application/json', body: '{}' });
      return;
    }
    if (answer.delayMs) {
      await new Promise((resolve) => setTimeout(resolve, answer.delayMs));
    }
    await route.fulfill({
      status: answer.status || 200,
      contentType: 'application/json',
      body: JSON.stringify(answer.body === undefined ? {} : answer.body),
    });
  });

  await page.goto(`${server.url}/app/explorer.html`);
  await page.waitForFunction(() => window.jQuery && jQuery.mobile && jQuery.mobile.activePage);
  await page.evaluate((id) => {
    if (id !== null) {
      jQuery.mobile.pageData = { uuid: id };
    }
    jQuery.mobile.changePage('#series');
  }, uuid);
  await page.getByText(BUTTON_TEXT).click();
  // jQuery counts its requests in flight; each step starts the next one before it returns
  await page.waitForFunction(() => jQuery.active === 0);
  await page.waitForTimeout(50);

  const choices = await page.evaluate(() => Object.fromEntries([...document.querySelectorAll(
    '#krale-halvorin-picker select')].map((s) => [s.id, [...s.options].map((o) => o.textContent)])));
  if (await page.locator('#krale-halvorin-open').count() > 0) {
    for (const [id, index] of Object.entries(options.pick || {})) {
      await page.selectOption(`#${id}`, String(index));
    }
    await page.click('#krale-halvorin-open');
  }
  const opened = await page.evaluate(() => window.openedUrls);
  assert.deepEqual(record.errors, []);
  await page.close();
  return { opened, requests, choices };
}

// What the study lacks (null) is left out of the viewer's arguments.
function viewerUrl(ctseries, rtdose, rtstruct) {
  return `${server.url}/krale-halvorin/index.html?ctseries=${ctseries}` +
    (rtdose === null ? '' : `&rtdose=${rtdose}`) + (rtstruct === null ? '' : `&rtstruct=${rtstruct}`);
}

describe('the button', () => {
  it('stands in the series page\'s button list, before the delete button\'s group, enhanced', async () => {
    const page = await browser.context.newPage();
    await page.goto(`${server.url}/app/explorer.html`);
    await page.waitForFunction(() => window.jQuery && jQuery.mobile && jQuery.mobile.activePage);
    // The series page is created only now, after the extension was loaded
    assert.equal(await page.evaluate(() => document.querySelectorAll('#series a').length), 2);
    await page.evaluate(() => jQuery.mobile.changePage('#series'));
    await page.waitForFunction(() => jQuery.mobile.activePage.attr('id') === 'series');
    // Coming back does not create the page, nor the button, a second time
    await page.evaluate(() => jQuery.mobile.changePage('#lookup'));
    await page.waitForFunction(() => jQuery.mobile.activePage.attr('id') === 'lookup');
    await page.evaluate(() => jQuery.mobile.changePage('#series'));
    await page.waitForFunction(() => jQuery.mobile.activePage.attr('id') === 'series');

    const button = await page.evaluate((text) => {
      const found = [...document.querySelectorAll('a')].filter((a) => a.textContent === text);
      const a = found[0];
      const group = document.getElementById('series-delete').parentElement.parentElement;
      return {
        count: found.length,
        attributes: ['data-role', 'href', 'data-icon', 'data-theme'].map((name) => a.getAttribute(name)),
        beforeDeleteGroup: a.nextElementSibling === group,
        sameList: a.parentElement === group.parentElement,
        enhanced: a.classList.contains('ui-btn'),
        visible: a.getBoundingClientRect().height > 0,
      };
    }, BUTTON_TEXT);
    assert.deepEqual(button, {
      count: 1,
      attributes: ['button', '#', 'search', 'e'],
      beforeDeleteGroup: true,
      sameList: true,
      enhanced: true,
      visible: true,
    });
    await page.close();
  });

  it('does nothing without page data', async () => {
    const { opened, requests } = await clickButton(null, {});
    assert.deepEqual(opened, []);
    assert.deepEqual(requests, []);
  });

  it('asks for JSON and bypasses the browser cache', async () => {
    const { requests } = await clickButton('ct', {
      '/series/ct': { body: series('CT', ['c1']) },
      '/studies/study': { body: { Series: ['ct'] } },
    });
    assert.deepEqual(requests.map((r) => r.path), ['/series/ct', '/studies/study', '/series/ct']);
    for (const request of requests) {
      assert.match(request.search, /^\?_=\d+$/);
      assert.match(request.accept, /^application\/json/);
    }
  });

  it('asks for the study\'s series all at once', async () => {
    const { opened } = await clickButton('ct', {
      '/series/ct': { body: series('CT', ['c1']) },
      '/studies/study': { body: { Series: ['ct', 'd', 's'] } },
      '/series/d': { body: series('RTDOSE', ['d1']) },
      '/series/s': { body: series('RTSTRUCT', ['s1']) },
    }, { holdStudySeries: ['ct', 'd', 's'] });
    assert.deepEqual(opened, [viewerUrl('ct', 'd1', 's1')]);
  });
});

describe('the viewer opens on the series with the study\'s first dose and structure set', () => {
  const cases = [
    {
      name: 'a study with only the CT series: neither is passed',
      uuid: 'ct',
      study: ['ct'],
      series: { ct: series('CT', ['c1', 'c2']) },
      expected: ['ct', null, null],
    },
    {
      name: 'the first instance of each',
      uuid: 'ct',
      study: ['s', 'ct', 'd'],
      series: { ct: series('CT', ['c1']), d: series('RTDOSE', ['d1', 'd2']), s: series('RTSTRUCT', ['s1', 's2']) },
      expected: ['ct', 'd1', 's1'],
    },
    {
      name: 'two dose series: the first of the study\'s list is offered first, though it answers last',
      uuid: 'ct',
      study: ['ct', 'd-first', 'd-second'],
      series: { ct: series('CT', ['c1']), 'd-first': series('RTDOSE', ['first']), 'd-second': series('RTDOSE', ['second']) },
      delays: { 'd-first': 300 },
      expected: ['ct', 'first', null],
    },
    {
      name: 'a dose series without instances is skipped; a later one supplies the dose',
      uuid: 'ct',
      study: ['ct', 'd-empty', 's-empty', 'd', 's'],
      series: {
        ct: series('CT', ['c1']), 'd-empty': series('RTDOSE', []), 's-empty': series('RTSTRUCT', []),
        d: series('RTDOSE', ['d1']), s: series('RTSTRUCT', ['s1']),
      },
      expected: ['ct', 'd1', 's1'],
    },
    {
      name: 'the modality must match exactly and in case',
      uuid: 'ct',
      study: ['ct', 'd-lower', 's-blank', 'd'],
      series: {
        ct: series('CT', ['c1']), 'd-lower': series('rtdose', ['lower']), 's-blank': series('RTSTRUCT ', ['blank']),
        d: series('RTDOSE', ['d1']),
      },
      expected: ['ct', 'd1', null],
    },
    {
      name: 'a series without main tags or instances list, or answered as null, is skipped',
      uuid: 'ct',
      study: ['ct', 'bare', 'no-list', 'nothing', 'd'],
      series: {
        ct: series('CT', ['c1']), bare: { ParentStudy: 'study', Instances: ['b1'] },
        'no-list': { ParentStudy: 'study', MainDicomTags: { Modality: 'RTDOSE' } }, d: series('RTDOSE', ['d1']),
        nothing: null,
      },
      expected: ['ct', 'd1', null],
    },
    {
      name: 'the series on display is examined like the others',
      uuid: 'st',
      study: ['st', 'ct'],
      series: { st: series('RTSTRUCT', ['s1']), ct: series('CT', ['c1']) },
      expected: ['st', null, 's1'],
    },
    {
      name: 'identifiers are escaped, so none can add an argument',
      uuid: 'a&velkora=//elsewhere',
      study: ['a&velkora=//elsewhere', 'd#x'],
      series: { 'a&velkora=//elsewhere': series('CT', ['c1'], 'st/1'), 'd#x': series('RTDOSE', ['d 1?+']) },
      studyId: 'st/1',
      expected: ['a%26velkora%3D%2F%2Felsewhere', 'd%201%3F%2B', null],
    },
  ];

  for (const testCase of cases) {
    it(testCase.name, async () => {
      const studyId = testCase.studyId || 'study';
      const rest = { [`/studies/${studyId}`]: { body: { Series: testCase.study } } };
      for (const [id, body] of Object.entries(testCase.series)) {
        rest[`/series/${id}`] = { body, delayMs: (testCase.delays || {})[id] };
      }
      const { opened } = await clickButton(testCase.uuid, rest);
      assert.deepEqual(opened, [viewerUrl(...testCase.expected)]);
      if (testCase.name.startsWith('identifiers')) {
        const args = [...new URL(opened[0]).searchParams.entries()];
        assert.deepEqual(args, [['ctseries', testCase.uuid], ['rtdose', 'd 1?+']]);
      }
    });
  }
});

describe('a study of several doses or structure sets', () => {
  const rest = {
    '/series/ct': { body: series('CT', ['c1']) },
    '/studies/study': { body: { Series: ['ct', 'd1', 'd2', 'd3', 's1'] } },
    '/series/d1': { body: { ...series('RTDOSE', ['dose-a']), MainDicomTags: { Modality: 'RTDOSE', SeriesDescription: 'Plan A' } } },
    '/series/d2': { body: series('RTDOSE', ['dose-b']) },
    '/series/d3': { body: { ...series('RTDOSE', ['dose-c']), MainDicomTags: { Modality: 'RTDOSE', SeriesDescription: 'Plan C' } } },
    '/series/s1': { body: series('RTSTRUCT', ['struct']) },
  };

  it('offers each dose by its series, the first chosen unless the user picks another', async () => {
    const first = await clickButton('ct', rest);
    assert.deepEqual(first.choices, { 'krale-halvorin-rtdose': ['Plan A (dose-a)', 'Dose 2 (dose-b)', 'Plan C (dose-c)'] },
      'one structure set: no choice of it');
    assert.deepEqual(first.opened, [viewerUrl('ct', 'dose-a', 'struct')]);

    const picked = await clickButton('ct', rest, { pick: { 'krale-halvorin-rtdose': 2 } });
    assert.deepEqual(picked.opened, [viewerUrl('ct', 'dose-c', 'struct')]);
  });
});

describe('failures open no window', () => {
  const good = {
    '/series/ct': { body: series('CT', ['c1']) },
    '/studies/study': { body: { Series: ['ct', 'd', 's'] } },
    '/series/d': { body: series('RTDOSE', ['d1']) },
    '/series/s': { body: series('RTSTRUCT', ['s1']) },
  };
  const cases = [
    { name: 'the series on display is not found', path: '/series/ct', status: 404 },
    { name: 'its study fails', path: '/studies/study', status: 500 },
    { name: 'one series of the study fails', path: '/series/s', status: 500 },
  ];

  for (const testCase of cases) {
    it(testCase.name, async () => {
      const rest = { ...good, [testCase.path]: { status: testCase.status, body: {} } };
      const { opened } = await clickButton('ct', rest);
      assert.deepEqual(opened, []);
    });
  }
});
