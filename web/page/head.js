/* ================= the 3-D head ================= */
// `mouth` holds the nine bar heights of the last frame; `loop` counts the frames drawn.
// `wholes`: frames that drew the helmet itself; `paint(whole)` draws the current pose.
const HEAD = { on: false, loaded: false, failed: false, loop: null, mouth: new Array(9).fill(0.024), glow: 0, eyeH: 0, camZ: 6,
  drawn: 'idle', livelyUntil: 0, blinkAt: Infinity, ready: false, model: null, wholes: 0, paint: null };
// Frames of the head a second: every animation frame while it speaks, laughs or moves to a new
// state; 30 at rest. Lite (and a head drawn without a graphics card) draws 15 and 2.
const HEAD_FPS = { full: [Infinity, 30], lite: [15, 2] };
const HEAD_LIVELY_MS = 1500;

// Whether WebGL draws on the processor: the renderer names a software rasteriser.
function softwareGl() {
  try {
    const gl = document.createElement('canvas').getContext('webgl');
    if (!gl) return false;
    const ext = gl.getExtension('WEBGL_debug_renderer_info');
    const name = String(gl.getParameter(ext ? ext.UNMASKED_RENDERER_WEBGL : gl.RENDERER)) + ' ' + String(gl.getParameter(gl.RENDERER));
    const lose = gl.getExtension('WEBGL_lose_context');
    if (lose) lose.loseContext();
    return /swiftshader|llvmpipe|softpipe|software|basic render/i.test(name);
  } catch (e) { return false; }
}
// Whether the head draws at the lower rates; there the helmet also holds still at rest.
const headSlow = () => HOLO.mode !== 'full' || HOLO.soft;
// The helmet itself (lights, skin, camera) moves: speaking, a new state, the camera easing.
function helmetMoves(now) {
  const state = knownState();
  return state === 'speak' || state !== HEAD.drawn || now < HEAD.livelyUntil || Math.abs(HEAD.camZ - (HOLO.mode === 'off' ? 3.4 : 6)) > 0.05;
}
// Calls `done` once the drawing asked of `gl` so far is finished, without waiting for it where
// the context has fences.
function glDone(gl, done) {
  let sync = null;
  try { if (gl.fenceSync) { sync = gl.fenceSync(gl.SYNC_GPU_COMMANDS_COMPLETE, 0); gl.flush(); } } catch (e) { sync = null; }
  if (!sync) {
    try { gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4)); } catch (e) {}
    done();
    return;
  }
  const poll = () => {
    let ready = true;
    try { ready = gl.getSyncParameter(sync, gl.SYNC_STATUS) === gl.SIGNALED; } catch (e) {}
    if (!ready) { setTimeout(poll, 50); return; }
    try { gl.deleteSync(sync); } catch (e) {}
    done();
  };
  setTimeout(poll, 50);
}
function headFps() {
  const now = performance.now();
  const lively = helmetMoves(now) || now < laughUntil || now >= HEAD.blinkAt - 100;
  const rates = headSlow() ? HEAD_FPS.lite : HEAD_FPS.full;
  return lively ? rates[0] : rates[1];
}

// Nine bar heights: eased toward the voice while its level and bands are known, else by timers.
function mouthHeights(out, state, t, level, bands, laughing) {
  const k = laughing ? 1.45 : 1;
  for (let i = 0; i < 9; i++) {
    const c = 1 - Math.abs(i - 4) / 4;
    if (level >= 0 && bands) {
      const target = 0.024 + k * level * (0.05 + 0.17 * c) * (0.35 + 0.65 * bands[i]);
      out[i] += (target - out[i]) * 0.5;
    } else {
      const kk = laughing ? 1.45 : ({ speak: 1, listen: 0.34, think: 0.2 }[state] || 0);
      let v = kk * (0.05 + 0.17 * c) * Math.abs(Math.sin(t * (7.5 + 0.63 * i) + 1.7 * i));
      if (state === 'speak') v *= 0.45 + 0.55 * Math.abs(Math.sin(2.7 * t + i));
      out[i] = 0.024 + v;
    }
  }
  return out;
}

function headGlow(state, t, level) {
  if (state === 'listen') return 0.6 + 0.4 * Math.abs(Math.sin(4 * t));
  if (state === 'think') return 0.5 + 0.5 * Math.abs(Math.sin(7 * t));
  if (state === 'speak') return level >= 0 ? 0.55 + 0.45 * level : 0.6 + 0.4 * Math.abs(Math.sin(9 * t));
  return 0.74 + 0.14 * Math.sin(1.1 * t);
}

// 128 x 128 sprite images, drawn once.
function spriteImage(kind) {
  const c = document.createElement('canvas');
  c.width = c.height = 128;
  const g = c.getContext('2d');
  const disc = (r, stops) => {
    const gr = g.createRadialGradient(64, 64, 0, 64, 64, r);
    stops.forEach(([at, col]) => gr.addColorStop(at, col));
    g.fillStyle = gr;
    g.fillRect(0, 0, 128, 128);
  };
  if (kind === 'socket') disc(64, [[0, 'rgba(0,0,0,.92)'], [0.55, 'rgba(0,0,0,.7)'], [1, 'rgba(0,0,0,0)']]);
  else if (kind === 'lens') {
    disc(58, [[0, '#fff'], [0.7, 'rgba(255,255,255,.95)'], [0.86, 'rgba(255,255,255,.5)'], [1, 'rgba(255,255,255,0)']]);
    // two rings and twelve spokes cut out of the disc, then a bright centre
    g.globalCompositeOperation = 'destination-out';
    g.strokeStyle = '#000';
    g.lineWidth = 4; g.beginPath(); g.arc(64, 64, 30, 0, Math.PI * 2); g.stroke();
    g.lineWidth = 3; g.beginPath(); g.arc(64, 64, 45, 0, Math.PI * 2); g.stroke();
    g.lineWidth = 2.2;
    for (let i = 0; i < 12; i++) {
      const a = i * Math.PI / 6;
      g.beginPath(); g.moveTo(64 + 15 * Math.cos(a), 64 + 15 * Math.sin(a)); g.lineTo(64 + 56 * Math.cos(a), 64 + 56 * Math.sin(a)); g.stroke();
    }
    g.globalCompositeOperation = 'source-over';
    const gr = g.createRadialGradient(64, 64, 0, 64, 64, 13);
    gr.addColorStop(0, '#fff'); gr.addColorStop(1, 'rgba(255,255,255,0)');
    g.fillStyle = gr; g.beginPath(); g.arc(64, 64, 13, 0, Math.PI * 2); g.fill();
  } else disc(64, [[0, 'rgba(255,255,255,1)'], [0.45, 'rgba(255,255,255,.75)'], [1, 'rgba(255,255,255,0)']]);
  const tex = new THREE.CanvasTexture(c);
  tex.encoding = THREE.sRGBEncoding;
  return tex;
}

function envCanvas() {
  const c = document.createElement('canvas');
  c.width = 512; c.height = 256;
  const g = c.getContext('2d');
  const gr = g.createLinearGradient(0, 0, 0, 256);
  gr.addColorStop(0, '#14274a'); gr.addColorStop(0.5, '#1b2b48'); gr.addColorStop(1, '#04070d');
  g.fillStyle = gr; g.fillRect(0, 0, 512, 256);
  const spot = (x, y, r, col) => {
    const s = g.createRadialGradient(x, y, 0, x, y, r);
    s.addColorStop(0, col); s.addColorStop(1, 'rgba(0,0,0,0)');
    g.fillStyle = s; g.fillRect(0, 0, 512, 256);
  };
  spot(150, 80, 46, 'rgba(90,236,255,.6)');
  spot(380, 110, 54, 'rgba(255,176,32,.5)');
  return c;
}

function holoSkinMaterial() {
  return new THREE.ShaderMaterial({
    uniforms: { uCol: { value: new THREE.Color(0x22dcff) }, uAmt: { value: 0.65 }, uT: { value: 0 } },
    vertexShader: `
      varying vec3 vN; varying vec3 vV; varying float vY;
      void main() {
        vec4 wp = modelMatrix * vec4(position, 1.0);
        vN = normalize(mat3(modelMatrix) * normal);
        vV = normalize(cameraPosition - wp.xyz);
        vY = wp.y;
        gl_Position = projectionMatrix * viewMatrix * wp;
      }`,
    fragmentShader: `
      uniform vec3 uCol; uniform float uAmt; uniform float uT;
      varying vec3 vN; varying vec3 vV; varying float vY;
      void main() {
        float f = pow(1.0 - abs(dot(normalize(vN), normalize(vV))), 2.4);
        float lines = smoothstep(0.55, 1.0, 0.5 + 0.5 * sin(140.0 * vY - 5.0 * uT));
        float band = 1.0 - smoothstep(0.0, 0.06, abs(fract(0.35 * vY - 0.18 * uT) - 0.5));
        float a = (f * 0.85 + lines * 0.10 + band * 0.22) * uAmt;
        gl_FragColor = vec4(uCol * a, a);
      }`,
    blending: THREE.AdditiveBlending, transparent: true, depthWrite: false,
    polygonOffset: true, polygonOffsetFactor: -1, polygonOffsetUnits: -1,
  });
}

function initHead() {
  const cv = $('face3d');
  // `ready`: drawn once (its shaders compiled), failed or off; the boot overlay waits for it a while
  if (!window.THREE) { HEAD.ready = true; console.warn('3D head off: three.js did not load'); return; }
  let renderer;
  const soft = softwareGl();
  try {
    // multisampling on the processor costs more than the rest of the head together
    renderer = new THREE.WebGLRenderer({ canvas: cv, antialias: !soft, alpha: true });
  } catch (e) { HEAD.ready = true; console.warn('3D head off (no WebGL):', e); return; }
  if (soft) {
    HOLO.soft = true;
    if (HOLO.mode === 'full') {
      HOLO.mode = 'lite'; HOLO.auto = true;
      console.log('hologram: drawn without a graphics card -- switched to lite');
    }
  }
  // the error check waits for each shader to finish compiling, which holds up the page
  renderer.debug.checkShaderErrors = false;
  renderer.setPixelRatio(Math.min(2, window.devicePixelRatio || 1));
  renderer.setClearColor(0x000000, 0);
  renderer.outputEncoding = THREE.sRGBEncoding;
  renderer.toneMapping = THREE.ACESFilmicToneMapping;
  renderer.toneMappingExposure = 1.15;
  HEAD.on = true;

  const scene = new THREE.Scene();
  const camZ = () => (HOLO.mode === 'off' ? 3.4 : 6);
  const camera = new THREE.PerspectiveCamera(32, 1, 0.1, 100);
  camera.position.set(0, 0, camZ());
  const env = new THREE.CanvasTexture(envCanvas());
  env.mapping = THREE.EquirectangularReflectionMapping;
  env.encoding = THREE.sRGBEncoding;
  scene.environment = env;
  scene.add(new THREE.HemisphereLight(0xBCD4FF, 0x0A1220, 0.6));
  const sun = new THREE.DirectionalLight(0xffffff, 2.1);
  sun.position.set(2, 3, 4);
  scene.add(sun);
  const cyan = new THREE.PointLight(0x35E6FF, 1.6, 25), amber = new THREE.PointLight(0xFFB020, 1, 25);
  scene.add(cyan, amber);

  // face overlay: socket, core and halo sprites per part, drawn over the model
  const img = { socket: spriteImage('socket'), lens: spriteImage('lens'), soft: spriteImage('soft') };
  const face = new THREE.Group();
  face.visible = false;
  scene.add(face);
  let order = 10;
  const sprite = (map, additive) => {
    const m = new THREE.SpriteMaterial({ map, transparent: true, depthTest: false, depthWrite: false, toneMapped: false,
      blending: additive ? THREE.AdditiveBlending : THREE.NormalBlending });
    const s = new THREE.Sprite(m);
    s.renderOrder = order++;
    face.add(s);
    return s;
  };
  const part = (core) => ({ socket: sprite(img.socket, false), core: sprite(img[core], false), halo: sprite(img.soft, true) });
  const eyes = [part('lens'), part('lens')];
  const brows = [part('soft'), part('soft')];
  const bars = Array.from({ length: 9 }, () => part('soft'));
  let faceZ = 0.55 * 0.95;
  const place = (p, x, y, z) => { for (const s of [p.socket, p.core, p.halo]) s.position.set(x, y, z); };

  new THREE.GLTFLoader().load('/models/helmet.glb', (gltf) => {
    const model = gltf.scene;
    const box = new THREE.Box3().setFromObject(model);
    const size = box.getSize(new THREE.Vector3());
    const k = 1.9 / Math.max(size.x, size.y, size.z, 1e-6);
    const centre = box.getCenter(new THREE.Vector3());
    model.scale.setScalar(k);
    model.position.copy(centre.multiplyScalar(-k));
    scene.add(model);
    faceZ = 0.55 * (size.z * k) / 2;
    try {
      const skin = holoSkinMaterial();
      const meshes = [];
      model.traverse((o) => { if (o.isMesh && !o.isSkinnedMesh) meshes.push(o); });
      for (const o of meshes) {
        const shell = new THREE.Mesh(o.geometry, skin);
        shell.renderOrder = 2;
        o.add(shell);
      }
      HOLO.skin = skin;
    } catch (e) { console.warn('hologram skin off:', e); HOLO.skin = null; }
    face.visible = true;
    HEAD.model = model;
    HEAD.loaded = true;
    // Shaders compile under the boot overlay, after its first frames were painted, not in the
    // first frame the user sees; the still drawn then is the first one shown. Without a graphics
    // card that drawing takes a second or more, and the first frame that shows the head would
    // wait for it: the head is ready once it is done.
    if (BOOTING) {
      setTimeout(() => {
        try { resize(); pose(0, performance.now()); paint(true); paint(false); } catch (e) {}
        glDone(renderer.getContext(), () => { HEAD.ready = true; });
      }, 0);
    } else HEAD.ready = true;
  }, undefined, (e) => {
    HEAD.failed = true;
    HEAD.ready = true;
    notice('3D model load fail');
    console.warn('glb error', e);
  });

  const resize = () => {
    const w = cv.clientWidth || 1, h = cv.clientHeight || 1;
    renderer.setSize(w, h, false);
    camera.aspect = w / h;
    camera.updateProjectionMatrix();
  };
  resize();
  window.addEventListener('resize', resize);

  // Without a graphics card the helmet is most of a frame's cost. At rest it holds still: drawn
  // once into `still.rt`, which each frame copies before drawing the face over it.
  const still = { rt: null, key: '' };
  const copyCam = new THREE.OrthographicCamera(-1, 1, 1, -1, 0, 1), copyScene = new THREE.Scene();
  const copy = new THREE.Mesh(new THREE.PlaneGeometry(2, 2), new THREE.ShaderMaterial({
    uniforms: { map: { value: null } },
    vertexShader: 'varying vec2 vUv; void main() { vUv = uv; gl_Position = vec4(position.xy, 0.0, 1.0); }',
    fragmentShader: 'uniform sampler2D map; varying vec2 vUv; void main() { gl_FragColor = texture2D(map, vUv); }',
    depthTest: false, depthWrite: false, blending: THREE.NoBlending, toneMapped: false,
  }));
  copy.frustumCulled = false;
  copyScene.add(copy);
  const paint = (whole) => {
    const model = HEAD.model;
    if (whole || !model) {
      still.key = '';
      HEAD.wholes++;
      renderer.render(scene, camera);
      return;
    }
    const size = renderer.getDrawingBufferSize(new THREE.Vector2());
    const key = HOLO.mode + ' ' + knownState() + ' ' + size.x + 'x' + size.y;
    if (still.key !== key) {
      if (!still.rt) {
        // the same bytes as the canvas would hold, copied one texel to one pixel; with a stencil
        // the depth buffer has the canvas's 24 bits (16 alone: the skin's edges would fight)
        still.rt = new THREE.WebGLRenderTarget(size.x, size.y, { minFilter: THREE.NearestFilter, magFilter: THREE.NearestFilter, stencilBuffer: true });
        still.rt.texture.encoding = renderer.outputEncoding;
        copy.material.uniforms.map.value = still.rt.texture;
      } else still.rt.setSize(size.x, size.y);
      face.visible = false;
      renderer.setRenderTarget(still.rt);
      renderer.render(scene, camera);
      renderer.setRenderTarget(null);
      face.visible = true;
      still.key = key;
      HEAD.wholes++;
    }
    renderer.render(copyScene, copyCam);
    renderer.autoClear = false;
    model.visible = false;
    try { renderer.render(scene, camera); } finally { model.visible = true; renderer.autoClear = true; }
  };
  HEAD.paint = paint;

  const eyeCol = new THREE.Color(EYECOL.idle), want = new THREE.Color();
  // `ht`: the helmet's own time, which stands while it holds still
  let t = 0, ht = 0, nextBlink = 1.5 + 2.5 * Math.random(), blink = -1;
  const tint = (p, col, coreOp, haloOp) => {
    p.core.material.color.copy(col).multiplyScalar(0.45);
    p.core.material.opacity = coreOp;
    p.halo.material.color.copy(col);
    p.halo.material.opacity = haloOp;
    p.socket.material.opacity = 0.8;
  };
  const BROW = { idle: [0, 0], listen: [0.03, 0.14], think: [-0.02, 0.2], speak: [0.01, 0.05] };

  // Sets the scene for the time `dt` on; true when the helmet itself moved.
  const pose = (dt, now) => {
    // time, blinks and easing follow the clock, so a head drawn less often moves as fast
    t += dt;
    const k = dt / 0.016, ease = (a) => 1 - Math.pow(1 - a, k);
    const state = knownState();
    if (state !== HEAD.drawn) { HEAD.drawn = state; HEAD.livelyUntil = now + HEAD_LIVELY_MS; }
    const whole = !headSlow() || helmetMoves(now);
    if (whole) ht += dt;
    const laughing = performance.now() < laughUntil;
    let level = -1;
    if (state === 'speak') { try { level = VOICE.level(); } catch (e) { level = -1; } }
    HOLO.vl = level;
    eyeCol.lerp(want.setHex(EYECOL[state]), ease(0.1));
    const l = headGlow(state, t, level);
    HEAD.glow = l;

    // eyes: blinks, the laugh's squint, the lenses turning against each other
    const w = 0.225;
    let h = w;
    if (blink < 0 && t >= nextBlink) blink = 0;
    if (blink >= 0) {
      // ten frames of 0.016 s
      h = w * (1 - 0.93 * (1 - Math.abs(blink - 4.5) / 4.5));
      blink += k;
      if (blink >= 10) { blink = -1; nextBlink = t + 2.5 + 3.5 * Math.random(); }
    }
    HEAD.blinkAt = blink >= 0 ? 0 : now + 1000 * (nextBlink - t);
    if (laughing) h = w * (0.34 + 0.16 * Math.sin(19 * t));
    HEAD.eyeH = h;
    eyes.forEach((e, i) => {
      const x = i ? 0.235 : -0.235;
      place(e, x, 0.17, faceZ);
      e.core.scale.set(w, h, 1);
      e.socket.scale.set(w * 1.45, Math.max(h, w * 0.3) * 1.45, 1);
      e.halo.scale.set(w * 2.3, h * 2.5, 1);
      e.core.material.rotation = (i ? -0.22 : 0.22) * t;
      tint(e, eyeCol, 0.8 + 0.2 * l, 0.6 * l);
    });

    const [lift, tilt] = BROW[state];
    const bg = 0.45 + 0.3 * l;
    brows.forEach((b, i) => {
      const side = i ? 1 : -1;
      place(b, side * 0.235, 0.33 + lift, faceZ);
      b.core.scale.set(0.18, 0.026, 1);
      b.socket.scale.set(0.22, 0.05, 1);
      b.halo.scale.set(0.18 * 2.3, 0.026 * 2.5, 1);
      for (const s of [b.core, b.socket, b.halo]) s.material.rotation = -side * tilt;
      tint(b, eyeCol, bg, 0.6 * bg);
    });

    const bands = level >= 0 ? voiceBands(9) : null;
    mouthHeights(HEAD.mouth, state, t, level, bands, laughing);
    const q = state === 'speak' ? 0.95 : 0.3 + 0.3 * l;
    bars.forEach((b, i) => {
      const bh = HEAD.mouth[i];
      place(b, (i - 4) * 0.058, -0.3, 0.92 * faceZ);
      b.core.scale.set(0.038, bh, 1);
      b.socket.scale.set(0.05, bh + 0.02, 1);
      b.halo.scale.set(0.085, 1.7 * bh + 0.035, 1);
      tint(b, eyeCol, 0.85 + 0.15 * q, 0.55 * q);
    });

    if (HOLO.skin) {
      HOLO.skin.visible = HOLO.mode !== 'off';
      const c = HOLOCOL[state];
      HOLO.skin.uniforms.uCol.value.setRGB(c[0] / 255, c[1] / 255, c[2] / 255);
      HOLO.skin.uniforms.uAmt.value = (HOLO.mode === 'lite' ? 0.5 : 0.65) + 0.35 * headGlow(state, ht, level);
      HOLO.skin.uniforms.uT.value = ht;
    }
    const a = 0.45 * ht;
    cyan.position.set(3.4 * Math.cos(a), 1.2, 2.6 + 1.4 * Math.sin(a));
    amber.position.set(3.4 * Math.cos(a + 2.3), -1.1, 2.6 + 1.4 * Math.sin(a + 2.3));
    if (whole) camera.position.z += (camZ() - camera.position.z) * ease(0.08);
    HEAD.camZ = camera.position.z;
    return whole;
  };
  HEAD.loop = frameLoop(headFps, 0.6, (dt, now) => paint(pose(dt, now)));
}
