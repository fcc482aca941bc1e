/* ================= the hologram behind the head ================= */
const HOLOHUD = { loop: null, look: null, bands: new Array(48).fill(0), gaps: [] };
const HOLO_STATE_LABEL = { idle: 'STANDBY', listen: 'LISTENING', think: 'PROCESSING', speak: 'SPEAKING' };

// Glow and the spin speeds (radians a second) of the four turning layers.
function holoLook(state, t, mic, level) {
  const m = Math.min(1, mic / 0.06);
  if (state === 'listen') return { g: 0.55 + 0.45 * m, reactor: 0.9, arcs: -0.6, ticks: 0.12, sweep: 1.6 };
  if (state === 'think') return { g: 0.65 + 0.35 * Math.abs(Math.sin(6 * t)), reactor: 2.4, arcs: -1.8, ticks: 0.3, sweep: 3.2 };
  if (state === 'speak') {
    return { g: level >= 0 ? 0.5 + 0.5 * level : 0.6 + 0.4 * Math.abs(Math.sin(8 * t)), reactor: 0.5, arcs: -0.35, ticks: 0.08, sweep: 1 };
  }
  return { g: 0.42 + 0.12 * Math.sin(1.1 * t), reactor: 0.12, arcs: -0.08, ticks: 0.03, sweep: 0.5 };
}

// The 48 values of the band ring, 0 to 1; `bands` are 24 voice bands or null.
function holoBands(out, state, t, mic, level, bands) {
  out.fill(0);
  const n = out.length;
  if (state === 'speak' && level >= 0 && bands) {
    // the voice spread both ways from the top, low notes there
    for (let i = 0; i < n; i++) out[i] = bands[Math.min(bands.length - 1, i < n / 2 ? i : n - 1 - i)] * (0.6 + 0.4 * level);
  } else if (state === 'speak') {
    for (let i = 0; i < n; i++) out[i] = 0.25 + 0.25 * Math.sin(0.7 * i + 7 * t) * Math.sin(0.23 * i - 3 * t);
  } else if (state === 'listen') {
    const m = Math.min(1, mic / 0.06);
    if (m > 0.05) for (let i = 0; i < n; i++) out[i] = m * (0.45 + 0.45 * Math.abs(Math.sin(0.9 * i + 8 * t)));
  } else if (state === 'think') {
    const run = Math.round(0.18 * n), head = Math.floor(((1.6 * t) % 1) * n);
    for (let j = 0; j < run; j++) out[(((head - j) % n) + n) % n] = 0.8 * (1 - j / run);
  }
  for (let i = 0; i < n; i++) out[i] = Math.max(0, Math.min(1, out[i]));
  return out;
}

// The quality watch: `mean` is the mean in ms of the last 30 gaps from a frame that drew to the
// next animation frame (a second of frames while full, so that lite steps in at once). On a head
// drawn without a graphics card the page stays in lite: its frames only look healthy because lite
// draws little.
function holoQuality(mean) {
  HOLO.fps = Math.round(1000 / mean);
  if (document.hidden) return;
  if (HOLO.mode === 'full' && mean > 50) {
    HOLO.mode = 'lite'; HOLO.auto = true; HOLO.good = 0;
    console.log('hologram: slow frames (' + HOLO.fps + ' fps) -- switched to lite');
  } else if (HOLO.auto && HOLO.mode === 'lite' && mean < 30 && !HOLO.soft) {
    if (++HOLO.good >= 3) {
      HOLO.mode = 'full'; HOLO.auto = false; HOLO.good = 0;
      console.log('hologram: frames healthy again -- back to full');
    }
  } else HOLO.good = 0;
}

function initHoloHud() {
  const cv = $('holo');
  const g = cv.getContext('2d');
  const off = document.createElement('canvas');
  const o = off.getContext('2d');
  // the glow under the frame is blurred at half size: the same radius for a quarter of the pixels
  const half = document.createElement('canvas');
  const hg = half.getContext('2d');
  let W = 0, H = 0, pr = 1;
  const resize = () => {
    pr = Math.min(2, window.devicePixelRatio || 1);
    W = Math.max(1, Math.round(cv.clientWidth * pr)); H = Math.max(1, Math.round(cv.clientHeight * pr));
    cv.width = off.width = W; cv.height = off.height = H;
    half.width = Math.ceil(W / 2); half.height = Math.ceil(H / 2);
  };
  resize();
  window.addEventListener('resize', resize);

  const rot = { reactor: 0, arcs: 0, ticks: 0, tri: 0, sweep: 0 };
  let t = 0, firstAt = 0, glitchAt = 0, glitchEnd = 0, slices = [], cleared = false;

  const onTick = (now) => {
    // the mean of 30 gaps after frames that drew, taken while the page is seen
    if (!scenePaused()) {
      if (SCENE.gap) HOLOHUD.gaps.push(SCENE.gap);
      if (HOLOHUD.gaps.length >= 30) {
        holoQuality(HOLOHUD.gaps.reduce((a, b) => a + b, 0) / HOLOHUD.gaps.length);
        HOLOHUD.gaps.length = 0;
      }
    } else HOLOHUD.gaps.length = 0;
    if (HOLO.mode === 'off') { if (!cleared) { g.clearRect(0, 0, W, H); cleared = true; } } else cleared = false;
  };

  // lite at rest turns slowly enough for half its frames
  HOLOHUD.loop = frameLoop(() => (HOLO.mode === 'off' ? 0 : HOLO.mode === 'lite' ? (knownState() === 'idle' ? 8 : 15) : 30), 0.1, (dt, now) => {
    try {
      t += dt;
      if (!firstAt) { firstAt = now; glitchAt = now + 4000; }
      const state = knownState(), lite = HOLO.mode === 'lite';
      const mic = micNow(), level = HOLO.vl;
      const look = holoLook(state, t, mic, level);
      HOLOHUD.look = look;
      rot.reactor += look.reactor * dt; rot.arcs += look.arcs * dt; rot.ticks += look.ticks * dt;
      rot.tri -= 2 * look.ticks * dt; rot.sweep += look.sweep * dt;
      holoBands(HOLOHUD.bands, state, t, mic, level, state === 'speak' && level >= 0 ? voiceBands(24) : null);
      holoDraw(o, W, H, pr, state, look, rot, lite);
      g.clearRect(0, 0, W, H);
      if (!lite) {
        hg.clearRect(0, 0, half.width, half.height);
        hg.filter = 'blur(' + 3 * pr + 'px)';
        hg.drawImage(off, 0, 0, half.width, half.height);
        g.globalAlpha = 0.9; g.drawImage(half, 0, 0, W, H); g.globalAlpha = 1;
      }
      g.drawImage(off, 0, 0);
      if (!lite) {
        if (now >= glitchAt && !glitchEnd) {
          glitchEnd = now + 110;
          slices = Array.from({ length: 3 }, () => ({
            y: Math.random() * H, h: 2 + Math.random() * (2 + 0.05 * H), dx: (Math.random() * 2 - 1) * 0.02 * W,
          }));
        }
        if (glitchEnd && now < glitchEnd) {
          for (const s of slices) { g.clearRect(0, s.y, W, s.h); g.drawImage(off, 0, s.y, W, s.h, s.dx, s.y, W, s.h); }
        } else if (glitchEnd) { glitchEnd = 0; glitchAt = now + 3500 + 5000 * Math.random(); }
      }
    } catch (e) { console.warn('hologram frame failed:', e); }
  }, onTick);
}

function holoDraw(g, W, H, pr, state, look, rot, lite) {
  g.clearRect(0, 0, W, H);
  const R = Math.min(W, H) / 2;
  if (R < 20) return;
  const cx = W / 2, cy = H / 2, gl = look.g;
  const col = HOLOCOL[state], lt = lighter(col), amb = HOLO_ACCENT;
  const TAU = Math.PI * 2;
  const ring = (r, a0, a1, w, c) => { g.strokeStyle = c; g.lineWidth = w; g.beginPath(); g.arc(cx, cy, r, a0, a1); g.stroke(); };
  const ray = (a, r0, r1, w, c) => {
    g.strokeStyle = c; g.lineWidth = w; g.beginPath();
    g.moveTo(cx + r0 * Math.cos(a), cy + r0 * Math.sin(a)); g.lineTo(cx + r1 * Math.cos(a), cy + r1 * Math.sin(a)); g.stroke();
  };
  g.save();
  g.globalCompositeOperation = 'lighter';

  const core = g.createRadialGradient(cx, cy, 0.25 * R, cx, cy, 0.8 * R);
  core.addColorStop(0, rgba(col, 0.16 * gl)); core.addColorStop(1, rgba(col, 0));
  g.fillStyle = core; g.fillRect(0, 0, W, H);

  g.strokeStyle = rgba(lt, 0.35 * gl); g.lineWidth = pr;
  g.beginPath(); g.moveTo(cx - 0.96 * R, cy); g.lineTo(cx + 0.96 * R, cy); g.stroke();
  if (!lite) {
    const band = g.createLinearGradient(0, cy - 0.07 * R, 0, cy + 0.07 * R);
    band.addColorStop(0, rgba(col, 0)); band.addColorStop(0.5, rgba(col, 0.1 * gl)); band.addColorStop(1, rgba(col, 0));
    g.fillStyle = band; g.fillRect(cx - R, cy - 0.07 * R, 2 * R, 0.14 * R);
    const baseY = cy + 0.93 * R, topY = cy - 0.2 * R;
    const cone = g.createLinearGradient(0, baseY, 0, topY);
    cone.addColorStop(0, rgba(col, 0.14 * gl)); cone.addColorStop(1, rgba(col, 0));
    g.fillStyle = cone;
    g.beginPath(); g.moveTo(cx - 0.42 * R, baseY); g.lineTo(cx - 0.2 * R, topY); g.lineTo(cx + 0.2 * R, topY); g.lineTo(cx + 0.42 * R, baseY); g.closePath(); g.fill();
  }
  g.strokeStyle = rgba(col, 0.45 * gl); g.lineWidth = 1.5 * pr;
  g.beginPath(); g.ellipse(cx, cy + 0.93 * R, 0.42 * R, 0.055 * R, 0, 0, TAU); g.stroke();

  // reactor: ten segments with gaps, a tick on each
  for (let i = 0; i < 10; i++) {
    const a0 = rot.reactor + i * TAU / 10, a1 = a0 + 0.76 * TAU / 10;
    g.fillStyle = rgba(col, 0.2 + 0.35 * gl);
    g.beginPath(); g.arc(cx, cy, 0.742 * R, a0, a1); g.arc(cx, cy, 0.668 * R, a1, a0, true); g.closePath(); g.fill();
    ray((a0 + a1) / 2, 0.64 * R, 0.668 * R, 1.2 * pr, rgba(lt, 0.5 * gl));
  }
  // band spikes from the top, clockwise
  for (let i = 0; i < 48; i++) {
    const v = HOLOHUD.bands[i];
    if (v <= 0.001) continue;
    ray(-Math.PI / 2 + i * TAU / 48, 0.752 * R, (0.752 + 0.075 * v) * R, 2 * pr, rgba(lt, 0.35 + 0.55 * gl));
  }
  // arcs
  for (let i = 0; i < 4; i++) { const a = rot.arcs + i * TAU / 4; ring(0.815 * R, a, a + 0.9, 2 * pr, rgba(col, 0.3 + 0.5 * gl)); }
  if (!lite) {
    for (let i = 0; i < 2; i++) { const a = -rot.arcs + i * Math.PI; ring(0.838 * R, a, a + 1.3, 1.2 * pr, rgba(lt, 0.25 + 0.4 * gl)); }
    ring(0.792 * R, 0, TAU, 0.8 * pr, rgba(col, 0.2 + 0.25 * gl));
  }
  for (const a of [-0.35, Math.PI - 0.35]) ring(0.87 * R, a + rot.ticks, a + rot.ticks + 0.7, 2.5 * pr, rgba(amb, 0.35 + 0.45 * gl));
  // ticks
  for (let i = 0; i < 120; i++) {
    if (lite && i % 5) continue;
    const len = i % 10 === 0 ? 0.045 : i % 5 === 0 ? 0.03 : 0.015;
    ray(rot.ticks + i * TAU / 120, (0.905 - len) * R, 0.905 * R, pr, rgba(col, 0.25 + 0.45 * gl));
  }
  g.fillStyle = rgba(amb, 0.5 + 0.4 * gl);
  for (let i = 0; i < 4; i++) {
    const a = rot.tri + i * TAU / 4, r = 0.912 * R, s = 0.022 * R;
    const x = cx + r * Math.cos(a), y = cy + r * Math.sin(a);
    g.beginPath();
    g.moveTo(x - s * Math.cos(a), y - s * Math.sin(a));
    g.lineTo(x + s * 0.6 * Math.cos(a + 1.6), y + s * 0.6 * Math.sin(a + 1.6));
    g.lineTo(x + s * 0.6 * Math.cos(a - 1.6), y + s * 0.6 * Math.sin(a - 1.6));
    g.closePath(); g.fill();
  }
  if (!lite) {
    for (let k = 0; k < 8; k++) {
      const a1 = rot.sweep - k * 0.06, a0 = a1 - 0.06;
      g.fillStyle = rgba(col, (0.32 - 0.04 * k) * gl);
      g.beginPath(); g.arc(cx, cy, 0.91 * R, a0, a1); g.arc(cx, cy, 0.85 * R, a1, a0, true); g.closePath(); g.fill();
    }
    for (let i = 0; i < 240; i++) ray(-rot.ticks + i * TAU / 240, 0.925 * R, 0.94 * R, 0.6 * pr, rgba(col, 0.18 + 0.2 * gl));
    g.setLineDash([4 * pr, 6 * pr]);
    ring(0.792 * R, rot.ticks, rot.ticks + TAU, pr, rgba(lt, 0.25 * gl));
    g.setLineDash([]);
    g.fillStyle = rgba(lt, 0.45 + 0.35 * gl);
    g.font = Math.max(8, Math.round(0.03 * R)) + 'px "Share Tech Mono", monospace';
    g.textAlign = 'center'; g.textBaseline = 'middle';
    const text = HOLO_RING_TEXT, step = TAU / text.length;
    for (let i = 0; i < text.length; i++) {
      const a = -rot.ticks + i * step - Math.PI / 2;
      g.save(); g.translate(cx + 0.958 * R * Math.cos(a), cy + 0.958 * R * Math.sin(a)); g.rotate(a + Math.PI / 2);
      g.fillText(text[i], 0, 0); g.restore();
    }
  }
  ring(0.985 * R, -2.6 + rot.arcs * 0.3, -0.55 + rot.arcs * 0.3, 1.5 * pr, rgba(col, 0.3 + 0.3 * gl));
  ring(0.985 * R, 0.55 + rot.arcs * 0.3, 2.6 + rot.arcs * 0.3, 1.5 * pr, rgba(col, 0.3 + 0.3 * gl));

  // corner labels
  const fs = Math.max(9, Math.round(0.034 * R));
  g.globalCompositeOperation = 'source-over';
  g.font = fs + 'px "Share Tech Mono", monospace';
  g.textBaseline = 'top';
  const pad = 0.03 * R;
  g.fillStyle = rgba(lt, 0.85);
  g.textAlign = 'left'; g.fillText('VANTORIX', pad, pad);
  g.fillStyle = rgba(col, 0.6); g.fillText('HOLO INTERFACE', pad, pad + 1.3 * fs);
  g.textAlign = 'right'; g.fillStyle = rgba(state === 'think' ? amb : lt, 0.85);
  g.fillText(HOLO_STATE_LABEL[state], W - pad, pad);
  g.textBaseline = 'bottom'; g.fillStyle = rgba(col, 0.7);
  g.textAlign = 'left'; g.fillText(hms(new Date()), pad, H - pad);
  g.textAlign = 'right'; g.fillText(lite ? 'LITE MODE' : 'SYS ONLINE', W - pad, H - pad);
  g.restore();
}
