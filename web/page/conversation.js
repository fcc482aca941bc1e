/* ================= conversation ================= */
const STATES = {
  idle: ['STANDBY', '#7fe9ff'], listen: ['LISTENING…', '#22e3ff'],
  think: ['PROCESSING…', '#ff8a00'], speak: ['SPEAKING', '#bff6ff'],
};
function setState(state) {
  headState = state;
  const known = STATES[state];
  $('robot').setAttribute('data-state', state);
  $('stateLbl').textContent = known ? known[0] : STATES.idle[0];
  $('statebox').style.setProperty('--c', (known || STATES.idle)[1]);
  $('mic').classList.toggle('live', state === 'listen');
  sceneWake();
}
// A notice (a fault the user must read) stands until a line that matters more than the
// listening prompt replaces it; written under the boot overlay, it is there when that goes.
let SAID_NOTICE = '';
const LISTEN_PROMPT = '🎤 Listening… speak';
function said(text) {
  if (SAID_NOTICE && text === LISTEN_PROMPT) return;
  SAID_NOTICE = '';
  SAID_EL.textContent = text;
}
function notice(text) { said(text); SAID_NOTICE = text; }

function mdLite(text) {
  let h = String(text == null ? '' : text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  h = h.replace(/`([^`]+)`/g, '<code>$1</code>');
  h = h.replace(/\*\*([^*]+)\*\*/g, '<b>$1</b>');
  h = h.replace(/(^|[\s(])\*([^*\n]+)\*(?=[\s).,!?]|$)/g, '$1<i>$2</i>');
  h = h.replace(/^[ \t]*[-•*][ \t]+/gm, '<span class="bul">•</span> ');
  return h;
}
function log(role, text) {
  const row = document.createElement('div');
  row.className = role === 'you' ? 'msg me' : role === 'caller' ? 'msg me caller' : 'msg bot';
  const who = document.createElement('div');
  who.className = 'who';
  who.textContent = role === 'you' ? 'YOU' : role === 'caller' ? 'CALLER' : 'VANTORIX';
  const bub = document.createElement('div');
  bub.className = 'bub';
  bub.innerHTML = mdLite(text);
  row.append(who, bub);
  CONSOLE_EL.appendChild(row);
  CONSOLE_EL.scrollTop = CONSOLE_EL.scrollHeight;
  try {
    holoSub(role, text);
    if (role === 'you') {
      HUD_LOG.push({ t: nowMs(), s: text == null ? '' : String(text) });
      while (HUD_LOG.length > 8) HUD_LOG.shift();
    }
  } catch (e) {}
  return row;
}
function logThinking() {
  dropThinking();
  const row = document.createElement('div');
  row.id = 'thinkrow';
  row.className = 'msg bot';
  row.innerHTML = '<div class="who">VANTORIX</div><div class="bub think"><i class="d"></i><i class="d"></i><i class="d"></i></div>';
  CONSOLE_EL.appendChild(row);
  CONSOLE_EL.scrollTop = CONSOLE_EL.scrollHeight;
}
function dropThinking() { const r = $('thinkrow'); if (r) r.remove(); }

const MODE_TEXT = {
  chat: ['ask anything — get an answer', 'Ask anything…  (or just speak)'],
  live: ['just talk — Vantorix hears you and answers live', 'Type to Vantorix…  (or just talk)'],
  work: ['give a task — runs on PC and phone', 'Type a command…  (or just speak — always listening)'],
};
function setMode(mode) {
  MODE = mode;
  document.querySelectorAll('#modes .mode').forEach((b) => b.classList.toggle('on', b.dataset.mode === mode));
  const t = MODE_TEXT[mode];
  if (t) { $('modehint').textContent = t[0]; $('cmd').placeholder = t[1]; }
  if (mode === 'live') LIVE.start(); else LIVE.stop();
  try {
    if (mode === 'live') BGM.stop();
    else if (BGM.wanted()) { BGM.start(); BGM.paint(); }
  } catch (e) {}
}

function norm(text) {
  return String(text == null ? '' : text).toLowerCase()
    .replace(/[^a-z0-9\u0900-\u097f\s]/g, '').replace(/\s+/g, ' ').trim();
}
const ANSWERY = /^(\s*(number|option|no\.?)?\s*(\d{1,2}|ek|do|teen|char|chaar|paanch|panch|one|two|three|four|five|van|tu|pehla|pehl\w*|dusr\w*|teesr\w*|chauth\w*|haan|han|ha|yes|nahi|na|no|ok|okay|agla|next|ruk\w*|stop)\s*)+[.!?]*$/i;
function isEcho(text) {
  const n = norm(text);
  const words = n.split(' ').filter(Boolean);
  if (!words.length || !lastSpoken) return false;
  if (lastSpokenEnd !== 0 && nowMs() - lastSpokenEnd > ECHO_WINDOW_MS) return false;
  if (ANSWERY.test(String(text).trim())) return false;
  if (words.length < 3) return n.length > 3 && lastSpoken.includes(n);
  for (let i = 0; i + 3 <= words.length; i++) {
    if (lastSpoken.includes(words.slice(i, i + 3).join(' '))) return true;
  }
  return false;
}

const END_CALL_RE = /\b(end|cut|kaat\w*|band\s*kar\w*|khatam)\b.{0,12}\bcall\b|\bcall\b.{0,12}\b(kaat\w*|end|band|khatam|cut)\b/i;
const STOP_RE = /^\s*(stop|ruk\s*ja|ruko|ruk|chup|band\s*kar(o|do)?|cancel|rehne\s*do|chhodo|chodo)\s*[.!]*$/i;

async function runCommand(text) {
  text = text == null ? '' : String(text);
  if (!text.trim()) return;
  if (CALL.on) {
    if (END_CALL_RE.test(text)) callEnd('user'); else callTurn(text);
    return;
  }
  if (STOP_RE.test(text)) { stopAll(); return; }
  if (MODE === 'live') {
    log('you', text);
    if (LIVE.ready()) LIVE.sendText(text);
    else log('ostrel', 'Live voice is not connected right now -- tap WORK to continue.');
    return;
  }
  if (BUSY) {
    QUEUED_CMD = { text, at: nowMs() };
    pageState('command-queued');
    said('Got it — next: “' + text + '”');
    return;
  }
  await commandTurn(text);
}

// The server's own sentence when a failed answer carries one, else the standard one.
function failureReply(answer) {
  if (answer && typeof answer === 'object' && typeof answer.reply === 'string' && answer.reply.trim()) return answer.reply;
  return FAIL_REPLY;
}

async function commandTurn(text) {
  BUSY = true;
  said('“' + text + '”');
  log('you', text);
  setState('think');
  muted = true;
  try { SFX.blip(); SFX.work(true); } catch (e) {}
  clearTimeout(WATCHDOG);
  WATCHDOG = setTimeout(() => {
    BUSY = false; muted = false; setState('idle');
    said('That took too long — please say it again.');
    dropThinking();
  }, 110000);
  logThinking();
  const ctl = new AbortController();
  INFLIGHT = ctl;
  let reply = '', toSpeak = '', aborted = false;
  try {
    const r = await fetch('/api/command', {
      method: 'POST', headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ text, mode: MODE }), signal: ctl.signal,
    });
    let j = null;
    try { j = await r.json(); } catch (e) { if (ctl.signal.aborted) throw e; }
    if (!r.ok || !j || typeof j !== 'object') {
      console.warn('command failed: HTTP ' + r.status);
      reply = toSpeak = failureReply(j);
    } else {
      reply = j.reply == null ? '' : String(j.reply);
      toSpeak = j.speak ? String(j.speak) : reply;
      if (j.call) { try { callBegin(j.call); } catch (e) {} }
    }
  } catch (e) {
    if (ctl.signal.aborted) aborted = true;
    else { console.warn('command failed:', e); reply = toSpeak = FAIL_REPLY; }
  }
  // A stop or a newer command may own the page by now; only this turn's own flags are cleared.
  const mine = INFLIGHT === ctl || INFLIGHT === null;
  if (INFLIGHT === ctl) INFLIGHT = null;
  if (mine) { BUSY = false; dropThinking(); try { SFX.work(false); } catch (e) {} }
  if (aborted) return;
  if (mine) clearTimeout(WATCHDOG);
  try { SFX.done(reply); } catch (e) {}
  if (MODE === 'work' && !WORK_INTRO_DONE) {
    WORK_INTRO_DONE = true;
    try { await playRobotIntro(); } catch (e) {}
  }
  let shown = false;
  const show = () => { if (shown) return; shown = true; log('ostrel', reply); };
  setTimeout(show, 3000);
  speak(toSpeak, show);
  try { loadDevices(); } catch (e) {}
}

function queueTick() {
  if (!QUEUED_CMD || BUSY || muted) return;
  const q = QUEUED_CMD;
  QUEUED_CMD = null;
  if (nowMs() - q.at < 30000) runCommand(q.text);
  else log('ostrel', 'I dropped “' + q.text + '” — it waited more than 30 seconds. Please say it again, sir.');
}

function stopAll() {
  try { QUEUED_CMD = null; SPEAK_GEN++; } catch (e) {}
  try { if (INFLIGHT) INFLIGHT.abort(); } catch (e) {}
  INFLIGHT = null;
  try { LIVE.hush(); } catch (e) {}
  try { speechSynthesis.cancel(); } catch (e) {}
  try { if (SPEAKING) SPEAKING.stop(); } catch (e) {}
  SPEAKING = null;
  try {
    clearTimeout(SPEAK_SAFETY); clearTimeout(WATCHDOG); dropThinking();
    BUSY = false; muted = false; setState('idle');
    said('Stopped. Go ahead.');
    log('ostrel', 'Stopped, sir.');
  } catch (e) {}
  fetch('/api/stop', { method: 'POST' }).catch(() => {});
  try { startVoice(); } catch (e) {}
}

function pageState(why) {
  let audio = '', mic = '';
  try {
    const a = LIVE.aud;
    if (a && a.chunks >= 1) {
      audio = 'chunks ' + a.chunks + ' under ' + a.under + ' minLead ' + (a.minLead == null ? '-' : Math.round(a.minLead)) + 'ms';
      LIVE.aud = null;
    }
    if (LIVE.on) {
      mic = 'rms ' + (LIVE.lastRms || 0).toFixed(4) + ' noise ' + (LIVE.noise || 0).toFixed(4) + ' hushed ' + LIVE.hushed + (LIVE.speaking() ? ' SPEAKING' : '');
    }
  } catch (e) {}
  const body = {
    why: why || 'tick', mode: MODE, engine: STT, owns: OWNS, micDead, busy: BUSY, phraseBusy: PHRASE_BUSY,
    muted, capturing: !!GNODE, quietFor: Math.round((nowMs() - recAlive) / 1000), audio, mic,
  };
  fetch('/api/page-state', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) }).catch(() => {});
}
