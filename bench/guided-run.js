'use strict';
// The guided flash run of the end-to-end suite, timed: its wall time from
// Start to the summary, and for every photo the camera's part (shutter press
// to the photo's bytes in the page: the simulated body's shot, the transfer
// and the byte scheme) beside the page's part (bytes in to the next screen
// for the operator: decode, sampling, decision, drawing), with the engine's
// own decode of the same photo as the page's floor, the page's part allowed
// 1.15 × that floor. Run through bench/guided-run.sh. RUNS=N runs per
// live-view setting; PHOTO_WIDTH=N.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

process.env.E2E_ROOT ??= fs.mkdtempSync(path.join(os.tmpdir(), 'kestrane-guided-bench-'));
process.env.KESTRANE_BINARY ??= path.resolve(__dirname, '../build/kestrane');
const { BOOTHS, openBooth } = require('../tests/e2e/support/guided-operator');
const { decodeFloorScript } = require('./decode-floor.js');

const RUNS = Number(process.env.RUNS || 3);
// The page's part of a photo may take this many times the engine's own decode.
const PAGE_GOAL = 1.15;
const PHOTO_WIDTH = Number(process.env.PHOTO_WIDTH || 5664);

// Marks in the page's own clock: the shutter press (the countdown button reads
// "Capturing"), the photo's fetch from the byte scheme, its bytes in hand, the
// viewer's canvas sized for it, and every screen that waits on the operator or
// ends the run.
const RECORDER = `
  const marks = [];
  window.__marks = marks;
  const mark = (what, extra = {}) => marks.push({ what, t: performance.now(), ...extra });
  const pageFetch = window.fetch;
  window.fetch = function (url, ...rest) {
    const answer = pageFetch.call(this, url, ...rest);
    if (!String(url).includes('ksshot')) return answer;
    mark('fetch');
    return answer.then((response) => {
      const read = response.arrayBuffer.bind(response);
      response.arrayBuffer = () => read().then((bytes) => {
        mark('bytes', { size: bytes.byteLength });
        return bytes;
      });
      return response;
    });
  };
  const byId = (id) => document.getElementById(id);
  const shown = (id) => !byId(id).classList.contains('hidden');
  let capturing = false;
  const observer = new MutationObserver(() => {
    const primary = byId('gPrimary');
    const nowCapturing = primary.textContent.startsWith('⬤ Capturing');
    if (nowCapturing && !capturing) mark('shutter');
    capturing = nowCapturing;
    if (shown('gStop') && shown('gPrimary') && !primary.disabled) mark('screen', { title: byId('gTitle').textContent });
    else if (!shown('gStop') && shown('gSummary')) mark('end');
  });
  for (const id of ['gTitle', 'gInstruction', 'gPrimary', 'gStop', 'gSummary']) {
    observer.observe(byId(id), { subtree: true, childList: true, attributes: true, characterData: true });
  }
  // The viewer sizes its canvas for every photo it shows.
  new MutationObserver(() => mark('drawn')).observe(byId('gCanvas'), { attributes: true });`;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length ? sorted[Math.floor(sorted.length / 2)] : NaN;
};

// Each shot from its shutter press to the first operator screen or end after its bytes.
function shotsOf(marks) {
  const shots = [];
  let shot = null;
  for (const m of marks) {
    if (m.what === 'shutter') shot = { shutter: m.t };
    else if (shot && m.what === 'fetch' && shot.fetch === undefined) shot.fetch = m.t;
    else if (shot && m.what === 'bytes' && shot.bytes === undefined) shot.bytes = m.t;
    else if (shot?.bytes !== undefined && m.what === 'drawn' && shot.drawn === undefined) shot.drawn = m.t;
    else if (shot?.bytes !== undefined && (m.what === 'screen' || m.what === 'end')) {
      shots.push({ ...shot, shown: m.t, title: m.title ?? 'end' });
      shot = null;
    }
  }
  return shots;
}

async function oneRun(live) {
  const { session, operator } = await openBooth(`bench-${live ? 'live' : 'still'}`, BOOTHS.flash, {
    photoWidth: PHOTO_WIDTH,
  });
  try {
    await session.execute(`const toggle = document.getElementById('gLiveToggle');
      if ((toggle.getAttribute('aria-pressed') === 'true') !== arguments[0]) toggle.click();`, [live]);
    await session.execute(RECORDER);
    const t0 = Date.now();
    const result = await operator.run();
    const wall = Date.now() - t0;
    if (!result.summary.startsWith('✓ Ready to shoot')) throw new Error(`run did not converge: ${result.summary}`);
    const shots = shotsOf(await session.execute('return window.__marks'));
    // A 24-megapixel decode on a busy machine can outlast the driver's 30 s default.
    await session.send('POST', '/timeouts', { script: 300_000 });
    const floor = await session.executeAsync(decodeFloorScript(3));
    if (typeof floor === 'string') throw new Error(`decode floor: ${floor}`);
    const { decode } = floor;
    console.log(`  run: ${ms(wall)} wall, ${shots.length} photos, decode ${ms(decode)}`);
    return { wall, shots, decode, screens: result.screens.length };
  } finally {
    await session.quit();
  }
}

const ms = (value) => `${Math.round(value)} ms`;

async function main() {
  console.log(`guided flash run, photos ${PHOTO_WIDTH} × ${(PHOTO_WIDTH / 4) * 3}, ${RUNS} run(s) per live-view setting`);
  for (const live of [false, true]) {
    const runs = [];
    for (let i = 0; i < RUNS; i += 1) runs.push(await oneRun(live));
    const shots = runs.flatMap((r) => r.shots);
    console.log(`\nlive view ${live ? 'on' : 'off'}:`);
    console.log(`  wall time Start → summary  median ${ms(median(runs.map((r) => r.wall)))}` +
      `  (${runs.map((r) => ms(r.wall)).join(', ')}; ${runs[0].shots.length} photos, ${runs[0].screens} operator answers)`);
    console.log(`  per photo, camera: shutter → bytes in page   median ${ms(median(shots.map((s) => s.bytes - s.shutter)))}`);
    console.log(`    of which shot + transfer to native side     median ${ms(median(shots.map((s) => s.fetch - s.shutter)))}`);
    console.log(`    of which byte scheme into the page          median ${ms(median(shots.map((s) => s.bytes - s.fetch)))}`);
    console.log(`  per photo, page: bytes in → next screen      median ${ms(median(shots.map((s) => s.shown - s.bytes)))}` +
      `  max ${ms(Math.max(...shots.map((s) => s.shown - s.bytes)))}`);
    const drawn = shots.filter((s) => s.drawn !== undefined);
    console.log(`    of which bytes → photo drawn in the viewer   median ${ms(median(drawn.map((s) => s.drawn - s.bytes)))}`);
    console.log(`    of which photo drawn → screen shown          median ${ms(median(drawn.map((s) => s.shown - s.drawn)))}`);
    const floor = median(runs.map((r) => r.decode));
    const page = median(shots.map((s) => s.shown - s.bytes));
    console.log(`  floor: the engine's own decode of the photo  median ${ms(floor)}`);
    console.log(`  page / floor: ${(page / floor).toFixed(2)} ×   goal ≤ ${PAGE_GOAL} × = ${ms(PAGE_GOAL * floor)}`);
  }
}

main().then(
  () => fs.rmSync(process.env.E2E_ROOT, { recursive: true, force: true }),
  (error) => {
    console.error(error);
    process.exitCode = 1;
  },
);
