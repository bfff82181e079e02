'use strict';

const { after, before, describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { openPage, startHarness } = require('./support/browser.js');
const { logCalls, shown, text } = require('./support/frames.js');
const { pickOnce } = require('./support/picks.js');

let harness;
before(async () => {
  harness = await startHarness({ handles: true });
});
after(async () => {
  await harness?.close();
});

const LOG_PATH = '/home/op/Documents/Kestrane/session-2026-03-10.csv';

async function open(t, start = new Date('2026-03-10T12:00:00Z'), options = {}) {
  const replies = { append_session_log: LOG_PATH, ...options.replies };
  const { page, context, pageErrors } = await openPage(harness, { clock: { time: start }, ...options, replies });
  t.after(() => context.close());
  t.after(() => assert.deepEqual(pageErrors.map(String), []));
  await page.clock.pauseAt(new Date(start.getTime() + 60_000));
  await page.click('.tab[data-tab="wb"]');
  return page;
}

const grey = (level) => ({ r: level, g: level, b: level, clipped: false });
const logState = (page) =>
  page.evaluate(() => ({
    count: document.getElementById('logCount').textContent,
    enabled: !document.getElementById('exportLog').disabled,
    status: document.getElementById('logStatus').classList.contains('hidden') ? null : document.getElementById('logStatus').textContent,
  }));

describe('session log queue', { concurrency: 4 }, () => {
  test('three readings 100 ms apart are one write of three rows', async (t) => {
    const page = await open(t);
    assert.deepEqual(await logState(page), { count: '0', enabled: false, status: null });
    for (const level of [100, 110, 120]) {
      await pickOnce(page, grey(level));
      await page.clock.runFor(100);
    }
    assert.deepEqual(await logState(page), { count: '3', enabled: true, status: null });
    assert.deepEqual(await logCalls(page), []);
    await page.clock.runFor(300);
    const calls = await logCalls(page);
    assert.equal(calls.length, 1);
    assert.deepEqual(calls[0].rows.map((row) => row.split(',').slice(5, 8).join(' ')), ['100 100 100', '110 110 110', '120 120 120']);
    assert.deepEqual(await logState(page), { count: '3', enabled: true, status: null });
  });

  test('a failed write keeps its rows, says so and retries after 5 s', async (t) => {
    const page = await open(t, undefined, { replies: { append_session_log: { error: 'Could not open session-2026-03-10.csv: disk full' } } });
    await pickOnce(page, grey(128));
    await page.clock.runFor(400);
    assert.deepEqual(await logState(page), {
      count: '1', enabled: true, status: 'Could not save the log (will retry): Could not open session-2026-03-10.csv: disk full',
    });
    await page.evaluate((path) => {
      window.__shellReplies.append_session_log = path;
    }, LOG_PATH);
    await page.clock.runFor(4999);
    assert.equal((await logCalls(page)).length, 1);
    await page.clock.runFor(1);
    const calls = await logCalls(page);
    assert.equal(calls.length, 2);
    assert.deepEqual(calls[1].rows, calls[0].rows);
    assert.deepEqual(await logState(page), { count: '1', enabled: true, status: null });
  });

  test('a reading made while a write is in flight stays queued and goes out next', async (t) => {
    const page = await open(t);
    await page.evaluate(() => {
      const original = window.shell.invoke;
      window.__writes = [];
      window.shell.invoke = (name, args) => {
        if (name !== 'append_session_log') return original(name, args);
        window.__shellCalls.push({ name, args });
        return new Promise((resolve) => window.__writes.push(() => resolve('/tmp/session.csv')));
      };
    });
    await pickOnce(page, grey(100));
    await page.clock.runFor(400);
    await pickOnce(page, grey(110));
    await page.clock.runFor(400);
    assert.equal((await logCalls(page)).length, 1);
    await page.evaluate(() => window.__writes.shift()());
    await page.waitForFunction(() => document.getElementById('logCount').textContent === '2');
    await page.clock.runFor(5000);
    const calls = await logCalls(page);
    assert.equal(calls.length, 2);
    assert.deepEqual(calls.map((c) => c.rows.length), [1, 1]);
    assert.match(calls[1].rows[0], /,110,110,110,/);
  });

  test('a reading at 23:59:59.9 UTC written after midnight goes into the new day’s file', async (t) => {
    const page = await open(t, new Date('2026-03-10T23:58:59.000Z'));
    await page.clock.runFor(900);
    await pickOnce(page, grey(128));
    await page.clock.runFor(400);
    const [call] = await logCalls(page);
    assert.equal(call.filename, 'session-2026-03-11.csv');
    assert.match(call.rows[0], /^2026-03-10T23:59:59\.9\d\dZ,/);
  });

  test('📄 Log waits for the write, then reveals the file; with nothing written it reveals nothing', async (t) => {
    const page = await open(t);
    await pickOnce(page, grey(128));
    await page.click('#exportLog');
    await page.waitForFunction(() => window.__shellCalls.some((c) => c.name === 'reveal_path'));
    const names = await page.evaluate(() => window.__shellCalls.map((c) => c.name).filter((n) => n === 'append_session_log' || n === 'reveal_path'));
    assert.deepEqual(names, ['append_session_log', 'reveal_path']);
    assert.deepEqual(await page.evaluate(() => window.__shellCalls.find((c) => c.name === 'reveal_path').args), { path: LOG_PATH });

    const failing = await open(t, undefined, { replies: { append_session_log: { error: 'disk full' } } });
    await pickOnce(failing, grey(128));
    await failing.click('#exportLog');
    await failing.waitForFunction(() => !document.getElementById('logStatus').classList.contains('hidden'));
    assert.equal(await failing.evaluate(() => window.__shellCalls.some((c) => c.name === 'reveal_path')), false);
    assert.equal(await shown(failing, 'logStatus'), true);
    assert.equal(await text(failing, 'logCount'), '1');
  });

  test('a reading composed onto a base notes the base', async (t) => {
    const page = await open(t);
    await page.evaluate(() => window.__setWbBase({ kelvin: 5000, gm: 0 }));
    await pickOnce(page, grey(128));
    await page.clock.runFor(400);
    const [call] = await logCalls(page);
    assert.match(call.rows[0], /,tint step estimated; composed onto base 5000K 0$/);
  });

  test('on a body without colour temperature the row has no Kelvin and names the shift', async (t) => {
    const storage = { 'ks-cam-model': 'Canon EOS 2000D', 'ks-no-kelvin-models': '["Canon EOS 2000D"]' };
    const page = await open(t, undefined, { storage });
    await pickOnce(page, { r: 140, g: 128, b: 112, clipped: false });
    assert.equal(await text(page, 'wbKelvinLabel'), 'Shift A/B');
    assert.match(await text(page, 'wbText'), /^Set WB Shift to: B\d, 0$/);
    await page.clock.runFor(400);
    const fields = (await logCalls(page))[0].rows[0].split(',');
    assert.equal(fields[11], '');
    assert.match(fields.slice(15).join(','), /^"tint step estimated; recommended WB Shift B\d, 0 \(no Kelvin on this body\)"$/);
  });
});
