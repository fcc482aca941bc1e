// The AI-call bar against the real call routes and call record (the phone and the model are the
// test server's stand-ins): a command reply opens the bar, the poll sees the callee pick up and
// sends the first turn once, the disclosure is spoken, END CALL ends the call with its report;
// in live mode the page finds the call itself and holds it in place of the live session.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launch, openPage, booted, until, chatRows, type } from './support.mjs';

const texts = async (page) => (await chatRows(page)).map((r) => r.text);
const control = async (srv, body) => (await fetch(srv.base + '/__test/call', { method: 'POST', body: JSON.stringify(body) })).json();
const state = async (srv) => (await srv.get('/api/call/state')).json();

describe('AI-call bar on the call routes', () => {
  let srv, browser;
  before(async () => { srv = await startServer(); browser = await launch(); });
  after(async () => { await browser?.close(); await srv?.stop(); });

  test('from the dialling reply to the report, through the real call record', async () => {
    const page = await openPage(browser, srv);
    await booted(page);
    await page.click('#hvBtn');
    await page.click('#modes [data-mode=work]');
    await srv.scenario({ call_model: ['Kal aa rahe hain kya?'] });

    const { id } = await control(srv, { op: 'start', who: '  Meera ', goal: 'pooch kal aa rahe ho kya' });
    await type(page, 'papa ko call karo');
    await until(async () => page.evaluate(() => CALL.on), 'the call bar');
    assert.equal(await page.evaluate(() => CALL.id), id);
    assert.equal(await page.textContent('#callWho'), 'Meera');
    assert.equal(await page.textContent('#callInfo'), 'RINGING…');
    // Words heard while it rings go nowhere.
    await page.evaluate(() => callTurn('hello?'));
    assert.equal((await state(srv)).turns, 0);

    // Count the page's polls, so the test can wait for some after the answer.
    await page.evaluate(() => {
      window.__polls = 0;
      const f = window.fetch;
      window.fetch = (u, o) => { if (String(u).includes('/api/call/state')) window.__polls++; return f(u, o); };
    });
    await control(srv, { op: 'live' });
    const opening = (t) => t.startsWith('नमस्ते, मैं ') && t.endsWith('यह कॉल रिकॉर्ड हो रही है। Kal aa rahe hain kya?');
    await until(async () => (await texts(page)).some(opening), 'the opening line', 8000);
    assert.match(await page.textContent('#callInfo'), /^LIVE [01]:\d\d left$/);
    assert.equal(await page.getAttribute('#callBar', 'class'), 'show live');
    const seen = await page.evaluate(() => window.__polls);
    await until(async () => (await page.evaluate(() => window.__polls)) >= seen + 2, 'two more polls', 8000);
    assert.equal((await state(srv)).turns, 1, 'the first turn is sent once');

    await page.click('#callEndBtn');
    // The recording was stored after the end's answer: the report names it from the upload's answer.
    const report = 'Call with Meera is done, sir. I saved the recording and the transcript in VANTORIX Calls.';
    await until(async () => (await texts(page)).includes(report), 'the report');
    assert.ok(!(await texts(page)).some((t) => t.endsWith('I saved the transcript in VANTORIX Calls.')));
    assert.equal(await page.isVisible('#callBar'), false);
    const after = await state(srv);
    assert.equal(after.active, false);
    assert.equal(after.status, 'ended');
    assert.equal(after.message, report);
  });

  test('a call dialled in live mode: the page finds it, holds it, and live mode comes back after', async () => {
    await srv.scenario({ live: 'ready', call_model: ['Kal aa rahe hain kya?', 'Theek hai, dhanyavaad.', 'Meera will come tomorrow.'] });
    await srv.reset();
    const page = await openPage(browser, srv);
    await booted(page);
    await page.click('#hvBtn');
    await until(async () => page.evaluate(() => LIVE.ready()), 'the live session');
    // No recording this time: the report names the transcript alone.
    await page.evaluate(() => { window.MediaRecorder = undefined; });

    // The live session's tool dials: no command reply reaches the page.
    const { id } = await control(srv, { op: 'start', who: 'Meera', goal: 'pooch kal aa rahe ho kya' });
    await until(async () => page.evaluate(() => CALL.on), 'the call bar in live mode', 8000);
    assert.equal(await page.evaluate(() => CALL.id), id);
    assert.equal(await page.textContent('#callInfo'), 'RINGING…');

    await control(srv, { op: 'live' });
    const opening = (t) => t.startsWith('नमस्ते, मैं ') && t.endsWith('Kal aa rahe hain kya?');
    await until(async () => (await texts(page)).some(opening), 'the opening line', 8000);
    assert.equal(await page.evaluate(() => LIVE.on), false, 'the live session is held back while the page talks');

    // What is heard now goes to the call, not to the live session.
    await type(page, 'haan kal aaunga');
    await until(async () => (await state(srv)).turns === 3, 'the heard line and its answer');
    const sent = (await srv.frames()).filter((f) => f.event === 'text').map((f) => JSON.parse(f.data));
    assert.ok(!sent.some((f) => f.type === 'text'), 'nothing typed went over the live socket: ' + JSON.stringify(sent));

    await page.click('#callEndBtn');
    const report = 'Call with Meera is done, sir. Meera will come tomorrow. I saved the transcript in VANTORIX Calls.';
    await until(async () => (await texts(page)).includes(report), 'the report');
    assert.equal((await state(srv)).message, report);
    await until(async () => page.evaluate(() => LIVE.ready()), 'live mode back after the report', 15000);
    assert.equal(await page.evaluate(() => CALL.on), false);
  });
});
