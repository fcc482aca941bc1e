/* ================= mouth meter ================= */
const VOICE = {
  an: null, sink: null, lvl: 0, td: null, fd: null,
  tap(ctx, node) {
    this.stop();
    try {
      const an = ctx.createAnalyser();
      an.fftSize = 512; an.smoothingTimeConstant = 0.72;
      const sink = ctx.createGain(); sink.gain.value = 0;
      node.connect(an); an.connect(sink); sink.connect(ctx.destination);
      this.an = an; this.sink = sink;
      this.td = new Uint8Array(an.fftSize); this.fd = new Uint8Array(an.frequencyBinCount);
    } catch (e) { console.warn('voice meter off (face falls back to the timer):', e); this.an = null; }
  },
  stop() {
    try { if (this.an) this.an.disconnect(); if (this.sink) this.sink.disconnect(); } catch (e) {}
    this.an = null; this.sink = null;
  },
  level() {
    if (!this.an) return -1;
    this.an.getByteTimeDomainData(this.td);
    let s = 0;
    for (let i = 0; i < this.td.length; i++) { const v = (this.td[i] - 128) / 128; s += v * v; }
    const v = Math.min(1, Math.sqrt(s / this.td.length) * 3.2);
    this.lvl += (v - this.lvl) * (v > this.lvl ? 0.55 : 0.18);
    return this.lvl;
  },
  bands(out, n) {
    if (!this.an) return false;
    this.an.getByteFrequencyData(this.fd);
    const binHz = this.an.context.sampleRate / this.an.fftSize;
    const last = this.fd.length - 1;
    for (let i = 0; i < n; i++) {
      const f0 = 110 * Math.pow(5000 / 110, i / n), f1 = 110 * Math.pow(5000 / 110, (i + 1) / n);
      const b0 = Math.min(last, Math.floor(f0 / binHz));
      const b1 = Math.min(last, Math.max(b0, Math.ceil(f1 / binHz) - 1));
      let s = 0;
      for (let b = b0; b <= b1; b++) s += this.fd[b];
      out[i] = Math.min(1, s / (b1 - b0 + 1) / 190);
    }
    return true;
  },
};
