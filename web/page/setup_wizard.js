/* ================= setup wizard ================= */
const SETUP_POINTS = [
  'What you say is sent to Google Gemini or Groq so Vantorix can understand you. Vantorix listens only while this app is open.',
  'To act on your screen, Vantorix reads the open window or page and may send a screenshot to Google or Groq.',
  'Contacts and phone screens are read only from phones you connect yourself.',
  'AI phone calls are recorded, and the other person is told so at the start of the call.',
  'Your API keys are stored encrypted on this PC. Your contacts, routines and history stay on this PC.',
];
const SCRAMBLE40 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789#%&*';
// How long a note of the test sound stands against the meter, and how long a restart may take
// to close this window before the page says it did not happen.
const SETUP_NOTE_MS = 4000;
const SETUP_RESTART_MS = 30000;
const KEYS_LOST_TEXT = 'Your saved keys could not be opened on this PC (new PC or new Windows user). Paste them again and press TEST.';

function setupMarkup() {
  $('setup').innerHTML =
    '<div id="setupCard">' +
    '<button class="btn" id="setupClose" type="button" title="Close">✕</button>' +
    '<div id="setupDone">SYSTEM CONFIGURED</div>' +
    '<div id="setupTop"><span id="setupNo"></span><span id="setupDots"></span></div>' +
    '<section class="sstep" data-step="1"><h2>WELCOME TO VANTORIX</h2>' +
      '<p class="lead">Your voice assistant for this PC and your Android phones. A two-minute setup and you are ready.</p>' +
      '<b>How your data is used</b><ul id="setupPoints">' + SETUP_POINTS.map((p, i) => '<li style="animation-delay:' + (0.07 * i).toFixed(2) + 's">' + esc(p) + '</li>').join('') + '</ul>' +
      '<label class="chk"><input type="checkbox" id="setupAgree"> I agree to the Terms of Use and the Privacy Policy.</label></section>' +
    '<section class="sstep" data-step="2"><h2>ABOUT YOU</h2>' +
      '<label class="lbl" for="setupName">WHAT SHOULD VANTORIX CALL YOU?</label><input class="field" id="setupName" maxlength="40" placeholder="Your name" autocomplete="off">' +
      '<label class="lbl" for="setupLang">REPLY LANGUAGE</label><select class="pick" id="setupLang"><option value="english">English</option><option value="hinglish">Hinglish</option><option value="hindi">Hindi</option></select></section>' +
    '<section class="sstep" data-step="3"><h2>CONNECT THE AI</h2>' +
      '<div class="hint">Vantorix runs on your own free AI keys. Paste each key and press TEST.</div>' +
      '<label class="lbl">GEMINI KEY <span class="mark">(required)</span></label>' +
      '<div class="hint"><a href="https://aistudio.google.com/app/apikey" target="_blank" rel="noopener">Open the Gemini API key page</a>, sign in with Google, press Create API key and copy it.</div>' +
      '<div class="rowf"><input class="field" id="setupGem" type="password" autocomplete="off"><button class="btn" id="setupGemTest" type="button">TEST</button></div><div class="smsg" id="setupGemMsg"></div>' +
      '<label class="lbl">GROQ KEY <span class="mark">(recommended -- faster hearing)</span></label>' +
      '<div class="hint"><a href="https://console.groq.com/keys" target="_blank" rel="noopener">Open the Groq API key page</a>, sign in, press Create API Key and copy it.</div>' +
      '<div class="rowf"><input class="field" id="setupGroq" type="password" autocomplete="off"><button class="btn" id="setupGroqTest" type="button">TEST</button></div><div class="smsg" id="setupGroqMsg"></div></section>' +
    '<section class="sstep" data-step="4"><h2>MIC AND SPEAKER</h2>' +
      '<p>Say something. The bar should move.</p><div id="setupMeterWrap"><div id="setupMeter"></div></div><div class="smsg" id="setupMicNote"></div>' +
      '<button class="btn" id="setupSound" type="button">PLAY TEST SOUND</button>' +
      '<div class="hint">Heard nothing? Check the volume and the speaker chosen in Windows.</div></section>' +
    '<div class="smsg" id="setupMsg"></div>' +
    '<div id="setupNav"><button class="btn" id="setupBack" type="button">BACK</button><button class="btn" id="setupNext" type="button">NEXT</button></div>' +
    '</div>';
}

function smsg(id, text, cls) {
  const el = $(id);
  el.textContent = text || '';
  el.className = 'smsg' + (cls ? ' ' + cls : '');
  if (cls === 'bad') { el.classList.remove('shake'); void el.offsetWidth; el.classList.add('shake'); }
}

function unscramble(el) {
  const real = el.dataset.real || el.textContent;
  el.dataset.real = real;
  clearInterval(el._scr);
  if (REDUCED) { el.textContent = real; return; }
  let k = 0;
  const draw = () => {
    k++;
    if (k >= 12) { clearInterval(el._scr); el.textContent = real; return; }
    const keep = Math.floor(real.length * k / 12);
    el.textContent = [...real].map((c, i) => i < keep || c === ' ' ? c : SCRAMBLE40[Math.floor(Math.random() * SCRAMBLE40.length)]).join('');
  };
  draw();
  el._scr = setInterval(draw, 38);
}

const SETUP = {
  step: 1, last: 4, st: null, gemOk: false, goodGem: '', goodGroq: '', meterT: null, noteUntil: 0, restartT: null, built: false,
  build() {
    if (this.built) return;
    this.built = true;
    setupMarkup();
    $('setupAgree').addEventListener('change', () => this.paint());
    $('setupName').addEventListener('input', () => this.paint());
    $('setupGem').addEventListener('input', () => this.typed('gemini'));
    $('setupGroq').addEventListener('input', () => this.typed('groq'));
    $('setupGemTest').addEventListener('click', () => this.test('gemini'));
    $('setupGroqTest').addEventListener('click', () => this.test('groq'));
    $('setupSound').addEventListener('click', () => this.sound());
    $('setupBack').addEventListener('click', () => this.go(this.step - 1));
    $('setupNext').addEventListener('click', () => { if (this.step >= this.last) this.finish(); else this.go(this.step + 1); });
    $('setupClose').addEventListener('click', () => { this.close(); this.release(); });
  },
  async fetchState() {
    try { return await getJson('/api/setup/state'); } catch (e) { return null; }
  },
  async check() {
    this.st = await this.fetchState();
    if (this.st && this.st.done === false) { this.open(); return true; }
    this.release();
    return false;
  },
  async again() {
    const st = await this.fetchState();
    if (st) this.st = st;
    this.open();
  },
  key(p) { return (this.st && this.st[p]) || {}; },
  open() {
    this.build();
    SETUP_OPEN = true;
    try { LIVE.stop(); } catch (e) {}
    const st = this.st || {};
    $('setupAgree').checked = !!st.terms;
    $('setupName').value = st.name || '';
    $('setupLang').value = st.lang || 'english';
    this.gemOk = !!this.key('gemini').set;
    this.goodGem = ''; this.goodGroq = '';
    $('setupGem').value = ''; $('setupGroq').value = '';
    $('setupGem').placeholder = this.key('gemini').set ? 'Saved key ' + (this.key('gemini').tail || '') + ' -- paste a new one only to replace it' : 'Paste Gemini key';
    $('setupGroq').placeholder = this.key('groq').set ? 'Saved key ' + (this.key('groq').tail || '') + ' -- paste a new one only to replace it' : 'Paste Groq key';
    for (const id of ['setupGemMsg', 'setupGroqMsg', 'setupMicNote', 'setupMsg']) smsg(id, '');
    this.noteUntil = 0;
    $('setupClose').hidden = !st.done;
    $('setup').classList.remove('closing');
    $('setup').classList.add('show');
    this.step = 1;
    this.go(1);
    if (st.keys_lost) { this.go(3); smsg('setupGemMsg', KEYS_LOST_TEXT, 'bad'); }
  },
  close() {
    $('setup').classList.remove('show', 'closing');
    this.meter(false);
  },
  release() {
    SETUP_OPEN = false;
    if (MODE === 'live') { try { LIVE.start(); } catch (e) {} }
  },
  go(n) {
    n = Math.max(1, Math.min(this.last, n));
    const from = this.step;
    this.step = n;
    document.querySelectorAll('#setup .sstep').forEach((s) => {
      const on = Number(s.dataset.step) === n;
      s.hidden = !on;
      if (on) {
        s.classList.remove('inR', 'inL'); void s.offsetWidth;
        s.classList.add(n >= from ? 'inR' : 'inL');
        unscramble(s.querySelector('h2'));
      }
    });
    $('setupNo').textContent = 'STEP ' + n + ' OF ' + this.last;
    $('setupDots').innerHTML = Array.from({ length: this.last }, (_, i) => '<i class="' + (i + 1 < n ? 'lit' : '') + '"></i>').join('');
    $('setupBack').disabled = n === 1;
    $('setupNext').textContent = n === this.last ? 'FINISH' : 'NEXT';
    smsg('setupMsg', '');
    this.meter(n === 4);
    this.paint();
  },
  paint() {
    const ok = this.step === 1 ? $('setupAgree').checked
      : this.step === 2 ? $('setupName').value.trim() !== ''
      : this.step === 3 ? this.gemOk : true;
    $('setupNext').disabled = !ok;
  },
  typed(p) {
    if (p === 'gemini') {
      smsg('setupGemMsg', '');
      this.goodGem = '';
      this.gemOk = $('setupGem').value === '' && !!this.key('gemini').set;
    } else { smsg('setupGroqMsg', ''); this.goodGroq = ''; }
    this.paint();
  },
  async test(p) {
    const field = p === 'gemini' ? 'setupGem' : 'setupGroq', msg = p === 'gemini' ? 'setupGemMsg' : 'setupGroqMsg';
    const key = $(field).value.trim();
    if (!key) {
      if (this.key(p).set) smsg(msg, 'Using the saved key.', 'ok'); else smsg(msg, 'Paste a key first.', 'bad');
      return;
    }
    smsg(msg, 'Checking...', 'wait');
    let j;
    try { j = await post('/api/setup/test-key', { provider: p, key }); } catch (e) { j = null; }
    if (!j || typeof j !== 'object') j = { ok: false, msg: 'Could not reach Vantorix.' };
    if ($(field).value.trim() !== key) return;
    const ok = !!j.ok;
    smsg(msg, j.msg || (ok ? 'Works.' : 'Did not work.'), ok ? 'ok' : 'bad');
    if (p === 'gemini') { this.goodGem = ok ? key : ''; this.gemOk = ok; } else this.goodGroq = ok ? key : '';
    try { if (ok) SFX.chime(); else SFX.error(); } catch (e) {}
    this.paint();
  },
  meter(on) {
    clearInterval(this.meterT); this.meterT = null;
    if (!on) return;
    const tick = () => {
      const heard = MICAT > 0 && performance.now() - MICAT <= 1500;
      $('setupMeter').style.width = (heard ? Math.min(1, MICRMS / 0.08) * 100 : 0) + '%';
      // a note of the test sound keeps the line until it has been read
      if (nowMs() >= this.noteUntil) $('setupMicNote').textContent = heard ? '' : 'No microphone signal yet. Allow the microphone for this window, or pick a mic in VOICE & CONTROLS.';
    };
    tick();
    this.meterT = setInterval(tick, 90);
  },
  sound() {
    if (!SFX.enabled()) {
      smsg('setupMicNote', 'Interface sounds are off -- turn on SOUNDS in VOICE & CONTROLS.');
      this.noteUntil = nowMs() + SETUP_NOTE_MS;
      return;
    }
    SFX.powerUp(true);
  },
  async finish() {
    $('setupNext').disabled = true;
    smsg('setupMsg', 'Saving...', 'wait');
    let j = null;
    try {
      j = await post('/api/setup/save', { name: $('setupName').value.trim(), lang: $('setupLang').value, accept_terms: true, done: true,
        gemini_key: this.goodGem, groq_key: this.goodGroq });
    } catch (e) { j = null; }
    if (!j || !j.ok) { smsg('setupMsg', 'Could not save. Is Vantorix still running?', 'bad'); $('setupNext').disabled = false; return; }
    if (j.restart) {
      // The restarted copy has a new session token, so this page cannot ask it anything.
      smsg('setupMsg', 'Saved. Restarting Vantorix with your settings... The new window opens by itself.', 'wait');
      this.meter(false);
      try { await fetch('/api/setup/restart', { method: 'POST' }); } catch (e) {}
      // A restart that works closes this window; one still open later did not happen.
      clearTimeout(this.restartT);
      this.restartT = setTimeout(() => smsg('setupMsg', 'Vantorix did not come back. Close this window and open Vantorix again.', 'bad'), SETUP_RESTART_MS);
      return;
    }
    if (this.st) this.st.done = true; else this.st = { done: true };
    $('setup').classList.add('closing');
    setTimeout(() => { this.close(); this.release(); }, 900);
  },
};
