/* ================= theme music and sound effects ================= */
function sfxSpeaking() {
  try { if (LIVE.on && LIVE.speaking()) return true; } catch (e) {}
  return headState === 'speak';
}

const SFX = {
  chain: null, chainCtx: null, ticking: false, tickT: null, startT: null, safetyT: null, powered: false,
  heard: [],  // names of the sounds played, newest last (kept short; read by the tests)
  enabled() { return store('vantorix.sfx') !== 'off'; },
  paint() { $('sfxBtn').classList.toggle('on', this.enabled()); },
  toggle() {
    const on = !this.enabled();
    store('vantorix.sfx', on ? 'on' : 'off');
    if (!on) { this.work(false); try { if (THEME.playing() && !THEME.looping()) THEME.stop(1); } catch (e) {} }
    this.paint();
    if (on) this.chime();
    return on;
  },
  out() {
    const ctx = audioCtx();
    if (!this.chain || this.chainCtx !== ctx || ctx.state === 'closed') {
      const master = ctx.createGain(); master.gain.value = 1;
      const lp = ctx.createBiquadFilter(); lp.type = 'lowpass'; lp.frequency.value = 9000;
      const comp = ctx.createDynamicsCompressor();
      comp.threshold.value = -4; comp.knee.value = 0; comp.ratio.value = 12; comp.attack.value = 0.003; comp.release.value = 0.15;
      master.connect(lp); lp.connect(comp); comp.connect(ctx.destination);
      this.chain = master; this.chainCtx = ctx;
    }
    return { ctx, out: this.chain };
  },
  tone(wave, f0, f1, start, len, peak, attack = 0.008) {
    const { ctx, out } = this.out();
    const o = ctx.createOscillator(), g = ctx.createGain();
    o.type = wave;
    o.frequency.setValueAtTime(f0, start);
    if (f1 !== f0) o.frequency.exponentialRampToValueAtTime(f1, start + len);
    g.gain.setValueAtTime(0.0001, start);
    g.gain.exponentialRampToValueAtTime(peak, start + attack);
    g.gain.exponentialRampToValueAtTime(0.0001, start + len);
    o.connect(g); g.connect(out);
    o.start(start); o.stop(start + len + 0.05);
  },
  noise(start, len, f0, f1, peak) {
    const { ctx, out } = this.out();
    const n = Math.max(1, Math.floor(ctx.sampleRate * len));
    const buf = ctx.createBuffer(1, n, ctx.sampleRate);
    const d = buf.getChannelData(0);
    for (let i = 0; i < n; i++) d[i] = Math.random() * 2 - 1;
    const src = ctx.createBufferSource(); src.buffer = buf;
    const bp = ctx.createBiquadFilter(); bp.type = 'bandpass'; bp.Q.value = 1.2;
    bp.frequency.setValueAtTime(f0, start); bp.frequency.exponentialRampToValueAtTime(f1, start + len);
    const g = ctx.createGain();
    g.gain.setValueAtTime(0.0001, start);
    g.gain.exponentialRampToValueAtTime(peak, start + 0.7 * len);
    g.gain.exponentialRampToValueAtTime(0.0001, start + len);
    src.connect(bp); bp.connect(g); g.connect(out);
    src.start(start); src.stop(start + len + 0.05);
  },
  play(name, fn) {
    if (!this.enabled() || sfxSpeaking()) return false;
    try { fn(audioCtx().currentTime); } catch (e) { return false; }
    this.heard.push(name);
    while (this.heard.length > 20) this.heard.shift();
    return true;
  },
  chime() {
    return this.play('chime', (now) => {
      const t = now + 0.01;
      this.tone('sine', 1318.5, 1318.5, t, 0.5, 0.3);
      this.tone('sine', 1975.5, 1975.5, t + 0.09, 0.7, 0.25);
      this.tone('triangle', 2637, 2637, t + 0.09, 0.35, 0.06);
    });
  },
  error() {
    return this.play('error', (now) => {
      const t = now + 0.01;
      this.tone('triangle', 330, 247, t, 0.28, 0.32);
      this.tone('triangle', 247, 196, t + 0.2, 0.32, 0.28);
    });
  },
  blip() {
    return this.play('blip', (now) => {
      const t = now + 0.01;
      this.noise(t, 0.03, 3500, 5000, 0.18);
      this.tone('sine', 1046.5, 1046.5, t, 0.09, 0.45, 0.004);
      this.tone('sine', 1568, 1568, t + 0.065, 0.22, 0.55, 0.004);
      this.tone('triangle', 3136, 3136, t + 0.065, 0.12, 0.06, 0.004);
    });
  },
  tick() {
    return this.play('tick', (now) => {
      const f = [1046.5, 1174.7, 1318.5, 1568, 1760, 2093][Math.floor(Math.random() * 6)];
      this.tone('sine', f, f, now + 0.005, 0.07, 0.18);
      if (Math.random() < 0.3) this.tone('sine', 1.5 * f, 1.5 * f, now + 0.075, 0.05, 0.07);
    });
  },
  work(on) {
    if (on) {
      if (this.ticking || this.startT) return;
      this.startT = setTimeout(() => {
        this.startT = null;
        this.ticking = true;
        const next = () => {
          if (!this.ticking) return;
          this.tick();
          this.tickT = setTimeout(next, 170 + 110 * Math.random());
        };
        next();
      }, 600);
      this.safetyT = setTimeout(() => this.work(false), 45000);
      return;
    }
    clearTimeout(this.startT); clearTimeout(this.tickT); clearTimeout(this.safetyT);
    this.startT = this.tickT = this.safetyT = null;
    this.ticking = false;
  },
  outcome(text) {
    const t = String(text == null ? '' : text);
    if (/NOT DONE YET|^\s*STARTED|IGNORED|Which ONE phone|say the number|Did you mean|Shall I|\?\s*$/i.test(t)) return '';
    if (/\b(could not|couldn'?t|cannot|can'?t|not found|not installed|failed|error|did not|unable|not connected|sent nothing|nothing was|no (contact|chat|phone|one))\b/i.test(t)) return 'error';
    return 'chime';
  },
  done(text) {
    const o = this.outcome(text);
    if (o === 'error') return this.error();
    if (o === 'chime') return this.chime();
    return false;
  },
  powerUp(force) {
    if (!force && (this.powered || THEME.playing())) return false;
    const played = this.play('powerUp', (now) => {
      const t = now + 0.05;
      this.tone('sine', 110, 220, t, 2.4, 0.55, 0.6);
      this.tone('triangle', 220, 440, t + 0.2, 2.2, 0.25, 0.5);
      this.tone('sawtooth', 55, 110, t, 1.8, 0.05, 0.6);
      this.noise(t, 1.8, 250, 4000, 0.35);
      [659.3, 987.8, 1318.5, 1975.5].forEach((f, i) => this.tone('sine', f, f, t + 1.2 + 0.11 * i, 1.4, 0.32, 0.01));
      [329.6, 493.9, 659.3].forEach((f) => this.tone('triangle', f, f, t + 1.75, 1.6, 0.18, 0.04));
    });
    if (played && !force) this.powered = true;
    return played;
  },
};

const THEME = {
  src: '/sounds/vantorix_theme.ogg', buf: null, loading: null, cur: null, ducked: false, gen: 0, levelT: null,
  level() {
    let v = 0.28;
    try { v = BGM.level(); } catch (e) {}
    if (!v) return 0;
    let l = 0.3 + 0.7 * Math.min(1, v);
    let liveTalk = false;
    try { liveTalk = LIVE.on && LIVE.speaking(); } catch (e) {}
    if (this.ducked || liveTalk) l *= 0.25;
    return l;
  },
  apply(tc = 0.25) {
    if (!this.cur) return;
    try { this.cur.mix.gain.setTargetAtTime(Math.max(0.0001, this.level()), this.cur.mix.context.currentTime, tc); } catch (e) {}
  },
  refresh() { this.apply(); },
  playing() { return !!this.cur; },
  looping() { return !!(this.cur && this.cur.loop); },
  async load() {
    if (this.buf) return this.buf;
    if (!this.loading) {
      this.loading = (async () => {
        const r = await fetch(this.src);
        if (!r.ok) throw new Error('HTTP ' + r.status);
        return audioCtx().decodeAudioData(await r.arrayBuffer());
      })();
    }
    try { this.buf = await this.loading; return this.buf; } finally { this.loading = null; }
  },
  async start(loop) {
    const gen = ++this.gen;
    const already = () => {
      if (loop && !this.cur.loop) {
        this.cur.loop = true; this.cur.src.loop = true;
        clearTimeout(this.cur.fadeT);
        try { this.cur.fade.gain.cancelScheduledValues(0); this.cur.fade.gain.setTargetAtTime(1, this.cur.fade.context.currentTime, 0.3); } catch (e) {}
      }
      return true;
    };
    if (this.cur) return already();
    let buf;
    try { buf = await this.load(); } catch (e) { console.log('theme load failed:', e); return false; }
    if (this.cur) return already();
    if (gen !== this.gen) return false;
    try {
      const ctx = audioCtx();
      const src = ctx.createBufferSource(); src.buffer = buf; src.loop = !!loop;
      const fade = ctx.createGain(); fade.gain.value = 1;
      const mix = ctx.createGain(); mix.gain.setValueAtTime(0.0001, ctx.currentTime);
      mix.gain.setTargetAtTime(Math.max(0.0001, this.level()), ctx.currentTime, 0.6);
      src.connect(fade); fade.connect(mix); mix.connect(ctx.destination);
      const cur = { src, fade, mix, loop: !!loop, fadeT: null };
      src.onended = () => { if (this.cur === cur) { this.cur = null; clearInterval(this.levelT); } };
      src.start();
      if (!loop) {
        const at = Math.max(1, buf.duration - 5);
        fade.gain.setTargetAtTime(0, ctx.currentTime + at, 1.3);
      }
      this.cur = cur;
      clearInterval(this.levelT);
      this.levelT = setInterval(() => this.apply(), 200);
      return true;
    } catch (e) { console.log('theme failed:', e); return false; }
  },
  stop(fade) {
    this.gen++;
    const cur = this.cur;
    this.cur = null;
    clearInterval(this.levelT);
    if (!cur) return;
    const f = Math.max(0.1, fade === undefined ? 1.5 : fade);
    try {
      cur.fade.gain.cancelScheduledValues(0);
      cur.fade.gain.setTargetAtTime(0, cur.fade.context.currentTime, f / 3);
    } catch (e) {}
    setTimeout(() => { try { cur.src.stop(); cur.src.disconnect(); cur.fade.disconnect(); cur.mix.disconnect(); } catch (e) {} }, (f + 0.3) * 1000);
  },
  stopLoop() { if (this.looping()) this.stop(1.5); },
  liveIntroDone() { if (this.playing() && !this.looping()) this.stop(4); },
  duck(on) { this.ducked = !!on; this.apply(); },
};

const BGM = {
  on: false, vol: 0.28, drone: null, pingT: null, ducked: false,
  wanted() { return store('vantorix.bgm') !== 'off'; },
  level() { const v = parseInt(store('vantorix.bgmvol'), 10); return Number.isFinite(v) ? Math.max(0, Math.min(100, v)) / 100 : 0.28; },
  isOn() { return this.on; },
  paint() { $('bgmBtn').classList.toggle('on', this.on); },
  async start() {
    if (this.on) return;
    this.on = true;
    this.vol = this.level();
    const ok = await THEME.start(true);
    if (!ok && this.on) this.droneOn();
    this.paint();
  },
  droneOn() {
    if (this.drone) return;
    try {
      const ctx = audioCtx();
      const out = ctx.createGain(); out.gain.value = 0;
      const lp = ctx.createBiquadFilter(); lp.type = 'lowpass'; lp.frequency.value = 420; lp.Q.value = 0.7;
      lp.connect(out); out.connect(ctx.destination);
      const oscs = [['sine', 55 * 0.9984, 0.22], ['sine', 82.5, 0.22], ['triangle', 110 * 1.0016, 0.1]].map(([w, f, g]) => {
        const o = ctx.createOscillator(); o.type = w; o.frequency.value = f;
        const gg = ctx.createGain(); gg.gain.value = g;
        o.connect(gg); gg.connect(lp); o.start();
        return o;
      });
      const lfo = ctx.createOscillator(); lfo.frequency.value = 0.055;
      const depth = ctx.createGain(); depth.gain.value = 130;
      lfo.connect(depth); depth.connect(lp.frequency); lfo.start();
      oscs.push(lfo);
      out.gain.setTargetAtTime(0.09 * this.vol, ctx.currentTime, 2);
      this.drone = { ctx, out, oscs };
      this.pingT = setInterval(() => {
        if (muted || !this.drone) return;
        try {
          const t = ctx.currentTime;
          const o = ctx.createOscillator(); o.type = 'sine'; o.frequency.value = 146.8;
          const g = ctx.createGain();
          g.gain.setValueAtTime(0.0001, t);
          g.gain.linearRampToValueAtTime(0.05 * this.vol, t + 0.12);
          g.gain.exponentialRampToValueAtTime(0.0001, t + 1.1);
          o.connect(g); g.connect(ctx.destination); o.start(t); o.stop(t + 1.15);
        } catch (e) {}
      }, 2600);
    } catch (e) { console.log('hum failed:', e); this.on = false; this.drone = null; }
  },
  stop() {
    this.on = false;
    THEME.stopLoop();
    clearInterval(this.pingT); this.pingT = null;
    const d = this.drone;
    this.drone = null;
    if (d) {
      try { d.out.gain.setTargetAtTime(0, d.ctx.currentTime, 0.4); } catch (e) {}
      setTimeout(() => { try { d.oscs.forEach((o) => { o.stop(); o.disconnect(); }); d.out.disconnect(); } catch (e) {} }, 1200);
    }
    this.paint();
  },
  duck(on) {
    this.ducked = !!on;
    THEME.duck(on);
    if (this.drone) { try { this.drone.out.gain.setTargetAtTime((on ? 0.012 : 0.09) * this.vol, this.drone.ctx.currentTime, 0.25); } catch (e) {} }
  },
  setVol(v) {
    v = Math.max(0, Math.min(1, Number(v) || 0));
    this.vol = v;
    store('vantorix.bgmvol', String(Math.round(100 * v)));
    THEME.refresh();
    if (this.drone) { try { this.drone.out.gain.setTargetAtTime(0.09 * v, this.drone.ctx.currentTime, 0.2); } catch (e) {} }
  },
  toggle() {
    const on = !this.wanted();
    store('vantorix.bgm', on ? 'on' : 'off');
    if (on) this.start(); else { this.stop(); THEME.stop(1); }
    this.paint();
    return on;
  },
};
