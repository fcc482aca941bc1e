// Requests that fail and notes the user must read: a refused or missing route keeps what the
// panels showed, and the wizard's and the head's messages stay on screen long enough to read.
import { describe, test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launch, booted, until, sleep } from './support.mjs';

// Each polled list: its route, a good answer, how the page asks again, and what it shows.
const LISTS = [
  {
    path: '/api/devices',
    good: { phones: [{ id: 'p1', label: 'Pixel 7', android: '14', battery: 80 }], pcs: [{ id: 'this', label: 'DESK', os: 'Linux 6', cpu: 37, ram: 52 }], target: { phone: '', pc: '' }, focus: 'pc' },
    again: () => loadDevices(),
    shown: () => [$('pcount').textContent, $('phones').textContent, $('pcs').textContent, $('cpuBar').style.width].join(' | '),
    line: 'devices fail',
  },
  {
    path: '/api/bridge/status',
    good: { ip: '192.168.1.20', port: 8765, pairing_code: '424242', devices: [] },
    again: () => loadBridge(),
    shown: () => [$('brIp').textContent, $('brPort').textContent, $('brCode').textContent].join(' | '),
  },
  {
    path: '/api/home',
    good: { devices: [{ name: 'desk lamp', kind: 'wiz' }] },
    again: () => loadHome(),
    shown: () => $('hcount').textContent + ' | ' + $('homeList').textContent,
  },
  {
    path: '/api/train/list',
    good: { recipes: { 'morning news': { steps: 3, slots: [] } } },
    again: () => loadRecipes(),
    shown: () => $('tcount').textContent + ' | ' + $('recipes').textContent,
  },
  {
    path: '/api/call/state',
    good: { id: 'c1', status: 'live', active: true, seconds_left: 100 },
    start: () => callBegin({ id: 'c1', who: 'Ravi', seconds_left: 120 }),
    again: () => callPoll(),
    shown: () => [$('callBar').className, $('callWho').textContent, $('callInfo').textContent].join(' | '),
  },
];
const STALE = 'No reply from the server — the numbers above may be out of date.';

describe('failed requests and notes that stay readable', () => {
  let srv, browser, page;
  // Per route: "good" answers, "500" answers an error body, "404" goes to the program, which has
  // no such route.
  const mode = {};
  before(async () => { srv = await startServer(); browser = await launch({ viewport: { width: 1280, height: 800 } }); });
  after(async () => { await browser?.close(); await srv?.stop(); });
  beforeEach(async () => {
    page = browser.context.pages()[0];
    await page.unrouteAll({ behavior: 'ignoreErrors' });
    for (const l of LISTS) mode[l.path] = 'good';
    await page.route(/\/api\/(devices|bridge\/status|home|train\/list|call\/(state|turn))(\?|$)/, (route) => {
      const p = new URL(route.request().url()).pathname;
      const l = LISTS.find((x) => x.path === p);
      if (!l) return route.fulfill({ status: 200, contentType: 'application/json', body: '{"ignored":true}' });
      if (mode[p] === '404') return route.continue();
      if (mode[p] === '500') return route.fulfill({ status: 500, contentType: 'application/json', body: '{"detail":"Internal error"}' });
      return route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(l.good) });
    });
  });

  test('a 500 or a 404 keeps what every panel showed and logs the failure; no false no-network note', async () => {
    const missing = await srv.get('/api/devices');
    assert.equal(missing.status, 404, 'the program has no device route yet');
    await page.goto(srv.pageUrl);
    await booted(page);
    for (const l of LISTS) {
      if (l.start) await page.evaluate(l.start);
      await page.evaluate(l.again);
      const before = await page.evaluate(l.shown);
      assert.ok(!/no phone connected|no PC|\.\.\./.test(before), l.path + ' painted its good answer: ' + before);
      for (const fail of ['500', '404']) {
        mode[l.path] = fail;
        const lines = await page.evaluate(() => __consoleLines.length);
        await page.evaluate(l.again);
        assert.equal(await page.evaluate(l.shown), before, l.path + ' after a ' + fail);
        if (l.line) {
          const logged = (await page.evaluate(() => __consoleLines)).slice(lines);
          assert.ok(logged.some((x) => x.startsWith(l.line)), l.path + ' logs "' + l.line + '" after a ' + fail + ': ' + logged);
        }
        if (l.path === '/api/bridge/status') {
          assert.equal(await page.textContent('#brNote'), STALE);
          assert.equal(await page.getAttribute('#brNote', 'class'), 'note bad');
        }
      }
      mode[l.path] = 'good';
    }
  });

  test('before any answer, a failing bridge route says the numbers may be stale, not that there is no network', async () => {
    for (const l of LISTS) mode[l.path] = '404';
    await page.goto(srv.pageUrl);
    await until(async () => (await page.textContent('#brNote')) === STALE, 'the stale note');
    assert.deepEqual(await page.evaluate(LISTS[1].shown), '... | ... | ...');
    await booted(page);
    await page.evaluate(() => loadBridge());
    assert.equal(await page.textContent('#brNote'), STALE);
  });

  test('the sounds-off note stays while the microphone meter runs; a restart that never comes is told after 30 s', async () => {
    await page.clock.install();
    await page.route(/\/api\/setup\//, (route) => {
      const p = new URL(route.request().url()).pathname;
      const body = p.endsWith('/state') ? { done: true, terms: true, name: 'Sir', lang: 'english', gemini: { set: true, tail: 'ab12' }, groq: { set: false } }
        : p.endsWith('/save') ? { ok: true, restart: true } : { ok: true };
      return route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(body) });
    });
    await page.goto(srv.pageUrl);
    await page.evaluate(() => localStorage.setItem('vantorix.sfx', 'off'));
    await page.clock.runFor(4000);
    await booted(page);
    await page.evaluate(() => SETUP.open());
    for (let i = 0; i < 3; i++) await page.click('#setupNext');
    assert.equal(await page.textContent('#setupNo'), 'STEP 4 OF 4');
    // From here the page's time moves only when the test moves it.
    await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
    await page.click('#setupSound');
    const note = 'Interface sounds are off -- turn on SOUNDS in VOICE & CONTROLS.';
    // 90 ms meter ticks for 3.9 s of page time: the note still stands, then the meter writes the line again.
    for (let i = 0; i < 39; i++) {
      await page.clock.runFor(100);
      assert.equal(await page.textContent('#setupMicNote'), note, 'after ' + (i + 1) * 100 + ' ms');
    }
    await page.clock.runFor(400);
    assert.notEqual(await page.textContent('#setupMicNote'), note, 'the meter has the line again');

    await page.click('#setupNext');
    await until(async () => /new window opens by itself/.test(await page.textContent('#setupMsg')), 'the restart message');
    await page.clock.runFor(29000);
    assert.match(await page.textContent('#setupMsg'), /new window opens by itself/);
    await page.clock.runFor(1500);
    assert.equal(await page.textContent('#setupMsg'), 'Vantorix did not come back. Close this window and open Vantorix again.');
    assert.equal(await page.getAttribute('#setupMsg', 'class'), 'smsg bad shake');
  });
});
