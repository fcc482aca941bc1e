// Live mode against a scripted live socket: the start frame, "ready", typed texts, the model's
// voice, reconnects, the server's fallback, and leaving live mode.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launch, openPage, booted, until, chatRows, type } from './support.mjs';

const textFrames = (frames) => frames.filter((f) => f.event === 'text').map((f) => JSON.parse(f.data));
const rowsOf = async (page, who) => (await chatRows(page)).filter((r) => r.who === who).map((r) => r.text);

describe('live mode', () => {
  let srv, browser;
  before(async () => { srv = await startServer(); browser = await launch(); });
  after(async () => { await browser?.close(); await srv?.stop(); });

  async function open(live) {
    await srv.scenario({ live });
    await srv.reset();
    const page = await openPage(browser, srv);
    await booted(page);
    await page.click('#hvBtn');
    return page;
  }

  test('the session starts after the boot with the intro, and typed texts go over the socket', async () => {
    const page = await open('ready');
    await until(async () => (await rowsOf(page, 'VANTORIX')).includes('Live voice on (Puck).'), 'the ready line');
    const frames = await srv.frames();
    assert.equal(frames.filter((f) => f.event === 'open').length, 1);
    assert.deepEqual(textFrames(frames)[0], { type: 'start', intro: true });
    assert.equal(await page.textContent('#stateLbl'), 'LISTENING…');
    assert.equal(await page.evaluate(() => LIVE.ready()), true);

    await type(page, 'what is the time');
    await until(async () => (await rowsOf(page, 'VANTORIX')).includes('Live answer, sir.'), 'the model\'s line');
    assert.deepEqual(textFrames(await srv.frames()).slice(1), [{ type: 'text', text: 'what is the time' }]);
    assert.deepEqual(await rowsOf(page, 'YOU'), ['what is the time'], 'the echoed "heard" is not logged again');
    assert.equal((await srv.requests('/api/command')).length, 0);
    // The model's voice arrived as 24 kHz PCM and plays through the live chain.
    await until(async () => (await page.evaluate(() => LIVE.aud && LIVE.aud.chunks)) >= 1, 'the voice chunk');
    await until(async () => (await page.textContent('#stateLbl')) === 'LISTENING…', 'back to listening after the voice');
    // The microphone streams up as 16 kHz PCM frames.
    await until(async () => (await srv.frames()).some((f) => f.event === 'binary'), 'microphone audio');
    const bin = (await srv.frames()).find((f) => f.event === 'binary');
    const rate = await page.evaluate(() => GCTX.sampleRate);
    assert.equal(bin.length, 2 * (rate > 16000 ? Math.floor(4096 / (rate / 16000)) : 4096), 'one capture block at 16 kHz');

    await page.click('#modes [data-mode=work]');
    await until(async () => (await srv.frames()).some((f) => f.event === 'close'), 'the socket closed');
    assert.deepEqual(textFrames(await srv.frames()).at(-1), { type: 'stop' });
    assert.equal(await page.evaluate(() => LIVE.on), false);
  });

  test('three closes without "ready" give up for a minute; reconnects ask for no intro', async () => {
    const page = await open('close');
    const gaveUp = 'Live voice disconnected -- trying again in a minute. Tap WORK to continue now.';
    await until(async () => (await rowsOf(page, 'VANTORIX')).includes(gaveUp), 'the give-up line', 15000);
    const frames = await srv.frames();
    assert.equal(frames.filter((f) => f.event === 'open').length, 3);
    assert.deepEqual(textFrames(frames).map((f) => f.intro), [true, false, false]);
    assert.equal(await page.evaluate(() => LIVE.on), false);
    await type(page, 'hello there');
    assert.ok((await rowsOf(page, 'VANTORIX')).includes('Live voice is not connected right now -- tap WORK to continue.'));
  });

  test('a fallback from the server stops the session with its reason', async () => {
    const page = await open('fallback');
    await until(async () => (await rowsOf(page, 'VANTORIX')).includes('Live voice stopped -- tap WORK to continue.'), 'the reason');
    assert.equal(await page.evaluate(() => LIVE.on), false);
    assert.equal((await srv.frames()).filter((f) => f.event === 'open').length, 1, 'no quick reconnect after a fallback');
  });
});
