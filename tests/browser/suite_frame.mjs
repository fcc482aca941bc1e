// The page's frame: boot overlay, start-up state, holo view and its key, subtitles, panels,
// narrow windows, the one window that owns the microphone, and no frame of it in another page.
// Saves the screenshots a person looks at (test-artifacts/).
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { startServer, launch, openPage, booted, screenshot, sleep, until, chatRows } from './support.mjs';

describe('page frame', () => {
  let srv, browser;
  before(async () => { srv = await startServer(); browser = await launch(); });
  after(async () => { await browser?.close(); await srv?.stop(); });

  test('boots for 3.2 s into live mode and standby, in the holo view', async () => {
    const page = browser.context.pages()[0];
    await page.goto(srv.pageUrl, { waitUntil: 'domcontentloaded' });
    // The boot runs from the moment the page's script ran: after the first bytes of the page
    // arrived and before the document became interactive. On a busy machine the two lie far
    // apart, so each bound is taken from the side that cannot make it fail at random.
    const { first, interactive } = await page.evaluate(() => {
      const n = performance.getEntriesByType('navigation')[0];
      return { first: n.responseStart, interactive: n.domInteractive };
    });
    await page.waitForFunction((t) => performance.now() > t + 1200, first);
    const early = await page.evaluate(() => ({ ready: document.body.classList.contains('ready'), BOOTING }));
    assert.deepEqual(early, { ready: false, BOOTING: true }, 'still booting 1.2 s in');
    // Counted first, then the boot checked still on: a busy machine can end the boot in between.
    const sockets = (await srv.frames()).length;
    if (await page.evaluate(() => BOOTING)) assert.equal(sockets, 0, 'no live socket while booting');
    await screenshot(page, 'boot-overlay');

    await page.waitForFunction(() => document.body.classList.contains('ready'), null, { polling: 'raf', timeout: 10000 });
    const readyAt = await page.evaluate(() => performance.now());
    assert.ok(readyAt - first >= 3150, 'not ready before 3.2 s, was ' + (readyAt - first));
    assert.ok(readyAt - interactive < 4500, 'ready about 3.2 s after the start, was ' + (readyAt - interactive));
    assert.equal(await page.textContent('#stateLbl'), 'STANDBY');
    assert.equal(await page.textContent('#boottxt'), 'SYSTEMS NOMINAL');
    assert.equal(await page.textContent('#bootpct'), '100%');
    assert.deepEqual(await page.$$eval('#modes .mode.on', (b) => b.map((x) => x.dataset.mode)), ['live']);
    assert.equal(await page.getAttribute('#cmd', 'placeholder'), 'Type to Vantorix…  (or just talk)');
    assert.equal(await page.textContent('#modehint'), 'just talk — Vantorix hears you and answers live');
    assert.equal(await page.getAttribute('#robot', 'data-state'), 'idle');
    assert.equal(await page.evaluate(() => document.body.classList.contains('holoview')), true);
    assert.equal(await page.isVisible('#dock'), false);
    assert.equal(await page.evaluate(() => document.title), 'Vantorix');
    await sleep(900);  // the overlay's fade
    await screenshot(page, 'holo-view');
  });

  test('the h key toggles the holo view except while typing', async () => {
    const page = await openPage(browser, srv);
    await booted(page);
    await page.click('#stateLbl');
    await page.keyboard.press('h');
    assert.equal(await page.evaluate(() => document.body.classList.contains('holoview')), false);
    assert.equal(await page.isVisible('#dock'), true);
    assert.equal(await page.isVisible('#side'), true);
    await sleep(1200);
    await screenshot(page, 'idle-page');

    await page.focus('#cmd');
    await page.keyboard.press('h');
    assert.equal(await page.inputValue('#cmd'), 'h');
    assert.equal(await page.evaluate(() => document.body.classList.contains('holoview')), false);
    await page.keyboard.press('Control+h');
    await page.click('#stateLbl');
    await page.keyboard.press('H');
    assert.equal(await page.evaluate(() => document.body.classList.contains('holoview')), true);
    await page.click('#hvBtn');
    assert.equal(await page.evaluate(() => document.body.classList.contains('holoview')), false);
  });

  test('chat lines become subtitles only in the holo view, cut to 220 characters', async () => {
    const page = await openPage(browser, srv);
    await booted(page);
    const long = 'word '.repeat(60).trim();  // 299 characters
    await page.evaluate((t) => { log('ostrel', t); log('you', '  spaced\n\nout   words  '); }, long);
    const bot = await page.textContent('#subBot');
    assert.equal(bot.length, 220);
    assert.ok(bot.endsWith('...'));
    assert.equal(await page.textContent('#subYou'), 'spaced out words');
    assert.deepEqual(await page.evaluate(() => HUD_LOG.map((e) => e.s)), ['  spaced\n\nout   words  ']);

    await page.click('#hvBtn');
    await page.evaluate(() => log('ostrel', 'not a subtitle'));
    assert.notEqual(await page.textContent('#subBot'), 'not a subtitle');
    const rows = await chatRows(page);
    assert.deepEqual(rows.map((r) => r.who), ['VANTORIX', 'YOU', 'VANTORIX']);
    assert.deepEqual(rows.map((r) => r.cls), ['msg bot', 'msg me', 'msg bot']);
  });

  test('panels keep their open state across loads', async () => {
    const page = await openPage(browser, srv);
    await booted(page);
    await page.click('#hvBtn');
    assert.deepEqual(await page.$$eval('#side .sec.open', (s) => s.map((x) => x.id)), ['secPhones', 'secPcs']);
    await page.click('#secVoice h3');
    await page.click('#secPhones h3');
    await openPage(browser, srv);
    await booted(page);
    assert.deepEqual(await page.$$eval('#side .sec.open', (s) => s.map((x) => x.id)), ['secPcs', 'secVoice']);
    await page.evaluate(() => { localStorage.removeItem('vantorix.sec.secVoice'); localStorage.removeItem('vantorix.sec.secPhones'); });
  });

  test('a window 700 px wide has no side column', async () => {
    const page = await openPage(browser, srv);
    await booted(page);
    await page.click('#hvBtn');
    await page.setViewportSize({ width: 700, height: 800 });
    assert.equal(await page.isVisible('#side'), false);
    assert.equal(await page.isVisible('#dock'), true);
    const box = await page.locator('#dock').boundingBox();
    assert.ok(box.width >= 690, 'the dock fills the width');
    await page.setViewportSize({ width: 1440, height: 900 });
  });

  test('a page on another port of this machine cannot frame the page, nor mute the user\'s window', async () => {
    const mine = await openPage(browser, srv);
    await booted(mine);
    // Every port of 127.0.0.1 is the same site, so the frame's requests carry the session cookie.
    const other = http.createServer((req, res) => {
      res.setHeader('Content-Type', 'text/html');
      res.end(`<!DOCTYPE html><title>other</title>
        <iframe src="${srv.base}/" style="opacity:.05" onload="document.title = 'loaded'"></iframe>`);
    });
    await new Promise((r) => other.listen(0, '127.0.0.1', r));
    const tab = await browser.context.newPage();
    try {
      await tab.goto('http://127.0.0.1:' + other.address().port + '/');
      await tab.waitForFunction(() => document.title === 'loaded');
      const framed = tab.frames().find((f) => f !== tab.mainFrame());
      // Blocked: the browser's own error page stands in the frame, and no script of the page ran.
      assert.notEqual(framed.url(), srv.base + '/', 'the browser showed the page in the frame');
      assert.equal(await framed.evaluate(() => typeof OWNS), 'undefined');
      assert.equal(await mine.evaluate(() => OWNS), true);
      assert.notEqual(await mine.textContent('#said'), '🔇 A newer Vantorix window is open — this one is muted.');
    } finally {
      await tab.close();
      other.close();
    }
  });

  test('a newer window takes the microphone from the older one', async () => {
    const older = await openPage(browser, srv);
    await booted(older);
    const newer = await browser.context.newPage();
    await newer.goto(srv.base + '/');  // the cookie is set already
    await until(async () => (await older.textContent('#said')) === '🔇 A newer Vantorix window is open — this one is muted.', 'the older window to give up');
    assert.equal(await older.evaluate(() => OWNS), false);
    assert.equal(await newer.evaluate(() => OWNS), true);
    // The older window still answers in the chat, but says nothing aloud and stays idle.
    await srv.reset();
    await older.evaluate(() => { holoViewSet(false); setMode('work'); WORK_INTRO_DONE = true; });
    await older.fill('#cmd', 'hello');
    await older.press('#cmd', 'Enter');
    await until(async () => (await chatRows(older)).some((r) => r.text === 'At your service, sir.'), 'the reply row', 2500);
    assert.equal((await srv.requests('/api/say')).length, 0);
    assert.equal(await older.textContent('#stateLbl'), 'STANDBY');
    assert.equal(await older.evaluate(() => muted), false);
    await newer.close();
  });
});
