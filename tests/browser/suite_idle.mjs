// What the idle page costs a PC without a graphics card (WebGL drawn on the processor, as on many
// laptops' fallback and on remote desktops): the browser's processor time over a minute beside a
// static page measured at the same time, the first paint, and the longest tasks after the boot.
import { describe, test, before, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launch, booted, sleep, until } from './support.mjs';
import { browserCpu } from './cpu.mjs';

const VIEW = { width: 1280, height: 800 };
const SECONDS = Number(process.env.VTX_IDLE_SECONDS || 60);
const STATIC = '<!doctype html><html><head><meta charset="utf-8"><title>static</title></head>' +
  '<body style="background:#04070d;color:#d6f8ff;font:14px monospace"><h1>A static page</h1><p>Text that never changes.</p></body></html>';

// Long tasks and the first paint, as the page's own performance timeline saw them, and the moment
// the boot overlay went (the body's class "ready").
function watchTasks() {
  window.__long = [];
  window.__readyAt = null;
  new MutationObserver(() => {
    if (window.__readyAt === null && document.body && document.body.classList.contains('ready')) window.__readyAt = performance.now();
  }).observe(document, { attributes: true, attributeFilter: ['class'], subtree: true });
  try {
    new PerformanceObserver((l) => { for (const e of l.getEntries()) window.__long.push({ at: e.startTime, ms: e.duration }); })
      .observe({ type: 'longtask', buffered: true });
  } catch (e) {}
}
const timeline = (page) => page.evaluate(() => ({
  fcp: (performance.getEntriesByName('first-contentful-paint')[0] || {}).startTime,
  long: window.__long.slice(),
}));

describe('the idle page without a graphics card', () => {
  let srv;
  const browsers = [];
  before(async () => { srv = await startServer(); });
  // each test's browsers end with it: a HUD left running would load the machine for the next
  afterEach(async () => { while (browsers.length) await browsers.pop().close(); });
  after(async () => { await srv?.stop(); });
  // `warm`: a request to the server first, so that the first paint measured is the page's, not
  // the new browser's first use of its network (which alone has taken 0.7 to 2 s here).
  const open = async (url, { warm = false } = {}) => {
    const b = await launch({ webgl: true, viewport: VIEW });
    browsers.push(b);
    const page = b.context.pages()[0];
    await page.route(srv.base + '/static', (r) => r.fulfill({ contentType: 'text/html', body: STATIC }));
    await page.addInitScript(watchTasks);
    if (warm) await page.goto(srv.base + '/__test/log');
    await page.goto(url);
    return { b, page };
  };

  test('the idle HUD at 1280x800 stays under one core over a minute, measured beside a static page', async (t) => {
    const still = await open(srv.base + '/static');
    const hud = await open(srv.pageUrl);
    await booted(hud.page);
    // the page finds the software renderer and settles in lite
    await until(() => hud.page.evaluate(() => HOLO.soft && HOLO.mode === 'lite' && HEAD.loaded), 'the head loaded, in lite', 20000);
    await sleep(3000);
    const a = { hud: browserCpu(hud.b.profile), still: browserCpu(still.b.profile), at: Date.now() };
    const frames0 = await hud.page.evaluate(() => SCENE.loops.map((l) => l.frames));
    const runs0 = await hud.page.evaluate(() => SCENE.runs);
    await sleep(SECONDS * 1000);
    const secs = (Date.now() - a.at) / 1000;
    const pct = (b, was) => Math.round(100 * (browserCpu(b.profile) - was) / secs);
    const hudPct = pct(hud.b, a.hud), stillPct = pct(still.b, a.still);
    const fps = (await hud.page.evaluate(() => SCENE.loops.map((l) => l.frames))).map((f, i) => ((f - frames0[i]) / secs).toFixed(1));
    const runs = ((await hud.page.evaluate(() => SCENE.runs)) - runs0) / secs;
    t.diagnostic('idle HUD ' + hudPct + ' % of one core, static page ' + stillPct + ' %, over ' + Math.round(secs) +
      ' s; frames a second (backdrop, hologram, head): ' + fps.join(', ') + '; animation frames a second ' + runs.toFixed(1));
    assert.equal(await hud.page.evaluate(() => HOLO.mode), 'lite', 'still in lite after a minute');
    // between the frames that draw, the drawing clock sleeps instead of taking each of the 60
    assert.ok(runs < 30, runs.toFixed(1) + ' animation frames a second');
    // A machine busy with other work measures about 40 % here: one core leaves room for more.
    assert.ok(hudPct <= 100, 'the idle HUD took ' + hudPct + ' % of one core (the static page ' + stillPct + ' %)');
  });

  test('the first paint comes early and no task after the boot holds the page long', async (t) => {
    const still = await open(srv.base + '/static', { warm: true });
    const hud = await open(srv.pageUrl, { warm: true });
    await booted(hud.page);
    const readyAt = await hud.page.evaluate(() => window.__readyAt);
    await sleep(6000);
    const s = await timeline(still.page), h = await timeline(hud.page);
    const after = h.long.filter((x) => x.at + x.ms > readyAt);
    const worst = Math.round(Math.max(0, ...after.map((x) => x.ms)));
    t.diagnostic('first paint ' + Math.round(h.fcp) + ' ms (static page ' + Math.round(s.fcp) + ' ms); longest task in the 6 s after the boot ' + worst + ' ms');
    // A busy machine measures 0.3 to 0.5 s and under 0.1 s: a page that waits for three.js or the
    // audio output before it paints, or whose first frames after the boot wait for the helmet's
    // drawing (a second or more without a graphics card), misses these. Tasks under way as the
    // overlay goes count.
    assert.ok(h.fcp <= 1000, 'first paint at ' + Math.round(h.fcp) + ' ms');
    assert.ok(worst <= 200, 'a task of ' + worst + ' ms after the boot');
  });
});
