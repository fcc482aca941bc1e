// What the idle page costs a PC without a graphics card (WebGL drawn on the processor, as on many
// laptops' fallback and on remote desktops): the browser's processor time over a minute beside a
// static page measured at the same time, the first paint, and the longest tasks after the boot.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launch, booted, sleep, until } from './support.mjs';
import { browserCpu } from './cpu.mjs';

const VIEW = { width: 1280, height: 800 };
const SECONDS = Number(process.env.VTX_IDLE_SECONDS || 60);
const STATIC = '<!doctype html><html><head><meta charset="utf-8"><title>static</title></head>' +
  '<body style="background:#04070d;color:#d6f8ff;font:14px monospace"><h1>A static page</h1><p>Text that never changes.</p></body></html>';

// Long tasks and the first paint, as the page's own performance timeline saw them.
function watchTasks() {
  window.__long = [];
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
  after(async () => { for (const b of browsers) await b.close(); await srv?.stop(); });
  const open = async (url) => {
    const b = await launch({ webgl: true, viewport: VIEW });
    browsers.push(b);
    const page = b.context.pages()[0];
    await page.route(srv.base + '/static', (r) => r.fulfill({ contentType: 'text/html', body: STATIC }));
    await page.addInitScript(watchTasks);
    await page.goto(url);
    return { b, page };
  };

  test('the idle HUD at 1280x800 stays within a few cores over a minute, measured beside a static page', async (t) => {
    const still = await open(srv.base + '/static');
    const hud = await open(srv.pageUrl);
    await booted(hud.page);
    // the page finds the software renderer and settles in lite
    await until(() => hud.page.evaluate(() => HOLO.soft && HOLO.mode === 'lite' && HEAD.loaded), 'the head loaded, in lite', 20000);
    await sleep(3000);
    const a = { hud: browserCpu(hud.b.profile), still: browserCpu(still.b.profile), at: Date.now() };
    const frames0 = await hud.page.evaluate(() => SCENE.loops.map((l) => l.frames));
    await sleep(SECONDS * 1000);
    const secs = (Date.now() - a.at) / 1000;
    const pct = (b, was) => Math.round(100 * (browserCpu(b.profile) - was) / secs);
    const hudPct = pct(hud.b, a.hud), stillPct = pct(still.b, a.still);
    const fps = (await hud.page.evaluate(() => SCENE.loops.map((l) => l.frames))).map((f, i) => ((f - frames0[i]) / secs).toFixed(1));
    t.diagnostic('idle HUD ' + hudPct + ' % of one core, static page ' + stillPct + ' %, over ' + Math.round(secs) +
      ' s; frames a second (backdrop, hologram, head): ' + fps.join(', '));
    assert.equal(await hud.page.evaluate(() => HOLO.mode), 'lite', 'still in lite after a minute');
    // A quiet machine measures 80-90 % here; other work on the machine pushes it past one core, so the
    // bound holds the page far below the 1,000 % of a page that redraws everything every frame.
    assert.ok(hudPct <= 300, 'the idle HUD took ' + hudPct + ' % of one core (the static page ' + stillPct + ' %)');
  });

  test('the first paint comes early and no task after the boot holds the page long', async (t) => {
    const still = await open(srv.base + '/static');
    const hud = await open(srv.pageUrl);
    await booted(hud.page);
    const readyAt = await hud.page.evaluate(() => performance.now());
    await sleep(6000);
    const s = await timeline(still.page), h = await timeline(hud.page);
    const after = h.long.filter((x) => x.at >= readyAt);
    const worst = Math.round(Math.max(0, ...after.map((x) => x.ms)));
    t.diagnostic('first paint ' + Math.round(h.fcp) + ' ms (static page ' + Math.round(s.fcp) + ' ms); longest task in the 6 s after the boot ' + worst + ' ms');
    // The aims are 1 s and 200 ms on a quiet machine; the bounds leave room for one busy with other
    // work (the static page's first paint shows how busy), and still catch a page that waits for
    // three.js before it paints or compiles the head's shaders in the user's sight.
    assert.ok(h.fcp <= 2500, 'first paint at ' + Math.round(h.fcp) + ' ms');
    assert.ok(worst <= 600, 'a task of ' + worst + ' ms after the boot');
  });
});
