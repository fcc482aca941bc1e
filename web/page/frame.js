/* ================= frame: boot, holo view, subtitles, clock ================= */
function holoViewOn() { return document.body.classList.contains('holoview'); }
function holoViewSet(on) {
  document.body.classList.toggle('holoview', !!on);
  $('hvBtn').classList.toggle('on', !!on);
  setTimeout(() => window.dispatchEvent(new Event('resize')), 60);
}
function holoSubText(text) {
  const t = String(text == null ? '' : text).replace(/\s+/g, ' ').trim();
  return t.length > 220 ? t.slice(0, 217) + '...' : t;
}
const SUB_TIMERS = {};
function holoSub(role, text) {
  if (!holoViewOn()) return;
  const id = role === 'you' ? 'subYou' : 'subBot';
  const el = $(id);
  el.textContent = holoSubText(text);
  el.classList.add('show');
  clearTimeout(SUB_TIMERS[id]);
  SUB_TIMERS[id] = setTimeout(() => el.classList.remove('show'), 9000);
}
function clock() { $('clock').textContent = new Date().toLocaleTimeString(); }

const pad2 = (n) => String(n).padStart(2, '0');
const hms = (d) => pad2(d.getHours()) + ':' + pad2(d.getMinutes()) + ':' + pad2(d.getSeconds());
const hex4 = () => Math.floor(Math.random() * 65536).toString(16).toUpperCase().padStart(4, '0');

function bootFx(reduced) {
  const t0 = performance.now();
  const cv = $('bootfx');
  const g = cv.getContext('2d');
  const W = innerWidth, H = innerHeight, big = Math.max(W, H);
  cv.width = W; cv.height = H;
  const cx = W / 2, cy = H * 0.44;
  const dots = reduced ? [] : Array.from({ length: 120 }, () => ({
    a: Math.random() * Math.PI * 2, r0: (0.45 + 0.4 * Math.random()) * big, sp: 0.6 + 1.2 * Math.random(),
    size: 0.6 + 1.8 * Math.random(), amber: Math.random() < 0.18,
  }));
  let codeAt = -1;
  const frame = () => {
    const e = performance.now() - t0;
    const u = Math.min(1, e / 2700);
    $('bootpct').textContent = Math.round(100 * (1 - Math.pow(1 - u, 2.2))) + '%';
    $('bootclock').textContent = hms(new Date());
    if (codeAt < 0 || e - codeAt >= 110) { codeAt = e; $('bootcode').textContent = '0x' + hex4() + ' ' + hex4(); }
    g.clearRect(0, 0, W, H);
    if (document.body.classList.contains('ready') || e > 4400) { g.clearRect(0, 0, W, H); return; }
    for (const d of dots) {
      d.a += 0.004 * d.sp;
      const ring = 110 + 8 * d.size;
      let r, op;
      if (e < 1650) {
        const k = Math.min(1, e / (1500 / (0.8 * d.sp)));
        r = d.r0 + (ring - d.r0) * (1 - Math.pow(1 - k, 3));
        op = Math.min(1, e / 500);
      } else {
        const n = (e - 1650) / 900;
        r = ring + n * n * 0.7 * big * d.sp;
        op = Math.max(0, 1 - n);
      }
      g.globalAlpha = op;
      g.fillStyle = d.amber ? '#ffb020' : '#22e3ff';
      g.beginPath(); g.arc(cx + Math.cos(d.a) * r, cy + Math.sin(d.a) * r, d.size, 0, Math.PI * 2); g.fill();
    }
    g.globalAlpha = 1;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

const BOOT_WORD = 'VANTORIX';
const SCRAMBLE = 'ABCDEFGHKMNPRSTVXZ0123456789#$%&*<>/';
const BOOT_LINES = ['INITIALISING CORE', 'SYNCING MEMORY VECTORS', 'ROUTING AUDIO PIPELINE', 'LINKING DEVICES', 'CALIBRATING VOICE', 'SYSTEMS NOMINAL'];
function boot() {
  // after the first frame: making the audio output can hold the page up for half a second
  requestAnimationFrame(() => setTimeout(() => { try { if (SFX.enabled()) THEME.start(MODE !== 'live' && BGM.wanted()); } catch (e) {} }, 0));
  const word = $('word');
  word.textContent = '';
  const cells = [];
  [...BOOT_WORD].forEach((ch, i) => {
    if (i) { const s = document.createElement('span'); s.className = 'sep'; s.textContent = '·'; word.appendChild(s); }
    const c = document.createElement('span');
    c.className = 'cell';
    c.textContent = REDUCED ? ch : '\u00a0';
    if (REDUCED && i === BOOT_WORD.length - 1) c.classList.add('x');
    word.appendChild(c);
    cells.push(c);
  });
  if (!REDUCED) {
    cells.forEach((c, i) => {
      setTimeout(() => {
        let k = 0;
        const t = setInterval(() => {
          if (k < 7) { c.textContent = SCRAMBLE[Math.floor(Math.random() * SCRAMBLE.length)]; k++; return; }
          clearInterval(t);
          c.textContent = BOOT_WORD[i];
          if (i === BOOT_WORD.length - 1) c.classList.add('x');
          c.classList.add('in');
        }, 42);
      }, 700 + 125 * i);
    });
  }
  const txt = $('boottxt');
  if (REDUCED) txt.textContent = 'SYSTEMS NOMINAL';
  else {
    BOOT_LINES.forEach((line, n) => setTimeout(() => {
      let k = 0;
      txt.textContent = '';
      const t = setInterval(() => {
        if (txt.dataset.line !== String(n)) { clearInterval(t); return; }
        k++;
        txt.textContent = line.slice(0, k);
        if (k >= line.length) clearInterval(t);
      }, 14);
      txt.dataset.line = String(n);
    }, 480 * n));
  }
  bootFx(REDUCED);
  // The overlay stays, up to BOOT_HOLD_MS longer, until the head has compiled its shaders under it:
  // compiled in the user's sight they would hold up the page for a second or more.
  const holdFrom = performance.now() + BOOT_MS;
  let warm = false;
  const end = () => {
    if (!HEAD.ready && performance.now() - holdFrom < BOOT_HOLD_MS) { setTimeout(end, 100); return; }
    if (!warm) { warm = true; sceneWarm(); setTimeout(end, 0); return; }
    document.body.classList.add('ready');
    // a busy machine may not have typed the last line out yet: it stands whole as the overlay goes
    if (!REDUCED) { txt.dataset.line = 'done'; txt.textContent = BOOT_LINES[BOOT_LINES.length - 1]; }
    // once faded out, the overlay leaves the page: its endless animations would still ask for frames
    setTimeout(() => document.body.classList.add('booted'), 1000);
    setState('idle');
    BOOTING = false;
    SCENE.from = performance.now() + SCENE_FADE_MS;
    if (MODE === 'live') LIVE.start();
    else {
      playRobotIntro().catch(() => {}).then(() => {
        try { if (BGM.wanted()) setTimeout(() => BGM.start(), 700); } catch (e) {}
      });
    }
    try { loadDevices(); } catch (e) {}
    setTimeout(initVoice, 600);
  };
  setTimeout(end, BOOT_MS);
}
