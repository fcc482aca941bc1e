/* ================= backdrop, hologram and 3-D head =================
   The hologram mode is read and set here; the drawings themselves come later. */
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

