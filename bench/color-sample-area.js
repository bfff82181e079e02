'use strict';

// Times the averaging behind a click or drag on a 24-megapixel photo: a
// 2000 × 2000 block of a 6000 × 4000 RGBA bitmap. The stand-in context copies
// the asked rectangle out of the bitmap, as a canvas's getImageData does, so
// the figure includes that copy. Run: node bench/color-sample-area.js

const { performance } = require('node:perf_hooks');
const KS = require('../ui/color.js');

const IMAGE_WIDTH = 6000;
const IMAGE_HEIGHT = 4000;
const BLOCK = 2000;
const WARM_UP_CALLS = 5;
const TIMED_CALLS = 31;
const FRAME_BUDGET_MS = 16;

function noisyBitmap(width, height) {
  const data = new Uint8ClampedArray(width * height * 4);
  let seed = 12345;
  for (let i = 0; i < data.length; i++) {
    seed = (seed * 1103515245 + 12345) >>> 0;
    data[i] = seed >>> 24;
  }
  return data;
}

function canvasContext(bitmap, width) {
  return {
    getImageData(x, y, w, h) {
      const data = new Uint8ClampedArray(w * h * 4);
      for (let row = 0; row < h; row++) {
        const start = ((y + row) * width + x) * 4;
        data.set(bitmap.subarray(start, start + w * 4), row * w * 4);
      }
      return { width: w, height: h, data };
    },
  };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function timeCalls(ctx) {
  const centre = { x: IMAGE_WIDTH / 2, y: IMAGE_HEIGHT / 2 };
  const sample = () => KS.sampleArea(ctx, centre.x, centre.y, BLOCK, IMAGE_WIDTH, IMAGE_HEIGHT);
  for (let i = 0; i < WARM_UP_CALLS; i++) sample();
  const times = [];
  for (let i = 0; i < TIMED_CALLS; i++) {
    const start = performance.now();
    sample();
    times.push(performance.now() - start);
  }
  return times;
}

function main() {
  const ctx = canvasContext(noisyBitmap(IMAGE_WIDTH, IMAGE_HEIGHT), IMAGE_WIDTH);
  const medianMs = median(timeCalls(ctx));
  const pixelsPerSecond = (BLOCK * BLOCK) / (medianMs / 1000);
  console.log(`sampleArea ${BLOCK}x${BLOCK} of ${IMAGE_WIDTH}x${IMAGE_HEIGHT}, median of ${TIMED_CALLS} calls`);
  console.log(`median time per call: ${medianMs.toFixed(2)} ms`);
  console.log(`throughput: ${(pixelsPerSecond / 1e6).toFixed(1)} Mpixel/s`);
  console.log(`within one ${FRAME_BUDGET_MS} ms frame: ${medianMs <= FRAME_BUDGET_MS ? 'yes' : 'no'}`);
}

main();
