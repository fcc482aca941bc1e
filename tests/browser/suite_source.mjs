// The served page as one file: the markup with one inline style sheet and one inline script made
// from the part files under web/page/, the same in release mode (the built-in store) and in
// developer mode (the folder on disk), and the parts not served on their own.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { ROOT, startServer, launch, openPage } from './support.mjs';

const WEB = path.join(ROOT, 'web');
const PARTS = fs.readdirSync(path.join(WEB, 'page')).filter((f) => !f.startsWith('.')).sort();
const count = (text, what) => text.split(what).length - 1;

describe('served page', () => {
  let srv, dev, browser;
  before(async () => {
    srv = await startServer();
    dev = await startServer({}, { web: WEB });
    browser = await launch();
  });
  after(async () => { await browser?.close(); await srv?.stop(); await dev?.stop(); });

  test('is one file with one inline style sheet and one inline script, which loads the two vendor scripts', async () => {
    const r = await srv.get('/');
    assert.equal(r.status, 200);
    const html = await r.text();
    assert.equal(count(html, '<style'), 1);
    assert.equal(count(html, '<script'), 1, 'the vendor scripts are not in the markup: they would hold up the first paint');
    assert.equal(count(html, '<!-- inline'), 0, 'no placeholder left');
    assert.ok(html.indexOf('</style>') < html.indexOf('</head>'));

    // Every part file on disk is in the page once, so none was left out of the placeholders.
    const style = html.slice(html.indexOf('<style>\n') + 8, html.indexOf('</style>'));
    const script = html.slice(html.indexOf('<script>\n') + 9, html.lastIndexOf('</script>'));
    assert.ok(PARTS.includes('page.css') && PARTS.length > 2, PARTS.join(' '));
    for (const part of PARTS) {
      const text = fs.readFileSync(path.join(WEB, 'page', part), 'utf8');
      assert.equal(count(part.endsWith('.css') ? style : script, text), 1, part);
    }

    // As the browser sees it.
    const page = await openPage(browser, srv);
    await page.waitForFunction(() => window.THREE && THREE.GLTFLoader);
    const seen = await page.evaluate(() => ({
      styles: document.querySelectorAll('style').length,
      sheets: [...document.styleSheets].map((s) => s.href || 'inline'),
      inline: document.querySelectorAll('script:not([src])').length,
      src: [...document.querySelectorAll('script[src]')].map((s) => s.getAttribute('src')),
      ran: typeof MODE === 'string' && typeof boot === 'function',
    }));
    assert.deepEqual(seen, {
      styles: 1,
      sheets: [srv.base + '/vendor/fonts.css', 'inline'],
      inline: 1,
      src: ['/vendor/three.min.js', '/vendor/GLTFLoader.js'],
      ran: true,
    });
  });

  test('developer mode serves the same bytes, assembled from the folder', async () => {
    const stored = Buffer.from(await (await srv.get('/')).arrayBuffer());
    const fromDisk = Buffer.from(await (await dev.get('/')).arrayBuffer());
    assert.ok(stored.equals(fromDisk), 'the page from disk differs from the stored page');
  });

  test('the part files are not served on their own', async () => {
    for (const s of [srv, dev])
      for (const p of ['/page/page.css', '/page/' + PARTS.find((f) => f.endsWith('.js')), '/index.html'])
        assert.equal((await s.get(p)).status, 404, p);
  });
});
