/* ================= the backdrop: instrument panels, traces and streams ================= */
const BACKDROP = { loop: null, layout: [], streams: [], hist: [], readouts: [], feed: [], slow: null, t0: performance.now() };
const BG_SPEED = { speak: 1.8, think: 2.2, listen: 1.3, idle: 1 };
const BG_COLUMNS = {
  leftInner: [['clock', 'LOCAL TIME', 92], ['globe', 'GLOBAL NETWORK', 206], ['phone', 'PHONE LINK', 104], ['radar', 'THREAT RADAR', 156]],
  rightInner: [['system', 'SYSTEM STATUS', 150], ['spectrum', 'AUDIO SPECTRUM', 104], ['network', 'NETWORK', 104], ['log', 'COMMAND LOG', 118]],
  leftOuter: [['world', 'WORLD CLOCK', 118], ['cal', 'CALENDAR', 150], ['core', 'POWER CORE', 150], ['storage', 'STORAGE', 92], ['feed', 'DATA FEED', 110]],
  rightOuter: [['assist', 'ASSISTANT', 104], ['traffic', 'NET TRAFFIC', 118], ['devices', 'DEVICE GRID', 122], ['lock', 'TARGET LOCK', 150]],
};
const READOUTS = [
  ['DIAGNOSTIC', 'CORE  {p}%', 'SYNC  OK'], ['NET LINK', 'UPLINK  SECURE', 'LATENCY  {n} ms'],
  ['POWER GRID', 'OUTPUT  {p}%', 'CELLS  {n}/48'], ['SCAN', 'SECTOR  {h}', 'TARGETS  0'],
  ['MEMORY', 'BUFFER  {p}%', 'CACHE  {h}'], ['SIGNAL', 'GAIN  {n} dB', 'NOISE  LOW'],
  ['THERMAL', 'CORE  {t} C', 'FANS  NOMINAL'], ['SECURITY', 'ENCRYPTION  AES-256', 'STATUS  LOCKED'],
];
const WORLD = [['NEW DELHI', 'Asia/Kolkata', 330], ['DUBAI', 'Asia/Dubai', 240], ['LONDON', 'Europe/London', 0],
  ['NEW YORK', 'America/New_York', -300], ['TOKYO', 'Asia/Tokyo', 540]];
const DAYS = ['SUN', 'MON', 'TUE', 'WED', 'THU', 'FRI', 'SAT'];
const MONTHS = ['JAN', 'FEB', 'MAR', 'APR', 'MAY', 'JUN', 'JUL', 'AUG', 'SEP', 'OCT', 'NOV', 'DEC'];
const BG_CYAN = [34, 220, 255], BG_AMBER = [255, 176, 32], BG_RED = [255, 72, 72], BG_THINK = [255, 150, 32];

function phoneLink(id) {
  const s = String(id || '');
  if (s.startsWith('br-')) return 'BRIDGE';
  if (s.indexOf(':') > 0 || s.startsWith('adb-') || s.includes('_adb')) return 'WIFI ADB';
  return 'USB';
}
function fmtRate(v) {
  if (v == null || !isFinite(v)) return '--';
  if (v < 1024) return Math.round(v) + ' B/s';
  if (v < 1048576) return (v / 1024).toFixed(1) + ' KB/s';
  return (v / 1048576).toFixed(1) + ' MB/s';
}
function worldTimes(date) {
  return WORLD.map(([name, zone, shift]) => {
    try {
      return [name, new Intl.DateTimeFormat('en-GB', { timeZone: zone, hour: '2-digit', minute: '2-digit', hourCycle: 'h23' }).format(date)];
    } catch (e) {
      const d = new Date(date.getTime() + shift * 60000);
      return [name, pad2(d.getUTCHours()) + ':' + pad2(d.getUTCMinutes())];
    }
  });
}
function fillReadout(line) {
  return line.replace(/\{p\}/g, () => (80 + Math.random() * 19.9).toFixed(1))
    .replace(/\{n\}/g, () => String(1 + Math.floor(Math.random() * 48)))
    .replace(/\{h\}/g, () => '0x' + hex4())
    .replace(/\{t\}/g, () => (34 + Math.random() * 8).toFixed(1));
}

// Where things stand: the head ring, the side column's right edge, the header's bottom, the dock's top.
function bgGeometry() {
  const seen = (el) => el && el.offsetParent !== null && el.getClientRects().length > 0;
  const rb = $('robot').getBoundingClientRect();
  const side = $('side'), dock = $('dock');
  return {
    W: innerWidth, H: innerHeight,
    cx: rb.left + rb.width / 2, cy: rb.top + rb.height / 2, r: Math.min(rb.width, rb.height) / 2,
    left: seen(side) ? side.getBoundingClientRect().right : 0,
    top: $('hdr').getBoundingClientRect().bottom,
    bottom: seen(dock) ? dock.getBoundingClientRect().top : innerHeight,
  };
}

// Panels in two columns each side of the head, then up to three stream columns out to the edge.
function bgLayout(geo) {
  const out = { panels: [], leaders: [], buses: [], streams: [] };
  const freeH = geo.bottom - geo.top - 20;
  const stack = (list, x, w, side, col) => {
    const taken = [];
    let used = 0;
    for (const [kind, title, h] of list) {
      const need = used + (taken.length ? 10 : 0) + h;
      if (need > freeH) break;
      taken.push([kind, title, h]);
      used = need;
    }
    let y = geo.top + 10 + (freeH - used) / 2;
    const placed = taken.map(([kind, title, h]) => { const p = { kind, title, x, y, w, h, side, col }; y += h + 10; return p; });
    out.panels.push(...placed);
    return placed;
  };
  for (const side of ['left', 'right']) {
    const ringEdge = side === 'left' ? geo.cx - geo.r - 18 : geo.cx + geo.r + 18;
    const free = side === 'left' ? ringEdge - geo.left - 8 : geo.W - 8 - ringEdge;
    let edge = ringEdge;  // the outermost edge used so far
    if (free >= 170 && freeH >= 100) {
      const w = Math.min(240, free);
      const x = side === 'left' ? ringEdge - w : ringEdge;
      const inner = stack(BG_COLUMNS[side + 'Inner'], x, w, side, 'inner');
      for (const p of inner) out.leaders.push({ x: side === 'left' ? p.x + p.w : p.x, y: p.y + p.h / 2, side });
      edge = side === 'left' ? x : x + w;
      const rest = free - w - 14;
      if (rest >= 190) {
        const ow = Math.min(210, rest);
        const ox = side === 'left' ? x - 14 - ow : x + w + 14;
        const outer = stack(BG_COLUMNS[side + 'Outer'], ox, ow, side, 'outer');
        if (outer.length) out.buses.push({ x: side === 'left' ? ox + ow + 7 : ox - 7, y0: outer[0].y + 10, y1: outer[outer.length - 1].y + outer[outer.length - 1].h - 10 });
        edge = side === 'left' ? ox : ox + ow;
      }
    }
    for (let k = 0; k < 3; k++) {
      const x = side === 'left' ? edge - 18 - 14 - k * 32 : edge + 18 + k * 32;
      if (side === 'left' ? x < geo.left + 8 : x + 14 > geo.W - 8) break;
      out.streams.push({ x, y0: geo.top + 10, y1: geo.bottom - 10 });
    }
  }
  return out;
}

function initOstrelBg() {
  const cv = $('jbg');
  const g = cv.getContext('2d');
  // The still layer is a canvas of its own under the moving one: a frame then draws only what moves.
  const stat = document.createElement('canvas');
  stat.id = 'jbgs';
  cv.before(stat);
  const sg = stat.getContext('2d');
  let pr = 1, geo = null, lay = null, traces = [], streams = [], streaks = [], scanY = 0, t = 0;
  let lastSlow = 0, lastFeed = 0, lastStrip = 0, staticDrawn = false;
  const feed = BACKDROP.feed;
  const net = { rx: null, tx: null, rxAt: 0, txAt: 0, rxRates: [], txRates: [] };
  BACKDROP.t0 = performance.now();

  const rnd = (a, b) => a + Math.random() * (b - a);
  const hexStrip = (n) => Array.from({ length: n }, () => '0123456789ABCDEF'[Math.floor(Math.random() * 16)]);

  const drawStatic = () => {
    stat.width = cv.width; stat.height = cv.height;
    sg.setTransform(pr, 0, 0, pr, 0, 0);
    sg.clearRect(0, 0, geo.W, geo.H);
    const s = 24, diag = Math.hypot(geo.W, geo.H);
    sg.lineWidth = 1;
    for (let col = 0, x = 0; x < geo.W + s; col++, x = col * 1.5 * s) {
      for (let y = (col % 2) * (Math.sqrt(3) / 2) * s; y < geo.H + s; y += Math.sqrt(3) * s) {
        const a = 0.09 * (1 - Math.hypot(x - geo.cx, y - geo.cy) / (0.62 * diag));
        if (a < 0.008) continue;
        sg.strokeStyle = rgba(BG_CYAN, a);
        sg.beginPath();
        for (let k = 0; k < 6; k++) { const an = k * Math.PI / 3; sg[k ? 'lineTo' : 'moveTo'](x + s * Math.cos(an), y + s * Math.sin(an)); }
        sg.closePath(); sg.stroke();
      }
    }
    traces = [];
    for (let i = 0; i < 16; i++) {
      const pts = [[rnd(0, geo.W), rnd(geo.top, geo.H)]];
      let horiz = Math.random() < 0.5;
      const segs = 3 + Math.floor(Math.random() * 3);
      for (let k = 0; k < segs; k++) {
        const [x, y] = pts[pts.length - 1], len = rnd(60, 280) * (Math.random() < 0.5 ? -1 : 1);
        pts.push(horiz ? [x + len, y] : [x, y + len]);
        horiz = !horiz;
      }
      let total = 0;
      const at = [0];
      for (let k = 1; k < pts.length; k++) { total += Math.hypot(pts[k][0] - pts[k - 1][0], pts[k][1] - pts[k - 1][1]); at.push(total); }
      traces.push({ pts, at, total, pos: Math.random(), speed: rnd(0.08, 0.2) });
      sg.strokeStyle = rgba(BG_CYAN, 0.14); sg.lineWidth = 1;
      sg.beginPath(); pts.forEach(([x, y], k) => sg[k ? 'lineTo' : 'moveTo'](x, y)); sg.stroke();
      sg.fillStyle = rgba(BG_CYAN, 0.3);
      for (const [x, y] of pts) { sg.beginPath(); sg.arc(x, y, 1.5, 0, Math.PI * 2); sg.fill(); }
    }
  };

  const measure = (redraw) => {
    const next = bgGeometry();
    const moved = !geo || ['W', 'H', 'cx', 'cy', 'r', 'left', 'top', 'bottom'].some((k) => Math.abs(next[k] - geo[k]) > 0.5);
    geo = next;
    if (!moved && !redraw) return;
    pr = Math.min(1.25, window.devicePixelRatio || 1);
    cv.width = Math.round(geo.W * pr); cv.height = Math.round(geo.H * pr);
    lay = bgLayout(geo);
    BACKDROP.layout = lay.panels;
    streams = lay.streams.map((s) => {
      const n = Math.ceil((s.y1 - s.y0) / 4 / 12) + 1;
      return { ...s, off: 0, speed: 26 * [0.6, 0.85, 1.1][Math.floor(Math.random() * 3)], strips: [0, 1, 2, 3].map(() => hexStrip(n)) };
    });
    BACKDROP.streams = streams;
    streaks = [];
    drawStatic();
    staticDrawn = false;
  };
  measure(true);
  let resizeT = null;
  window.addEventListener('resize', () => { clearTimeout(resizeT); resizeT = setTimeout(() => measure(true), 150); });
  setInterval(() => { try { measure(false); } catch (e) {} }, 1000);

  const slowUpdate = (now) => {
    const pc = (DEV.pcs || [])[0] || {};
    for (const k of ['rx', 'tx']) {
      const v = Number(pc['net_' + k]);
      if (!isFinite(v) || pc['net_' + k] == null) continue;
      if (net[k] != null && v !== net[k]) {
        const rate = Math.max(0, v - net[k]) / Math.max(0.5, (now - net[k + 'At']) / 1000);
        net[k + 'Rates'].push(rate);
        while (net[k + 'Rates'].length > 30) net[k + 'Rates'].shift();
      }
      if (net[k] == null || v !== net[k]) { net[k] = v; net[k + 'At'] = now; }
    }
    const d = new Date();
    const tgt = (DEV.target || {}).phone;
    let target;
    if (!tgt || (Array.isArray(tgt) && !tgt.length)) target = 'ALL PHONES';
    else if (Array.isArray(tgt)) target = tgt.length + ' PHONES';
    else { const p = (DEV.phones || []).find((x) => x.id === tgt); target = (p && p.label) || String(tgt); }
    BACKDROP.slow = {
      world: worldTimes(d), day: [d.getFullYear(), d.getMonth(), d.getDate()],
      disk: pc.disk == null ? null : Number(pc.disk), free: pc.disk_free_gb == null ? null : Number(pc.disk_free_gb),
      rx: net.rxRates.length ? net.rxRates[net.rxRates.length - 1] : null, tx: net.txRates.length ? net.txRates[net.txRates.length - 1] : null,
      rxRates: net.rxRates.slice(), txRates: net.txRates.slice(),
      assist: [['MODE', String(MODE).toUpperCase()], ['VOICE', String((typeof LIVE !== 'undefined' && LIVE.voice) || '--').toUpperCase()],
        ['FOCUS', String(DEV.focus || 'pc').toUpperCase()], ['TARGET', String(target).toUpperCase()]].map(([k, v]) => [k, v.slice(0, 18)]),
      phones: (DEV.phones || []).slice(0, 4).map((p) => ({ label: String(p.label || p.id || '').slice(0, 17), batt: p.battery == null ? null : Number(p.battery) })),
    };
  };

  // off: the moving layer cleared once; the still one shows alone
  const onTick = () => {
    if (HOLO.mode !== 'off') { staticDrawn = false; return; }
    if (staticDrawn || scenePaused()) return;
    g.setTransform(1, 0, 0, 1, 0, 0); g.clearRect(0, 0, cv.width, cv.height);
    staticDrawn = true;
  };
  // lite at rest steps its motion at a few frames a second: each is a redraw of the whole window
  BACKDROP.loop = frameLoop(() => (HOLO.mode === 'off' ? 0 : HOLO.mode === 'lite' ? (knownState() === 'idle' ? 4 : 12) : 24), 0.3, (dt, now) => {
    try {
      const state = knownState(), lite = HOLO.mode === 'lite';
      const k = BG_SPEED[state] * dt;
      t += k;  // the panels' own motion speeds up with the rest
      // voice history: the mouth while speaking, else a fresh microphone level
      BACKDROP.hist.push(state === 'speak' && HOLO.vl >= 0 ? HOLO.vl : micShare());
      while (BACKDROP.hist.length > 90) BACKDROP.hist.shift();
      if (!BACKDROP.slow || now - lastSlow >= 1000) { lastSlow = now; slowUpdate(now); }
      if (now - lastFeed >= 450 || !feed.length) {
        lastFeed = now;
        feed.push('0x' + hex4() + ' ' + Array.from({ length: 6 }, () => pad2(Math.floor(Math.random() * 256).toString(16)).toUpperCase()).join(' '));
        while (feed.length > 5) feed.shift();
      }
      if (now - lastStrip >= 600 && streams.length) {
        lastStrip = now;
        const s = streams[Math.floor(Math.random() * streams.length)];
        s.strips[Math.floor(Math.random() * 4)] = hexStrip(s.strips[0].length);
      }
      const c = state === 'think' ? BG_THINK : BG_CYAN;
      g.setTransform(1, 0, 0, 1, 0, 0);
      g.clearRect(0, 0, cv.width, cv.height);
      g.setTransform(pr, 0, 0, pr, 0, 0);
      bgMoving(g, geo, c, k, lite, dt, now);
      for (const p of lay.panels) bgPanel(g, p, c, now, t);
      bgLinks(g, geo, lay, c, lite, t);
      if (!lite) bgReadouts(g, geo, lay, c, now);
    } catch (e) { console.warn('backdrop frame failed:', e); }
  }, onTick);

  function bgMoving(g, geo, c, k, lite, dt, now) {
    // scan band
    scanY = (scanY + 0.06 * geo.H * k) % (geo.H + 80);
    const y = scanY - 80;
    const band = g.createLinearGradient(0, y, 0, y + 80);
    band.addColorStop(0, rgba(c, 0)); band.addColorStop(0.8, rgba(c, 0.05)); band.addColorStop(1, rgba(c, 0.12));
    g.fillStyle = band; g.fillRect(0, y, geo.W, 80);
    // a pulse along each trace
    traces.forEach((tr, i) => {
      tr.pos = (tr.pos + tr.speed * k) % 1;
      if (lite && i % 2) return;
      const d = tr.pos * tr.total;
      let s = 1;
      while (s < tr.at.length - 1 && tr.at[s] < d) s++;
      const [x0, y0] = tr.pts[s - 1], [x1, y1] = tr.pts[s];
      const f = (d - tr.at[s - 1]) / Math.max(1e-6, tr.at[s] - tr.at[s - 1]);
      const x = x0 + (x1 - x0) * f, yy = y0 + (y1 - y0) * f;
      const gl = g.createRadialGradient(x, yy, 0, x, yy, 8);
      gl.addColorStop(0, rgba(c, 0.8)); gl.addColorStop(1, rgba(c, 0));
      g.fillStyle = gl; g.fillRect(x - 8, yy - 8, 16, 16);
    });
    // data streams
    g.font = '10px "Share Tech Mono", monospace';
    g.textAlign = 'left'; g.textBaseline = 'top';
    for (const s of streams) {
      const n = s.strips[0].length, h = s.y1 - s.y0, rows = s.strips.flat();
      s.off = (s.off + s.speed * k) % (rows.length * 12);
      g.save(); g.beginPath(); g.rect(s.x - 1, s.y0, 16, h); g.clip();
      for (let r = 0; r < rows.length; r++) {
        let yy = s.y0 + ((r * 12 + s.off) % (rows.length * 12)) - 12;
        if (yy > s.y1) continue;
        const fade = Math.min(1, (yy - s.y0) / 60, (s.y1 - yy) / 60);
        g.fillStyle = rgba(r % n === 0 ? lighter(c) : c, 0.28 * Math.max(0, fade));
        g.fillText(rows[r], s.x + 3, yy);
      }
      g.restore();
    }
    // streaks flying in toward the ring
    if (!lite) {
      while (streaks.length < 36) {
        const edge = Math.floor(Math.random() * 4);
        const x = edge === 0 ? 0 : edge === 1 ? geo.W : Math.random() * geo.W;
        const yy = edge === 2 ? 0 : edge === 3 ? geo.H : Math.random() * geo.H;
        streaks.push({ x, y: yy, v: rnd(120, 420), len: rnd(14, 40), born: now + Math.random() * 3000 });
      }
      g.lineWidth = 1;
      streaks = streaks.filter((s) => {
        if (now < s.born) return true;
        const dx = geo.cx - s.x, dy = geo.cy - s.y, d = Math.hypot(dx, dy);
        if (d <= geo.r + 4) return false;
        const step = Math.min(d - geo.r, s.v * k);
        s.x += dx / d * step; s.y += dy / d * step;
        const gr = g.createLinearGradient(s.x - dx / d * s.len, s.y - dy / d * s.len, s.x, s.y);
        gr.addColorStop(0, rgba(c, 0)); gr.addColorStop(1, rgba(c, 0.45));
        g.strokeStyle = gr;
        g.beginPath(); g.moveTo(s.x - dx / d * s.len, s.y - dy / d * s.len); g.lineTo(s.x, s.y); g.stroke();
        return true;
      });
    }
    // the frame: corner brackets, ticks, a marker and the render rate
    const x0 = geo.left + 6, y0 = geo.top + 4, x1 = geo.W - 6, y1 = geo.H - 6, b = 22;
    g.strokeStyle = rgba(c, 0.5); g.lineWidth = 1.5;
    g.beginPath();
    g.moveTo(x0, y0 + b); g.lineTo(x0, y0); g.lineTo(x0 + b, y0);
    g.moveTo(x1 - b, y0); g.lineTo(x1, y0); g.lineTo(x1, y0 + b);
    g.moveTo(x1, y1 - b); g.lineTo(x1, y1); g.lineTo(x1 - b, y1);
    g.moveTo(x0 + b, y1); g.lineTo(x0, y1); g.lineTo(x0, y1 - b);
    g.stroke();
    g.strokeStyle = rgba(c, 0.18); g.lineWidth = 1;
    g.beginPath();
    for (let x = x0 + b + 12; x < x1 - b; x += 12) { const l = (x / 12) % 5 < 1 ? 5 : 3; g.moveTo(x, y1); g.lineTo(x, y1 - l); }
    g.stroke();
    const mx = x0 + b + ((t * 40) % Math.max(1, x1 - x0 - 2 * b));
    g.fillStyle = rgba(c, 0.8); g.fillRect(mx - 1, y1 - 8, 2, 8);
    const fps = HOLO.mode === 'off' ? null : HOLO.fps;
    g.fillStyle = rgba(fps != null && fps < 25 ? BG_AMBER : c, 0.7);
    g.textAlign = 'left'; g.textBaseline = 'bottom';
    g.fillText('RENDER ' + (fps == null ? '--' : fps) + ' FPS', x0 + b + 6, y1 - 10);
  }

  function bgLinks(g, geo, lay, c, lite, t) {
    g.lineWidth = 1;
    for (const l of lay.leaders) {
      const a = Math.atan2(l.y - geo.cy, l.x - geo.cx);
      const rx = geo.cx + geo.r * Math.cos(a), ry = geo.cy + geo.r * Math.sin(a);
      g.strokeStyle = rgba(c, 0.25);
      g.beginPath(); g.moveTo(l.x, l.y); g.lineTo(rx, ry); g.stroke();
      if (!lite) {
        const f = (t * 0.6 + l.y / 300) % 1;
        g.fillStyle = rgba(c, 0.8);
        g.beginPath(); g.arc(l.x + (rx - l.x) * f, l.y + (ry - l.y) * f, 1.8, 0, Math.PI * 2); g.fill();
      }
    }
    for (const b of lay.buses) {
      g.strokeStyle = rgba(c, 0.22);
      g.beginPath(); g.moveTo(b.x, b.y0); g.lineTo(b.x, b.y1); g.stroke();
    }
  }

  function bgReadouts(g, geo, lay, c, now) {
    const shown = BACKDROP.readouts;
    for (let i = shown.length - 1; i >= 0; i--) if (now > shown[i].born + shown[i].life) shown.splice(i, 1);
    if (shown.length < 2 && Math.random() < 0.05) {
      const busy = (x, y) => {
        const nx = Math.max(x, Math.min(geo.cx, x + 150)), ny = Math.max(y, Math.min(geo.cy, y + 46));
        if (Math.hypot(nx - geo.cx, ny - geo.cy) < geo.r + 90) return true;
        const hit = (r) => x < r.x + r.w && x + 150 > r.x && y < r.y + r.h && y + 46 > r.y;
        return lay.panels.some(hit) || shown.some((s) => hit({ x: s.x, y: s.y, w: 150, h: 46 }));
      };
      BACKDROP.seen = BACKDROP.seen || new Set();
      let free = READOUTS.map((_, i) => i).filter((i) => !shown.some((s) => s.idx === i));
      let fresh = free.filter((i) => !BACKDROP.seen.has(i));
      if (!fresh.length) { BACKDROP.seen.clear(); fresh = free; }
      for (let tries = 0; tries < 16 && fresh.length; tries++) {
        const x = geo.left + 8 + Math.random() * Math.max(0, geo.W - geo.left - 166), y = geo.top + 8 + Math.random() * Math.max(0, geo.bottom - geo.top - 62);
        if (busy(x, y)) continue;
        const idx = fresh[Math.floor(Math.random() * fresh.length)];
        BACKDROP.seen.add(idx);
        shown.push({ idx, x, y, born: now, life: 5000 + 5000 * Math.random(), roll: 0, lines: [] });
        break;
      }
    }
    g.font = '10px "Share Tech Mono", monospace';
    g.textAlign = 'left'; g.textBaseline = 'top';
    for (const s of shown) {
      if (now >= s.roll) { s.lines = READOUTS[s.idx].slice(1).map(fillReadout); s.roll = now + 1200 + 1500 * Math.random(); }
      const age = now - s.born, a = Math.min(1, age / 600, (s.life - age) / 800);
      if (a <= 0) continue;
      g.strokeStyle = rgba(c, 0.35 * a); g.lineWidth = 1;
      g.strokeRect(s.x + 0.5, s.y + 0.5, 150, 46);
      g.fillStyle = rgba(BG_AMBER, 0.85 * a); g.fillText(READOUTS[s.idx][0], s.x + 6, s.y + 5);
      g.fillStyle = rgba(c, 0.8 * a);
      g.fillText(s.lines[0], s.x + 6, s.y + 19); g.fillText(s.lines[1], s.x + 6, s.y + 32);
    }
  }
}

function bgPanel(g, p, c, now, t) {
  const { x, y, w, h } = p;
  g.fillStyle = 'rgba(4,12,26,.55)'; g.fillRect(x, y, w, h);
  g.strokeStyle = rgba(c, 0.35); g.lineWidth = 1; g.strokeRect(x + 0.5, y + 0.5, w - 1, h - 1);
  g.fillStyle = rgba(c, 0.8); g.fillRect(x, y, 3, 14);
  g.font = '10px "Share Tech Mono", monospace';
  g.textAlign = 'left'; g.textBaseline = 'top';
  g.fillStyle = rgba(c, 0.9); g.fillText(p.title, x + 8, y + 3);
  g.fillStyle = rgba(c, 0.25); g.fillRect(x + 8, y + 16, w - 16, 1);
  const ix = x + 8, iy = y + 22, iw = w - 16, ih = h - 28;
  const text = (s, tx, ty, col = c, a = 0.85, size = 10, align = 'left') => {
    g.font = size + 'px "Share Tech Mono", monospace'; g.textAlign = align; g.fillStyle = rgba(col, a); g.fillText(s, tx, ty);
  };
  const bar = (label, v, ty) => {
    const pct = v == null || !isFinite(v) ? 0 : Math.max(0, Math.min(100, v));
    text(label, ix, ty); text(v == null ? '--' : Math.round(pct) + '%', ix + iw, ty, c, 0.85, 10, 'right');
    g.fillStyle = rgba(c, 0.15); g.fillRect(ix, ty + 13, iw, 4);
    g.fillStyle = rgba(pct > 85 ? BG_RED : c, 0.85); g.fillRect(ix, ty + 13, iw * pct / 100, 4);
  };
  const pc = (DEV.pcs || [])[0] || {};
  const slow = BACKDROP.slow || {};
  const hist = BACKDROP.hist;
  const chart = (vals, floor, cx0, cy0, cw, chh, col) => {
    if (vals.length < 2) return;
    const top = Math.max(floor, ...vals);
    g.strokeStyle = rgba(col, 0.8); g.lineWidth = 1; g.beginPath();
    vals.forEach((v, i) => { const px = cx0 + cw * i / (vals.length - 1), py = cy0 + chh - chh * v / top; g[i ? 'lineTo' : 'moveTo'](px, py); });
    g.stroke();
  };
  switch (p.kind) {
    case 'clock': {
      const d = new Date();
      text(hms(d), ix, iy + 4, c, 0.95, 22);
      text(DAYS[d.getDay()] + ' ' + d.getDate() + ' ' + MONTHS[d.getMonth()] + ' ' + d.getFullYear(), ix, iy + 34);
      const rr = 20, rx = x + w - 30, ry = iy + 24;
      g.strokeStyle = rgba(c, 0.2); g.lineWidth = 3; g.beginPath(); g.arc(rx, ry, rr, 0, Math.PI * 2); g.stroke();
      g.strokeStyle = rgba(c, 0.9); g.beginPath(); g.arc(rx, ry, rr, -Math.PI / 2, -Math.PI / 2 + Math.PI * 2 * (d.getSeconds() + d.getMilliseconds() / 1000) / 60); g.stroke();
      break;
    }
    case 'globe': {
      const rr = Math.min(iw, ih - 30) / 2 - 4, gx = x + w / 2, gy = iy + rr + 4, a = 0.45 * t;
      g.strokeStyle = rgba(c, 0.35); g.lineWidth = 1;
      g.beginPath(); g.arc(gx, gy, rr, 0, Math.PI * 2); g.stroke();
      for (let m = 0; m < 6; m++) {
        const ph = a + m * Math.PI / 6, ex = Math.abs(Math.cos(ph)) * rr;
        g.beginPath(); g.ellipse(gx, gy, ex, rr, 0, 0, Math.PI * 2); g.stroke();
      }
      for (let l = -2; l <= 2; l++) { const ly = gy + l * rr / 3, lw = Math.sqrt(Math.max(0, rr * rr - (l * rr / 3) ** 2)); g.beginPath(); g.ellipse(gx, ly, lw, lw * 0.12, 0, 0, Math.PI * 2); g.stroke(); }
      g.fillStyle = rgba(BG_AMBER, 0.9);
      for (let n = 0; n < 6; n++) {
        const lon = a + n * 1.1, lat = Math.sin(n * 2.3) * 0.9;
        if (Math.cos(lon) < 0) continue;
        g.beginPath(); g.arc(gx + Math.sin(lon) * Math.cos(lat) * rr, gy - Math.sin(lat) * rr, 2.2, 0, Math.PI * 2); g.fill();
      }
      text('NODES  ' + (1 + (DEV.phones || []).length) + ' ONLINE', ix, y + h - 28);
      text('LINK  SECURE', ix, y + h - 15);
      break;
    }
    case 'phone': {
      const ph = (DEV.phones || [])[0];
      if (!ph) { text('NO DEVICE LINKED', ix, iy + 4, BG_AMBER); text('OPEN THE BRIDGE APP', ix, iy + 20); break; }
      text(String(ph.label || ph.id || '').slice(0, 24).toUpperCase(), ix, iy + 2, c, 0.95, 12);
      text('LINK  ' + phoneLink(ph.id), ix, iy + 20);
      bar('BATTERY', ph.battery == null ? null : Number(ph.battery), iy + 40);
      break;
    }
    case 'radar': {
      const rr = Math.min(iw, ih - 16) / 2 - 2, rx = x + w / 2, ry = iy + rr + 2, sweep = (1.2 * t) % (Math.PI * 2);
      g.strokeStyle = rgba(c, 0.3); g.lineWidth = 1;
      for (let k = 1; k <= 3; k++) { g.beginPath(); g.arc(rx, ry, rr * k / 3, 0, Math.PI * 2); g.stroke(); }
      if (HOLO.mode === 'full') {
        for (let k = 0; k < 12; k++) {
          g.fillStyle = rgba(c, 0.22 * (1 - k / 12));
          g.beginPath(); g.moveTo(rx, ry); g.arc(rx, ry, rr, sweep - (k + 1) * 0.06, sweep - k * 0.06); g.closePath(); g.fill();
        }
      }
      g.strokeStyle = rgba(c, 0.9); g.beginPath(); g.moveTo(rx, ry); g.lineTo(rx + rr * Math.cos(sweep), ry + rr * Math.sin(sweep)); g.stroke();
      for (let b = 0; b < 5; b++) {
        const ba = b * 1.37 + 0.4, br = rr * (0.3 + 0.13 * b);
        const since = ((sweep - ba) % (Math.PI * 2) + Math.PI * 2) % (Math.PI * 2);
        const lit = Math.max(0, 1 - since / 2.4);
        g.fillStyle = rgba(BG_AMBER, 0.15 + 0.85 * lit);
        g.beginPath(); g.arc(rx + br * Math.cos(ba), ry + br * Math.sin(ba), 2.5, 0, Math.PI * 2); g.fill();
      }
      text('SCAN  ACTIVE', ix, y + h - 15);
      break;
    }
    case 'system': {
      bar('CPU', pc.cpu == null ? null : Number(pc.cpu), iy);
      bar('MEMORY', pc.ram == null ? null : Number(pc.ram), iy + 24);
      bar('VOICE', hist.length ? 100 * hist[hist.length - 1] : 0, iy + 48);
      text('PHONES  ' + (DEV.phones || []).length + ' LINKED', ix, iy + 74);
      const up = Math.floor((now - BACKDROP.t0) / 1000);
      text('UPTIME  ' + pad2(Math.floor(up / 3600)) + ':' + pad2(Math.floor(up / 60) % 60) + ':' + pad2(up % 60), ix, iy + 90);
      break;
    }
    case 'spectrum': {
      let vals = headState === 'speak' && HOLO.vl >= 0 ? voiceBands(32) : null;
      if (!vals) {
        const last = hist.slice(-32);
        while (last.length < 32) last.unshift(0);
        vals = last.map((v, i) => Math.max(v, 0.03 + 0.025 * Math.sin(0.004 * now + 0.7 * i)));
      }
      const bw = iw / 32, bh = ih - 18;
      vals.forEach((v, i) => {
        g.fillStyle = rgba(v > 0.85 ? BG_AMBER : c, 0.8);
        g.fillRect(ix + i * bw + 0.5, iy + bh - bh * Math.min(1, v), bw - 1.5, bh * Math.min(1, v));
      });
      text('PEAK  ' + Math.round(100 * Math.max(...vals)) + '%', ix, y + h - 15);
      break;
    }
    case 'network': {
      const last = NETLAT.length ? NETLAT[NETLAT.length - 1] : null;
      text('LATENCY  ' + (last == null ? '--' : last + ' ms'), ix, iy);
      text(last == null ? 'WAITING' : last < 250 ? 'LINK  STABLE' : 'LINK  SLOW', ix, iy + 14, last != null && last >= 250 ? BG_AMBER : c);
      chart(NETLAT.slice(), 50, ix, iy + 32, iw, ih - 36, c);
      break;
    }
    case 'log': {
      const rows = HUD_LOG.slice(-4).reverse();
      if (!rows.length) { text('NO COMMANDS YET', ix, iy + 4, c, 0.6); break; }
      g.font = '10px "Share Tech Mono", monospace';
      rows.forEach((r, i) => {
        const d = new Date(r.t);
        let s = String(r.s).replace(/\s+/g, ' ').trim();
        const room = iw - 44;
        if (g.measureText(s).width > room) {
          while (s.length && g.measureText(s + '...').width > room) s = s.slice(0, -1);
          s += '...';
        }
        text(pad2(d.getHours()) + ':' + pad2(d.getMinutes()), ix, iy + i * 22, BG_AMBER, 0.8);
        text(s, ix + 42, iy + i * 22, c, i ? 0.6 : 0.9);
      });
      break;
    }
    case 'world': {
      if (!slow.world) { text('SYNCING', ix, iy + 4); break; }
      slow.world.forEach(([name, hm], i) => { text(name, ix, iy + i * 17); text(hm, ix + iw, iy + i * 17, c, 0.95, 10, 'right'); });
      break;
    }
    case 'cal': {
      const [yy, mm, dd] = slow.day || [new Date().getFullYear(), new Date().getMonth(), new Date().getDate()];
      text(MONTHS[mm] + ' ' + yy, ix, iy);
      const cw = iw / 7, first = new Date(yy, mm, 1).getDay(), days = new Date(yy, mm + 1, 0).getDate();
      'SMTWTFS'.split('').forEach((l, i) => text(l, ix + cw * i + cw / 2, iy + 15, c, 0.5, 9, 'center'));
      for (let day = 1; day <= days; day++) {
        const cell = first + day - 1, cx0 = ix + cw * (cell % 7), cy0 = iy + 28 + 15 * Math.floor(cell / 7);
        if (day === dd) { g.strokeStyle = rgba(BG_AMBER, 0.95); g.strokeRect(cx0 + 1.5, cy0 - 1.5, cw - 3, 13); }
        text(String(day), cx0 + cw / 2, cy0, day === dd ? BG_AMBER : c, day === dd ? 1 : 0.7, 9, 'center');
      }
      break;
    }
    case 'core': {
      const cpu = pc.cpu == null ? 0 : Math.max(0, Math.min(100, Number(pc.cpu)));
      const rr = Math.min(iw, ih - 14) / 2 - 4, gx = x + w / 2, gy = iy + rr + 4;
      const a0 = Math.PI * 0.75, span = Math.PI * 1.5;
      g.lineWidth = 5;
      g.strokeStyle = rgba(c, 0.15); g.beginPath(); g.arc(gx, gy, rr, a0, a0 + span); g.stroke();
      g.strokeStyle = rgba(cpu > 85 ? BG_RED : c, 0.9); g.beginPath(); g.arc(gx, gy, rr, a0, a0 + span * cpu / 100); g.stroke();
      g.lineWidth = 1.2; g.strokeStyle = rgba(c, 0.5);
      const spin = (0.6 + cpu / 60) * t;
      for (let k = 0; k < 6; k++) { const a = spin + k * Math.PI / 3; g.beginPath(); g.arc(gx, gy, rr * 0.7, a, a + 0.6); g.stroke(); }
      text(Math.round(cpu) + '%', gx, gy - 8, cpu > 85 ? BG_RED : c, 0.95, 14, 'center');
      text('CPU LOAD', gx, y + h - 15, c, 0.7, 10, 'center');
      break;
    }
    case 'storage': {
      bar('DRIVE C:', slow.disk, iy + 2);
      text('FREE  ' + (slow.free == null || !isFinite(slow.free) ? '--' : slow.free.toFixed(1) + ' GB'), ix, iy + 32);
      break;
    }
    case 'feed': {
      const lines = BACKDROP.feed;
      lines.forEach((l, i) => text(l, ix, iy + i * 15, i === lines.length - 1 ? BG_AMBER : c, i === lines.length - 1 ? 0.95 : 0.6));
      break;
    }
    case 'assist': {
      (slow.assist || []).forEach(([k, v], i) => { text(k, ix, iy + i * 17, c, 0.55); text(v, ix + iw, iy + i * 17, c, 0.95, 10, 'right'); });
      break;
    }
    case 'traffic': {
      if (slow.rx == null && slow.tx == null) { text('WAITING', ix, iy); break; }
      text('DOWN  ' + fmtRate(slow.rx), ix, iy); text('UP  ' + fmtRate(slow.tx), ix + iw, iy, BG_AMBER, 0.85, 10, 'right');
      chart(slow.rxRates || [], 1024, ix, iy + 18, iw, (ih - 22) / 2 - 2, c);
      chart(slow.txRates || [], 1024, ix, iy + 18 + (ih - 22) / 2, iw, (ih - 22) / 2 - 2, BG_AMBER);
      break;
    }
    case 'devices': {
      const phones = slow.phones || [];
      if (!phones.length) { text('NO PHONES LINKED', ix, iy + 4, c, 0.6); text('PC  ONLINE', ix, iy + 20); break; }
      phones.forEach((ph, i) => {
        const ty = iy + i * 22;
        text(ph.label.toUpperCase(), ix, ty); text(ph.batt == null ? '--' : Math.round(ph.batt) + '%', ix + iw, ty, c, 0.85, 10, 'right');
        g.fillStyle = rgba(c, 0.15); g.fillRect(ix, ty + 13, iw, 3);
        g.fillStyle = rgba(ph.batt != null && ph.batt < 20 ? BG_RED : c, 0.85); g.fillRect(ix, ty + 13, iw * Math.max(0, Math.min(100, ph.batt || 0)) / 100, 3);
      });
      break;
    }
    case 'lock': {
      const rr = Math.min(iw, ih - 16) / 2 - 2, rx = x + w / 2, ry = iy + rr + 2;
      const breathe = 0.78 + 0.12 * Math.sin(1.6 * t), a = 0.8 * t;
      g.strokeStyle = rgba(c, 0.35); g.lineWidth = 1;
      g.beginPath(); g.moveTo(rx - rr, ry); g.lineTo(rx + rr, ry); g.moveTo(rx, ry - rr); g.lineTo(rx, ry + rr); g.stroke();
      g.beginPath(); g.arc(rx, ry, rr * 0.3, 0, Math.PI * 2); g.stroke();
      g.strokeStyle = rgba(BG_AMBER, 0.9); g.lineWidth = 2;
      for (let k = 0; k < 4; k++) { const s = a + k * Math.PI / 2; g.beginPath(); g.arc(rx, ry, rr * breathe, s, s + 0.8); g.stroke(); }
      text('OPTICS  ONLINE', ix, y + h - 15);
      break;
    }
    default: break;
  }
}
