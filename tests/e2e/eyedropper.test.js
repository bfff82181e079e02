'use strict';
// The eyedropper on the real program: two monitors, real pointer and keys (xdotool),
// at window scale 1 and 2. Where the overlays lie is read from X, in device pixels:
// WebDriver reports window rectangles in GTK's units.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { spawn, spawnSync, execFileSync } = require('node:child_process');
const { openProgram, sleep } = require('./support/webdriver');
const { makeHome, binary } = require('./support/environment');

// A grid cell, in device pixels. The pointer goes to the middle of the centre cell,
// so that the sampled block, one point square at either scale, lies inside it.
const CELL = 4;
const MONITORS = [
  { rect: { x: 0, y: 0, width: 960, height: 1080 }, colour: [0x33, 0x66, 0x99], point: { x: 300, y: 700 } },
  { rect: { x: 960, y: 0, width: 960, height: 1080 }, colour: [0xc0, 0x80, 0x40], point: { x: 1500, y: 400 } },
];
// Around each point, a 3 × 3 grid of colours found nowhere else on the screen: a
// pick from the wrong monitor or a cell away shows another colour.
const gridColour = (monitor, column, row) => [40 + 60 * column + 10 * monitor, 50 + 60 * row, 120 + 40 * monitor];
const CELLS = [-1, 0, 1].flatMap((row) => [-1, 0, 1].map((column) => ({ column, row })));
const cellRect = ({ point }, { column, row }) => ({
  x: point.x - CELL / 2 + column * CELL,
  y: point.y - CELL / 2 + row * CELL,
  width: CELL,
  height: CELL,
});

const hex = (rgb) => `0x${rgb.map((c) => c.toString(16).padStart(2, '0')).join('')}`;
const paintArg = ({ x, y, width, height }, rgb) => `${x},${y},${width},${height},${hex(rgb)}`;
const pattern = () => [
  ...MONITORS.map((m) => paintArg(m.rect, m.colour)),
  ...MONITORS.flatMap((m, i) => CELLS.map((c) => paintArg(cellRect(m, c), gridColour(i, c.column + 1, c.row + 1)))),
];

// A loaded machine needs seconds to open two web views and move their frames.
const READY_MS = 60000;

let monitors;
let program;

before(async () => {
  const helper = path.join(path.dirname(binary()), 'tests', 'two_monitors');
  monitors = spawn(helper, pattern(), { stdio: ['pipe', 'pipe', 'inherit'] });
  const ids = await new Promise((resolve, reject) => {
    monitors.stdout.once('data', (line) => resolve(String(line).trim().split(' ').slice(1).map(Number)));
    monitors.once('exit', (code) => reject(new Error(`two_monitors exited with ${code}`)));
  });
  MONITORS.forEach((m, i) => { m.id = ids[i]; });
});

after(async () => {
  await program?.session.quit();
  monitors?.stdin.end();
});

// One program at a time: a second would only bring the first one's window back.
// Each test starts with no pick result heard.
async function programAt(scale) {
  if (program?.scale !== scale) {
    await program?.session.quit();
    program = undefined;
    const env = { ...makeHome(`eyedropper-${scale}`).env, GDK_SCALE: String(scale) };
    const session = await openProgram(env, binary());
    await session.execute(`shell.listen('pick-result', (event) => window.__picks.push(event.payload));`);
    program = { scale, session };
  }
  await program.session.execute('window.__picks = []');
  return program.session;
}

const xdotool = (...args) => execFileSync('xdotool', args.map(String), { encoding: 'utf8' }).trim();
// xdotool search fails when it finds nothing.
const visibleWindows = (...query) =>
  spawnSync('xdotool', ['search', '--onlyvisible', ...query], { encoding: 'utf8' }).stdout.split('\n').filter(Boolean);
const viewable = (name) => visibleWindows('--name', `^${name}$`).length > 0;

// Where X itself has a window, in device pixels.
function xGeometry(id) {
  const info = execFileSync('xwininfo', ['-id', id], { encoding: 'utf8' });
  const field = (name) => Number(info.match(new RegExp(`${name}:\\s+(-?\\d+)`))[1]);
  return { x: field('Absolute upper-left X'), y: field('Absolute upper-left Y'), width: field('Width'), height: field('Height') };
}

// While a pick is open the overlays are the program's only windows on screen.
const overlayGeometries = () =>
  visibleWindows('--classname', '^kestrane$').map(xGeometry).sort((a, b) => a.x - b.x || a.y - b.y);

// Every overlay's window handle and frame id, once each shows its frame.
async function openOverlays(session, main) {
  const handles = (await session.send('GET', '/window/handles')).filter((h) => h !== main);
  const overlays = [];
  for (const handle of handles) {
    await session.send('POST', '/window', { handle });
    await session.waitFor(
      'return /^Click to sample \\d/.test(document.getElementById("hint").textContent)',
      READY_MS,
    );
    const url = await session.send('GET', '/url');
    assert.match(url, /^kestrane:\/\/localhost\/overlay\.html\?frame=\d+$/);
    overlays.push({ handle, id: Number(url.split('=')[1]) });
  }
  await session.send('POST', '/window', { handle: main });
  return overlays;
}

async function waitForHandles(session, count) {
  const deadline = Date.now() + READY_MS;
  while ((await session.send('GET', '/window/handles')).length < count) {
    if (Date.now() > deadline) throw new Error(`fewer than ${count} windows after ${READY_MS} ms`);
    await sleep(50);
  }
}

async function nextPick(session) {
  await session.waitFor('return window.__picks.length > 0', READY_MS);
  return session.execute('return window.__picks.shift()');
}

async function mainIsBack(session) {
  await session.waitFor('return document.visibilityState === "visible"');
  assert.equal((await session.send('GET', '/window/handles')).length, 1);
  assert.equal(viewable('Kestrane'), true);
  assert.equal(xdotool('getwindowfocus', 'getwindowname'), 'Kestrane');
}

// The loupe magnifies each device pixel to a 4-pixel square of its canvas at every
// scale, the pointer's pixel at its centre. One pixel inside each cell, clear of the
// cross hairs and the sample square drawn over it.
const LOUPE_ZOOM = 4;
const loupeProbes = CELLS.map(({ column, row }) => {
  const offset = (cell) => LOUPE_ZOOM * (cell * CELL + 1) + 1;
  return { column, row, dx: offset(column), dy: offset(row) };
});

// The readout and what the loupe shows, on the overlay under the pointer.
async function underThePointer(session, main, overlay) {
  await session.send('POST', '/window', { handle: overlay.handle });
  const readout = await session.waitFor('const text = document.getElementById("readout").textContent; return text.startsWith("RGB") && text', READY_MS);
  const loupe = await session.execute(
    `const loupe = document.getElementById('loupe');
     const context = loupe.getContext('2d');
     const centre = loupe.width / 2;
     return arguments[0].map(({ dx, dy }) => Array.from(context.getImageData(centre + dx, centre + dy, 1, 1).data.slice(0, 3)));`,
    [loupeProbes],
  );
  await session.send('POST', '/window', { handle: main });
  return { readout, loupe };
}

test('Esc cancels the pick with null', async () => {
  const session = await programAt(1);
  const main = await session.send('GET', '/window');
  assert.deepEqual(await session.invoke('start_pick', { sampleSize: 3 }), { ok: null });
  await openOverlays(session, main);
  xdotool('mousemove', 100, 100);
  xdotool('key', 'Escape');
  assert.equal(await nextPick(session), null);
  await mainIsBack(session);
});

test('the White Balance tab’s pick button reads the clicked colour into the tab', async () => {
  const session = await programAt(1);
  const main = await session.send('GET', '/window');
  const idleLabel = await session.execute('return document.getElementById("wbPick").innerHTML');
  await session.execute('document.querySelector(\'.tab[data-tab="wb"]\').click(); document.getElementById("wbPick").click()');
  // The button asks for consent before it starts the pick: wait for both overlays.
  await waitForHandles(session, 3);
  assert.equal((await openOverlays(session, main)).length, 2);
  assert.equal(await session.execute('return document.getElementById("wbPick").textContent'), 'Sampling…');

  // Away from the grid: the left monitor's own colour.
  xdotool('mousemove', 100, 900);
  xdotool('click', 1);
  const [left] = MONITORS;
  await session.waitFor(`return document.getElementById("wbRgb").textContent === "${left.colour.join(', ')}"`, READY_MS);
  assert.match(await session.execute('return document.getElementById("wbKelvin").textContent'), /^\d+K$/);
  assert.notEqual(await session.execute('return document.getElementById("wbScore").textContent'), '—');
  await session.waitFor(`const pick = document.getElementById("wbPick");
    return !pick.disabled && pick.innerHTML === ${JSON.stringify(idleLabel)}`);
  assert.equal(xdotool('getwindowfocus', 'getwindowname'), 'Kestrane');
});

// One point is two device pixels at scale 2: a pick of 1 × 1 points samples 2 × 2
// device pixels, still inside the centre cell.
const SCALES = [
  { scale: 1, sampleDevicePx: 1, area: '1×1' },
  { scale: 2, sampleDevicePx: 2, area: '1×1 pt (2×2 px)' },
];
const CASES = SCALES.flatMap((s) => MONITORS.map((_, monitor) => ({ ...s, monitor })));

for (const { scale, sampleDevicePx, area, monitor } of CASES) {
  const side = monitor === 0 ? 'left' : 'right';
  test(`at window scale ${scale} a click on the ${side} monitor picks the pixel under the pointer`, async () => {
    const session = await programAt(scale);
    const target = MONITORS[monitor];
    const main = await session.send('GET', '/window');
    assert.deepEqual(await session.invoke('start_pick', { sampleSize: 1 }), { ok: null });
    assert.equal(viewable('Kestrane'), false, 'the main window is hidden during the pick');

    const overlays = await openOverlays(session, main);
    assert.deepEqual(overlayGeometries(), MONITORS.map((m) => m.rect), 'each overlay covers its monitor');
    const byNumber = (a, b) => a - b;
    assert.deepEqual(overlays.map((o) => o.id).sort(byNumber), MONITORS.map((m) => m.id).sort(byNumber));

    xdotool('mousemove', target.point.x, target.point.y);
    const seen = await underThePointer(session, main, overlays.find((o) => o.id === target.id));
    const centre = gridColour(monitor, 1, 1);
    assert.equal(seen.readout, `RGB ${centre.join(', ')} · ${area}`);
    assert.deepEqual(seen.loupe, loupeProbes.map(({ column, row }) => gridColour(monitor, column + 1, row + 1)), 'the loupe shows the grid around the pointer');

    xdotool('click', 1);
    const result = await nextPick(session);
    assert.equal(result.display, target.id);
    assert.deepEqual([result.r, result.g, result.b, result.clipped, result.sampleDevicePx], [...centre, false, sampleDevicePx]);
    await mainIsBack(session);
    assert.deepEqual(await session.invoke('get_frame_meta', { id: target.id }), { ok: null });
  });
}
