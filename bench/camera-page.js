'use strict';
// The page's camera work in Chromium against the fake body of the browser
// tests: live view at 960 × 640 (frames shown a second, and fetch + decode +
// draw per frame beside the engine's own decode of the same bytes), and Shoot &
// sample with delay 0 on a 24-megapixel photo, split into camera, transfer,
// decode and sample. Run: node bench/camera-page.js
const { startHarness, openPage } = require('../tests/ui/browser/support/browser.js');

const LIVE_SECONDS = Number(process.env.LIVE_SECONDS || 10);
const SHOTS = Number(process.env.SHOTS || 5);
const LIVE_FRAME = {
  width: 960,
  height: 640,
  rgb: [40, 44, 52],
  card: { x: 0.4, y: 0.3, w: 0.2, h: 0.3, rgb: [118, 120, 116] },
  grain: 8,
  quality: 0.9,
};
const PHOTO = {
  width: 6000,
  height: 4000,
  rgb: [90, 84, 80],
  card: { x: 0.4, y: 0.3, w: 0.2, h: 0.3, rgb: [128, 126, 124] },
  grain: 3,
  quality: 0.9,
};
const KEPT_SPOT = JSON.stringify({ box: false, fx: 0.5, fy: 0.45, aspect: 1.5 });

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(1)} ms`;

// Runs in the page: times each live frame from its fetch to the first paint
// after its image loaded.
function instrumentLive() {
  window.__live = { starts: [], shown: [] };
  const pageFetch = window.fetch;
  window.fetch = (url, init) => {
    if (String(url).startsWith('kslive:')) window.__live.starts.push(performance.now());
    return pageFetch(url, init);
  };
  document.addEventListener('DOMContentLoaded', () => {
    document.getElementById('gLiveImg').addEventListener('load', () => {
      const started = window.__live.starts.at(-1);
      requestAnimationFrame(() => window.__live.shown.push(performance.now() - started));
    });
  });
}

// Runs in the page: marks the moments of one Shoot & sample.
function instrumentShot() {
  window.__marks = {};
  const mark = (name) => {
    window.__marks[name] = performance.now();
  };
  window.__mark = mark;
  const invoke = window.shell.invoke.bind(window.shell);
  window.shell.invoke = (name, args) => {
    const reply = invoke(name, args);
    if (name === 'camera_trigger') reply.then(() => mark('camera'));
    return reply;
  };
  const arrayBuffer = Response.prototype.arrayBuffer;
  Response.prototype.arrayBuffer = function read() {
    const shot = this.url === '' && this.headers.get('Content-Type') === 'image/jpeg';
    return arrayBuffer.call(this).then((bytes) => {
      if (shot) mark('transfer');
      return bytes;
    });
  };
  const decode = window.createImageBitmap;
  window.createImageBitmap = (...args) => decode(...args).then((bitmap) => {
    mark('decode');
    return bitmap;
  });
  document.addEventListener('DOMContentLoaded', () => {
    new MutationObserver(() => mark('sample')).observe(document.getElementById('wbRgb'), {
      childList: true, characterData: true, subtree: true,
    });
  });
}

async function liveView(harness) {
  const { page, context } = await openPage(harness, {
    body: { liveFrame: LIVE_FRAME },
    initScript: instrumentLive,
    storage: { 'ks-bright-live': '0' },
  });
  await page.click('[data-tab="wb"]');
  await page.click('#camLive');
  await page.waitForFunction(() => window.__live.shown.length > 5);
  await page.evaluate(() => {
    window.__live.shown.length = 0;
  });
  await page.waitForTimeout(LIVE_SECONDS * 1000);
  const shown = await page.evaluate(() => window.__live.shown.slice());
  // The floor: the engine's own fetch and decode of the same frame, nothing else.
  const floor = await page.evaluate(async () => {
    const fetches = [];
    const decodes = [];
    for (let i = 0; i < 30; i += 1) {
      const t0 = performance.now();
      const blob = await (await fetch(window.shell.resourceUrl('latest', 'kslive'))).blob();
      const t1 = performance.now();
      const bitmap = await createImageBitmap(blob);
      decodes.push(performance.now() - t1);
      fetches.push(t1 - t0);
      bitmap.close();
    }
    return { fetches, decodes, bytes: (await (await fetch('kslive://localhost/latest')).arrayBuffer()).byteLength };
  });
  await context.close();
  const fetchMs = median(floor.fetches);
  console.log(`live view 960 × 640 (${(floor.bytes / 1024).toFixed(0)} kB a frame), ${LIVE_SECONDS} s:`);
  console.log(`  frames shown a second: ${(shown.length / LIVE_SECONDS).toFixed(1)} (the 60 ms pause after each fetch allows ${(1000 / (60 + fetchMs)).toFixed(1)})`);
  console.log(`  fetch + decode + draw a frame: median ${ms(median(shown))}, max ${ms(Math.max(...shown))}`);
  console.log(`  floor, the same bytes: fetch ${ms(fetchMs)} + createImageBitmap ${ms(median(floor.decodes))}`);
}

async function shootAndSample(harness) {
  const { page, context } = await openPage(harness, {
    body: { photo: PHOTO },
    initScript: instrumentShot,
    storage: {
      'ks-delay': '0', 'ks-wb-selection': KEPT_SPOT, 'ks-wb-target': 'flash', 'ks-wb-target-explicit': '1',
    },
  });
  await page.click('[data-tab="wb"]');
  const runs = [];
  for (let i = 0; i <= SHOTS; i += 1) {
    await page.evaluate(() => {
      window.__marks = {};
    });
    await page.evaluate(() => window.__mark('press'));
    await page.click('#camShoot');
    await page.waitForFunction(() => window.__marks.sample && !document.getElementById('camShoot').disabled);
    await page.waitForTimeout(700);
    const m = await page.evaluate(() => ({ ...window.__marks }));
    // The first shot also encodes the body's photo; it is left out.
    if (i > 0) runs.push(m);
  }
  // The floor: the engine's own decode of the same bytes, and reading every pixel back.
  const floor = await page.evaluate(async () => {
    const blob = await (await fetch(window.shell.resourceUrl('latest', 'ksshot'))).blob();
    const t0 = performance.now();
    const bitmap = await createImageBitmap(blob);
    const t1 = performance.now();
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const ctx = canvas.getContext('2d', { willReadFrequently: true });
    ctx.drawImage(bitmap, 0, 0);
    ctx.getImageData(0, 0, bitmap.width, bitmap.height);
    return { bytes: blob.size, decode: t1 - t0, copy: performance.now() - t1 };
  });
  await context.close();
  const part = (from, to) => median(runs.map((m) => m[to] - m[from]));
  console.log(`  (photo ${(floor.bytes / 1e6).toFixed(1)} MB; floor: createImageBitmap ${ms(floor.decode)}, draw + read every pixel ${ms(floor.copy)})`);
  console.log(`Shoot & sample, delay 0, 6000 × 4000 photo, median of ${SHOTS}:`);
  console.log(`  press → reading shown: ${ms(part('press', 'sample'))}`);
  console.log(`  camera (starting point + trigger): ${ms(part('press', 'camera'))}`);
  console.log(`  transfer (ksshot fetch + read): ${ms(part('camera', 'transfer'))}`);
  console.log(`  decode (EXIF check + createImageBitmap): ${ms(part('transfer', 'decode'))}`);
  console.log(`  sample (natural copy + sample + render): ${ms(part('decode', 'sample'))}`);
}

(async () => {
  const harness = await startHarness();
  try {
    await liveView(harness);
    await shootAndSample(harness);
  } finally {
    await harness.close();
  }
})();
