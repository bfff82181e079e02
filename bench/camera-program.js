'use strict';
// The page's camera work in the real program (WebKitGTK) against the simulated
// body: live view at 960 × 640 (frames shown a second, and fetch + decode +
// draw per frame, beside the page's bare fetch of the same frames and the
// engine's own decode of one), and Shoot & sample with delay 0 on the body's
// default 5664 × 4248 photo (24 megapixels), from the press to the reading
// shown, split into camera, transfer, decode and sample, beside the engine's
// own fetch, decode and pixel read of the same photo; the page's part, from the
// photo's bytes to the reading, beside its goal of 1.15 × that decode; and the
// web process's memory with the photo loaded.
// Run through bench/camera-program.sh. LIVE_SECONDS=N and SHOTS=N set the counts.
const { sleep } = require('../tests/e2e/support/webdriver');
const { webProcessMemory } = require('./process-memory');
const { binary, inProgram } = require('./program-session');

const LIVE_SECONDS = Number(process.env.LIVE_SECONDS || 10);
const SHOTS = Number(process.env.SHOTS || 5);
const PHOTO = { width: 5664, height: 4248 };
const STORAGE = {
  'ks-bright-live': '0',
  'ks-delay': '0',
  'ks-wb-selection': JSON.stringify({ box: false, fx: 0.5, fy: 0.5, aspect: PHOTO.width / PHOTO.height }),
  'ks-wb-target': 'flash',
  'ks-wb-target-explicit': '1',
};

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(1)} ms`;
const mib = (kib) => `${(kib / 1024).toFixed(0)} MiB`;
// The page's part of a reading, bytes to reading shown, may take this many
// times the engine's own decode.
const PAGE_GOAL = 1.15;

// Runs in the page: times each live frame from its fetch to the first paint
// after its image loaded.
const INSTRUMENT_LIVE = `
  window.__live = { starts: [], shown: [] };
  const pageFetch = window.fetch;
  window.fetch = (url, init) => {
    if (String(url).startsWith('kslive:')) window.__live.starts.push(performance.now());
    return pageFetch(url, init);
  };
  document.getElementById('gLiveImg').addEventListener('load', () => {
    const started = window.__live.starts.at(-1);
    requestAnimationFrame(() => window.__live.shown.push(performance.now() - started));
  });`;

// Runs in the page: marks the moments of one Shoot & sample. The page fetches
// the photo as soon as the trigger's reply is in, so that fetch marks the end
// of the camera's part.
const INSTRUMENT_SHOT = `
  window.__marks = {};
  const mark = (name) => { window.__marks[name] = performance.now(); };
  window.__mark = mark;
  const pageFetch = window.fetch;
  window.fetch = (url, init) => {
    if (!String(url).startsWith('ksshot:')) return pageFetch(url, init);
    mark('camera');
    return pageFetch(url, init).then((response) => {
      const read = response.arrayBuffer.bind(response);
      response.arrayBuffer = () => read().then((bytes) => { mark('transfer'); return bytes; });
      return response;
    });
  };
  const decode = HTMLImageElement.prototype.decode;
  HTMLImageElement.prototype.decode = function decoded() { return decode.call(this).then(() => mark('decode')); };
  new MutationObserver(() => mark('sample')).observe(document.getElementById('wbRgb'), {
    childList: true, characterData: true, subtree: true,
  });`;

// Runs in the page: the floor of a live frame, the bare fetch of the same
// frames and the engine's decode of each, by an image element as the page
// shows them and by createImageBitmap.
const LIVE_FLOOR = `const done = arguments[0];
  (async () => {
    const fetches = [];
    const images = [];
    const bitmaps = [];
    let bytes = 0;
    for (let i = 0; i < 30; i += 1) {
      const t0 = performance.now();
      const blob = await (await fetch(shell.resourceUrl('latest', 'kslive'))).blob();
      const t1 = performance.now();
      const url = URL.createObjectURL(blob);
      const img = new Image();
      img.src = url;
      await img.decode();
      const t2 = performance.now();
      URL.revokeObjectURL(url);
      const bitmap = await createImageBitmap(blob);
      bitmaps.push(performance.now() - t2);
      images.push(t2 - t1);
      fetches.push(t1 - t0);
      bytes = blob.size;
      bitmap.close();
    }
    return { fetches, images, bitmaps, bytes };
  })().then(done, (e) => done({ error: String(e) }));`;

// Runs in the page: the floor of the photo, the engine's own fetch and decode
// of the same bytes, their draw into a canvas (one pixel read back to finish
// it), and a read of every pixel; medians of three.
const SHOT_FLOOR = `const done = arguments[0];
  const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
  (async () => {
    const runs = [];
    for (let i = 0; i < 3; i += 1) {
      const t0 = performance.now();
      const blob = await (await fetch(shell.resourceUrl('latest', 'ksshot'))).blob();
      const t1 = performance.now();
      const bitmap = await createImageBitmap(blob);
      const t2 = performance.now();
      const canvas = document.createElement('canvas');
      canvas.width = bitmap.width;
      canvas.height = bitmap.height;
      const ctx = canvas.getContext('2d', { willReadFrequently: true });
      ctx.drawImage(bitmap, 0, 0);
      ctx.getImageData(0, 0, 1, 1);
      const t3 = performance.now();
      ctx.getImageData(0, 0, bitmap.width, bitmap.height);
      runs.push({ bytes: blob.size, width: bitmap.width, height: bitmap.height,
        fetch: t1 - t0, decode: t2 - t1, draw: t3 - t2, read: performance.now() - t3 });
      bitmap.close();
    }
    const floor = { ...runs[0] };
    for (const key of ['fetch', 'decode', 'draw', 'read']) floor[key] = median(runs.map((r) => r[key]));
    return floor;
  })().then(done, (e) => done({ error: String(e) }));`;

const check = (reply, what) => {
  if (reply?.error) throw new Error(`${what}: ${reply.error}`);
  return reply;
};

async function openPage(session) {
  await session.send('POST', '/timeouts', { script: 600000 });
  await session.execute(`for (const [key, value] of Object.entries(arguments[0])) localStorage.setItem(key, value);
    window.__beforeReload = true;
    location.reload();`, [STORAGE]);
  await session.waitFor('return !window.__beforeReload && document.readyState === "complete" && !!window.shell', 60000);
  await session.waitFor('return !document.getElementById("camShoot").disabled', 60000);
}

async function liveView(session) {
  await session.execute(INSTRUMENT_LIVE);
  await session.click('.tab[data-tab="wb"]');
  await session.click('#camLive');
  await session.waitFor('return window.__live.shown.length > 5', 60000);
  await session.execute('window.__live.shown.length = 0;');
  await sleep(LIVE_SECONDS * 1000);
  const shown = await session.execute('return window.__live.shown.slice()');
  const floor = check(await session.executeAsync(LIVE_FLOOR), 'live floor');
  await session.click('#camLive');
  await session.waitFor('return document.getElementById("camLive").textContent === "▶ Live view"', 60000);
  const fetchMs = median(floor.fetches);
  console.log(`live view 960 × 640 (${(floor.bytes / 1024).toFixed(0)} kB a frame), ${LIVE_SECONDS} s:`);
  console.log(`  frames shown a second: ${(shown.length / LIVE_SECONDS).toFixed(1)} ` +
    `(the 60 ms pause after each fetch allows ${(1000 / (60 + fetchMs)).toFixed(1)})`);
  console.log(`  fetch + decode + draw a frame: median ${ms(median(shown))}, max ${ms(Math.max(...shown))}`);
  console.log(`  floor, the same frames: bare fetch ${ms(fetchMs)}; decode by an image ${ms(median(floor.images))}, ` +
    `by createImageBitmap ${ms(median(floor.bitmaps))}`);
}

async function shootAndSample(session) {
  await session.execute(INSTRUMENT_SHOT);
  const runs = [];
  // The first shot warms the body's encoder and the page's paths; it is left out.
  for (let i = 0; i <= SHOTS; i += 1) {
    await session.execute(`window.__marks = {}; window.__mark('press');
      document.getElementById('camShoot').click();`);
    await session.waitFor(`const shoot = document.getElementById('camShoot');
      return window.__marks.sample && !shoot.hasAttribute('aria-busy') && !shoot.disabled`, 120000);
    const error = await session.execute('return document.getElementById("camError").textContent');
    if (error) throw new Error(`Shoot & sample: ${error}`);
    // The body answers busy for a moment after each shot.
    await sleep(700);
    const marks = await session.execute('return { ...window.__marks }');
    if (i > 0) runs.push(marks);
  }
  // Read before the floor, whose own natural-size copy would count.
  const memory = webProcessMemory(session.driver.child.pid, binary);
  const floor = check(await session.executeAsync(SHOT_FLOOR), 'shot floor');
  const part = (from, to) => median(runs.map((m) => m[to] - m[from]));
  console.log(`Shoot & sample, delay 0, ${floor.width} × ${floor.height} photo (${(floor.bytes / 1e6).toFixed(1)} MB), ` +
    `median of ${SHOTS}:`);
  console.log(`  press → reading shown: ${ms(part('press', 'sample'))}`);
  console.log(`  camera (starting point, trigger, the body's shot and file): ${ms(part('press', 'camera'))}`);
  console.log(`  transfer (ksshot fetch + read): ${ms(part('camera', 'transfer'))}   floor: fetch as a Blob ${ms(floor.fetch)}`);
  console.log(`  decode (EXIF check + the image's decode): ${ms(part('transfer', 'decode'))}   floor: createImageBitmap ${ms(floor.decode)}`);
  console.log(`  sample (view drawn + sample + render): ${ms(part('decode', 'sample'))}   ` +
    `floor: draw into a natural-size canvas ${ms(floor.draw)} (reading every pixel back: ${ms(floor.read)} more)`);
  const page = part('transfer', 'sample');
  console.log(`  page, bytes in → reading shown: ${ms(page)} = ${(page / floor.decode).toFixed(2)} × createImageBitmap   ` +
    `goal ≤ ${PAGE_GOAL} × = ${ms(PAGE_GOAL * floor.decode)}`);
  console.log(`  web process with the photo loaded: peak RSS ${mib(memory.peak)}, RSS now ${mib(memory.now)}`);
}

inProgram(async (session) => {
  await openPage(session);
  await liveView(session);
  await shootAndSample(session);
});
