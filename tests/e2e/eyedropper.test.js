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

// Each monitor has a 16 × 16 patch of device pixels around its point, each of its
// own colour: red rises to the right and green downwards, 12 levels a pixel, and
// blue tells the monitors apart. A pick from the wrong monitor, or one device
// pixel away, reads another colour; a block's mean is the colour at its centre.
// Points are even, so at window scale 2 a point's two device pixels are the
// point's and the next.
const PATCH = 16;
const STEP = 12;
const MONITORS = [
  { rect: { x: 0, y: 0, width: 960, height: 1080 }, colour: [0x33, 0x66, 0x99], point: { x: 300, y: 700 } },
  { rect: { x: 960, y: 0, width: 960, height: 1080 }, colour: [0xc0, 0x80, 0x40], point: { x: 1500, y: 400 } },
];
// The colour of the device pixel at (dx, dy) from a monitor's point.
const patchColour = (monitor, dx, dy) => [
  40 + STEP * (dx + PATCH / 2),
  50 + STEP * (dy + PATCH / 2),
  120 + 40 * monitor,
];
const PATCH_OFFSETS = Array.from({ length: PATCH }, (_, i) => i - PATCH / 2);
const patchPixels = ({ point }, monitor) =>
  PATCH_OFFSETS.flatMap((dy) => PATCH_OFFSETS.map((dx) => ({
    rect: { x: point.x + dx, y: point.y + dy, width: 1, height: 1 },
    colour: patchColour(monitor, dx, dy),
  })));

const hex = (rgb) => `0x${rgb.map((c) => c.toString(16).padStart(2, '0')).join('')}`;
const paintArg = ({ x, y, width, height }, rgb) => `${x},${y},${width},${height},${hex(rgb)}`;
const pattern = () => [
  ...MONITORS.map((m) => paintArg(m.rect, m.colour)),
  ...MONITORS.flatMap((m, i) => patchPixels(m, i).map((p) => paintArg(p.rect, p.colour))),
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
// scale, the sampled block's centre at the canvas's centre. Probes sit one canvas
// pixel inside their squares, clear of the cross hairs and of the sample square
// drawn over them, 2 and 4 device pixels from the centre either way.
const LOUPE_ZOOM = 4;
const PROBE_STEPS = [-4, -2, 2, 4];
const loupeProbes = PROBE_STEPS.flatMap((dy) => PROBE_STEPS.map((dx) => ({ dx: LOUPE_ZOOM * dx + 1, dy: LOUPE_ZOOM * dy + 1 })));
// The device pixel a probe shows, from a monitor's point, when the block's centre
// lies `centre` device pixels right of and below the point.
const probedPixel = (centre, d) => Math.floor(centre + (d + 0.5) / LOUPE_ZOOM);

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

// The block a pick must average, from the monitor's point: its first device pixel
// on each axis and its side. The pointer goes to the point plus `pointer` on both
// axes. At scale 2 the point is two device pixels square: a pick of 1 × 1 points is
// exactly those, wherever in the point the pointer lies, and 5 × 5 points the
// 10 × 10 block centred on it.
const CASES = [
  { scale: 1, monitor: 0, pointer: 0, sampleSize: 1, block: { first: 0, side: 1 }, area: '1×1' },
  { scale: 1, monitor: 1, pointer: 0, sampleSize: 1, block: { first: 0, side: 1 }, area: '1×1' },
  { scale: 2, monitor: 0, pointer: 1, sampleSize: 1, block: { first: 0, side: 2 }, area: '1×1 pt (2×2 px)' },
  { scale: 2, monitor: 0, pointer: 0, sampleSize: 1, block: { first: 0, side: 2 }, area: '1×1 pt (2×2 px)' },
  { scale: 2, monitor: 1, pointer: 1, sampleSize: 5, block: { first: -4, side: 10 }, area: '5×5 pt (10×10 px)' },
  { scale: 2, monitor: 1, pointer: 0, sampleSize: 5, block: { first: -4, side: 10 }, area: '5×5 pt (10×10 px)' },
];

const blockMean = (monitor, { first, side }) => {
  const offsets = Array.from({ length: side }, (_, i) => first + i);
  const sum = [0, 0, 0];
  for (const dy of offsets) {
    for (const dx of offsets) patchColour(monitor, dx, dy).forEach((c, i) => { sum[i] += c; });
  }
  return sum.map((c) => c / (side * side));
};

for (const { scale, monitor, pointer, sampleSize, block, area } of CASES) {
  const side = monitor === 0 ? 'left' : 'right';
  const parity = pointer % 2 ? 'odd' : 'even';
  test(`at window scale ${scale} a ${sampleSize}-point pick on an ${parity} pixel of the ${side} monitor is centred on the pointed point`, async () => {
    const session = await programAt(scale);
    const target = MONITORS[monitor];
    const main = await session.send('GET', '/window');
    assert.deepEqual(await session.invoke('start_pick', { sampleSize }), { ok: null });
    assert.equal(viewable('Kestrane'), false, 'the main window is hidden during the pick');

    const overlays = await openOverlays(session, main);
    assert.deepEqual(overlayGeometries(), MONITORS.map((m) => m.rect), 'each overlay covers its monitor');
    const byNumber = (a, b) => a - b;
    assert.deepEqual(overlays.map((o) => o.id).sort(byNumber), MONITORS.map((m) => m.id).sort(byNumber));

    xdotool('mousemove', target.point.x + pointer, target.point.y + pointer);
    const seen = await underThePointer(session, main, overlays.find((o) => o.id === target.id));
    const mean = blockMean(monitor, block);
    assert.equal(seen.readout, `RGB ${mean.map(Math.round).join(', ')} · ${area}`);
    const centre = block.first + block.side / 2;
    assert.deepEqual(
      seen.loupe,
      loupeProbes.map(({ dx, dy }) => patchColour(monitor, probedPixel(centre, dx), probedPixel(centre, dy))),
      'the loupe shows the patch centred on the block',
    );

    xdotool('click', 1);
    const result = await nextPick(session);
    assert.equal(result.display, target.id);
    assert.deepEqual([result.r, result.g, result.b, result.clipped, result.sampleDevicePx], [...mean, false, block.side]);
    await mainIsBack(session);
    assert.deepEqual(await session.invoke('get_frame_meta', { id: target.id }), { ok: null });
  });
}
