// The page in small and large windows: in every view no visible control covers another or lies
// outside the window (the head shrinks to the room it has).
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launch, booted, screenshot } from './support.mjs';

const SIZES = [[1280, 800], [800, 600], [700, 600], [1440, 900], [1920, 1080]];
const VIEWS = ['dock', 'expanded dock', 'holo'];

// Visible controls and blocks of the page, each cut to what its scrolling ancestors show; the
// problems: a box outside the window, or two boxes (neither inside the other) that overlap.
function misfits() {
  const SEL = 'button, input, select, #robot, #stateRow, #said, #console, #dockbar, #chatbar, #hdr, #brand, #logo, #clock, #online, .hbar, #modehint';
  const shown = (el) => {
    for (let p = el; p; p = p.parentElement) {
      const s = getComputedStyle(p);
      if (p.hidden || s.display === 'none' || s.visibility === 'hidden' || Number(s.opacity) === 0) return false;
    }
    return true;
  };
  const boxes = [];
  for (const el of document.querySelectorAll(SEL)) {
    if (el.closest('#setup, #boot') || !shown(el)) continue;
    const r = el.getBoundingClientRect();
    let [x0, y0, x1, y1] = [r.left, r.top, r.right, r.bottom];
    for (let p = el.parentElement; p && p !== document.body; p = p.parentElement) {
      const s = getComputedStyle(p);
      if (!/auto|scroll|hidden/.test(s.overflowX + s.overflowY)) continue;
      const q = p.getBoundingClientRect();
      x0 = Math.max(x0, q.left); y0 = Math.max(y0, q.top); x1 = Math.min(x1, q.right); y1 = Math.min(y1, q.bottom);
    }
    if (x1 - x0 > 0 && y1 - y0 > 0) boxes.push({ el, name: el.id ? '#' + el.id : el.tagName.toLowerCase() + '.' + el.className, x0, y0, x1, y1 });
  }
  const out = [];
  const px = (b) => [b.x0, b.y0, b.x1, b.y1].map(Math.round).join(',');
  for (const b of boxes) if (b.x0 < -0.5 || b.y0 < -0.5 || b.x1 > innerWidth + 0.5 || b.y1 > innerHeight + 0.5) out.push(b.name + ' outside the window at ' + px(b));
  for (let i = 0; i < boxes.length; i++) {
    for (let j = i + 1; j < boxes.length; j++) {
      const a = boxes[i], b = boxes[j];
      if (a.el.contains(b.el) || b.el.contains(a.el)) continue;
      // the mode buttons share their borders on purpose
      const ox = Math.min(a.x1, b.x1) - Math.max(a.x0, b.x0), oy = Math.min(a.y1, b.y1) - Math.max(a.y0, b.y0);
      if (ox > 1.5 && oy > 1.5) out.push(a.name + ' (' + px(a) + ') over ' + b.name + ' (' + px(b) + ')');
    }
  }
  return { out, head: document.getElementById('robot').getBoundingClientRect().width };
}

describe('layouts that fit the window', () => {
  let srv, browser, page;
  before(async () => { srv = await startServer(); browser = await launch({ viewport: { width: 1280, height: 800 } }); });
  after(async () => { await browser?.close(); await srv?.stop(); });

  test('no control is covered or cut in any view at any window size, and the head keeps its size where it has room', async () => {
    page = browser.context.pages()[0];
    await page.goto(srv.pageUrl);
    await booted(page);
    const problems = [], heads = {};
    for (const [w, h] of SIZES) {
      await page.setViewportSize({ width: w, height: h });
      for (const view of VIEWS) {
        await page.evaluate((v) => { holoViewSet(v === 'holo'); document.body.classList.toggle('dockbig', v === 'expanded dock'); }, view);
        const r = await page.evaluate(misfits);
        heads[w + 'x' + h + ' ' + view] = Math.round(r.head);
        for (const p of r.out) problems.push(w + 'x' + h + ' ' + view + ': ' + p);
        if (r.out.length) await screenshot(page, 'misfit-' + w + 'x' + h + '-' + view.replace(' ', '-'));
      }
    }
    assert.deepEqual(problems, []);
    // a window with room keeps the full-size head: 54 % of the height, at most 540 px
    assert.equal(heads['1440x900 dock'], 486);
    assert.equal(heads['1920x1080 dock'], 540);
    assert.ok(heads['1280x800 expanded dock'] >= 100, 'a small window still shows the head');
  });
});
