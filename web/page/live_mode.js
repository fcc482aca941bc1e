/* ================= live mode ================= */
const LIVE_TOOL_SHOWN = /\b[1-9]\x29\s|say the number|which one|numbers for|found:|results in|cart/i;
const LIVE = {
  ws: null, on: false, ok: false, introDone: false, introNow: false, retry: 0, voice: '',
  ctx: null, fx: null, lim: null, next: 0, tail: 0, srcs: [], barge: 0, floor: 0.006,
  hist: [], noise: 0, lastRms: 0, talk: 0, quiet: 0, blipAt: null, still: 0, hushed: 0, aud: null,
  sent: [], retryT: null, againT: null,

  ready() { return !!(this.ws && this.ws.readyState === 1 && this.ok); },
  start() {
    // An answered call that the page holds keeps the session off until it ends.
    if (this.on || !OWNS || SETUP_OPEN || BOOTING || (CALL.on && CALL.live)) return;
    this.on = true;
    this.retry = 0;
    this.connect();
  },
  connect() {
    let ws;
    try {
      ws = new WebSocket((location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host + '/ws/live');
      ws.binaryType = 'arraybuffer';
    } catch (e) { this.fail('Live voice could not start.'); return; }
    this.ws = ws;
    this.ok = false;
    ws.onopen = () => {
      if (ws !== this.ws) return;
      this.introNow = !this.introDone;
      try { ws.send(JSON.stringify({ type: 'start', intro: !this.introDone })); } catch (e) {}
      this.introDone = true;
    };
    ws.onmessage = (ev) => {
      if (ws !== this.ws) return;
      if (typeof ev.data !== 'string') { this.play(ev.data); return; }
      let m;
      try { m = JSON.parse(ev.data); } catch (e) { return; }
      if (!m || typeof m !== 'object') return;
      const text = m.text == null ? '' : String(m.text);
      switch (m.type) {
        case 'ready':
          this.ok = true; this.retry = 0;
          this.voice = m.voice == null ? '' : String(m.voice);
          log('ostrel', 'Live voice on (' + this.voice + ').');
          setState('listen');
          if (this.introNow) { try { SFX.powerUp(); } catch (e) {} }
          break;
        case 'heard':
          if (text && !this.ownText(text)) log('you', text);
          try { THEME.liveIntroDone(); } catch (e) {}
          break;
        case 'said':
          if (text) log('ostrel', text);
          try { THEME.liveIntroDone(); } catch (e) {}
          break;
        case 'work':
          try { SFX.work(!!m.on); } catch (e) {}
          break;
        case 'tool': {
          const res = m.result == null ? '' : String(m.result);
          console.log('[live tool]', m.name, res);
          try { SFX.done(res); } catch (e) {}
          if (LIVE_TOOL_SHOWN.test(res)) log('ostrel', res);
          break;
        }
        case 'interrupted': this.flush(); break;
        case 'fallback': this.fail(m.why ? String(m.why) : 'Live voice stopped.'); break;
        default: break;
      }
    };
    ws.onclose = () => {
      const current = ws === this.ws;
      if (current) { this.ws = null; this.ok = false; }
      if (!this.on || !current) return;
      if (this.retry < 2) {
        this.retry++;
        clearTimeout(this.retryT);
        this.retryT = setTimeout(() => { if (this.on && !this.ws) this.connect(); }, 1500);
      } else {
        this.fail('Live voice disconnected -- trying again in a minute. Tap WORK to continue now.');
      }
    };
  },
  stop() {
    this.on = false;
    clearTimeout(this.retryT);
    this.flush();
    const ws = this.ws;
    this.ws = null;
    this.ok = false;
    if (ws) {
      try { ws.send(JSON.stringify({ type: 'stop' })); } catch (e) {}
      try { ws.close(); } catch (e) {}
    }
  },
  fail(text) {
    const was = this.on;
    this.stop();
    if (!was) return;
    log('ostrel', text);
    if (MODE === 'live') {
      clearTimeout(this.againT);
      this.againT = setTimeout(() => { if (MODE === 'live' && !this.on) this.start(); }, 60000);
    }
  },
  sendText(text) {
    if (!this.ready()) return;
    try { this.ws.send(JSON.stringify({ type: 'text', text })); } catch (e) { return; }
    this.sent.push({ n: norm(text), at: nowMs() });
  },
  // True (once) when a "heard" line is the server repeating a text this page sent itself.
  ownText(text) {
    const t = nowMs();
    this.sent = this.sent.filter((s) => t - s.at < 30000);
    const i = this.sent.findIndex((s) => s.n === norm(text));
    if (i < 0) return false;
    this.sent.splice(i, 1);
    return true;
  },
  hush() {
    this.flush();
    if (this.ready()) { try { this.ws.send(JSON.stringify({ type: 'hush' })); } catch (e) {} }
  },
  speaking() { return this.srcs.length > 0 || !!(this.ctx && this.ctx.currentTime < this.tail); },

  feed(block, rate) {
    const level = rms(block);
    micLevel(level);
    this.hist.push(level);
    if (this.hist.length > 36) this.hist.shift();
    const sorted = this.hist.slice().sort((a, b) => a - b);
    this.noise = sorted[Math.floor(0.2 * sorted.length)];
    this.lastRms = level;
    if (!this.ready()) return;
    const playing = this.speaking();
    if (playing) { this.talk = 0; this.quiet = 0; }
    else if (level > Math.max(0.02, 4 * this.floor)) { this.talk++; this.quiet = 0; }
    else if (this.talk > 0) {
      this.quiet++;
      if (this.quiet >= 6) {
        const t = performance.now();
        if (this.talk >= 5 && (this.blipAt == null || t - this.blipAt > 2000)) {
          let played = false;
          try { played = SFX.blip(); } catch (e) {}
          if (played) this.blipAt = t;
        }
        this.talk = 0; this.quiet = 0;
      }
    }
    if (playing) {
      if (level > Math.max(0.08, 6 * this.floor)) this.barge++; else this.barge = 0;
      if (this.barge < 5) return;
      this.barge = 0;
      this.flush();
    } else {
      this.barge = 0;
      if (level < 3 * this.floor) this.floor = 0.98 * this.floor + 0.02 * level;
    }
    const voice = level > Math.max(0.006, 2.2 * this.noise);
    this.still = voice ? 0 : this.still + 1;
    let out = downTo16k(block, rate);
    if (this.still >= 6) { out = new Float32Array(out.length); this.hushed++; }
    const pcm = new Int16Array(out.length);
    for (let i = 0; i < out.length; i++) {
      const s = Math.max(-1, Math.min(1, out[i]));
      pcm[i] = s < 0 ? s * 32768 : s * 32767;
    }
    try { this.ws.send(pcm.buffer); } catch (e) {}
  },

  chain() {
    const ctx = audioCtx();
    if (this.ctx === ctx && this.fx) return;
    const hp = ctx.createBiquadFilter(); hp.type = 'highpass'; hp.frequency.value = 110;
    const lp = ctx.createBiquadFilter(); lp.type = 'lowpass'; lp.frequency.value = 9500;
    const direct = ctx.createGain(); direct.gain.value = 0.9;
    hp.connect(direct); direct.connect(lp);
    const d1 = ctx.createDelay(0.1); d1.delayTime.value = 0.035;
    const lfo = ctx.createOscillator(); lfo.frequency.value = 0.25;
    const lfoGain = ctx.createGain(); lfoGain.gain.value = 0.0012;
    lfo.connect(lfoGain); lfoGain.connect(d1.delayTime); lfo.start();
    const g1 = ctx.createGain(); g1.gain.value = 0.25;
    hp.connect(d1); d1.connect(g1); g1.connect(lp);
    const d2 = ctx.createDelay(0.1); d2.delayTime.value = 0.018;
    const g2 = ctx.createGain(); g2.gain.value = 0.18;
    hp.connect(d2); d2.connect(g2); g2.connect(lp);
    const d3 = ctx.createDelay(0.1); d3.delayTime.value = 0.032;
    const g3 = ctx.createGain(); g3.gain.value = 0.1;
    hp.connect(d3); d3.connect(g3); g3.connect(lp);
    const comp = compressor(ctx);
    const g = ctx.createGain(); g.gain.value = 1.6;
    const lim = softLimiter(ctx);
    lp.connect(comp); comp.connect(g); g.connect(lim); lim.connect(ctx.destination);
    this.ctx = ctx; this.fx = hp; this.lim = lim;
    this.next = 0; this.tail = 0; this.srcs = [];
  },
  play(bytes) {
    if (!this.on) return;
    this.chain();
    if (!bytes || bytes.byteLength < 2) return;
    const ctx = this.ctx;
    const n = Math.floor(bytes.byteLength / 2);
    const dv = new DataView(bytes);
    const buf = ctx.createBuffer(1, n, 24000);
    const ch = buf.getChannelData(0);
    for (let i = 0; i < n; i++) ch[i] = dv.getInt16(2 * i, true) / 32768;
    if (!this.speaking()) { try { VOICE.tap(ctx, this.lim); } catch (e) {} }
    const src = ctx.createBufferSource();
    src.buffer = buf;
    src.playbackRate.value = 0.97;
    src.connect(this.fx);
    const now = ctx.currentTime;
    const late = this.next < now + 0.02;
    const playing = this.srcs.length > 0;
    const a = this.aud || (this.aud = { chunks: 0, under: 0, minLead: null });
    a.chunks++;
    if (late && playing) a.under++;
    if (!late) { const lead = (this.next - now) * 1000; if (a.minLead == null || lead < a.minLead) a.minLead = lead; }
    const start = late ? (playing ? now + 0.2 : now + 0.3) : this.next;
    src.start(start);
    this.next = start + buf.duration / 0.97;
    this.tail = this.next + 0.6;
    this.srcs.push(src);
    src.onended = () => {
      const i = this.srcs.indexOf(src);
      if (i >= 0) this.srcs.splice(i, 1);
      if (this.on && this.srcs.length === 0) setState('listen');
    };
    setState('speak');
  },
  flush() {
    const srcs = this.srcs;
    this.srcs = [];
    for (const s of srcs) { try { s.stop(); } catch (e) {} }
    this.tail = 0;
    this.next = this.ctx ? this.ctx.currentTime : 0;
  },
};
