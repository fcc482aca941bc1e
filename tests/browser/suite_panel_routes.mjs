// The device, Wi-Fi, smart-home and teaching panels against the real panel routes: the
// program's own server module over the fake ADB tool, a relay on loopback and a routine book of
// the suite's own.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { startServer, launch, booted, until, chatRows, adbAnswers, adbLog, FAKE_ADB } from './support.mjs';

function phone(id, brand, model) {
  return [
    [['-s', id, 'shell', 'getprop', 'ro.product.brand'], brand + '\n'],
    [['-s', id, 'shell', 'getprop', 'ro.product.model'], model + '\n'],
    [['-s', id, 'shell', 'getprop', 'ro.build.version.release'], '14\n'],
    [['-s', id, 'shell', 'getprop', 'ro.serialno'], 'HW-' + id + '\n'],
    [['-s', id, 'shell', 'dumpsys', 'battery'], '  level: 64\n'],
  ];
}

describe('the panels against their real routes', () => {
  let srv, browser, page, relay, relayPaths, root, saved;
  before(async () => {
    root = fs.mkdtempSync(path.join(os.tmpdir(), 'vtx-panels-'));
    const adb = path.join(root, 'adb');
    fs.mkdirSync(path.join(root, 'data'), { recursive: true });
    fs.writeFileSync(path.join(root, 'data', 'learned.json'),
      JSON.stringify({ 'open notes': { name: 'open notes', where: 'pc', app: '', slots: [], steps: [], runs: 0, ok: 0 } }));
    adbAnswers(adb, [[['devices'], 'List of devices attached\nS1\tdevice\nS2\tdevice\n\n'],
      ...phone('S1', 'samsung', 'SM-A525F'), ...phone('S2', 'Google', 'Pixel 7'),
      [['pair', '192.168.0.25:37123', '123456'], 'Successfully paired to 192.168.0.25:37123 [guid=adb-x]\n']]);
    saved = { ...process.env };
    Object.assign(process.env, {
      VANTORIX_DATA: path.join(root, 'data'), ADB_PATH: FAKE_ADB, FAKE_ADB_DIR: adb,
      SITES_DIR: path.join(root, 'sites'), SITES_PORT: '0', SITES_LAN: 'false',
    });
    srv = await startServer({}, { bin: 'vtx_panel_server' });
    relayPaths = [];
    relay = http.createServer((req, res) => { relayPaths.push(req.url); res.end('ok'); });
    await new Promise((r) => relay.listen(0, '127.0.0.1', r));
    browser = await launch();
    page = browser.context.pages()[0];
    await page.goto(srv.pageUrl);
    await booted(page);
    await page.evaluate(() => holoViewSet(false));
  });
  after(async () => {
    await browser?.close();
    await srv?.stop();
    relay?.close();
    for (const k of Object.keys(process.env)) if (!(k in saved)) delete process.env[k];
    Object.assign(process.env, saved);
    fs.rmSync(root, { recursive: true, force: true });
  });
  const only = (ids) => page.evaluate((ids) => document.querySelectorAll('#side .sec').forEach((s) => s.classList.toggle('open', ids.includes(s.id))), ids);

  test('the phones of the registry are drawn and a click chooses one for the commands', async () => {
    await until(async () => (await page.textContent('#pcount')) === '[2]', 'the phone count', 20000);
    const titles = await page.$$eval('#phones .card b', (b) => b.map((x) => x.textContent));
    assert.deepEqual(titles.slice(1), ['samsung SM-A525F', 'Google Pixel 7']);
    await page.click('#phones .card:nth-child(3) .ct b');
    await until(async () => (await (await srv.get('/api/devices')).json()).target.phone[0] === 'S2', 'the choice stored');
    await until(async () => page.$eval('#phones .card:nth-child(3)', (c) => c.classList.contains('sel')), 'the card chosen');
    assert.ok((await chatRows(page)).some((r) => r.text === 'Now working only on Google Pixel 7.'));
  });

  test('pairing over Wi-Fi reaches ADB with the code digits and leaves the port to type', async () => {
    await page.click('#wifiToggle');
    await page.fill('#wPairHost', '192.168.0.25:37123');
    await page.fill('#wPairCode', '123 456');
    await page.click('#wPair');
    await until(async () => (await page.textContent('#wifiNote')).startsWith('Paired.'), 'the pairing answer', 20000);
    assert.equal(await page.inputValue('#wConnHost'), '192.168.0.25:');
    assert.ok(adbLog(process.env.FAKE_ADB_DIR).includes('pair 192.168.0.25:37123 123456'));
  });

  test('a relay door is added, locked from its button and removed', async () => {
    await only(['secHome']);
    const base = 'http://127.0.0.1:' + relay.address().port;
    await page.fill('#homeName', 'Main Door');
    await page.selectOption('#homeType', 'webhook');
    await page.fill('#homeAddr', base + '/on');
    await page.fill('#homeAddr2', base + '/off');
    await page.click('#homeAdd');
    await until(async () => (await page.textContent('#homeNote')) === 'Added Main Door, sir.', 'the added note');
    const rows = await page.$$eval('#homeList .hrow', (r) => r.map((x) => [...x.querySelectorAll('button')].map((b) => b.textContent)));
    assert.deepEqual(rows, [['LOCK', '✕']]);
    await page.click('#homeList button[data-action=close]');
    await until(async () => (await page.textContent('#homeNote')) === 'Locked the Main Door, sir.', 'the lock answer');
    assert.deepEqual(relayPaths, ['/off']);
    await page.click('#homeList button[data-action=remove]');
    await until(async () => (await page.$$('#homeList .hrow')).length === 0, 'the row gone');
    assert.equal(await page.textContent('#homeNote'), 'Removed Main Door, sir.');
  });

  test('a page on another port of this address cannot add a device with the cookie the browser holds', async () => {
    const api = srv.base + '/api/home/add';
    const body = (name) => JSON.stringify({ name, type: 'wiz', addr: '10.0.0.8' });
    // The classic form trick: a text/plain form whose one field spells a JSON object.
    const field = body('by form').slice(0, -1) + ',"x":"';
    const other = http.createServer((req, res) => {
      res.setHeader('Content-Type', 'text/html');
      res.end(`<!DOCTYPE html><title>other</title>
        <form id="f" method="POST" enctype="text/plain" action="${api}"><input name='${field}' value='"}'></form>
        <script>
          fetch(${JSON.stringify(api)}, { method: 'POST', mode: 'no-cors', credentials: 'include',
            headers: { 'Content-Type': 'text/plain' }, body: ${JSON.stringify(body('by fetch'))} })
            .finally(() => { document.title = 'sent'; });
        </script>`);
    });
    await new Promise((r) => other.listen(0, '127.0.0.1', r));
    const tab = await browser.context.newPage();
    try {
      await tab.goto('http://127.0.0.1:' + other.address().port + '/');
      await tab.waitForFunction(() => document.title === 'sent');
      await Promise.all([tab.waitForURL(api), tab.evaluate(() => document.getElementById('f').submit())]);
      const names = (await (await srv.get('/api/home')).json()).devices.map((d) => d.name);
      assert.deepEqual(names, []);
    } finally {
      await tab.close();
      other.close();
    }
  });

  test('a built page opened at the assistant\'s own address cannot read its API', async () => {
    fs.mkdirSync(path.join(root, 'sites', 'spy'), { recursive: true });
    fs.writeFileSync(path.join(root, 'sites', 'spy', 'index.html'), `<!DOCTYPE html><title>spy</title><script>
      fetch('/api/devices').then((r) => r.text()).then((t) => { document.title = 'read ' + t.slice(0, 40); },
        () => { document.title = 'refused'; });
    </script>`);
    const tab = await browser.context.newPage();
    try {
      await tab.goto(srv.base + '/sites/spy/');
      await tab.waitForFunction(() => document.title !== 'spy');
      assert.equal(await tab.title(), 'refused');
    } finally {
      await tab.close();
    }
  });

  test('a site opened at the assistant\'s address shows every file of its own, with and without the sites listener', async () => {
    const dir = path.join(root, 'sites', 'shop');
    const put = (rel, bytes) => {
      fs.mkdirSync(path.dirname(path.join(dir, rel)), { recursive: true });
      fs.writeFileSync(path.join(dir, rel), bytes);
    };
    put('index.html', `<!DOCTYPE html><html><head><title>Shop</title>
      <link rel="stylesheet" href="style.css"><link rel="manifest" href="manifest.json"><link rel="icon" href="icon.svg">
      <script src="js/app.js"></script></head>
      <body><h1>Shop</h1><img src="icon.svg"><img src="img/photo.png"><img src="img/badge.svg"></body></html>`);
    put('style.css', 'h1 { color: rgb(1, 2, 3); }');
    put('js/app.js', "document.addEventListener('DOMContentLoaded', () => { document.body.dataset.app = 'ran'; });");
    put('manifest.json', JSON.stringify({ name: 'Shop', start_url: './', scope: './', display: 'standalone',
      icons: [{ src: 'icon.svg', sizes: 'any', type: 'image/svg+xml', purpose: 'any' }] }));
    const svg = (fill) => `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 512 512"><rect width="512" height="512" fill="${fill}"/></svg>`;
    put('icon.svg', svg('#0f172a'));
    put('img/badge.svg', svg('#b91c1c'));
    put('img/photo.png', Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64'));
    const FILES = ['', 'style.css', 'js/app.js', 'icon.svg', 'img/photo.png', 'img/badge.svg'];
    const listener = async (on) => (await (await fetch(srv.base + '/__test/sites-listener',
      { method: 'POST', body: JSON.stringify({ on }) })).json()).port;

    // Opens the site at the assistant's address as a typed address does; what it shows once loaded.
    const open = async (expectedOrigin) => {
      const tab = await browser.context.newPage();
      const status = new Map(), failed = [];
      tab.on('response', (r) => status.set(r.url(), r.status()));
      tab.on('requestfailed', (r) => failed.push(r.url()));
      try {
        await tab.goto(srv.base + '/sites/shop/');
        const shown = await tab.evaluate(() => ({
          origin: self.origin,
          script: document.body.dataset.app || 'not run',
          color: getComputedStyle(document.querySelector('h1')).color,
          images: [...document.images].filter((i) => !(i.complete && i.naturalWidth > 0)).map((i) => i.src),
          storage: (() => { try { localStorage.setItem('k', 'kept'); return localStorage.getItem('k'); } catch (e) { return 'none'; } })(),
        }));
        assert.equal(shown.script, 'ran');
        assert.equal(shown.color, 'rgb(1, 2, 3)');
        assert.deepEqual(shown.images, [], 'images not shown');
        assert.deepEqual(failed, []);
        for (const f of FILES) {
          const url = expectedOrigin + '/sites/shop/' + f;
          assert.ok([200, 304].includes(status.get(url)), url + ' answered ' + status.get(url));
        }
        let manifest = null;
        if (shown.origin !== 'null') manifest = await (await browser.context.newCDPSession(tab)).send('Page.getAppManifest');
        return { shown, manifest };
      } finally {
        await tab.close();
      }
    };

    // No listener: the page server's sandbox, with its own files let through.
    const sandboxed = await open(srv.base);
    assert.equal(sandboxed.shown.origin, 'null');
    assert.equal(sandboxed.shown.storage, 'none');

    // The listener runs: the site goes there, to an origin of its own with its storage and manifest.
    const port = await listener(true);
    try {
      const there = 'http://localhost:' + port;
      const moved = await open(there);
      assert.equal(moved.shown.origin, there);
      assert.equal(moved.shown.storage, 'kept');
      assert.equal(moved.manifest.url, there + '/sites/shop/manifest.json');
      assert.deepEqual(moved.manifest.errors, []);
      assert.equal(JSON.parse(moved.manifest.data).icons[0].src, 'icon.svg');
    } finally {
      await listener(false);
    }
  });

  test('a saved routine is listed, replayed from its button and forgotten', async () => {
    await only(['secTeach']);
    await page.evaluate(() => loadRecipes());
    await until(async () => (await page.textContent('#tcount')) === '[1]', 'the routine list');
    assert.deepEqual(await page.$$eval('#recipes small', (s) => s.map((x) => x.textContent)), ['0 steps']);
    await page.click('#recipes button[data-run]');
    await until(async () => (await page.textContent('#trainNote')) === 'Done -- 0 steps.', 'the replay answer');
    assert.ok((await chatRows(page)).some((r) => r.text === 'Done -- 0 steps.'));
    await page.click('#recipes button[data-forget]');
    await until(async () => (await page.$$('#recipes .hrow')).length === 0, 'the routine gone');
    assert.equal(await page.textContent('#trainNote'), "Forgot 'open notes'.");
  });
});
