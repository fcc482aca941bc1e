// What the page's browser tests share: the test server (vtx_page_server), spoken audio made with
// espeak-ng and lame, Debian's chromium driven by playwright-core, and the artefact folder.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const HERE = path.dirname(fileURLToPath(import.meta.url));
export const ROOT = path.resolve(HERE, '..', '..');
export const ARTIFACTS = path.join(ROOT, 'test-artifacts');
export const TOKEN = 'pAge-t3st_T0ken0123456789abcdefghijklmnopq';  // 43 characters

// The test build's server, else the newest one in any build folder.
function findServer() {
  if (process.env.VTX_PAGE_SERVER) return process.env.VTX_PAGE_SERVER;
  const rel = path.join('tests', 'browser', 'vtx_page_server');
  const main = path.join(ROOT, 'build', 'test', rel);
  if (fs.existsSync(main)) return main;
  let best = main, bestAt = 0;
  for (const d of fs.existsSync(path.join(ROOT, 'build')) ? fs.readdirSync(path.join(ROOT, 'build')) : []) {
    const f = path.join(ROOT, 'build', d, rel);
    if (fs.existsSync(f) && fs.statSync(f).mtimeMs > bestAt) { best = f; bestAt = fs.statSync(f).mtimeMs; }
  }
  return best;
}
const SERVER_BIN = findServer();
// The test build's folder of the browser-test programs (its fakes are in ../fakes).
export const SERVER_DIR = path.dirname(SERVER_BIN);
const CHROMIUM = process.env.VTX_CHROMIUM || '/usr/bin/chromium';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Polls `probe` until it yields a truthy value; throws with `what` after `ms`.
export async function until(probe, what, ms = 10000, every = 100) {
  const end = Date.now() + ms;
  let last;
  for (;;) {
    last = await probe();
    if (last) return last;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await sleep(every);
  }
}

// ---- the server
// `web`: serve the page folder from disk (developer mode) instead of the built-in store.
// `bin`: another server program of the test build beside vtx_page_server (vtx_panel_server).
// `args`: more of the program's options (vtx_page_server --adb: the real device routes).
export async function startServer(scenario = {}, { web = process.env.VTX_PAGE_WEB, bin = null, args: more = [] } = {}) {
  const exe = bin ? path.join(path.dirname(SERVER_BIN), bin) : SERVER_BIN;
  if (!fs.existsSync(exe)) throw new Error('no test server at ' + exe + ' (build it, or set VTX_PAGE_SERVER)');
  const args = ['--token', TOKEN, ...more];
  if (web) args.push('--web', web);
  const child = spawn(exe, args, {
    stdio: ['pipe', 'pipe', 'inherit'],
    env: { ...process.env, ASAN_OPTIONS: 'detect_leaks=0' },
  });
  const port = await new Promise((resolve, reject) => {
    let out = '';
    const t = setTimeout(() => reject(new Error('test server did not start')), 20000);
    child.stdout.on('data', (d) => {
      out += d;
      const m = /PORT (\d+)/.exec(out);
      if (m) { clearTimeout(t); resolve(Number(m[1])); }
    });
    child.on('exit', (code) => { clearTimeout(t); reject(new Error('test server exited with ' + code)); });
  });
  const base = 'http://127.0.0.1:' + port;
  const srv = {
    port, base,
    pageUrl: base + '/?k=' + TOKEN,
    async scenario(patch) {
      const r = await fetch(base + '/__test/scenario', { method: 'POST', body: JSON.stringify(patch) });
      if (!r.ok) throw new Error('scenario refused');
    },
    async log() { return (await fetch(base + '/__test/log')).json(); },
    async reset() { await fetch(base + '/__test/reset', { method: 'POST' }); },
    async requests(pathName) { return (await srv.log()).filter((e) => e.kind === 'http' && e.path === pathName); },
    async frames() { return (await srv.log()).filter((e) => e.kind === 'ws'); },
    // A GET with the session cookie, as the page's own requests go.
    async get(pathName) { return fetch(base + pathName, { headers: { cookie: 'vtx_s=' + TOKEN } }); },
    async stop() {
      try { await fetch(base + '/__test/quit', { method: 'POST' }); } catch (e) {}
      child.stdin.end();
      await new Promise((r) => { if (child.exitCode !== null) r(); else child.on('exit', r); });
    },
  };
  await srv.scenario({ audio_file: (await audio()).mp3, ...scenario });
  return srv;
}

// ---- the fake ADB tool of the test build (tests/fakes/fake_adb.h), for a server whose ADB_PATH
// names it and whose FAKE_ADB_DIR is `dir`
export const FAKE_ADB = path.join(SERVER_DIR, '..', 'fakes', 'fake-adb');

// One answer per rule folder, tried in name order.
export function adbAnswers(dir, rules) {
  fs.rmSync(path.join(dir, 'rules'), { recursive: true, force: true });
  rules.forEach(([argv, out], i) => {
    const r = path.join(dir, 'rules', String(i).padStart(4, '0'));
    fs.mkdirSync(r, { recursive: true });
    fs.writeFileSync(path.join(r, 'argv.json'), JSON.stringify(argv));
    fs.writeFileSync(path.join(r, 'out'), out);
    fs.writeFileSync(path.join(r, 'err'), '');
    fs.writeFileSync(path.join(r, 'rc'), '0');
  });
}

// The command lines the tool ran, in order.
export const adbLog = (dir) => (fs.existsSync(path.join(dir, 'log')) ? fs.readFileSync(path.join(dir, 'log'), 'utf8') : '')
  .split('\n').filter(Boolean).map((l) => JSON.parse(l).argv.join(' '));

// ---- spoken audio, made once per run
let AUDIO = null;
function readWav(file) {
  const b = fs.readFileSync(file);
  const rate = b.readUInt32LE(24);
  let off = 12;
  while (off + 8 <= b.length) {
    const id = b.toString('ascii', off, off + 4), size = b.readUInt32LE(off + 4);
    if (id === 'data') return { rate, pcm: b.subarray(off + 8, Math.min(b.length, off + 8 + size)) };
    off += 8 + size + (size & 1);
  }
  throw new Error('no data chunk in ' + file);
}
function writeWav(file, rate, pcm) {
  const h = Buffer.alloc(44);
  h.write('RIFF', 0); h.writeUInt32LE(36 + pcm.length, 4); h.write('WAVEfmt ', 8);
  h.writeUInt32LE(16, 16); h.writeUInt16LE(1, 20); h.writeUInt16LE(1, 22);
  h.writeUInt32LE(rate, 24); h.writeUInt32LE(2 * rate, 28); h.writeUInt16LE(2, 32); h.writeUInt16LE(16, 34);
  h.write('data', 36); h.writeUInt32LE(pcm.length, 40);
  fs.writeFileSync(file, Buffer.concat([h, pcm]));
}
export async function audio() {
  if (AUDIO) return AUDIO;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vtx-page-audio-'));
  const said = path.join(dir, 'said.wav');
  execFileSync('espeak-ng', ['-s', '150', '-a', '180', '-w', said, 'open the calculator']);
  // The microphone: a second of silence, the phrase, then silence long enough to end it.
  const { rate, pcm } = readWav(said);
  const mic = path.join(dir, 'mic.wav');
  writeWav(mic, rate, Buffer.concat([Buffer.alloc(2 * rate), pcm, Buffer.alloc(2 * rate * 4)]));
  // The server's voice: MP3, as the voice routes answer.
  const voiceWav = path.join(dir, 'voice.wav');
  execFileSync('espeak-ng', ['-w', voiceWav, 'Audio check.']);
  const mp3 = path.join(dir, 'voice.mp3');
  execFileSync('lame', ['--quiet', '-b', '48', voiceWav, mp3]);
  // A quiet microphone for tests that do not speak (the fake device's own beeps would).
  const quiet = path.join(dir, 'quiet.wav');
  writeWav(quiet, 16000, Buffer.alloc(2 * 16000 * 2));
  AUDIO = { dir, mic, mp3, quiet };
  return AUDIO;
}

// ---- the browser
// `webgl`: the 3-D head draws (on the processor, through SwiftShader). Without the GPU every
// WebGL frame is read back on the page's thread, which slows the whole page on a busy machine,
// so only the suites that look at the head ask for it; the others get the page's no-WebGL path.
export async function launch({ micWav = null, viewport = { width: 1440, height: 900 }, webgl = false } = {}) {
  micWav = micWav || (await audio()).quiet;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vtx-page-profile-'));
  const args = [
    '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync',
    // The program's web-view lets the page play sound without a gesture; so does this browser.
    '--autoplay-policy=no-user-gesture-required',
    '--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream',
  ];
  args.push(...(webgl ? ['--use-angle=swiftshader', '--enable-unsafe-swiftshader'] : ['--disable-webgl']));
  args.push('--use-file-for-fake-audio-capture=' + micWav + '%noloop');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    chromiumSandbox: typeof process.getuid === 'function' && process.getuid() !== 0,
    args,
    viewport,
  });
  context.setDefaultTimeout(15000);
  await context.addInitScript(() => {
    // The browser voice is the platform's; the tests only need to see what the page asked of it.
    window.__spoken = [];
    try {
      speechSynthesis.speak = (u) => {
        window.__spoken.push({ text: u.text, lang: u.lang, rate: u.rate, pitch: u.pitch });
        setTimeout(() => { try { u.onend && u.onend(new Event('end')); } catch (e) {} }, 50);
      };
    } catch (e) {}
    window.__consoleLines = [];
    for (const k of ['log', 'warn']) {
      const orig = console[k].bind(console);
      console[k] = (...a) => { window.__consoleLines.push(a.map(String).join(' ')); orig(...a); };
    }
  });
  return {
    context, profile,
    async close() { await context.close(); fs.rmSync(profile, { recursive: true, force: true }); },
  };
}

export async function openPage(browser, srv) {
  const page = browser.context.pages()[0] || (await browser.context.newPage());
  await page.goto(srv.pageUrl);
  return page;
}

// Waits for the boot overlay to end (the body gets the class "ready").
export async function booted(page) {
  await page.waitForFunction(() => document.body.classList.contains('ready'), null, { timeout: 10000 });
}

export async function chatRows(page) {
  return page.$$eval('#console .msg', (rows) => rows.map((r) => ({ cls: r.className, who: r.querySelector('.who').textContent, text: r.querySelector('.bub').textContent })));
}

export async function type(page, text) {
  await page.fill('#cmd', text);
  await page.press('#cmd', 'Enter');
}

export async function screenshot(page, name) {
  fs.mkdirSync(ARTIFACTS, { recursive: true });
  const file = path.join(ARTIFACTS, name + '.png');
  await page.screenshot({ path: file });
  return file;
}
