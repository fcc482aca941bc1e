/* ================= panels, call bar, setup, sounds and visuals =================
   Their full behaviour lives with their own code; until then these keep every caller working. */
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
function initOstrelBg() {}
function initHead() {}
function initHoloHud() {}

const SFX = {
  enabled() { return store('vantorix.sfx') !== 'off'; },
  paint() { $('sfxBtn').classList.toggle('on', this.enabled()); },
  toggle() { const on = !this.enabled(); store('vantorix.sfx', on ? 'on' : 'off'); this.paint(); return on; },
  blip() { return false; }, chime() { return false; }, error() { return false; },
  work() {}, done() {}, powerUp() { return false; },
};
const THEME = {
  start() { return Promise.resolve(false); }, stop() {}, stopLoop() {}, liveIntroDone() {}, duck() {},
  refresh() {}, playing() { return false; }, looping() { return false; },
};
const BGM = {
  start() {}, stop() {}, duck() {}, setVol() {}, toggle() {}, paint() {},
  wanted() { return store('vantorix.bgm') !== 'off'; },
  level() { const v = parseInt(store('vantorix.bgmvol'), 10); return Number.isFinite(v) ? Math.max(0, Math.min(100, v)) / 100 : 0.28; },
  isOn() { return false; },
};
const CALL = { on: false, id: '', who: '', live: false, left: 120, poll: null, rec: null, dest: null, mic: null, chunks: [], ending: false };
function callBegin() {}
function callTurn() {}
function callEnd() {}
function loadDevices() {}
function loadBridge() {}
const SETUP = {
  st: null,
  async check() {
    try { const r = await fetch('/api/setup/state'); this.st = r.ok ? await r.json() : null; } catch (e) { this.st = null; }
    this.release();
    return false;
  },
  release() { SETUP_OPEN = false; if (MODE === 'live') LIVE.start(); },
};
