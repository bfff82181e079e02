'use strict';
// A 24-megapixel JPEG handed to the White Balance frame: the time until it is
// decoded, drawn and sampled at the kept spot, beside the engine's own decode of
// the same file (the floor); and a click's sample on it, beside a bare read of
// the same patch. Runs in Chromium with the mocked page API, and in the real
// program (WebKitGTK) when build/kestrane exists. Run through bench/sampler-load.sh.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { openPage, startHarness } = require('../tests/ui/browser/support/browser');
const { Driver } = require('../tests/e2e/support/webdriver');

const RUNS = Number(process.env.RUNS || 7);
const binary = path.resolve(__dirname, '../build/kestrane');

// Runs in the page: returns the timings of every run.
const MEASURE = `
const [b64, runs, done] = arguments;
(async () => {
  const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
  const file = new File([bytes], 'big.jpg', { type: 'image/jpeg' });
  document.querySelector('.tab[data-tab="wb"]').click();
  const input = document.getElementById('wbFile');
  const count = document.getElementById('logCount');
  const canvas = document.getElementById('wbCanvas');
  const result = { decode: [], load: [], click: [], read: [] };
  const loaded = () => new Promise((resolve) => {
    const seen = count.textContent;
    const watch = new MutationObserver(() => {
      if (count.textContent === seen) return;
      watch.disconnect();
      resolve(performance.now());
    });
    watch.observe(count, { childList: true, characterData: true, subtree: true });
  });
  for (let i = 0; i < runs; i += 1) {
    let start = performance.now();
    const bitmap = await createImageBitmap(file);
    result.decode.push(performance.now() - start);
    const natural = document.createElement('canvas');
    natural.width = bitmap.width;
    natural.height = bitmap.height;
    const ctx = natural.getContext('2d', { willReadFrequently: true });
    ctx.drawImage(bitmap, 0, 0);
    bitmap.close();
    start = performance.now();
    ctx.getImageData(2980, 1980, 40, 40);
    result.read.push(performance.now() - start);

    const data = new DataTransfer();
    data.items.add(file);
    input.files = data.files;
    const ready = loaded();
    start = performance.now();
    input.dispatchEvent(new Event('change'));
    result.load.push((await ready) - start);

    const box = canvas.getBoundingClientRect();
    const at = { clientX: box.left + box.width * 0.3, clientY: box.top + box.height * 0.6, pointerId: 1, button: 0, isPrimary: true, pointerType: 'mouse', bubbles: true, cancelable: true };
    start = performance.now();
    canvas.dispatchEvent(new PointerEvent('pointerdown', at));
    canvas.dispatchEvent(new PointerEvent('pointerup', at));
    result.click.push(performance.now() - start);
  }
  return result;
})().then(done, (e) => done({ error: String(e) }));`;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function report(engine, r) {
  if (r.error) throw new Error(`${engine}: ${r.error}`);
  const f = (values) => `${median(values).toFixed(1)} ms (min ${Math.min(...values).toFixed(1)}, max ${Math.max(...values).toFixed(1)})`;
  console.log(`${engine}, ${RUNS} runs, medians:`);
  console.log(`  file handed to the frame → drawn and sampled: ${f(r.load)}   goal ≤ 300 ms`);
  console.log(`  floor, the engine's decode of the same file:  ${f(r.decode)}`);
  console.log(`  a click's sample (down/up to reading shown):  ${f(r.click)}   goal ≤ 16 ms`);
  console.log(`  floor, a bare read of the 40 × 40 patch:      ${f(r.read)}`);
}

// A noisy 6000 × 4000 photo: noise defeats the encoder's shortcuts, as a real photo does.
async function makeJpeg(page) {
  return page.evaluate(async () => {
    const canvas = new OffscreenCanvas(6000, 4000);
    const ctx = canvas.getContext('2d');
    const tile = ctx.createImageData(600, 400);
    let seed = 7;
    for (let i = 0; i < tile.data.length; i += 1) {
      seed = (seed * 1103515245 + 12345) >>> 0;
      tile.data[i] = i % 4 === 3 ? 255 : 90 + (seed >>> 26);
    }
    for (let y = 0; y < 4000; y += 400) for (let x = 0; x < 6000; x += 600) ctx.putImageData(tile, x, y);
    const blob = await canvas.convertToBlob({ type: 'image/jpeg', quality: 0.92 });
    const bytes = new Uint8Array(await blob.arrayBuffer());
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text);
  });
}

const KEPT_SPOT = JSON.stringify({ box: false, fx: 0.5, fy: 0.5, aspect: 1.5 });

async function inChromium() {
  const harness = await startHarness();
  try {
    const { page, context } = await openPage(harness, { storage: { 'ks-wb-selection': KEPT_SPOT } });
    const jpeg = await makeJpeg(page);
    console.log(`JPEG: 6000 × 4000, ${(jpeg.length * 0.75 / 1e6).toFixed(1)} MB`);
    const result = await page.evaluate(
      ([script, b64, runs]) => new Promise((done) => new Function(script)(b64, runs, done)),
      [MEASURE, jpeg, RUNS],
    );
    report('Chromium', result);
    await context.close();
    return jpeg;
  } finally {
    await harness.close();
  }
}

async function inProgram(jpeg) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrane-bench-'));
  const driver = await Driver.start({ ...process.env, HOME: home, XDG_DATA_HOME: `${home}/.local/share` });
  try {
    const session = await driver.session(binary);
    await session.send('POST', '/timeouts', { script: 600000 });
    await session.execute(`localStorage.setItem('ks-wb-selection', arguments[0]); location.reload();`, [KEPT_SPOT]);
    for (let i = 0; i < 100 && !(await session.execute('return !!window.shell && document.readyState === "complete"')); i += 1) {
      await new Promise((r) => setTimeout(r, 100));
    }
    report('WebKitGTK (the real program)', await session.executeAsync(MEASURE, [jpeg, RUNS]));
    await session.close();
  } finally {
    driver.stop();
    fs.rmSync(home, { recursive: true, force: true });
  }
}

(async () => {
  const jpeg = await inChromium();
  if (fs.existsSync(binary)) await inProgram(jpeg);
  else console.log('build/kestrane not built: the real program was not measured');
})().catch((err) => {
  console.error(err);
  process.exit(1);
});
