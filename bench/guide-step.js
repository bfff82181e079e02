'use strict';
// The page's own time per guided step in Chromium, against the fake body
// photographing a grey card: from the photo's bytes in the page to the next
// decision on screen (a result screen or the summary), beside the engine's own
// decode of the same bytes. Hold area is on, so no step waits for a click; the
// white balance needs two corrections, so a run has three photos.
// Run: node bench/guide-step.js (RUNS, WIDTH and HEIGHT to change the work).
const path = require('node:path');
const { bundle, startHarness, openPage } = require('../tests/ui/browser/support/browser.js');
const { fakeAudio } = require('../tests/ui/browser/support/fake-audio.js');
const { decodeFloor } = require('./decode-floor.js');

const RUNS = Number(process.env.RUNS || 4);
const WIDTH = Number(process.env.WIDTH || 6000);
const HEIGHT = Number(process.env.HEIGHT || 4000);
const SCENE = { flash: { level: -2, kelvin: 4800, duv: 0 }, ambient: { level: -12 }, kelvinGain: 1.6 };
const AREA = JSON.stringify({ region: { fx0: 0.45, fy0: 0.45, fx1: 0.55, fy1: 0.55 }, aspect: WIDTH / HEIGHT });

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(1)} ms`;

// Runs in the page: the moment each photo's bytes are in, and the first moment
// after it that the card shows a decision, and its first paint.
function instrumentSteps() {
  window.__steps = [];
  const arrayBuffer = Response.prototype.arrayBuffer;
  Response.prototype.arrayBuffer = function read() {
    const shot = this.headers.get('Content-Type') === 'image/jpeg';
    return arrayBuffer.call(this).then((bytes) => {
      if (shot) window.__steps.push({ photo: performance.now() });
      return bytes;
    });
  };
  const decode = HTMLImageElement.prototype.decode;
  HTMLImageElement.prototype.decode = function decoded() {
    return decode.call(this).then(() => {
      const step = window.__steps.at(-1);
      if (step && step.decoded === undefined) step.decoded = performance.now();
    });
  };
  const decided = () => {
    const step = window.__steps.at(-1);
    if (!step || step.shown) return;
    const guide = window.__guide;
    if (guide.waiter === null && guide.phase === 'running') return;
    step.shown = performance.now();
    requestAnimationFrame(() => {
      step.painted = performance.now();
    });
  };
  document.addEventListener('DOMContentLoaded', () => {
    const watch = { childList: true, characterData: true, subtree: true };
    for (const id of ['gInstruction', 'gSummary']) new MutationObserver(decided).observe(document.getElementById(id), watch);
  });
}

async function oneRun(page) {
  await page.evaluate(() => document.getElementById('gPrimary').click());
  for (let photos = 1; ; photos += 1) {
    await page.waitForFunction((n) => window.__steps.length === n && window.__steps[n - 1].painted !== undefined, photos, {
      polling: 20,
    });
    const state = await page.evaluate(() => ({ phase: window.__guide.phase, title: document.getElementById('gTitle').textContent }));
    if (state.phase !== 'running') return;
    if (state.title !== 'Change white balance') throw new Error(`unexpected screen: ${state.title}`);
    await page.evaluate(() => document.getElementById('gPrimary').click());
  }
}

(async () => {
  const harness = await startHarness({ renderer: { entry: path.join(__dirname, '..', 'tests', 'ui', 'browser', 'support', 'guide', 'entry.js') } });
  const sceneScript = await bundle(path.join(__dirname, '..', 'tests', 'ui', 'browser', 'support', 'fake-body', 'install-scene.js'), {});
  try {
    const { page, context } = await openPage(harness, {
      body: { photo: { width: WIDTH, height: HEIGHT, rgb: [128, 128, 128] } },
      storage: { 'ks-delay': '0', 'ks-guide-live': '0', 'ks-guide-hold': '1', 'ks-guide-lock': AREA },
      initScript: {
        content: `(${fakeAudio})();\n(${instrumentSteps})();\nwindow.__fakeSceneConfig = ${JSON.stringify(SCENE)};\n${sceneScript}`,
      },
    });
    const steps = [];
    for (let i = 0; i < RUNS; i += 1) {
      await page.evaluate(() => {
        window.__steps.length = 0;
        window.__body.state.wb = { mode: 9, kelvin: 5600, shiftAb: 0, shiftGm: 0 };
      });
      await oneRun(page);
      const summary = await page.evaluate(() => document.getElementById('gSummary').innerText.split('\n')[0]);
      if (!summary.startsWith('✓ Ready to shoot')) throw new Error(`run ended: ${summary}`);
      await page.waitForFunction(() => window.__steps.every((s) => s.painted !== undefined));
      steps.push(...(await page.evaluate(() => window.__steps.slice())));
    }
    // The floor: the engine's own decode of the same bytes.
    const floor = await page.evaluate(decodeFloor, 5);
    await context.close();
    const toShown = steps.map((s) => s.shown - s.photo);
    const toPainted = steps.map((s) => s.painted - s.photo);
    console.log(`guided step, ${WIDTH} × ${HEIGHT} photo (${(floor.bytes / 1e6).toFixed(1)} MB), ${steps.length} photos in ${RUNS} runs:`);
    console.log(`  photo in → decision on the card: median ${ms(median(toShown))}, max ${ms(Math.max(...toShown))}`);
    console.log(`  photo in → first paint of it: median ${ms(median(toPainted))}, max ${ms(Math.max(...toPainted))}`);
    console.log(`    of which the page's decode: median ${ms(median(steps.map((s) => s.decoded - s.photo)))}`);
    console.log(`  floor, createImageBitmap of the same bytes: ${ms(floor.decode)}`);
  } finally {
    await harness.close();
  }
})().catch((err) => {
  console.error(err);
  process.exitCode = 1;
});
