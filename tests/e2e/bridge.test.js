'use strict';
// The command bridge under messages far larger than the pages send: the program
// must answer them, stay responsive while it reads them and keep running.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { openProgram, sleep } = require('./support/webdriver');
const { makeHome, binary } = require('./support/environment');

let session;
const env = makeHome('bridge');

before(async () => {
  session = await openProgram(env.env, binary());
});

after(() => session?.quit());

// A frozen window thread holds up every WebDriver command, as it holds up the
// window's own drawing: this is far above a responsive round trip and far below
// the freezes large messages caused.
const RESPONSIVE_MS = 1000;

// Makes a call from the page and, while it runs, keeps asking the window for its
// size; answers the call's outcome and the slowest answer the window gave. Only
// the window thread answers that question, so the page's own work (building and
// sending the arguments) does not count.
const callAndWatch = async (name, argsScript) => {
  await session.execute(`window.__args = (${argsScript})();`);
  let settled = false;
  const call = session.executeAsync(`const done = arguments[0];
    shell.invoke(${JSON.stringify(name)}, window.__args).then(
      (ok) => done({ ok }), (error) => done({ error }));
    window.__args = undefined;`).finally(() => { settled = true; });
  let slowest = 0;
  while (!settled) {
    const started = Date.now();
    await session.send('GET', '/window/rect');
    slowest = Math.max(slowest, Date.now() - started);
    await sleep(10);
  }
  return { outcome: await call, slowest };
};

const manyKeys = `() => {
  const args = {};
  for (let i = 0; i < 100000; i += 1) args['key' + i] = i;
  return args;
}`;

test('a message of 100,000 keys is answered, again and again, without freezing the window', async () => {
  for (let round = 0; round < 3; round += 1) {
    const { outcome, slowest } = await callAndWatch('platform_info', manyKeys);
    assert.deepEqual(outcome, { ok: { os: 'linux', windowEffect: false, nativeMenu: false } });
    assert.ok(slowest < RESPONSIVE_MS, `round ${round}: the window froze for ${slowest} ms`);
  }
  assert.deepEqual(await session.invoke('platform_info', {}),
    { ok: { os: 'linux', windowEffect: false, nativeMenu: false } });
});

test('10 MB of session log rows are written without freezing the window', async () => {
  const { outcome, slowest } = await callAndWatch('append_session_log', `() => ({
    filename: 'big.csv', header: 'h', rows: Array.from({ length: 100000 }, (_, i) => String(i).padStart(99, 'x')),
  })`);
  const file = path.join(env.home, 'Documents', 'Kestrane', 'big.csv');
  assert.deepEqual(outcome, { ok: file });
  assert.ok(slowest < RESPONSIVE_MS, `the window froze for ${slowest} ms`);
  const text = fs.readFileSync(file, 'utf8');
  assert.equal(text.length, 2 + 100000 * 100);
  assert.ok(text.endsWith(`\n${'99999'.padStart(99, 'x')}\n`));
});

test('messages the bridge cannot read are rejected with a text naming the command', async () => {
  const surrogate = 'the text is not valid Unicode (a lone UTF-16 surrogate)';
  assert.equal(await session.replyText('platform_info', { note: 'a\ud800b' }),
    `!invalid arguments for command platform_info: ${surrogate}`);
  assert.equal(await session.replyText('append_session_log', { filename: 'a.csv', header: '\udc00', rows: [] }),
    `!invalid arguments for command append_session_log: ${surrogate}`);
  const huge = await session.executeAsync(`const done = arguments[0];
    const args = { filename: 'huge.csv', header: 'h', rows: ['x'.repeat(64 * 1024 * 1024)] };
    const bytes = JSON.stringify({ name: 'append_session_log', args }).length;
    shell.invoke('append_session_log', args).then(() => done('resolved'), (e) => done([bytes, e]));`);
  const [bytes, failure] = huge;
  assert.ok(bytes > 64 * 1024 * 1024);
  assert.equal(failure, 'invalid arguments for command append_session_log: ' +
    `the message is ${bytes} bytes, more than the 67108864 a command takes`);
  assert.equal(fs.existsSync(path.join(env.home, 'Documents', 'Kestrane', 'huge.csv')), false);
});

// The bridge's own failure paths. After each, the program must still be running
// and answering the page: a crashed web process or window thread answers nothing.
const stillAnswers = async () => {
  assert.deepEqual(await session.invoke('platform_info', {}),
    { ok: { os: 'linux', windowEffect: false, nativeMenu: false } });
};

const captures = path.join(env.home, 'Documents', 'Kestrane', 'captures');
const shotsTaken = () => (fs.existsSync(captures) ? fs.readdirSync(captures).length : 0);

const FAILURE_PATHS = [
  {
    name: 'calls in flight while the page navigates away',
    run: async () => {
      assert.equal((await session.invoke('camera_connect', {})).ok.connected, true);
      const before = shotsTaken();
      const url = await session.send('GET', '/url');
      // A shot answers a second after the page that asked for it has gone; the
      // quick calls are answered while it goes.
      await session.execute(`shell.invoke('camera_trigger', { delayMs: 1000 });
        for (let i = 0; i < 200; i += 1) shell.invoke(i % 2 ? 'platform_info' : 'camera_status');`);
      await session.send('POST', '/url', { url });
      await stillAnswers();
      const deadline = Date.now() + 60000;
      while (shotsTaken() === before) {
        assert.ok(Date.now() < deadline, 'the shot was never saved');
        await sleep(50);
      }
      // The shot's reply goes to the page after the photo is saved and before the
      // camera thread takes the next request.
      assert.equal((await session.invoke('camera_status', {})).ok.connected, true);
    },
  },
  {
    name: 'a lone surrogate in an argument’s key',
    run: async () => {
      assert.equal(await session.replyText('platform_info', { ['k\udbff']: 1 }),
        '!invalid arguments for command platform_info: the text is not valid Unicode (a lone UTF-16 surrogate)');
    },
  },
  {
    name: 'a lone surrogate in the command’s name',
    run: async () => {
      assert.equal(await session.replyText('platform_info\udc00'),
        '!invalid command message: the text is not valid Unicode (a lone UTF-16 surrogate)');
    },
  },
  {
    name: 'a lone surrogate in a message sent past the page API',
    run: async () => {
      // Unescaped, as JSON.stringify never leaves it: what the engine hands on
      // in UTF-8 is no longer the JSON that was sent.
      const outcome = await session.executeAsync(`const done = arguments[0];
        window.__kestraneInvoke('{"name":"platform_info","args":{"k":"\\ud800"}}', (envelope, failure) =>
          done(typeof envelope === 'string' ? JSON.parse(envelope) : { failure }));`);
      assert.deepEqual(outcome, { error: 'invalid arguments for command platform_info: the message is not valid JSON' });
    },
  },
];

for (const { name, run } of FAILURE_PATHS) {
  test(`${name}: the program answers and goes on answering`, async () => {
    await run();
    await stillAnswers();
  });
}
