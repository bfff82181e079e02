'use strict';

// Times the shot check's EXIF reader on a 25 MB photo (run: node bench/workflow-exif.js).
// The reader walks segment headers only, so the figure should not depend on
// the size of the image data.

const { performance } = require('node:perf_hooks');
const { parseCanonShotWb } = require('../ui/workflow.js');
const { buildExifJpeg } = require('../tests/ui/unit/fixtures/exif-jpeg.js');

const FILE_BYTES = 25 * 1024 * 1024;
const ROUNDS = 20000;

function timePerCall(bytes, rounds) {
  const start = performance.now();
  for (let i = 0; i < rounds; i += 1) {
    if (parseCanonShotWb(bytes) === null) throw new Error('the fixture did not parse');
  }
  return ((performance.now() - start) / rounds) * 1000;
}

function main() {
  const small = buildExifJpeg();
  const large = buildExifJpeg({ scanBytes: FILE_BYTES - small.length });
  const firstCall = timePerCall(large, 1);
  timePerCall(large, 1000);
  const perCallLarge = timePerCall(large, ROUNDS);
  const perCallSmall = timePerCall(small, ROUNDS);
  console.log(`file: ${(large.length / 1024 / 1024).toFixed(1)} MB`);
  console.log(`first (cold) call: ${firstCall.toFixed(1)} µs`);
  console.log(`parseCanonShotWb, 25 MB file: ${perCallLarge.toFixed(2)} µs per call (${ROUNDS} calls)`);
  console.log(`parseCanonShotWb, ${small.length}-byte file: ${perCallSmall.toFixed(2)} µs per call (${ROUNDS} calls)`);
}

main();
