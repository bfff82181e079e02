'use strict';
// The floor of the guided benches: the engine's own decode of the latest photo,
// the median of a few `createImageBitmap` runs over the same bytes. It runs in the
// page, handed to Playwright as a function and to WebDriver as script text.

async function decodeFloor(runs) {
  const blob = await (await fetch(window.shell.resourceUrl('latest', 'ksshot'))).blob();
  const times = [];
  for (let i = 0; i < runs; i += 1) {
    const t0 = performance.now();
    const bitmap = await createImageBitmap(blob);
    times.push(performance.now() - t0);
    bitmap.close();
  }
  times.sort((a, b) => a - b);
  return { bytes: blob.size, decode: times[Math.floor(runs / 2)] };
}

// A failure comes back as its text.
const decodeFloorScript = (runs) => `const done = arguments[0];
  (${decodeFloor})(${runs}).then(done, (error) => done(String(error)));`;

module.exports = { decodeFloor, decodeFloorScript };
