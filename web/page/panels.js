/* ================= backdrop, hologram and 3-D head: what the three share ================= */
// `soft`: the 3-D head is drawn on the processor (no graphics card), found when the head starts.
const HOLO = { mode: 'full', skin: null, vl: -1, fps: 60, auto: false, good: 0, soft: false };
(() => {
  const m = String(store('vantorix.holo') || '').toLowerCase();
  HOLO.mode = ['full', 'lite', 'off'].includes(m) ? m : (REDUCED ? 'lite' : 'full');
})();
window.vantorixHolo = function (mode) {
  const m = String(mode || '').toLowerCase();
  HOLO.mode = ['full', 'lite', 'off'].includes(m) ? m : 'full';
  HOLO.auto = false;
  store('vantorix.holo', HOLO.mode);
  sceneWake();
  return HOLO.mode;
};

const HOLOCOL = { idle: [34, 220, 255], listen: [0, 240, 255], think: [255, 150, 32], speak: [90, 210, 255] };
const HOLO_ACCENT = [255, 176, 32];
const EYECOL = { idle: 0xFF9A12, listen: 0x00C8FF, think: 0xFF5A00, speak: 0x00A0FF };
const HOLO_RING_TEXT = 'V.A.N.T.O.R.I.X  //  HOLOGRAPHIC INTERFACE  //  ALL SYSTEMS ONLINE  //  ';
const knownState = () => (HOLOCOL[headState] ? headState : 'idle');
const rgba = (c, a) => 'rgba(' + c[0] + ',' + c[1] + ',' + c[2] + ',' + Math.max(0, Math.min(1, a)).toFixed(3) + ')';
const lighter = (c) => c.map((v) => Math.round(v + (255 - v) * 0.55));
// The microphone counts only while its level is fresh.
const micNow = () => (MICAT > 0 && performance.now() - MICAT < 400 ? MICRMS : 0);
const micShare = () => Math.min(1, micNow() / 0.06);

// Nothing is drawn while the page is hidden, nor under the boot overlay, which covers it all, nor
// while the overlay fades out and the application fades in: those frames are the compositor's,
// and without a graphics card the page's own would come late beside them.
const SCENE_FADE_MS = 1300;
const scenePaused = () => document.hidden || BOOTING || performance.now() < SCENE.from;
// Every drawing loop runs on one animation-frame clock and draws on its shared ticks (30 a second;
// a loop of fewer frames draws every 2nd, 4th, ... tick), so the loops change the screen in the
// same frames: without a graphics card each new frame of the page costs a whole redraw. Between
// ticks that draw, the clock sleeps on a timer: an animation frame that draws nothing still costs
// the page and the compositor their work. `gap`: the time from a frame that drew to the next
// animation frame, which says how long the drawing held the page up; `runs`: animation frames run.
const SCENE_HZ = 30;
const SCENE_NAP_MS = 250;  // the longest sleep, so that a loop whose rate went up starts soon
const SCENE = { loops: [], lite: null, raf: 0, timer: 0, lastAt: 0, chained: false, gap: 0, runs: 0, from: 0 };
// A loop that draws at most `fps()` frames a second while not paused (Infinity: every animation
// frame). `frame(dt, now)` gets the seconds since its last frame, capped.
function frameLoop(fps, cap, frame, onTick) {
  const loop = { frames: 0, last: 0, slot: -1, fps, cap, frame, onTick };
  SCENE.loops.push(loop);
  sceneWake();
  return loop;
}
// Something may draw now (a new state, a mode, the page shown again): the clock stops sleeping.
function sceneWake() {
  if (SCENE.raf) return;
  clearTimeout(SCENE.timer);
  SCENE.timer = 0;
  SCENE.raf = requestAnimationFrame(sceneFrame);
}
document.addEventListener('visibilitychange', () => { if (!document.hidden) sceneWake(); });
// One frame of every loop, drawn under the boot overlay as it ends: a loop's first frame costs
// more (fonts, buffers) and would otherwise hold up the page in the user's sight.
function sceneWarm() {
  if (document.hidden) return;
  const now = performance.now();
  for (const loop of SCENE.loops) {
    try { if (loop.fps() > 0) loop.frame(1 / 60, now); } catch (e) { console.warn('frame failed:', e); }
  }
}
// Ticks between two frames of a loop: a power of two, so the slower loops draw on ticks of the faster.
function sceneEvery(f) {
  let n = 1;
  while (n < 64 && SCENE_HZ / n > f + 0.01) n *= 2;
  return n;
}
function sceneFrame(now) {
  SCENE.raf = 0;
  SCENE.runs++;
  SCENE.gap = SCENE.chained ? now - SCENE.lastAt : 0;
  SCENE.lastAt = now;
  const tick = Math.floor(now * SCENE_HZ / 1000);
  let drew = false, paused = true;
  try {
    const lite = HOLO.mode !== 'full';
    // the page's decorative loops stand still in lite and off (page.css)
    if (lite !== SCENE.lite) { SCENE.lite = lite; document.body.classList.toggle('lite', lite); }
    paused = scenePaused();
    for (const loop of SCENE.loops) {
      try {
        if (loop.onTick) loop.onTick(now);
        if (paused) { loop.last = 0; continue; }
        const f = loop.fps();
        if (f <= 0) continue;
        // the first animation frame of each new slot of n ticks: the same frame for all loops
        if (f < 60) {
          const slot = Math.floor(tick / sceneEvery(f));
          if (slot === loop.slot) continue;
          loop.slot = slot;
        }
        const dt = loop.last ? Math.min(loop.cap, (now - loop.last) / 1000) : 1 / Math.min(60, f);
        loop.last = now;
        loop.frames++;
        drew = true;
        loop.frame(dt, now);
      } catch (e) { console.warn('frame failed:', e); }
    }
  } finally {
    SCENE.chained = drew;
    const wait = paused ? SCENE_NAP_MS : sceneWait(now, tick);
    if (drew || wait < 8) SCENE.raf = requestAnimationFrame(sceneFrame);
    else SCENE.timer = setTimeout(sceneWake, wait);
  }
}
// Milliseconds until the first slot in which some loop draws.
function sceneWait(now, tick) {
  let wait = SCENE_NAP_MS;
  for (const loop of SCENE.loops) {
    let f = 0;
    try { f = loop.fps(); } catch (e) {}
    if (f <= 0) continue;
    if (f >= 60) return 0;
    const n = sceneEvery(f), slot = Math.floor(tick / n);
    if (slot !== loop.slot) return 0;
    wait = Math.min(wait, (slot + 1) * n * 1000 / SCENE_HZ - now);
  }
  return Math.max(0, wait);
}

// Band levels of the voice, or null without an analyser.
function voiceBands(n) {
  const out = new Array(n).fill(0);
  try { return VOICE.bands(out, n) ? out : null; } catch (e) { return null; }
}
