/* ================= AI-call bar ================= */
const CALL = { on: false, id: '', who: '', live: false, left: 120, poll: null, rec: null, dest: null, mic: null, chunks: [], ending: false,
  heldLive: false, watch: null };
const CALL_POLL_MS = 1200;

function callBar() {
  const bar = $('callBar');
  bar.classList.toggle('show', CALL.on);
  bar.classList.toggle('live', CALL.on && CALL.live);
  $('callWho').textContent = CALL.who;
  const left = Math.max(0, Math.floor(CALL.left));
  $('callInfo').textContent = CALL.live ? 'LIVE ' + Math.floor(left / 60) + ':' + pad2(left % 60) + ' left' : 'RINGING…';
}

function callBegin(rec) {
  if (CALL.on || !rec || !rec.id || rec.active === false) return;
  Object.assign(CALL, { on: true, id: String(rec.id), who: rec.who ? String(rec.who) : '', live: false,
    left: Number(rec.seconds_left) || 120, ending: false, chunks: [], heldLive: false });
  try { BGM.duck(true); } catch (e) {}
  callRecStart();
  callBar();
  clearInterval(CALL.poll);
  CALL.poll = setInterval(callPoll, CALL_POLL_MS);
}

// Live mode posts no commands, so no command reply brings a call the live session dialled:
// while live mode is on the page looks for one itself.
async function callWatch() {
  if (MODE !== 'live' || CALL.on || !OWNS || BOOTING || SETUP_OPEN) return;
  let st;
  try { st = await getJson('/api/call/state'); } catch (e) { return; }
  if (MODE !== 'live' || CALL.on || !st || !st.active || !st.id || String(st.id) === CALL.id) return;
  callBegin(st);
}

async function callPoll() {
  if (!CALL.on || CALL.ending) return;
  let st;
  try { st = await getJson('/api/call/state'); } catch (e) { return; }
  if (!CALL.on || CALL.ending || !st || String(st.id) !== CALL.id) return;
  if (st.status === 'live') {
    CALL.left = Number(st.seconds_left) || 0;
    if (!CALL.live) {
      CALL.live = true;
      // The page holds the call now: the live session must not answer the callee meanwhile.
      if (MODE === 'live') {
        CALL.heldLive = true;
        if (LIVE.on) { LIVE.stop(); try { SFX.work(false); } catch (e) {} }
      }
      callBar();
      callTurn('');
    }
    if (CALL.left <= 0) { callEnd('time'); return; }
  } else if (!st.active && st.status !== 'idle') {
    CALL.ending = true;
    clearInterval(CALL.poll); CALL.poll = null;
    const up = await callRecStop();
    callFinish(st.message, '', up);
    return;
  }
  callBar();
}

async function callTurn(text) {
  if (!CALL.live) { said('Waiting for them to pick up…'); return; }
  text = text == null ? '' : String(text);
  if (text) log('caller', text);
  setState('think');
  let j;
  try {
    j = await post('/api/call/turn', { text });
  } catch (e) { setState('idle'); return; }
  if (!j || j.ignored) { setState('idle'); return; }
  const say = j.say ? String(j.say) : '';
  if (say) { log('ostrel', say); speak(say); } else setState('idle');
  if (j.end) {
    const words = say.split(/\s+/).filter(Boolean).length || 1;
    setTimeout(() => callEnd('done'), Math.max(2500, 420 * words + 1800));
  }
}

async function callEnd(reason) {
  if (!CALL.on || CALL.ending) return;
  CALL.ending = true;
  clearInterval(CALL.poll); CALL.poll = null;
  let j = {};
  try {
    j = (await post('/api/call/end', { reason })) || {};
  } catch (e) { j = {}; }
  const up = await callRecStop();
  callFinish(j.message || 'The call has ended, sir.', j.speak, up);
}

// After the recording was stopped; `up` is the upload's answer (null when nothing was stored).
// The report is the upload's when it brings one: only then does it name the recording.
function callFinish(message, toSpeak, up) {
  if (!CALL.on) return;
  CALL.ending = true;
  clearInterval(CALL.poll); CALL.poll = null;
  const held = CALL.heldLive;
  CALL.on = false; CALL.live = false; CALL.heldLive = false;
  callBar();
  try { BGM.duck(false); } catch (e) {}
  if (up && up.message) { message = String(up.message); toSpeak = up.speak ? String(up.speak) : ''; }
  // A live session that the call held back comes back once the report has been spoken.
  const resume = () => { if (held && MODE === 'live' && !CALL.on) LIVE.start(); };
  if (!message) { resume(); return; }
  log('ostrel', message);
  if (MODE !== 'live' || held) speak(toSpeak || message, null, resume);
  else resume();
}

function callRecStart() {
  try {
    const ctx = audioCtx();
    CALL.dest = ctx.createMediaStreamDestination();
    if (GSTREAM) { CALL.mic = ctx.createMediaStreamSource(GSTREAM); CALL.mic.connect(CALL.dest); }
    const type = MediaRecorder.isTypeSupported('audio/webm;codecs=opus') ? 'audio/webm;codecs=opus' : 'audio/webm';
    const rec = new MediaRecorder(CALL.dest.stream, { mimeType: type });
    CALL.chunks = [];
    rec.ondataavailable = (ev) => { if (ev.data && ev.data.size) CALL.chunks.push(ev.data); };
    rec.start(1000);
    CALL.rec = rec;
  } catch (e) { console.log('call recording off:', e); CALL.rec = null; }
}

// Stops the recording and stores it; gives the upload's answer, or null when nothing was stored.
function callRecStop() {
  const rec = CALL.rec, id = CALL.id;
  CALL.rec = null;
  const tidy = () => {
    try { if (CALL.mic) CALL.mic.disconnect(); } catch (e) {}
    CALL.mic = null; CALL.dest = null;
  };
  return new Promise((resolve) => {
    if (!rec || rec.state === 'inactive') { tidy(); resolve(null); return; }
    rec.onstop = async () => {
      let up = null;
      try {
        const blob = new Blob(CALL.chunks, { type: 'audio/webm' });
        CALL.chunks = [];
        if (blob.size) {
          const r = await fetch('/api/call/recording?id=' + encodeURIComponent(id) + '&ext=webm', { method: 'POST', body: blob });
          if (!r.ok) throw new Error('HTTP ' + r.status);
          try { up = await r.json(); } catch (e) { up = null; }
        }
      } catch (e) { console.log('call recording upload failed:', e); }
      tidy(); resolve(up && typeof up === 'object' ? up : null);
    };
    try { rec.stop(); } catch (e) { tidy(); resolve(null); }
  });
}

function wireCallBar() {
  $('callEndBtn').addEventListener('click', () => callEnd('user'));
  clearInterval(CALL.watch);
  CALL.watch = setInterval(callWatch, CALL_POLL_MS);
}
