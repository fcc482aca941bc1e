// A window that another page of this machine opens on the page (another port of 127.0.0.1, or of
// localhost) gets a small page that starts nothing: no live socket, no ADB command, no paid voice,
// and the user's own window keeps the microphone. Its button, clicked by the user, opens the page
// itself; the page's own ways of opening (the token link, a typed address, a reload) are as before.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { startServer, launch, booted, until, screenshot, adbAnswers, adbLog, FAKE_ADB, TOKEN } from './support.mjs';

const MUTED = '🔇 A newer Vantorix window is open — this one is muted.';
const VOICE = ['/api/say', '/api/boot-audio', '/api/laugh'];

// The other page: `to` is the assistant's address. /open opens it from a click, by script or by a
// link of its own, and sends the window it opened there again whenever its own address's fragment
// changes (no gesture); /self sends its own tab there as it loads; /form submits a GET form there.
function otherPage(req, res) {
  const url = new URL(req.url, 'http://x');
  const to = JSON.stringify(url.searchParams.get('to') + '/');
  const pages = {
    '/open': `<button id="open">open</button><a id="blank" target="_blank" href=${to}>link</a>
      <script>
        let w = null;
        document.getElementById('open').onclick = () => { w = window.open(${to}); };
        onhashchange = () => { w.location.href = ${to}; };
      </script>`,
    '/self': `<script>location.href = ${to};</script>`,
    '/form': `<form method="get" action=${to}></form><script>document.forms[0].submit();</script>`,
  };
  res.setHeader('Content-Type', 'text/html');
  res.end('<!DOCTYPE html><title>other</title>' + (pages[url.pathname] || ''));
}

describe('a window another page opens', () => {
  let srv, browser, root, adb, other;
  before(async () => {
    root = fs.mkdtempSync(path.join(os.tmpdir(), 'vtx-opened-'));
    adb = path.join(root, 'adb');
    fs.mkdirSync(path.join(root, 'data'));
    adbAnswers(adb, [[['**'], '']]);
    const saved = { ...process.env };
    Object.assign(process.env, { VANTORIX_DATA: path.join(root, 'data'), ADB_PATH: FAKE_ADB, FAKE_ADB_DIR: adb });
    try {
      srv = await startServer({}, { args: ['--adb'] });
    } finally {
      for (const k of Object.keys(process.env)) if (!(k in saved)) delete process.env[k];
      Object.assign(process.env, saved);
    }
    other = http.createServer(otherPage);
    await new Promise((r) => other.listen(0, '127.0.0.1', r));
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
    await srv?.stop();
    other?.close();
    if (root) fs.rmSync(root, { recursive: true, force: true });
  });

  const socketsOpened = async () => (await srv.frames()).filter((e) => e.event === 'open').length;
  const voiceAsked = async () => (await Promise.all(VOICE.map((p) => srv.requests(p)))).flat().length;
  const clearAdb = () => fs.rmSync(path.join(adb, 'log'), { force: true });

  // The window shows the small page: its button, no script of the page, nothing it loaded.
  async function smallPage(win, base, what) {
    await win.waitForURL((u) => u.origin === base && u.pathname === '/', { waitUntil: 'load' });
    assert.deepEqual(await win.evaluate(() => {
      const links = [...document.querySelectorAll('a')];
      return {
        links: links.map((a) => [a.textContent, a.getAttribute('href')]),
        styled: links.length ? getComputedStyle(links[0]).borderTopStyle : '',
        scripts: document.scripts.length, page: typeof OWNS, loaded: performance.getEntriesByType('resource').length,
      };
    }), { links: [['Open Vantorix', '/']], styled: 'solid', scripts: 0, page: 'undefined', loaded: 0 }, what);
  }

  for (const host of ['127.0.0.1', 'localhost']) {
    test(`from another port of ${host}: five ways start nothing, and the button opens the page`, async () => {
      const base = `http://${host}:${srv.port}`;
      const from = `http://${host}:${other.address().port}`;
      const { context } = browser;
      // The user's window, opened by the token link. Its own device polls are answered here, so
      // every ADB command the fake runs is another window's.
      const mine = await context.newPage();
      await mine.route(/\/api\/devices(\?|$)/, (r) => r.fulfill({ json: { phones: [], pcs: [], target: { phone: '', pc: '' }, focus: 'pc' } }));
      await mine.goto(base + '/?k=' + TOKEN);
      assert.equal(new URL(mine.url()).search, '', 'the token left the address');
      await booted(mine);
      await until(async () => (await socketsOpened()) > 0, "the user's live socket");
      await srv.reset();
      clearAdb();

      const opener = await context.newPage();
      await opener.goto(from + '/open?to=' + base);
      // A click handler's window.open.
      const [popup] = await Promise.all([opener.waitForEvent('popup'), opener.click('#open')]);
      await smallPage(popup, base, 'window.open');
      // The opener sends that window there again, three times, with no gesture.
      for (const n of [1, 2, 3]) {
        await Promise.all([popup.waitForEvent('load'), opener.goto(from + '/open?to=' + base + '#' + n)]);
        await smallPage(popup, base, 're-navigated ' + n);
      }
      // A link with target=_blank.
      const [linked] = await Promise.all([opener.waitForEvent('popup'), opener.click('#blank')]);
      await smallPage(linked, base, 'target=_blank');
      // The other page's own tab, by script and by a GET form, no gesture either.
      const tabs = [];
      for (const way of ['self', 'form']) {
        const tab = await context.newPage();
        tabs.push(tab);
        await tab.goto(from + '/' + way + '?to=' + base, { waitUntil: 'commit' });
        await smallPage(tab, base, way);
      }
      await screenshot(linked, 'opened-by-another-page-' + host);

      assert.equal(await socketsOpened(), 0, 'live sockets');
      assert.equal(await voiceAsked(), 0, 'paid voice requests');
      assert.deepEqual(adbLog(adb), [], 'ADB commands');
      assert.equal(await mine.evaluate(() => OWNS), true, "the user's window keeps the microphone");
      assert.notEqual(await mine.textContent('#said'), MUTED);

      // The user clicks the button: the page itself, at once, with what it starts.
      await linked.click('text=Open Vantorix');
      await booted(linked);
      assert.equal(await linked.evaluate(() => OWNS), true);
      await until(async () => (await socketsOpened()) > 0, 'the live socket of the opened page');
      await until(async () => adbLog(adb).length > 0, 'the device list of the opened page');
      await until(async () => (await mine.textContent('#said')) === MUTED, 'the older window to give up');
      // The window the opener holds: once the user opens the page in it, the opener holds it no
      // more, so it cannot send it away and back to start the page again.
      assert.equal(await opener.evaluate(() => w.closed), false);
      await popup.click('text=Open Vantorix');
      await booted(popup);
      assert.equal(await opener.evaluate(() => w.closed), true, 'the opener still holds the window');

      for (const p of [mine, opener, popup, linked, ...tabs]) await p.close();
    });
  }

  test("the page's own start is unchanged: the token link, a typed address, a reload", async () => {
    const page = await browser.context.newPage();
    for (const [what, go] of [
      ['token link', () => page.goto(srv.pageUrl)],
      ['typed address', () => page.goto(srv.base + '/')],
      ['reload', () => page.reload()],
    ]) {
      await go();
      await booted(page);
      assert.equal(await page.evaluate(() => typeof OWNS), 'boolean', what);
    }
    await page.close();
  });
});
