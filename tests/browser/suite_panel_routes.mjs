// The device, Wi-Fi, smart-home and teaching panels against the real panel routes: the
// program's own server module over the fake ADB tool, a relay on loopback and a routine book of
// the suite's own.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { startServer, launch, booted, until, chatRows, SERVER_DIR } from './support.mjs';

// One fake ADB answer per rule folder, tried in name order (see tests/fakes/fake_adb.h).
function adbAnswers(dir, rules) {
  fs.rmSync(path.join(dir, 'rules'), { recursive: true, force: true });
  rules.forEach(([argv, out], i) => {
    const r = path.join(dir, 'rules', String(i).padStart(4, '0'));
    fs.mkdirSync(r, { recursive: true });
    fs.writeFileSync(path.join(r, 'argv.json'), JSON.stringify(argv));
    fs.writeFileSync(path.join(r, 'out'), out);
    fs.writeFileSync(path.join(r, 'err'), '');
    fs.writeFileSync(path.join(r, 'rc'), '0');
  });
}
const adbLog = (dir) => (fs.existsSync(path.join(dir, 'log')) ? fs.readFileSync(path.join(dir, 'log'), 'utf8') : '')
  .split('\n').filter(Boolean).map((l) => JSON.parse(l).argv.join(' '));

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
      VANTORIX_DATA: path.join(root, 'data'), ADB_PATH: path.join(SERVER_DIR, '..', 'fakes', 'fake-adb'), FAKE_ADB_DIR: adb,
      SITES_DIR: path.join(root, 'sites'),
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
