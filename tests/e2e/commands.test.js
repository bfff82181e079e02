'use strict';
// The page API against the real program: replies, rejections and the programs
// the shell commands start.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { openProgram, sleep } = require('./support/webdriver');
const { makeHome, binary } = require('./support/environment');

let session;
const env = makeHome('commands');

before(async () => {
  session = await openProgram(env.env, binary());
});

after(() => session?.quit());

const waitForLaunches = async (count) => {
  for (let i = 0; i < 100 && env.launches().length < count; i += 1) await sleep(50);
  return env.launches();
};

test('the page API has the documented shape', async () => {
  const shape = await session.execute(`return {
    keys: Object.keys(window.shell).sort(),
    url: shell.resourceUrl('latest', 'ksshot'),
  }`);
  assert.deepEqual(shape.keys, ['appVersion', 'invoke', 'listen', 'resourceUrl']);
  assert.equal(shape.url, 'ksshot://localhost/latest');
  const version = await session.executeAsync(
    'const done = arguments[0]; shell.appVersion().then(done);');
  assert.equal(version, '1.0.5');
});

test('platform facts and consent answer their fixed records', async () => {
  assert.equal(await session.replyText('platform_info', {}),
    '{"os":"linux","windowEffect":false,"nativeMenu":false}');
  for (const prompt of [true, false]) {
    assert.equal(await session.replyText('screen_permission', { prompt }),
      '{"granted":true,"canOpenSettings":false,"message":""}');
  }
  assert.deepEqual(await session.invoke('open_screen_settings'), { ok: null });
});

test('calls the program cannot take are rejected with a text', async () => {
  const cases = [
    ['Platform_info', {}],
    ['no_such_command', {}],
    ['screen_permission', {}],
    ['screen_permission', { prompt: 'yes' }],
    ['screen_permission', { Prompt: true }],
    ['open_website', { page: 3 }],
    ['append_session_log', { filename: 'a.csv', header: 'h', rows: ['a', 1] }],
    ['platform_info', [1, 2]],
  ];
  for (const [name, args] of cases) {
    const reply = await session.invoke(name, args);
    assert.equal(reply.type, 'string', `${name} ${JSON.stringify(args)}`);
    assert.ok(reply.error.length > 0);
  }
  const deep = await session.executeAsync(`const done = arguments[0];
    let value = 1; for (let i = 0; i < 1000; i += 1) value = [value];
    shell.invoke('platform_info', { value }).then(() => done('resolved'), (e) => done(String(e)));`);
  assert.match(deep, /nested/);
  assert.match(await session.replyText('no_such_command', {}), /^!command no_such_command not found$/);
});

test('open_website opens only the two known pages', async () => {
  assert.deepEqual(await session.invoke('open_website', { page: 'Support' }), {
    error: "Unknown page 'Support'.",
    type: 'string',
  });
  assert.deepEqual(await session.invoke('open_website', { page: 'support' }), { ok: null });
  assert.deepEqual(await session.invoke('open_website', { page: 'download' }), { ok: null });
  // The two launchers run on their own, so either may record first.
  const launches = await waitForLaunches(2);
  assert.deepEqual(launches.map((args) => args.join(' ')).sort(), [
    'https://kestrane.app/download',
    'https://kestrane.app/support',
  ]);
});

test('session log rows land in the documents folder and reveal_path shows them', async () => {
  const header = 'time,kelvin';
  const first = await session.invoke('append_session_log', {
    filename: 'session-2026-12-13.csv', header, rows: ['1,5600', '2,"a, b"'],
  });
  const file = path.join(env.home, 'Documents', 'Kestrane', 'session-2026-12-13.csv');
  assert.deepEqual(first, { ok: file });
  await session.invoke('append_session_log', {
    filename: 'session-2026-12-13.csv', header, rows: ['3,5500'],
  });
  assert.equal(fs.readFileSync(file, 'utf8'), 'time,kelvin\n1,5600\n2,"a, b"\n3,5500\n');

  assert.deepEqual(await session.invoke('append_session_log', {
    filename: '../escape.csv', header, rows: [],
  }), { error: "Refusing to write to '../escape.csv'.", type: 'string' });

  const before = env.launches().length;
  assert.deepEqual(await session.invoke('reveal_path', { path: file }), { ok: null });
  const launches = await waitForLaunches(before + 1);
  assert.deepEqual(launches.at(-1), [path.dirname(file)]);
});

test('the window never leaves the application pages', async () => {
  await session.execute('location.href = "about:blank"');
  await sleep(300);
  assert.equal(await session.send('GET', '/url'), 'kestrane://localhost/index.html');
  assert.equal(await session.execute('return !!window.shell'), true);
});
