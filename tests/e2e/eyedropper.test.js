'use strict';
// The eyedropper on the real program: two monitors, real pointer and keys (xdotool).
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { spawn, spawnSync, execFileSync } = require('node:child_process');
const { openProgram, sleep } = require('./support/webdriver');
const { makeHome, binary } = require('./support/environment');

const FG = [0x33, 0x66, 0x99];
const BG = [0xc0, 0x80, 0x40];
const SQUARE = { x: 1500, y: 400, size: 20 }; // on the right monitor, in FG
const hex = (rgb) => `0x${rgb.map((c) => c.toString(16).padStart(2, '0')).join('')}`;

// A loaded machine needs seconds to open two web views and move their frames.
const READY_MS = 60000;

let monitors;
let session;

before(async () => {
  const helper = path.join(path.dirname(binary()), 'tests', 'two_monitors');
  monitors = spawn(helper, [hex(FG), hex(BG), SQUARE.x, SQUARE.y, SQUARE.size].map(String), {
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  await new Promise((resolve, reject) => {
    monitors.stdout.once('data', resolve);
    monitors.once('exit', (code) => reject(new Error(`two_monitors exited with ${code}`)));
  });
  session = await openProgram(makeHome('eyedropper').env, binary());
  await session.execute(`window.__picks = [];
    shell.listen('pick-result', (event) => window.__picks.push(event.payload));`);
});

after(async () => {
  await session?.quit();
  monitors?.stdin.end();
});

const xdotool = (...args) => execFileSync('xdotool', args.map(String), { encoding: 'utf8' }).trim();
// xdotool search fails when it finds nothing.
const viewable = (name) =>
  spawnSync('xdotool', ['search', '--onlyvisible', '--name', `^${name}$`], { encoding: 'utf8' })
    .stdout.trim() !== '';

// Every overlay's window handle with its rectangle, once each shows its frame.
async function openOverlays(main) {
  const handles = (await session.send('GET', '/window/handles')).filter((h) => h !== main);
  const overlays = [];
  for (const handle of handles) {
    await session.send('POST', '/window', { handle });
    await session.waitFor(
      'return /^Click to sample \\d/.test(document.getElementById("hint").textContent)',
      READY_MS,
    );
    overlays.push({
      url: await session.send('GET', '/url'),
      rect: await session.send('GET', '/window/rect'),
    });
  }
  await session.send('POST', '/window', { handle: main });
  return overlays.sort((a, b) => a.rect.x - b.rect.x);
}

async function waitForHandles(count) {
  const deadline = Date.now() + READY_MS;
  while ((await session.send('GET', '/window/handles')).length < count) {
    if (Date.now() > deadline) throw new Error(`fewer than ${count} windows after ${READY_MS} ms`);
    await sleep(50);
  }
}

async function nextPick(count) {
  await session.waitFor(`return window.__picks.length >= ${count}`, READY_MS);
  return session.execute(`return window.__picks[${count - 1}]`);
}

test('a click on the second monitor sends that pixel to the main page and brings main back', async () => {
  const main = await session.send('GET', '/window');
  assert.deepEqual(await session.invoke('start_pick', { sampleSize: 1 }), { ok: null });
  assert.equal(viewable('Kestrane'), false, 'the main window is hidden during the pick');

  const overlays = await openOverlays(main);
  assert.equal(overlays.length, 2);
  assert.deepEqual(overlays.map((o) => o.rect), [
    { x: 0, y: 0, width: 960, height: 1080 },
    { x: 960, y: 0, width: 960, height: 1080 },
  ]);
  for (const o of overlays) assert.match(o.url, /^kestrane:\/\/localhost\/overlay\.html\?frame=\d+$/);

  xdotool('mousemove', SQUARE.x + 10, SQUARE.y + 10);
  await sleep(100);
  xdotool('click', 1);
  const result = await nextPick(1);
  assert.deepEqual([result.r, result.g, result.b, result.clipped], [...FG, false]);
  assert.equal(String(result.display), overlays[1].url.split('=')[1]);

  await session.waitFor('return document.visibilityState === "visible"');
  assert.equal((await session.send('GET', '/window/handles')).length, 1);
  assert.equal(viewable('Kestrane'), true);
  assert.equal(xdotool('getwindowfocus', 'getwindowname'), 'Kestrane');
  assert.deepEqual(await session.invoke('get_frame_meta', { id: Number(result.display) }), { ok: null });
});

test('Esc cancels the pick with null', async () => {
  const main = await session.send('GET', '/window');
  assert.deepEqual(await session.invoke('start_pick', { sampleSize: 3 }), { ok: null });
  await openOverlays(main);
  // A pixel of the first monitor, away from the square: the pick is not taken.
  xdotool('mousemove', 100, 100);
  xdotool('key', 'Escape');
  assert.equal(await nextPick(2), null);
  await session.waitFor('return document.visibilityState === "visible"');
  assert.equal((await session.send('GET', '/window/handles')).length, 1);
  assert.equal(xdotool('getwindowfocus', 'getwindowname'), 'Kestrane');
});

test('the White Balance tab’s pick button reads the clicked colour into the tab', async () => {
  const main = await session.send('GET', '/window');
  const idleLabel = await session.execute('return document.getElementById("wbPick").innerHTML');
  await session.execute('document.querySelector(\'.tab[data-tab="wb"]\').click(); document.getElementById("wbPick").click()');
  // The button asks for consent before it starts the pick: wait for both overlays.
  await waitForHandles(3);
  assert.equal((await openOverlays(main)).length, 2);
  assert.equal(await session.execute('return document.getElementById("wbPick").textContent'), 'Sampling…');

  xdotool('mousemove', SQUARE.x + 10, SQUARE.y + 10);
  await sleep(100);
  xdotool('click', 1);
  await session.waitFor(`return document.getElementById("wbRgb").textContent === "${FG.join(', ')}"`, READY_MS);
  assert.match(await session.execute('return document.getElementById("wbKelvin").textContent'), /^\d+K$/);
  assert.notEqual(await session.execute('return document.getElementById("wbScore").textContent'), '—');
  await session.waitFor(`const pick = document.getElementById("wbPick");
    return !pick.disabled && pick.innerHTML === ${JSON.stringify(idleLabel)}`);
  assert.equal(xdotool('getwindowfocus', 'getwindowname'), 'Kestrane');
});
