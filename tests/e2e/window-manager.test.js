'use strict';
// Maximizing needs a window manager, which the other end-to-end files run without.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawn, execFileSync } = require('node:child_process');
const { openProgram, sleep } = require('./support/webdriver');
const { makeHome, binary } = require('./support/environment');

let windowManager;
const sessions = [];

const managerRunning = () => {
  try {
    return execFileSync('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], { encoding: 'utf8' })
      .includes('window id');
  } catch {
    return false;
  }
};

before(async () => {
  windowManager = spawn('openbox', [], { stdio: 'ignore' });
  for (let i = 0; i < 100 && !managerRunning(); i += 1) await sleep(50);
  assert.ok(managerRunning(), 'openbox did not start');
});

after(() => {
  windowManager?.kill();
  return Promise.all(sessions.map((s) => s.quit()));
});

const open = async (env) => {
  const session = await openProgram(env.env, binary());
  sessions.push(session);
  return session;
};

const waitForRect = async (session, accept) => {
  let rect;
  for (let i = 0; i < 100; i += 1) {
    rect = await session.send('GET', '/window/rect');
    if (accept(rect)) return rect;
    await sleep(50);
  }
  return rect;
};

const maximized = (rect) => rect.width > 1500 && rect.height > 900;

test('the main window opens maximized and un-maximizes to its last normal geometry', async () => {
  const env = makeHome('maximize');
  const file = path.join(env.dataFolder, '.window-state.json');

  const first = await open(env);
  assert.ok(maximized(await waitForRect(first, maximized)), 'not maximized on first start');
  await first.send('POST', '/window/rect', { x: 100, y: 80, width: 1100, height: 800 });
  await waitForRect(first, (r) => r.width === 1100);
  // A person leaves the window a moment before maximizing it.
  await sleep(400);
  await first.send('POST', '/window/maximize', {});
  await waitForRect(first, maximized);
  await first.close();
  for (let i = 0; i < 100 && !fs.existsSync(file); i += 1) await sleep(50);
  const saved = JSON.parse(fs.readFileSync(file, 'utf8')).main;
  assert.deepEqual([saved.width, saved.height, saved.maximized], [1100, 800, true]);

  const second = await open(env);
  assert.ok(maximized(await waitForRect(second, maximized)), 'not maximized after restart');
  await second.send('POST', '/window/rect', {});
  const restored = await waitForRect(second, (r) => !maximized(r));
  assert.deepEqual([restored.width, restored.height], [1100, 800]);
  assert.deepEqual([restored.x, restored.y], [saved.x, saved.y]);
  await second.close();
});

test('closing right after a move and resize saves the geometry the window has then', async () => {
  for (const [index, target] of [
    { x: 150, y: 100, width: 1000, height: 700 },
    { x: 90, y: 60, width: 1200, height: 850 },
  ].entries()) {
    const env = makeHome(`quick-close-${index}`);
    const file = path.join(env.dataFolder, '.window-state.json');
    const session = await open(env);
    await waitForRect(session, maximized);
    await session.send('POST', '/window/rect', {});
    await waitForRect(session, (r) => !maximized(r));
    await sleep(400);
    const rect = await session.send('POST', '/window/rect', target);
    await session.close();
    for (let i = 0; i < 100 && !fs.existsSync(file); i += 1) await sleep(50);
    const saved = JSON.parse(fs.readFileSync(file, 'utf8')).main;
    assert.deepEqual(saved, { x: rect.x, y: rect.y, width: rect.width, height: rect.height, maximized: false });
    assert.deepEqual([saved.width, saved.height], [target.width, target.height]);
  }
});
