// The moving middle of the page: the 3-D head (WebGL through SwiftShader), the hologram and the
// backdrop, and the two assets made for them (the head model and the theme music).
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launch, booted, until, screenshot, sleep } from './support.mjs';

// Frame counts of the three loops.
const frames = (page) => page.evaluate(() => ({
  head: HEAD.loop ? HEAD.loop.frames : 0, holo: HOLOHUD.loop.frames, bg: BACKDROP.loop.frames,
}));
// Waits until every loop named has drawn `n` more frames.
async function advances(page, names, n = 2) {
  const start = await frames(page);
  await until(async () => {
    const now = await frames(page);
    return names.every((k) => now[k] >= start[k] + n);
  }, 'frames of ' + names.join(', '), 20000);
}

describe('backdrop, hologram and 3-D head', () => {
  let srv, browser, page;
  before(async () => { srv = await startServer(); browser = await launch({ webgl: true }); });
  after(async () => { await extra?.close(); await browser?.close(); await srv?.stop(); });
  // `prep` (routes, scripts that run before the page's own) gets a fresh tab, closed by `done`.
  let extra = null;
  const open = async (prep) => {
    if (extra) { await extra.close(); extra = null; }
    if (prep) { page = extra = await browser.context.newPage(); await prep(page); }
    else page = browser.context.pages()[0];
    await page.bringToFront();  // a tab behind another counts as hidden
    await page.goto(srv.pageUrl);
    await booted(page);
    return page;
  };

  test('the head model is served as a glTF binary and loads whole; the theme decodes to 60 s of stereo', async () => {
    const r = await srv.get('/models/helmet.glb');
    assert.equal(r.status, 200);
    assert.equal(r.headers.get('content-type'), 'model/gltf-binary');
    await open();
    await until(() => page.evaluate(() => HEAD.loaded || HEAD.failed), 'the model', 20000);
    assert.equal(await page.evaluate(() => HEAD.failed), false);
    assert.notEqual(await page.textContent('#said'), '3D model load fail');
    const model = await page.evaluate(() => new Promise((resolve, reject) => new THREE.GLTFLoader().load('/models/helmet.glb', (g) => {
      const meshes = [];
      g.scene.traverse((o) => { if (o.isMesh) meshes.push(o); });
      const m = meshes[0].material;
      const size = new THREE.Box3().setFromObject(g.scene).getSize(new THREE.Vector3());
      resolve({
        meshes: meshes.length, type: m.type,
        maps: ['map', 'metalnessMap', 'roughnessMap', 'normalMap', 'aoMap', 'emissiveMap'].filter((k) => m[k]),
        images: new Set(['map', 'metalnessMap', 'normalMap', 'aoMap', 'emissiveMap'].map((k) => m[k] && m[k].image)).size,
        // a helmet is about as wide and deep as it is tall
        ratio: [size.x / size.y, size.z / size.y],
      });
    }, undefined, reject)));
    assert.equal(model.meshes, 1);
    assert.equal(model.type, 'MeshStandardMaterial');
    assert.deepEqual(model.maps, ['map', 'metalnessMap', 'roughnessMap', 'normalMap', 'aoMap', 'emissiveMap']);
    assert.equal(model.images, 5);
    for (const r of model.ratio) assert.ok(r > 0.8 && r < 1.2, 'proportions ' + model.ratio);

    const theme = await page.evaluate(async () => {
      const bytes = await (await fetch('/sounds/vantorix_theme.ogg')).arrayBuffer();
      const b = await new OfflineAudioContext(2, 48000, 48000).decodeAudioData(bytes);
      let peak = 0;
      for (let c = 0; c < 2; c++) { const d = b.getChannelData(c); for (let i = 0; i < d.length; i += 11) peak = Math.max(peak, Math.abs(d[i])); }
      return { seconds: b.duration, channels: b.numberOfChannels, rate: b.sampleRate, peak };
    });
    assert.deepEqual({ ...theme, peak: undefined }, { seconds: 60, channels: 2, rate: 48000, peak: undefined });
    assert.ok(theme.peak > 0.3 && theme.peak <= 1, 'audible and not clipped: ' + theme.peak);

    await advances(page, ['head', 'holo', 'bg']);
    await screenshot(page, 'head-holo-view');
    await page.evaluate(() => holoViewSet(false));
    await sleep(300);
    await advances(page, ['head', 'holo', 'bg']);
    await screenshot(page, 'head-idle');
  });

  test('the mouth rests in idle and moves by timers in the other states; the hologram follows the state', async () => {
    await open();
    await advances(page, ['head']);
    // 12 frames of bar heights in one state, without any voice playing
    const sample = (state) => page.evaluate(async (st) => {
      const seen = [];
      let last = HEAD.loop.frames;
      while (seen.length < 12) {
        setState(st);  // held: the live client may set its own state meanwhile
        await new Promise((r) => requestAnimationFrame(r));
        if (HEAD.loop.frames !== last) { last = HEAD.loop.frames; seen.push(HEAD.mouth.slice()); }
      }
      return { tallest: Math.max(...seen.flat()), lowest: Math.min(...seen.flat()), vl: HOLO.vl, look: HOLOHUD.look, bands: HOLOHUD.bands.filter((v) => v > 0).length };
    }, state);
    const idle = await sample('idle');
    assert.equal(idle.tallest, 0.024);
    assert.equal(idle.lowest, 0.024);
    const listen = await sample('listen'), think = await sample('think'), speak = await sample('speak');
    for (const [name, s] of [['listen', listen], ['think', think], ['speak', speak]]) {
      assert.ok(s.tallest > 0.03, name + ' moves: ' + s.tallest);
      assert.ok(s.lowest >= 0.024, name + ' never below the rest height');
    }
    assert.ok(speak.tallest > listen.tallest && listen.tallest > think.tallest, 'speak opens widest, then listen, then think');
    assert.equal(speak.vl, -1, 'no voice level without an analyser');

    // the hologram: spin speeds by state; the thinking ring runs a bright arc of 18 % of the ring
    assert.equal(think.look.reactor, 2.4);
    assert.equal(think.bands, 9);
    assert.equal(idle.bands, 0);
    assert.ok(speak.bands > 30, 'speaking without a level ripples the whole ring');
    await page.evaluate(() => setState('idle'));
  });

  test('the mouth follows the spoken voice through the analyser', async () => {
    await open();
    // the level of every head frame while the clip plays three times over
    const levels = await page.evaluate(async () => {
      const seen = [];
      let end = false;
      (async () => {
        for (let i = 0; i < 3; i++) await playServerVoice('/api/say?text=' + encodeURIComponent('Audio check.'), false, false);
      })().finally(() => { end = true; });
      setState('speak');
      let last = HEAD.loop.frames;
      const stop = performance.now() + 15000;
      while (!end && performance.now() < stop) {
        await new Promise((r) => requestAnimationFrame(r));
        if (HEAD.loop.frames !== last) { last = HEAD.loop.frames; seen.push(HOLO.vl); }
      }
      setState('idle');
      return seen;
    });
    assert.ok(levels.filter((v) => v > 0).length >= 2, 'voice levels while the audio plays: ' + levels.slice(0, 20));
    assert.equal(await page.evaluate(() => VOICE.level()), -1, 'the meter is detached when the voice ends');
  });

  test('a hidden page draws nothing; shown again, all three draw', async () => {
    await open();
    await advances(page, ['head', 'holo', 'bg']);
    const setHidden = (h) => page.evaluate((hidden) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
      document.dispatchEvent(new Event('visibilitychange'));
    }, h);
    await setHidden(true);
    await sleep(100);
    const a = await frames(page);
    const runs = await page.evaluate(() => SCENE.runs);
    await sleep(900);
    assert.deepEqual(await frames(page), a);
    // the clock naps instead of asking for every animation frame
    assert.ok((await page.evaluate(() => SCENE.runs)) - runs <= 6, 'animation frames while hidden');
    await setHidden(false);
    await advances(page, ['head', 'holo', 'bg']);
  });

  test('hologram modes: stored "OFF" stops the hologram and backdrop; slow frames fall back to lite and recover', async () => {
    await open(async (p) => p.addInitScript(() => { if (!window.name) { window.name = 'once'; localStorage.setItem('vantorix.holo', 'OFF'); } }));
    try { await holoModes(); } finally { await page.evaluate(() => localStorage.removeItem('vantorix.holo')); }
  });
  // (the tabs share local storage: the stored mode must not outlive the test)
  const holoModes = async () => {
    assert.equal(await page.evaluate(() => HOLO.mode), 'off');
    await advances(page, ['head']);
    const a = await frames(page);
    await sleep(700);
    const b = await frames(page);
    assert.equal(b.holo, a.holo);
    assert.equal(b.bg, a.bg);
    await until(() => page.evaluate(() => HEAD.camZ < 3.5), 'the camera closer', 10000);

    assert.equal(await page.evaluate(() => vantorixHolo('nonsense')), 'full');
    assert.equal(await page.evaluate(() => localStorage.getItem('vantorix.holo')), 'full');
    await advances(page, ['holo', 'bg']);

    // measurements fed in one go, so that the page's own watch cannot come between them
    const watch = (start, means) => page.evaluate(([st, ms]) => {
      // as on a PC with a graphics card: this browser draws WebGL on the processor, which holds lite
      HOLO.soft = false;
      if (st === 'chosen lite') vantorixHolo('lite'); else { HOLO.mode = 'full'; HOLO.auto = false; HOLO.good = 0; }
      return ms.map((m) => { holoQuality(m); return HOLO.mode + (HOLO.auto ? '*' : '') + ' ' + HOLO.fps; });
    }, [start, means]);
    // a middling measurement breaks the run of healthy ones
    assert.deepEqual(await watch('full', [60, 20, 20, 40, 20, 20, 20]),
      ['lite* 17', 'lite* 50', 'lite* 50', 'lite* 25', 'lite* 50', 'lite* 50', 'full 50']);
    const lines = await page.evaluate(() => __consoleLines);
    assert.ok(lines.includes('hologram: slow frames (17 fps) -- switched to lite'));
    assert.ok(lines.includes('hologram: frames healthy again -- back to full'));
    assert.equal(await page.evaluate(() => localStorage.getItem('vantorix.holo')), 'full', 'the automatic switch is not stored');
    assert.deepEqual(await watch('chosen lite', [20, 20, 20, 20]), ['lite 50', 'lite 50', 'lite 50', 'lite 50'], 'a chosen lite stays');
    await page.evaluate(() => vantorixHolo('full'));
    await until(() => page.evaluate(() => HEAD.camZ > 4.5), 'the camera back', 10000);
  };

  test('without a graphics card the helmet holds still at rest: the face is drawn over one drawing of it, which looks as a whole frame', async () => {
    await open();
    await until(() => page.evaluate(() => HEAD.loaded && HOLO.soft), 'the head, drawn on the processor', 20000);
    // head frames at rest (a blink may come among them), then while speaking
    const sample = (state) => page.evaluate(async (st) => {
      const frame = () => new Promise((r) => requestAnimationFrame(r));
      const end = performance.now() + 15000;
      setState(st);
      if (st === 'idle') while (helmetMoves(performance.now()) && performance.now() < end) await frame();
      const w0 = HEAD.wholes, f0 = HEAD.loop.frames;
      while (HEAD.loop.frames < f0 + 5 && performance.now() < end) await frame();
      return { frames: HEAD.loop.frames - f0, wholes: HEAD.wholes - w0, resting: !helmetMoves(performance.now()) };
    }, state);
    const rest = await sample('idle');
    assert.ok(rest.resting && rest.frames >= 5, JSON.stringify(rest));
    assert.ok(rest.wholes <= 1, 'the helmet drawn ' + rest.wholes + ' times in ' + rest.frames + ' frames at rest');
    // one pose drawn both ways, in one task so that no frame comes between
    const look = await page.evaluate(() => {
      const cv = document.getElementById('face3d');
      const gl = cv.getContext('webgl2') || cv.getContext('webgl');
      const grab = () => {
        const px = new Uint8Array(gl.drawingBufferWidth * gl.drawingBufferHeight * 4);
        gl.readPixels(0, 0, gl.drawingBufferWidth, gl.drawingBufferHeight, gl.RGBA, gl.UNSIGNED_BYTE, px);
        return px;
      };
      HEAD.paint(true);
      const whole = grab();
      HEAD.paint(false);
      const still = grab();
      let differ = 0, lit = 0;
      for (let i = 0; i < whole.length; i++) { if (whole[i] !== still[i]) differ++; if (whole[i] > 8) lit++; }
      return { differ, lit: lit / whole.length };
    });
    assert.ok(look.lit > 0.05, 'the helmet is drawn: ' + look.lit);
    assert.equal(look.differ, 0, 'bytes that differ between the whole frame and the still one');
    const speak = await sample('speak');
    assert.equal(speak.wholes, speak.frames, 'speaking, every frame draws the helmet');
    await page.evaluate(() => setState('idle'));
  });

  test('frames that hold the page up switch the hologram from full to lite', async () => {
    await open();
    await page.evaluate(() => { HOLO.soft = false; HOLO.mode = 'full'; HOLO.auto = false; sceneWake(); });
    // every frame of the hologram takes 80 ms of the page's thread
    await page.evaluate(() => {
      const f = HOLOHUD.loop.frame;
      HOLOHUD.loop.frame = (dt, now) => { const end = performance.now() + 80; while (performance.now() < end); f(dt, now); };
    });
    await until(() => page.evaluate(() => HOLO.mode === 'lite' && HOLO.auto), 'the switch to lite', 20000);
    assert.ok((await page.evaluate(() => __consoleLines)).some((l) => /^hologram: slow frames \(\d+ fps\) -- switched to lite$/.test(l)));
    assert.ok((await page.evaluate(() => HOLO.fps)) <= 12, 'measured ' + (await page.evaluate(() => HOLO.fps)) + ' fps');
  });

  test('a missing model shows "3D model load fail" and the hologram and backdrop keep running', async () => {
    await open(async (p) => {
      await p.route('**/models/helmet.glb', (r) => r.fulfill({ status: 404, body: '' }));
      await p.addInitScript(() => {
        window.__said = [];
        new MutationObserver(() => { const el = document.getElementById('said'); if (el) window.__said.push(el.textContent); })
          .observe(document, { childList: true, characterData: true, subtree: true });
      });
    });
    await until(() => page.evaluate(() => HEAD.failed), 'the load failure', 20000);
    assert.ok((await page.evaluate(() => window.__said)).includes('3D model load fail'));
    // written under the boot overlay, it is still there for the user 4 s after the overlay went,
    // although the live session has started listening meanwhile
    const readyAt = Date.now();
    while (Date.now() - readyAt < 4200) {
      assert.equal(await page.textContent('#said'), '3D model load fail', (Date.now() - readyAt) + ' ms after the boot');
      await sleep(200);
    }
    assert.ok(await page.evaluate(() => MODE === 'live'));
    assert.ok((await page.evaluate(() => __consoleLines)).some((l) => l.startsWith('glb error')));
    await advances(page, ['head', 'holo', 'bg']);
    await screenshot(page, 'head-missing-model');
  });

  test('without WebGL the head is left out and the rest of the page runs', async () => {
    const errors = [];
    await open(async (p) => {
      p.on('pageerror', (e) => errors.push(String(e)));
      await p.addInitScript(() => {
        const get = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (kind, ...rest) { return /webgl/i.test(kind) ? null : get.call(this, kind, ...rest); };
      });
    });
    assert.equal(await page.evaluate(() => HEAD.on), false);
    assert.ok((await page.evaluate(() => __consoleLines)).some((l) => l.startsWith('3D head off (no WebGL):')));
    await advances(page, ['holo', 'bg']);
    await page.evaluate(() => setState('think'));
    await advances(page, ['holo']);
    assert.deepEqual(errors, []);
  });

  test('backdrop panels fit the free width beside the head; a narrow window keeps only traces, streams and readouts', async () => {
    await open();
    const kinds = () => page.evaluate(() => BACKDROP.layout.map((p) => p.side + ' ' + p.col + ' ' + p.kind));
    const relayout = async (size, holo) => {
      await page.setViewportSize(size);
      await page.evaluate((h) => holoViewSet(h), holo);
      await until(async () => page.evaluate((w) => innerWidth === w &&
        JSON.stringify(bgLayout(bgGeometry()).panels) === JSON.stringify(BACKDROP.layout), size.width), 'the new layout', 5000);
    };
    // wide, holo view: both columns each side; the outer ones only as far as the height allows
    await relayout({ width: 1920, height: 1080 }, true);
    const wide = await kinds();
    assert.ok(wide.includes('left outer world') && wide.includes('right outer lock'), wide.join(', '));
    assert.ok(wide.includes('left inner radar') && wide.includes('right inner log'));
    const p = await page.evaluate(() => BACKDROP.layout.find((x) => x.kind === 'clock'));
    assert.equal(p.w, 240);
    await screenshot(page, 'backdrop-wide');
    // the side column and dock leave less than 170 px beside the head
    await relayout({ width: 1000, height: 760 }, false);
    assert.deepEqual(await kinds(), []);
    assert.ok((await page.evaluate(() => BACKDROP.streams.length)) > 0);
    await advances(page, ['bg']);
    await screenshot(page, 'backdrop-narrow');
    await page.setViewportSize({ width: 1440, height: 900 });
  });

  test('backdrop figures: link kinds, traffic rates and the assistant panel', async () => {
    // One devices answer, then none (the page keeps what it has), so that the counters below
    // have one writer.
    const dev = { phones: [{ id: 'br-1', label: 'A very long phone label here', battery: 12 }],
      pcs: [{ id: 'this', cpu: 91, ram: 40, disk: 55, disk_free_gb: 120.44, net_rx: 0, net_tx: 0 }],
      target: { phone: ['br-1', 'p2'], pc: '' }, focus: '' };
    let answered = false;
    await open(async (p) => p.route('**/api/devices', (r) => {
      if (answered) return r.fulfill({ status: 404, body: '' });
      answered = true;
      return r.fulfill({ contentType: 'application/json', body: JSON.stringify(dev) });
    }));
    const kinds = await page.evaluate(() => ['br-7', 'a:5555', '192.168.1.9:5555', 'adb-xyz', 'r58_adb_tls', 'R58M123', ':odd'].map(phoneLink));
    assert.deepEqual(kinds, ['BRIDGE', 'WIFI ADB', 'WIFI ADB', 'WIFI ADB', 'WIFI ADB', 'USB', 'USB']);
    assert.deepEqual(await page.evaluate(() => [null, 0, 1023.4, 1024, 1536, 1048575, 1048576, 5 * 1048576].map(fmtRate)),
      ['--', '0 B/s', '1023 B/s', '1.0 KB/s', '1.5 KB/s', '1024.0 KB/s', '1.0 MB/s', '5.0 MB/s']);
    await until(() => page.evaluate(() => DEV.pcs.length === 1), 'the devices');
    // The PC's counters step every 4 s by 8192 and 400 bytes: a rate is the step over the time
    // since the last change, not over the 1 s refresh.
    await page.evaluate(() => {
      const start = Date.now();
      window.__grow = setInterval(() => { const s = 4 * Math.floor((Date.now() - start) / 4000); DEV.pcs[0].net_rx = 2048 * s; DEV.pcs[0].net_tx = 100 * s; }, 100);
    });
    const slow = await until(() => page.evaluate(() => (BACKDROP.slow && BACKDROP.slow.rxRates.length >= 2 ? BACKDROP.slow : null)), 'two rates', 30000);
    await page.evaluate(() => clearInterval(window.__grow));
    // A change is seen at the next refresh, which a busy page can hold up by a second or two: the
    // time between two changes seen is 4 s give or take that, far from the 1 s of the refresh.
    assert.ok(slow.rx > 1000 && slow.rx < 3500, 'rate ' + slow.rx);
    assert.ok(slow.tx > 45 && slow.tx < 175, 'rate ' + slow.tx);
    assert.deepEqual(slow.assist.slice(2), [['FOCUS', 'PC'], ['TARGET', '2 PHONES']]);
    assert.deepEqual(slow.phones, [{ label: 'A very long phone', batt: 12 }]);
    assert.equal(slow.free, 120.44);
  });
});
