// The conversation in work mode: what the page posts, what it shows and what it speaks, stop
// words, the queue, failures, and the browser voice when the server's voice fails.
import { describe, test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launch, openPage, booted, until, sleep, chatRows, type } from './support.mjs';

const botRows = async (page) => (await chatRows(page)).filter((r) => r.who === 'VANTORIX').map((r) => r.text);
const sayTexts = async (srv) => (await srv.requests('/api/say')).map((r) => new URLSearchParams(r.query).get('text'));
const commands = async (srv) => (await srv.requests('/api/command')).map((r) => JSON.parse(r.body));

describe('work-mode conversation', () => {
  let srv, browser, page;
  before(async () => { srv = await startServer(); browser = await launch(); });
  after(async () => { await browser?.close(); await srv?.stop(); });
  beforeEach(async () => {
    await srv.scenario({ say: 'mp3', command_status: 200, command_reply: null, command_delay_ms: 0 });
    page = await openPage(browser, srv);
    await booted(page);
    await page.click('#hvBtn');  // out of the holo view: the dock is where typing happens
    await page.click('#modes [data-mode=work]');
    await srv.reset();
  });

  test('a typed command is posted once, shown, and spoken after the start-up intro', async () => {
    assert.equal(await page.getAttribute('#cmd', 'placeholder'), 'Type a command…  (or just speak — always listening)');
    await type(page, 'hello');
    assert.equal(await page.inputValue('#cmd'), '');
    await until(async () => (await botRows(page)).includes('At your service, sir.'), 'the reply row');
    assert.deepEqual(await commands(srv), [{ text: 'hello', mode: 'work' }]);
    const cmd = (await srv.requests('/api/command'))[0];
    assert.equal(cmd.content_type, 'application/json');
    const log = await srv.log();
    const at = (p) => log.findIndex((e) => e.path === p);
    assert.ok(at('/api/boot-audio') > at('/api/command') && at('/api/say') > at('/api/boot-audio'), 'intro after the answer, then the reply');
    assert.deepEqual(await sayTexts(srv), ['At your service, sir.']);
    const rows = await chatRows(page);
    assert.deepEqual(rows.map((r) => [r.who, r.text]), [['YOU', 'hello'], ['VANTORIX', 'At your service, sir.']]);
    await until(async () => (await page.textContent('#stateLbl')) === 'STANDBY', 'the end of speech');
    assert.equal(await page.evaluate(() => muted || BUSY), false);

    // The intro plays before the first work reply only.
    await srv.reset();
    await type(page, 'hello again');
    await until(async () => (await botRows(page)).includes('At your service, sir.') && (await srv.requests('/api/say')).length, 'second reply');
    assert.equal((await srv.requests('/api/boot-audio')).length, 0);
  });

  test('stop words stop everything; other phrases with stop in them are commands', async () => {
    // The microphone's own start shows its listening line: let it come before the stop's line.
    await until(async () => page.evaluate(() => gListening || micDead), 'the microphone started');
    for (const word of ['Ruko!', 'stop', 'band karo', 'Cancel.']) {
      await type(page, word);
      await until(async () => (await srv.requests('/api/stop')).length, 'POST /api/stop after ' + word);
      await srv.reset();
    }
    assert.equal((await botRows(page)).filter((t) => t === 'Stopped, sir.').length, 4);
    assert.equal(await page.textContent('#said'), 'Stopped. Go ahead.');
    assert.equal((await chatRows(page)).filter((r) => r.who === 'YOU').length, 0, 'stop words are not logged as commands');
    await type(page, 'please stop');
    await until(async () => (await commands(srv)).length, 'the command');
    assert.deepEqual(await commands(srv), [{ text: 'please stop', mode: 'work' }]);
    assert.equal((await srv.requests('/api/stop')).length, 0);
  });

  test('a failed command is shown and spoken as a failure', async () => {
    await srv.scenario({ command_status: 500 });
    await type(page, 'open the calculator');
    await until(async () => (await botRows(page)).includes('I could not reach the assistant, sir.'), 'the failure row');
    await until(async () => (await sayTexts(srv)).length, 'the failure spoken');
    assert.deepEqual(await sayTexts(srv), ['I could not reach the assistant, sir.']);
    const lines = await page.evaluate(() => window.__consoleLines);
    assert.ok(lines.some((l) => l.includes('command failed: HTTP 500')), 'the status goes to the console');
    assert.ok(!(await botRows(page)).some((t) => t.startsWith('Understood, sir')), 'no invented reply');
  });

  test('a second text waits for the first reply; a stale one is reported, not run', async () => {
    await srv.scenario({ command_delay_ms: 1500 });
    await type(page, 'first task');
    await type(page, 'second task');
    assert.equal(await page.textContent('#said'), 'Got it — next: “second task”');
    await type(page, 'third task');
    await until(async () => (await commands(srv)).length === 2, 'the queued command', 15000);
    assert.deepEqual((await commands(srv)).map((c) => c.text), ['first task', 'third task']);
    await until(async () => (await botRows(page)).includes('Done, sir: third task.'), 'the queued reply', 10000);
    await until(async () => !(await page.evaluate(() => muted || BUSY)), 'quiet');

    await page.evaluate(() => { QUEUED_CMD = { text: 'old one', at: Date.now() - 31000 }; });
    await until(async () => (await botRows(page)).some((t) => t.includes('old one') && t.includes('30 seconds')), 'the dropped line');
    assert.equal((await commands(srv)).length, 2);
  });

  test('Escape stops a command in flight even from the text field', async () => {
    await srv.scenario({ command_delay_ms: 2500 });
    await type(page, 'slow task');
    await until(async () => (await page.$('#thinkrow')) !== null, 'the thinking row');
    await page.focus('#cmd');
    await page.keyboard.press('Escape');
    await until(async () => (await srv.requests('/api/stop')).length, 'POST /api/stop');
    assert.equal(await page.$('#thinkrow'), null);
    assert.equal(await page.textContent('#stateLbl'), 'STANDBY');
    await sleep(3000);
    assert.ok(!(await botRows(page)).includes('Done, sir: slow task.'), 'an aborted reply is neither shown nor spoken');
    assert.deepEqual(await sayTexts(srv), []);
  });

  test('the browser voice speaks when the server voice fails', async () => {
    await srv.scenario({ say: 503 });
    await type(page, 'hello');
    await until(async () => (await page.evaluate(() => window.__spoken.map((u) => u.text))).includes('At your service, sir.'), 'the browser voice');
    const u = (await page.evaluate(() => window.__spoken)).find((x) => x.text === 'At your service, sir.');
    assert.equal(u.lang, 'en-IN');
    assert.ok(Math.abs(u.rate - 0.97) < 1e-6);
    assert.ok((await botRows(page)).includes('At your service, sir.'));
    const lines = await page.evaluate(() => window.__consoleLines);
    assert.ok(lines.some((l) => l.startsWith('server voice failed, using speechSynthesis:')));
    await until(async () => (await page.textContent('#stateLbl')) === 'STANDBY', 'the end of speech');
  });

  test('a long reply is fetched in chunks, all at once, the first one short', async () => {
    const reply = 'Here is what I found on the web, sir, about the weather in the city today and tomorrow morning. ' +
      'It will be sunny in the morning. Clouds come in the afternoon, with a chance of light rain in the evening. ' +
      'Tomorrow looks dry and warm, with a light wind from the west and clear skies all day long until late at night.';
    await srv.scenario({ command_reply: reply });
    await type(page, 'weather please');
    await until(async () => (await sayTexts(srv)).length >= 3, 'the chunk requests');
    const chunks = await page.evaluate((r) => speechChunks(r), reply);
    assert.deepEqual((await sayTexts(srv)).sort(), chunks.slice().sort(), 'every chunk requested, in parallel');
    assert.equal(chunks[0], 'Here is what I found on the web,');
    assert.equal(chunks.join(' '), reply);
    // the row shows with the first chunk's audio, which may still be decoding
    await until(async () => (await chatRows(page)).some((r) => r.text === reply), 'the reply row');
    const rows = await chatRows(page);
    assert.equal(rows.filter((r) => r.text === reply).length, 1, 'the reply row appears once');
  });
});
