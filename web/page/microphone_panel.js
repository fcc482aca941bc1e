/* ================= microphone panel helpers ================= */
function micWanted() { return store('vantorix.mic') || ''; }
function mnote(text, bad) { const n = $('micNote'); n.textContent = text || ''; n.className = 'note' + (bad ? ' bad' : text ? ' good' : ''); }
function micLevel(level) {
  MICRMS = level; MICAT = performance.now();
  const bar = $('micLvl');
  bar.style.width = Math.min(100, Math.round(level / 0.1 * 100)) + '%';
  bar.classList.toggle('hot', level > 0.01);
}
