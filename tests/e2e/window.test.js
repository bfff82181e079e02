'use strict';
// Start-up, the main window, its saved geometry and the single-instance guard.
const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync, spawn, spawnSync } = require('node:child_process');
const { openProgram, sleep } = require('./support/webdriver');
const { makeHome, binary } = require('./support/environment');

const sessions = [];
after(() => Promise.all(sessions.map((s) => s.quit())));

const open = async (env) => {
  const session = await openProgram(env.env, binary());
  sessions.push(session);
  return session;
};

// Closing the last window ends the program; give it a moment to write its files.
const closeAndWait = async (session, file) => {
  await session.close();
  for (let i = 0; i < 100 && !fs.existsSync(file); i += 1) await sleep(50);
};

const topLevelTitles = () =>
  execFileSync('xwininfo', ['-root', '-children'], { encoding: 'utf8' });

test('the main window opens titled Kestrane at 1040 x 760 with the main page', async () => {
  const env = makeHome('first-start');
  const session = await open(env);
  assert.equal(await session.send('GET', '/title'), 'Kestrane');
  assert.match(await session.send('GET', '/url'), /^kestrane:\/\/localhost\/index\.html$/);
  const rect = await session.send('GET', '/window/rect');
  // No window manager runs under Xvfb, so the maximize request leaves the size.
  assert.equal(rect.width, 1040);
  assert.equal(rect.height, 760);
  assert.match(topLevelTitles(), /"Kestrane"/);
  await session.close();
});

test('the window keeps its minimum size', async () => {
  const env = makeHome('minimum');
  const session = await open(env);
  const rect = await session.send('POST', '/window/rect', { width: 300, height: 200 });
  assert.ok(rect.width >= 860 && rect.height >= 620, JSON.stringify(rect));
  await session.close();
});

test('size and position come back after a restart', async () => {
  const env = makeHome('geometry');
  const file = path.join(env.dataFolder, '.window-state.json');
  const first = await open(env);
  await first.send('POST', '/window/rect', { x: 120, y: 90, width: 1100, height: 800 });
  await sleep(200);
  await closeAndWait(first, file);
  const saved = JSON.parse(fs.readFileSync(file, 'utf8'));
  assert.deepEqual(Object.keys(saved), ['main']);
  assert.deepEqual(saved.main, { x: 120, y: 90, width: 1100, height: 800, maximized: false });

  const second = await open(env);
  const rect = await second.send('GET', '/window/rect');
  assert.deepEqual([rect.width, rect.height], [1100, 800]);
  assert.deepEqual([rect.x, rect.y], [120, 90]);
  await second.close();
});

test('a damaged geometry file never stops start-up or hides the window', async () => {
  const files = [
    '',
    '{"main":',
    'not json',
    '[]',
    '{"main":{"x":"a"}}',
    '{"main":{"x":-50000,"y":-50000,"width":-5,"height":99999999,"maximized":false}}',
    '{"main":{"x":40000,"y":40000,"width":900,"height":700,"maximized":false}}',
  ];
  for (const text of files) {
    const env = makeHome('damaged');
    fs.mkdirSync(env.dataFolder, { recursive: true });
    fs.writeFileSync(path.join(env.dataFolder, '.window-state.json'), text);
    const session = await open(env);
    const rect = await session.send('GET', '/window/rect');
    assert.ok(rect.width >= 860 && rect.width <= 1920, `${text}: ${JSON.stringify(rect)}`);
    assert.ok(rect.height >= 620 && rect.height <= 1080, `${text}: ${JSON.stringify(rect)}`);
    assert.ok(rect.x > -rect.width && rect.x < 1920 && rect.y >= -40 && rect.y < 1080,
      `${text}: ${JSON.stringify(rect)}`);
    await session.close();
  }
});

test('page settings in local storage survive a restart', async () => {
  const env = makeHome('storage');
  const first = await open(env);
  await first.execute('localStorage.setItem("ks-theme", "dark")');
  await closeAndWait(first, path.join(env.dataFolder, '.window-state.json'));
  const second = await open(env);
  assert.equal(await second.execute('return localStorage.getItem("ks-theme")'), 'dark');
  await second.close();
});

test('a second launch leaves the first instance running alone', async () => {
  const env = makeHome('single');
  const session = await open(env);
  const second = spawnSync(binary(), [], { env: env.env, timeout: 20000 });
  assert.equal(second.status, 0);
  assert.deepEqual(await session.invoke('platform_info'), {
    ok: { os: 'linux', windowEffect: false, nativeMenu: false },
  });
  await session.close();
});

test('two launches through the run script on one display find each other', async () => {
  const env = makeHome('run-script');
  // As on a desktop without a session bus in the environment.
  const { DBUS_SESSION_BUS_ADDRESS, ...bare } = env.env;
  const runScript = path.join(__dirname, '..', '..', 'scripts', 'run.sh');
  const windows = () => (topLevelTitles().match(/"Kestrane"/g) || []).length;
  const before = windows();
  const first = spawn('bash', [runScript], { env: bare, stdio: 'ignore', detached: true });
  try {
    for (let i = 0; i < 600 && windows() === before; i += 1) await sleep(100);
    await sleep(2000);
    const running = windows();
    assert.ok(running > before, 'the first launch opened no window');
    const second = spawnSync('bash', [runScript], { env: bare, timeout: 60000 });
    assert.equal(second.status, 0, 'the second launch did not hand itself over');
    assert.equal(windows(), running);
  } finally {
    process.kill(-first.pid, 'SIGTERM');
  }
});
