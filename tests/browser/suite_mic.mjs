// Hearing with the accurate engine: a spoken phrase from chromium's fake microphone (a WAV made
// by espeak-ng) is found by the page's voice activity detection, posted as a 16 kHz WAV, and its
// transcript runs as a command.
import { describe, test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launch, audio, until } from './support.mjs';

const wavRate = (hex) => Buffer.from(hex, 'hex').readUInt32LE(24);

describe('microphone capture', () => {
  let srv, browser;
  afterEach(async () => { await browser?.close(); await srv?.stop(); browser = srv = null; });

  // The fake microphone starts with the stream, so work mode is chosen while the page boots.
  async function hear(scenario) {
    srv = await startServer(scenario);
    browser = await launch({ micWav: (await audio()).mic });
    const page = browser.context.pages()[0] || (await browser.context.newPage());
    await page.goto(srv.pageUrl);
    await page.$eval('#modes [data-mode=work]', (b) => b.click());
    return page;
  }

  test('a spoken phrase is posted once as a 16 kHz WAV and its text runs as a command', async () => {
    const page = await hear({ transcribe: { text: ' open the calculator ' }, transcribe_early: { off: true } });
    await until(async () => (await srv.requests('/api/command')).length, 'the command from the phrase', 25000);
    const clips = await srv.requests('/api/transcribe');
    const whole = clips.filter((c) => c.query === '');
    assert.equal(whole.length, 1, 'one whole phrase');
    assert.ok(clips.length - whole.length <= 1, 'at most one early clip');
    const wav = whole[0];
    assert.equal(wav.content_type, 'application/octet-stream');
    assert.equal(Buffer.from(wav.head_hex, 'hex').toString('ascii', 0, 4), 'RIFF');
    assert.equal(wavRate(wav.head_hex), 16000);
    const head = Buffer.from(wav.head_hex, 'hex');
    assert.equal(head.readUInt32LE(40), wav.length - 44, 'data size');
    const seconds = (wav.length - 44) / 32000;
    assert.ok(seconds > 1.5 && seconds < 6, 'pre-roll, phrase and the quiet that ended it: ' + seconds + ' s');
    assert.deepEqual((await srv.requests('/api/command')).map((r) => JSON.parse(r.body)), [{ text: 'open the calculator', mode: 'work' }]);
    await until(async () => (await page.$$eval('#console .msg.bot .bub', (b) => b.map((x) => x.textContent))).includes('Done, sir: open the calculator.'), 'the reply');
  });

  test('an early clip answered as a complete command ends the phrase without a second request', async () => {
    await hear({ transcribe: { text: 'wrong path' }, transcribe_early: { text: 'open the calculator', final: true } });
    await until(async () => (await srv.requests('/api/command')).length, 'the command from the early clip', 25000);
    const clips = await srv.requests('/api/transcribe');
    assert.deepEqual(clips.map((c) => c.query), ['spec=1']);
    assert.equal(wavRate(clips[0].head_hex), 16000);
    assert.deepEqual((await srv.requests('/api/command')).map((r) => JSON.parse(r.body).text), ['open the calculator']);
  });

  test('a transcript that is only a noise tag runs nothing', async () => {
    const page = await hear({ transcribe: { text: '[Music]' }, transcribe_early: { off: true } });
    await until(async () => (await srv.requests('/api/transcribe')).some((c) => c.query === ''), 'the phrase', 25000);
    await until(async () => (await page.textContent('#stateLbl')) === 'STANDBY', 'idle again');
    assert.equal(await page.textContent('#said'), '🎤 Listening… speak');
    assert.equal((await srv.requests('/api/command')).length, 0);
    assert.equal(await page.evaluate(() => sttEmpty), 1, 'a noise tag counts as an empty transcript');
  });
});
