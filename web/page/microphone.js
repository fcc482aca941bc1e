/* ================= microphone capture and hearing ================= */
let STT = (() => { const v = store('vantorix.stt2'); return v === 'tez' || v === 'sahi' ? v : 'sahi'; })();
let micDead = false;
let REC = null, recAlive = 0, recTries = 0;
const MYID = Math.random().toString(36).slice(2);
let OWNS = true, BUS = null;
let GCTX = null, GSTREAM = null, GNODE = null;
let gListening = false, GSTARTING = false, GGEN = 0;
let sttEmpty = 0, sttUnclear = 0, sttRetry = null;
let SPEC = null, SPEC_OFF = false;
let PHRASE_BUSY = false, PHRASE_NEXT = null;
let startVoice = () => {};

function vadLoud(level, floor) { return level > Math.max(0.01, Math.min(2.6 * floor, 0.06)); }
function vadFloor(floor, level, loud) { return loud ? floor : Math.min(0.05, 0.995 * floor + 0.005 * level); }

function wavFromFloat(samples, rate) {
  const n = samples.length;
  const buf = new ArrayBuffer(44 + 2 * n);
  const v = new DataView(buf);
  const ascii = (off, s) => { for (let i = 0; i < s.length; i++) v.setUint8(off + i, s.charCodeAt(i)); };
  ascii(0, 'RIFF'); v.setUint32(4, 36 + 2 * n, true); ascii(8, 'WAVEfmt ');
  v.setUint32(16, 16, true); v.setUint16(20, 1, true); v.setUint16(22, 1, true);
  v.setUint32(24, rate, true); v.setUint32(28, 2 * rate, true); v.setUint16(32, 2, true); v.setUint16(34, 16, true);
  ascii(36, 'data'); v.setUint32(40, 2 * n, true);
  for (let i = 0; i < n; i++) {
    const s = Math.max(-1, Math.min(1, samples[i]));
    v.setInt16(44 + 2 * i, s < 0 ? s * 32768 : s * 32767, true);
  }
  return new Blob([buf], { type: 'audio/wav' });
}
function downTo16k(x, rate) {
  if (rate <= 16000) return x;
  const r = rate / 16000;
  const n = Math.floor(x.length / r);
  const w = Math.max(1, Math.round(r));
  const out = new Float32Array(n);
  for (let i = 0; i < n; i++) {
    const c = i * r;
    const lo = Math.max(0, Math.ceil(c - w)), hi = Math.min(x.length - 1, Math.floor(c + w));
    let s = 0, ws = 0;
    for (let j = lo; j <= hi; j++) {
      const wt = 1 - Math.abs(j - c) / w;
      if (wt <= 0) continue;
      s += wt * x[j]; ws += wt;
    }
    out[i] = ws > 0 ? s / ws : 0;
  }
  return out;
}
function joinBlocks(blocks) {
  let n = 0;
  for (const b of blocks) n += b.length;
  const all = new Float32Array(n);
  let o = 0;
  for (const b of blocks) { all.set(b, o); o += b.length; }
  return all;
}

function specStep(loud, quiet, blocks, rate, busy) {
  if (loud) return SPEC ? 'drop' : '';
  const n = Math.max(4, Math.round(0.55 * rate / 4096));
  if (!SPEC_OFF && !SPEC && !busy && quiet === n && blocks > 6 + n) return 'start';
  return '';
}
async function transcribeClip(blocks, rate, early) {
  const samples = downTo16k(joinBlocks(blocks), rate);
  // Capture at 16 kHz or less is sent as it is, so the header states the rate it really has.
  const wav = wavFromFloat(samples, rate <= 16000 ? rate : 16000);
  const r = await fetch('/api/transcribe' + (early ? '?spec=1' : ''), {
    method: 'POST', headers: { 'Content-Type': 'application/octet-stream' }, body: wav,
  });
  if (!r.ok) throw new Error('transcribe HTTP ' + r.status);
  return r.json();
}
function specStart(blocks, rate) {
  const rec = { json: null, p: null };
  rec.p = transcribeClip(blocks, rate, true).then((j) => {
    if (j && j.off === true) { SPEC_OFF = true; j = null; }
    rec.json = j || null;
    return rec.json;
  }, () => { rec.json = null; return null; });
  return rec;
}

function newCapture() { return { phrase: [], pre: [], quiet: 0, inPhrase: false, floor: 0.006 }; }
function capReset(c) { c.phrase = []; c.pre = []; c.inPhrase = false; c.quiet = 0; SPEC = null; }
function onBlock(data, rate, c) {
  if (!OWNS) { capReset(c); return; }
  // A call held by the page hears its phrases the work-mode way, in live mode too.
  if (MODE === 'live' && !CALL.on) { capReset(c); try { LIVE.feed(data, rate); } catch (e) {} return; }
  if (muted || nowMs() < spokeUntil) { capReset(c); return; }
  const level = rms(data);
  micLevel(level);
  const loud = vadLoud(level, c.floor);
  c.floor = vadFloor(c.floor, level, loud);
  recAlive = nowMs();
  if (!c.inPhrase) {
    c.pre.push(data.slice());
    if (c.pre.length > 14) c.pre.shift();
    if (loud) {
      c.inPhrase = true; c.phrase = c.pre.slice(); c.quiet = 0; SPEC = null;
      if (!BUSY) setState('listen');
    }
    return;
  }
  c.phrase.push(data.slice());
  c.quiet = loud ? 0 : c.quiet + 1;
  const endQuiet = Math.max(8, Math.round(1.6 * rate / 4096));
  const step = specStep(loud, c.quiet, c.phrase.length, rate, PHRASE_BUSY || BUSY);
  if (step === 'drop') SPEC = null;
  else if (step === 'start') SPEC = specStart(c.phrase.slice(), rate);
  const earlyFinal = !!(SPEC && SPEC.json && SPEC.json.final === true && !loud);
  if (c.quiet > endQuiet || c.phrase.length > 170 || earlyFinal) {
    const blocks = c.phrase, early = SPEC;
    capReset(c);
    sendPhrase(blocks, rate, early);
  }
}

async function startGeminiSTT() {
  if (gListening || GSTARTING || !OWNS) return;
  GSTARTING = true;
  const gen = ++GGEN;
  const base = { channelCount: 1, echoCancellation: true, noiseSuppression: true, autoGainControl: true };
  const want = micWanted();
  let stream = null;
  try {
    stream = await navigator.mediaDevices.getUserMedia({ audio: want ? Object.assign({ deviceId: { exact: want } }, base) : base });
  } catch (e) {
    if (want) {
      mnote('Selected mic not found — using the default mic.', true);
      try { stream = await navigator.mediaDevices.getUserMedia({ audio: base }); } catch (e2) {}
    }
  }
  if (!stream) {
    if (gen === GGEN) GSTARTING = false;
    micDead = true;
    said('🎤 The mic is blocked — allow it, then press the 🎤 button.');
    return;
  }
  if (gen !== GGEN) { stream.getTracks().forEach((t) => t.stop()); return; }
  const C = window.AudioContext || window.webkitAudioContext;
  const ctx = new C();
  if (ctx.state === 'suspended') ctx.resume().catch(() => {});
  const src = ctx.createMediaStreamSource(stream);
  const node = ctx.createScriptProcessor(4096, 1, 1);
  const rate = ctx.sampleRate;
  const cap = newCapture();
  node.onaudioprocess = (ev) => { if (gen === GGEN) onBlock(ev.inputBuffer.getChannelData(0), rate, cap); };
  src.connect(node);
  node.connect(ctx.destination);
  GCTX = ctx; GSTREAM = stream; GNODE = node;
  gListening = true;
  GSTARTING = false;
  said(LISTEN_PROMPT);
}
function stopGeminiSTT() {
  GGEN++;
  GSTARTING = false;
  try { if (GNODE) { GNODE.onaudioprocess = null; GNODE.disconnect(); } } catch (e) {}
  try { if (GCTX) GCTX.close(); } catch (e) {}
  try { if (GSTREAM) GSTREAM.getTracks().forEach((t) => t.stop()); } catch (e) {}
  GNODE = GCTX = GSTREAM = null;
  gListening = false;
  SPEC = null;
}

async function sendPhrase(blocks, rate, early) {
  if (PHRASE_BUSY) {
    PHRASE_NEXT = { chunks: blocks, rate, at: nowMs() };
    pageState('clip-queued');
    setState('think');
    return;
  }
  PHRASE_BUSY = true;
  try { await sendPhraseInner(blocks, rate, early); } finally { PHRASE_BUSY = false; }
  const next = PHRASE_NEXT;
  if (next) {
    if (nowMs() - next.at < 20000) {
      setTimeout(() => { if (PHRASE_NEXT === next && !PHRASE_BUSY) { PHRASE_NEXT = null; sendPhrase(next.chunks, next.rate, null); } }, 60);
    } else PHRASE_NEXT = null;
  }
}
function phraseTick() {
  const next = PHRASE_NEXT;
  if (!next || PHRASE_BUSY || BUSY) return;
  PHRASE_NEXT = null;
  if (nowMs() - next.at < 20000) sendPhrase(next.chunks, next.rate, null);
}

const NOISE_TAG = /^[\[<(]?\s*(noise|silence|inaudible|music|unclear|background)\s*[\]>)]?[.!]*$/i;
async function sendPhraseInner(blocks, rate, early) {
  setState('think');
  said('…');
  try {
    let ans = null;
    if (early) ans = await early.p;
    if (!ans) ans = await transcribeClip(blocks, rate, false);
    if (!ans || typeof ans !== 'object') throw new Error('bad answer');
    let text = String(ans.text == null ? '' : ans.text).trim();
    if (NOISE_TAG.test(text)) text = '';
    if (ans.quota === true) {
      log('ostrel', 'Today\'s Gemini quota is used up — switched to FAST hearing (spelling may be off).');
      clearTimeout(sttRetry); sttRetry = null;
      setSTT('tez', true);
      return;
    }
    if (!text && ans.unclear === true) {
      setState('idle');
      said('🎤 Did not catch that — please say it again');
      sttUnclear++;
      if (sttUnclear >= 6 && !CALL.on) {
        sttUnclear = 0;
        fastForAWhile('I cannot hear clearly — FAST hearing for 2 minutes, then back to ACCURATE.');
      }
      return;
    }
    if (!text && ans.noise === true) { setState('idle'); said(LISTEN_PROMPT); return; }
    if (!text) {
      sttEmpty++;
      if (sttEmpty >= 3) {
        sttEmpty = 0;
        fastForAWhile('Transcription is slow — FAST hearing for now. I will retry ACCURATE in 2 minutes.');
      } else { setState('idle'); said(LISTEN_PROMPT); }
      return;
    }
    sttEmpty = 0; sttUnclear = 0;
    said(text);
    if (isEcho(text)) { pageState('dropped-as-echo:' + text.slice(0, 40)); setState('idle'); }
    else runCommand(text);
  } catch (e) {
    console.warn('transcribe failed:', e);
    setState('idle');
  }
}
function fastForAWhile(line) {
  log('ostrel', line);
  setSTT('tez', true);
  clearTimeout(sttRetry);
  sttRetry = setTimeout(() => {
    sttRetry = null;
    if (STT === 'tez' && !micDead) { log('ostrel', 'Switching back to ACCURATE hearing.'); setSTT('sahi', true); }
  }, 120000);
}

function setSTT(engine, transient) {
  STT = engine;
  if (!transient) store('vantorix.stt2', engine);
  const b = $('sttBtn');
  if (engine === 'sahi') { b.textContent = '🎤 ACCURATE'; b.title = 'Accurate hearing — writes exactly what you say (a little slower)'; }
  else { b.textContent = '⚡ FAST'; b.title = 'Fast hearing (browser) — instant, but names and spelling may be off'; }
  micDead = false;
  recTries = 0;
  stopGeminiSTT();
  dropRecognition();
  if (engine === 'sahi') startGeminiSTT(); else startVoice();
}
function dropRecognition() { if (REC) { const r = REC; REC = null; try { r.abort(); } catch (e) {} } }

function voiceAlive() {
  recAlive = nowMs();
  recTries = 0;
  if (micDead) { micDead = false; said(LISTEN_PROMPT); }
}
function initBrowserSTT() {
  const SR = window.SpeechRecognition || window.webkitSpeechRecognition;
  if (!SR) { said('🎤 Voice needs Chrome.'); return; }
  startVoice = function () {
    if (micDead || !OWNS || STT === 'sahi') return;
    if (!REC) {
      const rec = new SR();
      rec.continuous = true; rec.interimResults = true; rec.lang = 'en-IN';
      rec.onstart = () => { if (rec !== REC) return; voiceAlive(); if (!muted) setState('listen'); };
      rec.onaudiostart = rec.onspeechstart = () => { if (rec === REC) voiceAlive(); };
      rec.onresult = (ev) => {
        if (rec !== REC) return;
        voiceAlive();
        if (muted) return;
        let fin = '', interim = '';
        for (let i = ev.resultIndex; i < ev.results.length; i++) {
          const r = ev.results[i];
          if (r.isFinal) fin += r[0].transcript; else interim += r[0].transcript;
        }
        said(fin || interim);
        const t = fin.trim();
        if (t && !isEcho(t)) runCommand(t);
      };
      rec.onerror = (e) => {
        if (rec !== REC) return;
        if (e.error === 'not-allowed' || e.error === 'service-not-allowed') {
          micDead = true; setState('idle');
          said('🎤 The mic is blocked — allow it, then press the 🎤 button.');
        } else console.warn('mic error:', e.error);
      };
      rec.onend = () => { if (rec !== REC) return; if (!micDead && STT !== 'sahi') setTimeout(() => startVoice(), 350); };
      REC = rec;
    }
    try {
      REC.start();
      recAlive = nowMs();
    } catch (e) {
      if (String(e && e.message).includes('already')) return;
      recTries++;
      REC = null;
      if (recTries === 7) said('🎤 Another app is using the mic (a call?) — I will resume as soon as it is free.');
      setTimeout(() => startVoice(), recTries <= 6 ? 400 * recTries : 8000);
    }
  };
  setInterval(() => {
    if (micDead || STT === 'sahi') return;
    if (muted || BUSY) { recAlive = nowMs(); return; }
    if (nowMs() - recAlive > 15000) {
      console.log('mic watchdog: restarting recognition');
      dropRecognition();
      recAlive = nowMs();
      startVoice();
    }
  }, 4000);
  window.addEventListener('focus', () => { if (!micDead) startVoice(); });
  document.addEventListener('visibilitychange', () => { if (!document.hidden && !micDead) startVoice(); });
  startVoice();
  if (OWNS) said(LISTEN_PROMPT);
}
function initVoice() { initBrowserSTT(); setSTT(STT, false); }

function claimMic() {
  try {
    BUS = new BroadcastChannel('vantorix-mic');
    BUS.onmessage = (ev) => {
      const m = ev.data || {};
      if (!m.claim || m.id === MYID || !OWNS) return;
      OWNS = false;
      stopGeminiSTT();
      try { LIVE.stop(); } catch (e) {}
      dropRecognition();
      setState('idle');
      said('🔇 A newer Vantorix window is open — this one is muted.');
    };
    BUS.postMessage({ claim: true, id: MYID });
  } catch (e) {}
}
