/* ================= backdrop, hologram and 3-D head: what the three share ================= */
const HOLO = { mode: 'full', skin: null, vl: -1, fps: 60, auto: false, good: 0 };
(() => {
  const m = String(store('vantorix.holo') || '').toLowerCase();
  HOLO.mode = ['full', 'lite', 'off'].includes(m) ? m : (REDUCED ? 'lite' : 'full');
})();
window.vantorixHolo = function (mode) {
  const m = String(mode || '').toLowerCase();
  HOLO.mode = ['full', 'lite', 'off'].includes(m) ? m : 'full';
  HOLO.auto = false;
  store('vantorix.holo', HOLO.mode);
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

// Nothing is drawn while the page is hidden, nor under the boot overlay, which covers it all.
const scenePaused = () => document.hidden || BOOTING;
// A loop on animation frames that draws at most `fps()` frames a second while not paused.
// `frame(dt, now)` gets the seconds since its last frame, capped.
function frameLoop(fps, cap, frame, onTick) {
  const loop = { frames: 0, last: 0 };
  const tick = (now) => {
    requestAnimationFrame(tick);
    if (onTick) onTick(now);
    if (scenePaused()) { loop.last = 0; return; }
    const f = fps();
    if (f <= 0) return;
    if (loop.last && now - loop.last < 1000 / f - 2) return;
    const dt = loop.last ? Math.min(cap, (now - loop.last) / 1000) : 1 / f;
    loop.last = now;
    loop.frames++;
    frame(dt, now);
  };
  requestAnimationFrame(tick);
  return loop;
}

// Band levels of the voice, or null without an analyser.
function voiceBands(n) {
  const out = new Array(n).fill(0);
  try { return VOICE.bands(out, n) ? out : null; } catch (e) { return null; }
}
