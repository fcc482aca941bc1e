// The page's own rules, run inside the page: echo test, speech chunks, markup rendering, the
// WAV file and downsampling, voice activity and early-clip steps.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launch, openPage } from './support.mjs';

describe('page rules', () => {
  let srv, browser, page;
  before(async () => {
    srv = await startServer();
    browser = await launch();
    page = await openPage(browser, srv);
  });
  after(async () => { await browser?.close(); await srv?.stop(); });

  test('echo test', async () => {
    const cases = [
      // [heard, ms since the reply ended (null: still playing), echo?]
      ['your phone settings', 1000, true],
      ['your phone settings', 5000, false],
      ['Your PHONE settings!', null, true],
      ['open your phone settings now', 3900, true],
      ['open the phone', 1000, false],
      ['2', 1000, false],
      ['haan', null, false],
      ['number 2', null, false],
      ['settings', 1000, true],
      ['sir', 1000, false],
      ['ting', 1000, true],  // a plain substring search, no word boundaries
      ['', 1000, false],
    ];
    const got = await page.evaluate((cs) => cs.map(([t, ago]) => {
      lastSpoken = norm('Opening your phone settings, sir.');
      lastSpokenEnd = ago === null ? 0 : Date.now() - ago;
      return isEcho(t);
    }), cases);
    assert.deepEqual(got, cases.map((c) => c[2]));
    assert.equal(await page.evaluate(() => { lastSpoken = ''; return isEcho('anything at all here'); }), false);
  });

  test('normalising keeps letters, digits, Devanagari and single spaces', async () => {
    assert.equal(await page.evaluate(() => norm('  Opening   YOUR phone, sir!\tनमस्ते 42 ')), 'opening your phone sir नमस्ते 42');
  });

  test('speech chunks: a short opening, then whole sentences up to 220 characters', async () => {
    const cases = await page.evaluate(() => {
      const long = 'Opening the settings page on your phone right now, then I will look for the wireless debugging switch. Done.';
      const many = Array.from({ length: 12 }, (_, i) => 'Sentence number ' + i + ' is here to fill the reply.').join(' ');
      return {
        empty: speechChunks(''),
        short: speechChunks('Hi. I opened the calculator for you, sir.'),
        noMarks: speechChunks('no full stop here at all'),
        longFirst: speechChunks(long),
        many: speechChunks(many),
        hindi: speechChunks('नमस्ते सर। मैं आपकी मदद कर सकता हूँ। ठीक है।'),
      };
    });
    assert.deepEqual(cases.empty, []);
    assert.deepEqual(cases.short, ['Hi. I opened the calculator for you, sir.']);
    assert.deepEqual(cases.noMarks, ['no full stop here at all']);
    assert.deepEqual(cases.longFirst, ['Opening the settings page on your phone right now,', 'then I will look for the wireless debugging switch. Done.']);
    assert.ok(cases.many[0].length < 60, 'first chunk is short');
    assert.ok(cases.many.slice(1).every((c) => c.length <= 220), 'later chunks fit 220');
    assert.equal(cases.many.join(' '), Array.from({ length: 12 }, (_, i) => 'Sentence number ' + i + ' is here to fill the reply.').join(' '));
    assert.deepEqual(cases.hindi, ['नमस्ते सर। मैं आपकी मदद कर सकता हूँ।', 'ठीक है।']);
  });

  test('replies render as text with light markup, never as page markup', async () => {
    const html = await page.evaluate(() => [
      mdLite('<img src=x onerror=alert(1)> & "q"'),
      mdLite('Use `ls -l` and **bold** and *soft* but 2*3*4 stays'),
      mdLite('Items:\n- one\n  * two\n• three'),
    ]);
    assert.equal(html[0], '&lt;img src=x onerror=alert(1)&gt; &amp; "q"');
    assert.equal(html[1], 'Use <code>ls -l</code> and <b>bold</b> and <i>soft</i> but 2*3*4 stays');
    assert.equal(html[2], 'Items:\n<span class="bul">•</span> one\n<span class="bul">•</span> two\n<span class="bul">•</span> three');
  });

  test('the WAV file: 44-byte header, 16-bit mono PCM at the given rate', async () => {
    const w = await page.evaluate(async () => {
      const b = new Uint8Array(await wavFromFloat(new Float32Array([0, 1, -1, 2, -0.5]), 16000).arrayBuffer());
      const v = new DataView(b.buffer);
      const txt = (o, n) => String.fromCharCode(...b.slice(o, o + n));
      return {
        type: wavFromFloat(new Float32Array(1), 16000).type, len: b.length, riff: txt(0, 4), size: v.getUint32(4, true),
        wave: txt(8, 8), fmt: [v.getUint32(16, true), v.getUint16(20, true), v.getUint16(22, true), v.getUint32(24, true), v.getUint32(28, true), v.getUint16(32, true), v.getUint16(34, true)],
        data: txt(36, 4), dlen: v.getUint32(40, true),
        samples: [0, 1, 2, 3, 4].map((i) => v.getInt16(44 + 2 * i, true)),
      };
    });
    assert.deepEqual(w, {
      type: 'audio/wav', len: 54, riff: 'RIFF', size: 46, wave: 'WAVEfmt ', fmt: [16, 1, 1, 16000, 32000, 2, 16],
      data: 'data', dlen: 10, samples: [0, 32767, -32768, 32767, -16384],
    });
  });

  test('downsampling to 16 kHz', async () => {
    const d = await page.evaluate(() => {
      const ramp = new Float32Array(4800).map((_, i) => i / 4800);
      const out48 = downTo16k(ramp, 48000);
      const out441 = downTo16k(new Float32Array(4410).fill(0.25), 44100);
      const same = new Float32Array([0.1, 0.2]);
      return {
        n48: out48.length, mid: out48[800], expect: 2400 / 4800, n441: out441.length,
        flat: Array.from(out441.slice(10, 14)).every((x) => Math.abs(x - 0.25) < 1e-6),
        kept: downTo16k(same, 16000) === same, low: downTo16k(same, 8000) === same,
      };
    });
    assert.equal(d.n48, 1600);
    assert.ok(Math.abs(d.mid - d.expect) < 1e-4);
    assert.equal(d.n441, 1600);
    assert.ok(d.flat);
    assert.ok(d.kept && d.low);
  });

  test('voice activity thresholds and the early-clip step', async () => {
    const r = await page.evaluate(() => {
      SPEC = null; SPEC_OFF = false;
      const res = {
        loud: [vadLoud(0.011, 0.001), vadLoud(0.0099, 0.001), vadLoud(0.05, 0.01), vadLoud(0.061, 0.04), vadLoud(0.059, 0.04)],
        floor: [vadFloor(0.006, 0.5, true), vadFloor(0.006, 0.004, false), vadFloor(0.05, 0.9, false)],
        // 48 kHz: n = 6, so "start" needs exactly 6 quiet blocks and more than 12 blocks
        step: [specStep(false, 6, 13, 48000, false), specStep(false, 6, 12, 48000, false), specStep(false, 5, 20, 48000, false),
          specStep(false, 6, 20, 48000, true), specStep(true, 0, 20, 48000, false)],
      };
      SPEC = { json: null };
      res.withClip = [specStep(true, 0, 20, 48000, false), specStep(false, 6, 20, 48000, false)];
      SPEC = null; SPEC_OFF = true;
      res.off = specStep(false, 6, 20, 48000, false);
      SPEC_OFF = false;
      return res;
    });
    assert.deepEqual(r.loud, [true, false, true, true, false]);
    assert.equal(r.floor[0], 0.006);
    assert.ok(Math.abs(r.floor[1] - (0.995 * 0.006 + 0.005 * 0.004)) < 1e-12);
    assert.equal(r.floor[2], 0.05);
    assert.deepEqual(r.step, ['start', '', '', '', '']);
    assert.deepEqual(r.withClip, ['drop', '']);
    assert.equal(r.off, '');
  });
});
