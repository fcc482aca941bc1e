// The side panels, the call bar, the setup wizard and the interface sounds. Their routes are
// answered in the browser (page.route) by the small fake below, which records what was posted.
import { describe, test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launch, booted, until, screenshot, type } from './support.mjs';

// Answers keyed by "METHOD /path"; a function gets the posted body. `posted` records the bodies.
function fakeRoutes() {
  const f = { answers: {}, posted: [] };
  f.install = async (page) => {
    await page.route(/\/api\/(devices|select|bridge|phone|home|train|call|tts-voice|persona|setup)/, async (route) => {
      const req = route.request();
      const url = new URL(req.url());
      const key = req.method() + ' ' + url.pathname;
      let body = null;
      try { body = req.postData() ? JSON.parse(req.postData()) : null; } catch (e) { body = req.postData(); }
      if (req.method() === 'POST') f.posted.push({ path: url.pathname, query: url.search, body });
      let a = f.answers[key];
      if (typeof a === 'function') a = a(body);
      if (a === undefined) return route.fulfill({ status: 404, body: '' });
      return route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(a) });
    });
  };
  f.bodies = (p) => f.posted.filter((x) => x.path === p).map((x) => x.body);
  return f;
}

const PHONES = [
  { id: 'p1', kind: 'phone', label: 'Pixel 7', android: '14', battery: 80 },
  { id: 'p2', kind: 'phone', label: 'Galaxy <A5>', android: '13' },
  { id: 'p3', kind: 'phone', label: 'Moto', android: '12', battery: 15 },
];
const PC = { id: 'this', kind: 'pc', label: 'DESK', os: 'Linux 6', cpu: 37, ram: 52, disk: 40 };
const devices = (phoneTarget = '') => ({ phones: PHONES, pcs: [PC], target: { phone: phoneTarget, pc: '' }, focus: 'pc' });
const cards = (page, id) => page.$$eval('#' + id + ' .card', (cs) => cs.map((c) => ({
  title: c.querySelector('b').textContent, sub: c.querySelector('small')?.textContent ?? null,
  sel: c.classList.contains('sel'), chip: !!c.querySelector('.chip'), batt: c.querySelector('.batt i')?.style.width ?? null,
})));

describe('side panels, call bar, setup wizard and sounds', () => {
  let srv, browser, page, fake;
  before(async () => { srv = await startServer(); browser = await launch(); });
  after(async () => { await browser?.close(); await srv?.stop(); });
  beforeEach(async () => {
    fake = fakeRoutes();
    fake.answers = {
      'GET /api/devices': devices(),
      'GET /api/bridge/status': { port: 8765, ip: '127.0.0.1', pairing_code: '123456', devices: [] },
      'GET /api/setup/state': { done: true, terms: true, name: 'Sir', lang: 'english', gemini: { set: true, tail: 'x1Yz' }, groq: { set: false } },
      'GET /api/train/list': { recipes: {} },
      'GET /api/home': { devices: [] },
      'GET /api/tts-voice': { options: [{ key: 'aria', label: 'Aria', on: true }, { key: 'guy', label: 'Guy', on: false }], current: 'aria', robot: false, female: true },
      'GET /api/persona': { mode: 'girlfriend' },
    };
    page = browser.context.pages()[0];
    await page.unrouteAll({ behavior: 'ignoreErrors' });
    await fake.install(page);
  });
  const open = async () => {
    await page.goto(srv.pageUrl);
    await booted(page);
    await page.evaluate(() => holoViewSet(false));
    // The microphone starts after the boot and then shows its listening prompt: once it has,
    // that prompt can no longer land over a line a test reads.
    await until(async () => page.evaluate(() => gListening || micDead), 'the microphone started');
  };

  test('three phones, none chosen: the all-phones card leads and is chosen; a loopback address is no network', async () => {
    await open();
    await until(async () => (await page.textContent('#pcount')) === '[3]', 'the phone count');
    const ph = await cards(page, 'phones');
    assert.deepEqual(ph.map((c) => [c.title, c.sub, c.sel, c.chip]), [
      ['ALL PHONES  (3)', 'run together', true, false],
      ['Pixel 7', 'Android 14 · 80%', false, true],
      ['Galaxy <A5>', 'Android 13', false, true],
      ['Moto', 'Android 12 · 15%', false, true],
    ]);
    assert.equal(ph[2].batt, '0%');
    assert.deepEqual((await cards(page, 'pcs')).map((c) => [c.title, c.sub, c.sel]), [['DESK', 'Linux 6 · CPU 37% · RAM 52%', true]]);
    assert.equal(await page.evaluate(() => $('cpuBar').style.width), '37%');
    assert.equal(await page.textContent('#ccount'), '[1]');
    await until(async () => (await page.textContent('#brIp')) === '--', 'the bridge box');
    assert.equal(await page.textContent('#brPort'), '8765');
    assert.equal(await page.textContent('#brCode'), '123456');
    assert.equal(await page.textContent('#brNote'), 'This PC is not on any WiFi / LAN. The phone and the PC must be on the same WiFi.');
    assert.equal(await page.getAttribute('#brNote', 'class'), 'note bad');
    await screenshot(page, 'panel-devices');

    // "+" on a chosen phone takes it out; emptying the choice chooses all phones.
    fake.answers['POST /api/select'] = (b) => ({ ...devices(b.ids && b.ids.length ? b.ids : b.id), said: 'Now working on ALL phones.' });
    await page.evaluate(() => paintDevices({ ...DEV, target: { phone: ['p2'], pc: '' } }));
    assert.deepEqual((await cards(page, 'phones')).map((c) => c.sel), [false, false, true, false]);
    await page.click('#phones .card:nth-child(3) .chip');
    await until(async () => (await cards(page, 'phones'))[0].sel, 'the all-phones card chosen');
    // An emptied choice goes as the kind and an empty id: all phones.
    assert.deepEqual(fake.bodies('/api/select'), [{ kind: 'phone', id: '' }]);
    await page.click('#phones .card:nth-child(2) .ct b');
    await until(async () => fake.bodies('/api/select').length === 2, 'the second pick');
    assert.deepEqual(fake.bodies('/api/select')[1], { kind: 'phone', id: 'p1' });
    await until(async () => (await cards(page, 'phones'))[1].sel, 'the phone chosen');
  });

  test('the bridge box remembers the address a phone used and warns when it changes', async () => {
    fake.answers['GET /api/bridge/status'] = { port: 8765, ip: '192.168.1.5', pairing_code: '654321', devices: [{ id: 'br-1', label: '' }, { id: 'br-2', label: 'Tab' }] };
    await page.goto(srv.pageUrl);
    await until(async () => (await page.textContent('#brNote')) === 'Connected: br-1, Tab', 'the connected note');
    assert.equal(await page.evaluate(() => localStorage.getItem('brKnownIp')), '192.168.1.5');
    fake.answers['GET /api/bridge/status'] = { port: 8765, ip: '10.0.0.9', pairing_code: '654321', devices: [] };
    await page.evaluate(() => loadBridge());
    assert.equal(await page.textContent('#brNote'), "The PC's IP changed: 192.168.1.5 -> 10.0.0.9. In the Bridge app press DISCONNECT, enter the new IP, then CONNECT.");
    assert.equal(await page.getAttribute('#brNote', 'class'), 'note warn');
    assert.ok((await page.evaluate(() => NETLAT.length)) >= 2);
    fake.answers['GET /api/bridge/status'] = { port: 8765, ip: '10.0.0.9', pairing_code: '', devices: [], error: 'x'.repeat(200) };
    await page.evaluate(() => loadBridge());
    assert.equal(await page.textContent('#brNote'), 'Bridge did not start: ' + 'x'.repeat(90));
    delete fake.answers['GET /api/bridge/status'];
    await page.evaluate(() => loadBridge());
    assert.equal(await page.textContent('#brNote'), 'No reply from the server — the numbers above may be out of date.');
    await page.evaluate(() => localStorage.removeItem('brKnownIp'));
  });

  test('the Wi-Fi form pairs, then leaves only the connect port to type', async () => {
    await open();
    await page.click('#wifiToggle');
    assert.equal(await page.textContent('#wifiToggle'), '− HIDE');
    await page.click('#wPair');
    assert.equal(await page.textContent('#wifiNote'), 'Both IP:PORT and the code are needed.');
    fake.answers['POST /api/phone/pair'] = { ok: true, said: 'Paired.' };
    await page.fill('#wPairHost', ' 192.168.0.25:37123 ');
    await page.fill('#wPairCode', '482913');
    await page.click('#wPair');
    await until(async () => (await page.textContent('#wifiNote')) === 'Paired.', 'the pair answer');
    assert.deepEqual(fake.bodies('/api/phone/pair'), [{ host: '192.168.0.25:37123', code: '482913' }]);
    assert.equal(await page.inputValue('#wConnHost'), '192.168.0.25:');
    assert.equal(await page.inputValue('#wPairCode'), '');
    fake.answers['POST /api/phone/connect'] = { ok: false, said: 'Could not connect.' };
    await page.fill('#wConnHost', '192.168.0.25:43647');
    await page.click('#wConn');
    await until(async () => (await page.getAttribute('#wifiNote', 'class')) === 'note bad', 'the refusal');
    await screenshot(page, 'panel-wifi');
  });

  test('a command reply with a call opens the bar; the poll shows the time left and sends the first turn once', async () => {
    await open();
    await page.evaluate(() => { setMode('work'); WORK_INTRO_DONE = true; });
    await page.route('**/api/command', (r) => r.fulfill({ contentType: 'application/json',
      body: JSON.stringify({ reply: 'Calling Ravi, sir.', speak: 'Calling Ravi.', call: { id: 'c1', who: 'Ravi', seconds_left: 120 } }) }));
    fake.answers['GET /api/call/state'] = { id: 'c1', active: true, status: 'ringing', seconds_left: 120 };
    fake.answers['POST /api/call/turn'] = { say: 'Hello, this is Vantorix calling for Sir.', end: false };
    fake.answers['POST /api/call/end'] = { message: 'Call ended. Ravi will come at six.', speak: 'Ravi comes at six.' };
    fake.answers['POST /api/call/recording'] = { ok: true };
    await type(page, 'call Ravi');
    await until(async () => page.evaluate(() => CALL.on), 'the call bar');
    assert.equal(await page.textContent('#callInfo'), 'RINGING…');
    assert.equal(await page.textContent('#callWho'), 'Ravi');
    assert.equal(await page.isVisible('#callBar'), true);
    await page.evaluate(() => callTurn('hello?'));
    assert.equal(await page.textContent('#said'), 'Waiting for them to pick up…');
    assert.equal(fake.bodies('/api/call/turn').length, 0);

    fake.answers['GET /api/call/state'] = { id: 'c1', active: true, status: 'live', seconds_left: 65 };
    await until(async () => (await page.textContent('#callInfo')) === 'LIVE 1:05 left', 'the live bar', 5000);
    assert.equal(await page.getAttribute('#callBar', 'class'), 'show live');
    await until(async () => fake.bodies('/api/call/turn').length === 1, 'the first turn');
    await screenshot(page, 'call-bar');
    fake.answers['GET /api/call/state'] = { id: 'c1', active: true, status: 'live', seconds_left: 7 };
    await until(async () => (await page.textContent('#callInfo')) === 'LIVE 0:07 left', 'two-digit seconds', 5000);
    assert.deepEqual(fake.bodies('/api/call/turn'), [{ text: '' }], 'one empty first turn only');

    await page.click('#callEndBtn');
    await until(async () => !(await page.evaluate(() => CALL.on)), 'the bar closed');
    assert.deepEqual(fake.bodies('/api/call/end'), [{ reason: 'user' }]);
    assert.equal(await page.isVisible('#callBar'), false);
    const rows = await page.$$eval('#console .msg .bub', (b) => b.map((x) => x.textContent));
    assert.ok(rows.includes('Call ended. Ravi will come at six.'));
    const up = fake.posted.filter((p) => p.path === '/api/call/recording');
    assert.ok(up.every((p) => p.query === '?id=c1&ext=webm'));
  });

  test('a call the server ends, and a turn that ends the call after its words are spoken', async () => {
    await open();
    await page.evaluate(() => setMode('work'));
    fake.answers['GET /api/call/state'] = { id: 'c2', active: false, status: 'no_answer', message: 'Ravi did not pick up, sir.' };
    await page.evaluate(() => callBegin({ id: 'c2', who: 'Ravi' }));
    await until(async () => !(await page.evaluate(() => CALL.on)), 'the bar closed by the server');
    const rows = await page.$$eval('#console .msg .bub', (b) => b.map((x) => x.textContent));
    assert.ok(rows.includes('Ravi did not pick up, sir.'));

    // Ten words end the call max(2500, 420 x 10 + 1800) = 6000 ms later.
    fake.answers['GET /api/call/state'] = { id: 'c3', active: true, status: 'live', seconds_left: 100 };
    fake.answers['POST /api/call/turn'] = { say: 'one two three four five six seven eight nine ten', end: true };
    fake.answers['POST /api/call/end'] = {};
    await page.evaluate(() => { window.__endAt = 0; const orig = setTimeout; window.__delays = [];
      window.setTimeout = (fn, ms, ...a) => { window.__delays.push(ms); return orig(fn, ms, ...a); }; });
    await page.evaluate(() => callBegin({ id: 'c3', who: 'Asha', seconds_left: 100 }));
    await until(async () => fake.bodies('/api/call/turn').length === 1, 'the first turn');
    await until(async () => page.evaluate(() => window.__delays.includes(6000)), 'the 6 s end timer');
    await page.evaluate(() => callEnd('done'));
    await until(async () => !(await page.evaluate(() => CALL.on)), 'closed');
    assert.deepEqual(fake.bodies('/api/call/end'), [{ reason: 'done' }]);
    assert.ok((await page.$$eval('#console .msg .bub', (b) => b.map((x) => x.textContent))).includes('The call has ended, sir.'));
  });

  test('setup not done opens the wizard; each step gates NEXT; the last step finishes', async () => {
    fake.answers['GET /api/setup/state'] = { done: false, terms: false, name: '', lang: 'english', gemini: { set: false }, groq: { set: false } };
    fake.answers['POST /api/setup/test-key'] = (b) => (b.key === 'good-key' ? { ok: true, msg: 'Gemini works.' } : { ok: false });
    fake.answers['POST /api/setup/save'] = { ok: true, restart: false };
    await page.goto(srv.pageUrl);
    await until(async () => page.isVisible('#setup'), 'the wizard');
    const heading = () => page.$eval('#setup .sstep:not([hidden]) h2', (h) => h.textContent);
    await until(async () => (await heading()) === 'WELCOME TO VANTORIX', 'the unscrambled heading');
    assert.equal(await page.textContent('#setupNo'), 'STEP 1 OF 4');
    assert.equal(await page.isDisabled('#setupNext'), true);
    assert.equal(await page.isDisabled('#setupBack'), true);
    assert.equal(await page.isVisible('#setupClose'), false, 'a first run cannot be closed');
    assert.equal(await page.evaluate(() => SETUP_OPEN), true);
    await booted(page);
    await screenshot(page, 'setup-step1');
    await page.check('#setupAgree');
    assert.equal(await page.isDisabled('#setupNext'), false);
    await page.click('#setupNext');

    assert.equal(await page.textContent('#setupNo'), 'STEP 2 OF 4');
    assert.equal(await page.isDisabled('#setupNext'), true);
    await page.fill('#setupName', '   ');
    assert.equal(await page.isDisabled('#setupNext'), true);
    await page.fill('#setupName', 'Meera');
    await page.selectOption('#setupLang', 'hinglish');
    await screenshot(page, 'setup-step2');
    await page.click('#setupNext');

    assert.equal(await page.isDisabled('#setupNext'), true);
    assert.equal(await page.getAttribute('#setupGem', 'placeholder'), 'Paste Gemini key');
    await page.click('#setupGemTest');
    assert.equal(await page.textContent('#setupGemMsg'), 'Paste a key first.');
    await page.fill('#setupGem', 'bad-key');
    await page.click('#setupGemTest');
    await until(async () => (await page.textContent('#setupGemMsg')) === 'Did not work.', 'the refusal');
    assert.equal(await page.isDisabled('#setupNext'), true);
    await page.fill('#setupGem', 'good-key');
    await page.click('#setupGemTest');
    await until(async () => (await page.getAttribute('#setupGemMsg', 'class')) === 'smsg ok', 'the pass');
    assert.equal(await page.textContent('#setupGemMsg'), 'Gemini works.');
    assert.equal(await page.isDisabled('#setupNext'), false);
    await screenshot(page, 'setup-step3');
    await page.type('#setupGem', 'x');
    assert.equal(await page.isDisabled('#setupNext'), true, 'an edited key must pass again');
    await page.press('#setupGem', 'Backspace');
    await page.click('#setupGemTest');
    await until(async () => !(await page.isDisabled('#setupNext')), 'passed again');
    await page.click('#setupNext');

    assert.equal(await page.textContent('#setupNo'), 'STEP 4 OF 4');
    assert.equal(await page.textContent('#setupNext'), 'FINISH');
    await screenshot(page, 'setup-step4');
    await page.click('#setupNext');
    await until(async () => !(await page.isVisible('#setup')), 'the wizard closed');
    assert.deepEqual(fake.bodies('/api/setup/save'), [{ name: 'Meera', lang: 'hinglish', accept_terms: true, done: true, gemini_key: 'good-key', groq_key: '' }]);
    assert.equal(await page.evaluate(() => SETUP_OPEN), false);
  });

  test('lost keys open the wizard on step 3; a restart tells the user the new window opens by itself', async () => {
    fake.answers['GET /api/setup/state'] = { done: true, terms: true, name: 'Sir', lang: 'hindi', gemini: { set: true, tail: 'ab12' }, groq: { set: true, tail: 'cd34' }, keys_lost: true };
    fake.answers['POST /api/setup/save'] = { ok: true, restart: true };
    fake.answers['POST /api/setup/restart'] = {};
    await open();
    await page.evaluate(() => $('secVoice').classList.add('open'));
    await page.click('#setupBtn');
    await until(async () => page.isVisible('#setup'), 'the wizard');
    assert.equal(await page.textContent('#setupNo'), 'STEP 3 OF 4');
    assert.equal(await page.textContent('#setupGemMsg'), 'Your saved keys could not be opened on this PC (new PC or new Windows user). Paste them again and press TEST.');
    assert.equal(await page.getAttribute('#setupGem', 'placeholder'), 'Saved key ab12 -- paste a new one only to replace it');
    assert.equal(await page.isDisabled('#setupNext'), false, 'a stored key may be kept');
    assert.equal(await page.isVisible('#setupClose'), true);
    await page.click('#setupGemTest');
    assert.equal(await page.textContent('#setupGemMsg'), 'Using the saved key.');
    await page.click('#setupBack');
    assert.equal(await page.inputValue('#setupLang'), 'hindi');
    await page.click('#setupNext'); await page.click('#setupNext');
    await page.click('#setupNext');
    await until(async () => fake.bodies('/api/setup/restart').length === 1, 'the restart request');
    assert.match(await page.textContent('#setupMsg'), /new window opens by itself/);
    assert.equal(await page.isVisible('#setup'), true);
  });

  test('outcome sounds: chime, error tone, or nothing for a question; sounds off plays nothing', async () => {
    await open();
    await page.evaluate(() => localStorage.removeItem('vantorix.sfx'));
    const heard = (text) => page.evaluate((t) => { SFX.heard.length = 0; SFX.done(t); return SFX.heard.slice(); }, text);
    assert.deepEqual(await heard('Done, sir.'), ['chime']);
    assert.deepEqual(await heard('I could not open it'), ['error']);
    assert.deepEqual(await heard("I couldnt find a contact named Zed"), ['error']);
    assert.deepEqual(await heard('No phone is connected.'), ['error']);
    assert.deepEqual(await heard('Which ONE phone, sir: 1) Pixel 2) Moto'), []);
    assert.deepEqual(await heard('Shall I send it?  '), []);
    assert.deepEqual(await heard('Nothing to report; the notice was read.'), ['chime']);
    // The setup's test sound plays on every press, after the start-up sound too.
    assert.deepEqual(await page.evaluate(() => { SFX.heard.length = 0; SFX.powerUp(); SFX.powerUp(); SFX.powerUp(true); SFX.powerUp(true); return SFX.heard.slice(); }),
      ['powerUp', 'powerUp', 'powerUp'].slice(0, (await page.evaluate(() => THEME.playing())) ? 2 : 3));
    await page.evaluate(() => SFX.toggle());
    assert.deepEqual(await heard('Done, sir.'), []);
    assert.equal(await page.evaluate(() => SFX.toggle()), true);
    assert.equal(await page.evaluate(() => SFX.heard.at(-1)), 'chime', 'switching on plays the chime');
  });

  test('voice, smart-home and teaching panels send the choices and show the answers', async () => {
    fake.answers['GET /api/tts-voice'] = { options: [{ key: 'aria', label: 'Aria', on: false }], current: 'custom', label: 'My clone', robot: true, female: false };
    fake.answers['GET /api/home'] = { devices: [{ name: 'main door', type: 'webhook', kind: 'lock' }, { name: 'bulb 1', type: 'wiz', kind: 'light' }] };
    fake.answers['GET /api/train/list'] = { recipes: { 'send report': { steps: 4, slots: ['who', 'file'] }, 'open mail': { steps: 2, slots: [] } } };
    fake.answers['POST /api/home/do'] = { ok: false, said: 'I could not reach the bulb 1, sir -- timeout.' };
    fake.answers['POST /api/train/start'] = { ok: true, said: 'Watching -- Example Domain', where: 'web' };
    fake.answers['POST /api/train/stop'] = { ok: true, said: 'Saved "pay bill" with 3 steps.', steps: 3 };
    fake.answers['POST /api/tts-voice'] = { ok: true, said: 'Voice changed, sir.' };
    await open();
    const only = (ids) => page.evaluate((ids) => document.querySelectorAll('#side .sec').forEach((s) => s.classList.toggle('open', ids.includes(s.id))), ids);
    await only(['secVoice', 'secHome', 'secTeach']);
    const voices = await page.$$eval('#voicePick option', (o) => o.map((x) => [x.value, x.textContent, x.selected]));
    assert.deepEqual(voices, [['aria', 'Voice: Aria', false], ['', 'Voice: My clone', true]]);
    assert.equal(await page.inputValue('#personaPick'), 'girlfriend');
    assert.equal(await page.evaluate(() => VOICE_FX.robot), true);
    // live mode: the confirmation is shown, not spoken
    await page.evaluate(() => setMode('live'));
    await page.selectOption('#voicePick', 'aria');
    await until(async () => (await page.$$eval('#console .msg .bub', (b) => b.map((x) => x.textContent))).includes('Voice changed, sir.'), 'the confirmation line');
    assert.deepEqual(fake.bodies('/api/tts-voice'), [{ key: 'aria' }]);

    const rows = await page.$$eval('#homeList .hrow', (r) => r.map((x) => [...x.querySelectorAll('button')].map((b) => b.textContent)));
    assert.deepEqual(rows, [['LOCK', '✕'], ['ON', 'OFF', '✕']]);
    assert.equal(await page.textContent('#hcount'), '(2)');
    await page.click('#homeList .hrow:nth-child(2) button[data-action=on]');
    await until(async () => (await page.textContent('#homeNote')) === 'I could not reach the bulb 1, sir -- timeout.', 'the refusal');
    assert.equal(await page.getAttribute('#homeNote', 'class'), 'note bad');
    assert.deepEqual(fake.bodies('/api/home/do'), [{ name: 'bulb 1', action: 'on' }]);

    await until(async () => (await page.textContent('#tcount')) === '[2]', 'the routines');
    assert.deepEqual(await page.$$eval('#recipes small', (s) => s.map((x) => x.textContent)), ['4 steps · who, file', '2 steps']);
    await page.click('#trainWhere [data-where=web]');
    await page.click('#recBtn');
    await until(async () => (await page.textContent('#recBtn')) === '■ DONE', 'recording');
    assert.match(await page.textContent('#trainHelp'), /Example Domain/);
    assert.equal(await page.textContent('#trainNote'), 'Passwords are never saved.');
    await page.click('#trainWhere [data-where=phone]');
    assert.equal(await page.evaluate(() => TWHERE), 'web', 'no change while recording');
    await only(['secTeach']);
    await screenshot(page, 'panel-teach');
    const before = fake.posted.length;
    await page.click('#recBtn');
    assert.equal(fake.posted.length, before, 'DONE sends nothing');
    assert.equal(await page.isVisible('#nameBox'), true);
    assert.equal(await page.textContent('#trainNote'), 'What should I call this task?');
    await page.click('#recSave');
    assert.equal(await page.textContent('#trainNote'), 'Please give it a name.');
    await page.fill('#recName', 'pay bill');
    await page.click('#recSave');
    await until(async () => !(await page.isVisible('#nameBox')), 'saved');
    assert.deepEqual(fake.bodies('/api/train/stop'), [{ name: 'pay bill' }]);
    assert.equal(await page.textContent('#trainHelp'), '1. Press REC2. Do the task once3. Give it a name — next time I will do it');
    await only(['secVoice']);
    await screenshot(page, 'panel-voice');
    await only(['secHome']);
    await screenshot(page, 'panel-home');
  });
});
