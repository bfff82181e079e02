'use strict';
// The eyedropper's hand-over on a 5K screen, in the real program: the time from
// the page's start_pick request to the overlay's frozen frame painted on the
// screen, watched from outside on one pixel of the screen (build/bench/pixel_watch:
// the root window is painted a colour no window shows; the overlay covers it,
// then shows it again once its canvas holds the frame). Each run is split where
// the clocks allow: the request's return (hide, pause, capture, overlay windows
// made), the overlay's page starting to load and having loaded, the overlay on
// the screen, the frame painted. In the overlay itself, the steps of its
// frame's way are then timed one by one: the meta request, the ksframe fetch to its
// response, the response's arrayBuffer(), the putImageData, and a new fill of its
// canvas until the screen shows it. Floors from the same screen: the capture alone and a memcpy
// of its bytes (build/bench/capture_bench). Run through bench/pick-frame.sh.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');
const { spawn, execFileSync } = require('node:child_process');
const { Driver, sleep } = require('../tests/e2e/support/webdriver');

const build = path.resolve(__dirname, '../build');
const RUNS = Number(process.env.PICK_RUNS || 5);
const ROOT_COLOUR = '3a7bd5';
const WATCHED = [5100, 20]; // clear of the main window and the overlay's hint

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Starts the pixel watcher and resolves once it sees `colour`, with the time.
const watchPixel = (colour = ROOT_COLOUR) => new Promise((resolve, reject) => {
  const child = spawn(path.join(build, 'bench/pixel_watch'), [...WATCHED.map(String), colour],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  const times = {};
  const ended = new Promise((done) => child.once('exit', (code) => done({ code, times })));
  readline.createInterface({ input: child.stdout }).on('line', (line) => {
    const [what, ms] = line.split(' ');
    times[what] = Number(ms);
    if (what === 'ready') resolve({ child, ended, ready: times.ready });
  });
  child.once('exit', (code) => reject(new Error(`pixel_watch exited with ${code}`)));
});

// The overlay's own canvas filled with another colour, from the fill to the
// screen showing it: what the page's paint of a 5K canvas costs alone.
const repaintInOverlay = async (session) => {
  const colour = 'c04020';
  const watch = watchPixel(colour);
  const filled = await session.execute(`const shot = document.getElementById('shot');
    const ctx = shot.getContext('2d');
    ctx.fillStyle = '#' + arguments[0];
    const at = performance.timeOrigin + performance.now();
    ctx.fillRect(0, 0, shot.width, shot.height);
    return at;`, [colour]);
  const { child, ready } = await watch;
  child.kill();
  return ready - filled;
};

const stepsInOverlay = `const done = arguments[0];
  (async () => {
    const nav = performance.getEntriesByType('navigation')[0];
    const at = (t) => performance.timeOrigin + t;
    const load = { started: performance.timeOrigin, loaded: at(nav.loadEventEnd) };
    const frameId = Number(new URLSearchParams(location.search).get('frame'));
    let t = performance.now();
    const meta = await shell.invoke('get_frame_meta', { id: frameId });
    const metaMs = performance.now() - t;
    t = performance.now();
    const response = await fetch(shell.resourceUrl(String(frameId), 'ksframe'));
    const fetchMs = performance.now() - t;
    t = performance.now();
    const bytes = await response.arrayBuffer();
    const bodyMs = performance.now() - t;
    const canvas = document.createElement('canvas');
    canvas.width = meta.width;
    canvas.height = meta.height;
    const ctx = canvas.getContext('2d', { willReadFrequently: true });
    t = performance.now();
    ctx.putImageData(new ImageData(new Uint8ClampedArray(bytes), meta.width, meta.height), 0, 0);
    const putMs = performance.now() - t;
    return { load, metaMs, fetchMs, bodyMs, putMs, size: bytes.byteLength };
  })().then(done, (e) => done({ error: String(e) }));`;

const requestPick = `const done = arguments[0];
  const requested = performance.timeOrigin + performance.now();
  shell.invoke('start_pick', { sampleSize: 1 }).then(
    () => done({ requested, returned: performance.timeOrigin + performance.now() }),
    (e) => done({ error: String(e) }));`;

const onePick = async (session, main) => {
  const watch = await watchPixel();
  const pick = await session.executeAsync(requestPick);
  if (pick.error) throw new Error(`start_pick: ${pick.error}`);
  const { code, times } = await watch.ended;
  if (code !== 0) throw new Error('the frame never showed on the watched pixel');
  const overlay = (await session.send('GET', '/window/handles')).find((h) => h !== main);
  await session.send('POST', '/window', { handle: overlay });
  await session.waitFor('return document.readyState === "complete"', 60000);
  const steps = await session.executeAsync(stepsInOverlay);
  if (steps.error) throw new Error(`in the overlay: ${steps.error}`);
  const repaint = await repaintInOverlay(session);
  await session.send('POST', '/window', { handle: main });
  await session.invoke('cancel_pick');
  for (let i = 0; (await session.send('GET', '/window/handles')).length > 1; i += 1) {
    if (i === 600) throw new Error('the overlay did not close');
    await sleep(50);
  }
  const from = pick.requested;
  return {
    returned: pick.returned - from,
    loadStarted: steps.load.started - from,
    loaded: steps.load.loaded - from,
    shown: times.shown - from,
    painted: times.painted - from,
    meta: steps.metaMs,
    fetch: steps.fetchMs,
    body: steps.bodyMs,
    put: steps.putMs,
    repaint,
    size: steps.size,
  };
};

(async () => {
  execFileSync('xsetroot', ['-solid', `#${ROOT_COLOUR}`]);
  const floors = execFileSync(path.join(build, 'bench/capture_bench'), { encoding: 'utf8' });
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrane-bench-'));
  const env = { ...process.env, HOME: home, XDG_DATA_HOME: `${home}/.local/share`,
    XDG_CACHE_HOME: `${home}/.cache` };
  const driver = await Driver.start(env);
  const runs = [];
  try {
    const session = await driver.session(path.join(build, 'kestrane'));
    await session.waitFor('return document.readyState === "complete" && !!window.shell', 60000);
    await session.send('POST', '/timeouts', { script: 600000 });
    const main = await session.send('GET', '/window');
    for (let i = 0; i < RUNS; i += 1) runs.push(await onePick(session, main));
    await session.close();
  } finally {
    driver.stop();
    fs.rmSync(home, { recursive: true, force: true });
  }
  const ms = (key) => `${median(runs.map((r) => r[key])).toFixed(0)} ms`;
  console.log(`start_pick to the overlay's frame painted, 5120 x 2880 x 24, median of ${RUNS}:`);
  console.log(`  request returned (hide, pause, capture, overlay made)  ${ms('returned')}`);
  console.log(`  overlay page started loading                          ${ms('loadStarted')}`);
  console.log(`  overlay page loaded                                   ${ms('loaded')}`);
  console.log(`  overlay on the screen                                 ${ms('shown')}`);
  console.log(`  frame painted on the screen                           ${ms('painted')}`);
  console.log(`  every run, painted: ${runs.map((r) => r.painted.toFixed(0)).join(', ')} ms`);
  console.log(`in the overlay, one by one (median): get_frame_meta ${ms('meta')}, ` +
    `ksframe fetch of ${runs[0].size} bytes to its response ${ms('fetch')}, ` +
    `response.arrayBuffer() ${ms('body')}, putImageData ${ms('put')}, ` +
    `the frame's canvas filled anew until the screen shows it ${ms('repaint')}`);
  console.log('floors on the same screen (build/bench/capture_bench):');
  console.log(floors.trim().split('\n').map((line) => `  ${line}`).join('\n'));
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
