/* ================= speech output ================= */
let AC = null;
let SPEAKING = null;
let SPEAK_GEN = 0;
let SPEAK_SAFETY = null;
const VOICE_FX = { robot: true, female: false };
let laughUntil = 0;
let spokeUntil = 0;

function audioCtx() {
  if (!AC || AC.state === 'closed') { const C = window.AudioContext || window.webkitAudioContext; AC = new C(); }
  if (AC.state === 'suspended') AC.resume().catch(() => {});
  return AC;
}
function voiceFx(res) {
  const r = res.headers.get('X-Robot-Fx');
  if (r !== null) VOICE_FX.robot = r !== '0';
  const f = res.headers.get('X-Voice-Female');
  if (f !== null) VOICE_FX.female = f === '1';
}

function speak(text, show, after) {
  text = text == null ? '' : String(text);
  const showOnce = () => { try { if (show) show(); } catch (e) {} };
  let ended = false;
  const end = () => {
    if (ended) return;
    ended = true;
    muted = false;
    spokeUntil = nowMs() + 1200;
    lastSpokenEnd = nowMs();
    setState('idle');
    try { if (!CALL.on) BGM.duck(false); } catch (e) {}
    try { if (after) after(); } catch (e) {}
  };
  if (!OWNS) { showOnce(); end(); return; }
  setState('speak');
  muted = true;
  lastSpoken = norm(text);
  lastSpokenEnd = 0;
  const gen = ++SPEAK_GEN;
  try { BGM.duck(true); } catch (e) {}
  const words = text.split(/\s+/).filter(Boolean).length;
  clearTimeout(SPEAK_SAFETY);
  SPEAK_SAFETY = setTimeout(end, Math.max(2500, 450 * words + 3000) + 900);
  playServerChunks(speechChunks(text), gen, showOnce).then(() => {
    if (gen !== SPEAK_GEN) return;
    clearTimeout(SPEAK_SAFETY);
    setTimeout(end, 900);
  }, (err) => {
    if (gen !== SPEAK_GEN) return;
    console.warn('server voice failed, using speechSynthesis:', err);
    showOnce();
    browserSpeak(text, () => setTimeout(() => { if (gen === SPEAK_GEN) end(); }, 900));
  });
}

function speechChunks(text) {
  text = text == null ? '' : String(text);
  const pieces = text.match(/[^.!?\u0964]+[.!?\u0964]*\s*/g) || [text];
  if (pieces.length && pieces[0].length > 90) {
    const p = pieces[0];
    for (let i = 12; i < p.length - 1; i++) {
      if (',;:'.includes(p[i]) && /\s/.test(p[i + 1])) { pieces.splice(0, 1, p.slice(0, i + 1), p.slice(i + 1)); break; }
    }
  }
  const chunks = [];
  let cur = '', opened = false;
  for (const p of pieces) {
    if (!opened) {
      cur += p;
      if (cur.trim().length >= 15) { chunks.push(cur.trim()); cur = ''; opened = true; }
      continue;
    }
    if (cur && (cur + p).length > 220) { chunks.push(cur.trim()); cur = p; } else cur += p;
  }
  chunks.push(cur.trim());
  return chunks.filter(Boolean);
}

async function fetchVoice(url, ctx) {
  const r = await fetch(url);
  if (!r.ok) throw new Error('voice ' + r.status);
  voiceFx(r);
  const bytes = await r.arrayBuffer();
  return ctx.decodeAudioData(bytes);
}
async function playServerChunks(chunks, gen, show) {
  if (!chunks.length) return;
  const ctx = audioCtx();
  const jobs = chunks.map((c) => fetchVoice('/api/say?text=' + encodeURIComponent(c), ctx));
  jobs.forEach((j) => j.catch(() => {}));
  let first = true;
  for (const job of jobs) {
    const audio = await job;
    if (gen !== SPEAK_GEN) return;
    if (first) { first = false; show(); }
    await playBuffer(audio, VOICE_FX.robot, false);
    if (gen !== SPEAK_GEN) return;
  }
}

function shaper(ctx, points, fn) {
  const ws = ctx.createWaveShaper();
  const curve = new Float32Array(points);
  const half = points / 2;
  for (let i = 0; i < points; i++) curve[i] = fn(i / half - 1);
  ws.curve = curve;
  return ws;
}
function compressor(ctx) {
  const c = ctx.createDynamicsCompressor();
  c.threshold.value = -24; c.knee.value = 10; c.ratio.value = 4; c.attack.value = 0.006; c.release.value = 0.22;
  return c;
}
function softLimiter(ctx) {
  const lim = shaper(ctx, 1024, (x) => Math.tanh(1.1 * x) / Math.tanh(1.1));
  lim.oversample = '2x';
  return lim;
}
function playBuffer(audio, robot, wobble) {
  return new Promise((resolve) => {
    const ctx = audioCtx();
    const src = ctx.createBufferSource();
    src.buffer = audio;
    let node = src, osc = null;
    if (robot) {
      const ring = ctx.createGain(); ring.gain.value = 0.7;
      osc = ctx.createOscillator(); osc.frequency.value = 38;
      const depth = ctx.createGain(); depth.gain.value = 0.46;
      osc.connect(depth); depth.connect(ring.gain);
      const hp = ctx.createBiquadFilter(); hp.type = 'highpass'; hp.frequency.value = 150;
      const pk = ctx.createBiquadFilter(); pk.type = 'peaking'; pk.frequency.value = 1900; pk.Q.value = 1.1; pk.gain.value = 6;
      const crunch = shaper(ctx, 256, (x) => Math.tanh(1.3 * x));
      src.connect(ring); ring.connect(hp); hp.connect(pk); pk.connect(crunch);
      node = crunch;
      osc.start();
    }
    const comp = compressor(ctx);
    const g = ctx.createGain(); g.gain.value = robot ? 1.9 : 1.7;
    const lim = softLimiter(ctx);
    node.connect(comp); comp.connect(g); g.connect(lim); lim.connect(ctx.destination);
    try { if (CALL.on && CALL.dest) lim.connect(CALL.dest); } catch (e) {}
    try { VOICE.tap(ctx, lim); } catch (e) {}
    if (wobble) {
      for (let k = 0; k < 16; k++) src.playbackRate.setValueAtTime(k % 2 ? 1.08 : 0.9, ctx.currentTime + k * 0.13);
    }
    SPEAKING = src;
    src.onended = () => {
      try { if (osc) osc.stop(); } catch (e) {}
      try { VOICE.stop(); } catch (e) {}
      if (SPEAKING === src) SPEAKING = null;
      resolve();
    };
    src.start();
  });
}

const FEMALE_VOICE = /female|heera|zira|neerja|sonia|emily|aria|jenny|\bava\b|samantha|susan|hazel|catherine|veena/i;
function pickVoice(voices, female) {
  const cand = female ? voices.filter((v) => FEMALE_VOICE.test(v.name)) : [];
  return cand.find((v) => /en-IN/i.test(v.lang)) || cand.find((v) => /^en/i.test(v.lang)) ||
    voices.find((v) => /en-IN/i.test(v.lang)) || voices.find((v) => /en[-_]?(GB|US)/i.test(v.lang)) ||
    voices.find((v) => /^en/i.test(v.lang)) || voices[0] || null;
}
function browserSpeak(text, done) {
  let called = false;
  const fin = () => { if (called) return; called = true; try { if (done) done(); } catch (e) {} };
  try {
    speechSynthesis.cancel();
    const u = new SpeechSynthesisUtterance(String(text == null ? '' : text));
    const v = pickVoice(speechSynthesis.getVoices() || [], VOICE_FX.female);
    if (v) u.voice = v;
    u.lang = 'en-IN'; u.rate = 0.97; u.pitch = VOICE_FX.female ? 1 : 0.82; u.volume = 1;
    u.onend = fin; u.onerror = fin;
    speechSynthesis.speak(u);
  } catch (e) { fin(); }
}

async function playServerVoice(url, robot, wobble) {
  const ctx = audioCtx();
  const audio = await fetchVoice(url, ctx);
  if (!VOICE_FX.robot) { robot = false; wobble = false; }
  await playBuffer(audio, robot, wobble);
}

async function laugh() {
  if (performance.now() < laughUntil - 200) return;
  const before = headState;
  laughUntil = performance.now() + 3000;
  muted = true;
  setState('speak');
  try { await playServerVoice('/api/laugh', true, true); } catch (e) { console.warn('laugh failed:', e); }
  laughUntil = performance.now() + 220;
  muted = false;
  setState(before === 'speak' ? 'idle' : before);
}

async function playRobotIntro() {
  setState('speak');
  muted = true;
  try {
    await playServerVoice('/api/boot-audio', true, false);
  } catch (e) {
    console.warn('robot intro (server voice) failed, using a pitched-down fallback:', e);
    await new Promise((resolve) => {
      // A browser voice that never reports its end must not hold the first reply for ever.
      const cap = setTimeout(resolve, 8000);
      const fin = () => { clearTimeout(cap); resolve(); };
      try {
        speechSynthesis.cancel();
        const u = new SpeechSynthesisUtterance('Systems online. I am Vantorix.');
        u.pitch = VOICE_FX.female ? 1 : 0.55; u.rate = VOICE_FX.female ? 1 : 0.88; u.volume = 1;
        u.onend = fin; u.onerror = fin;
        speechSynthesis.speak(u);
      } catch (err) { fin(); }
    });
  }
  muted = false;
  setState('idle');
}
