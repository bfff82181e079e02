'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const KS = require('../../../ui/color.js');

// A stand-in 2D context over an RGBA bitmap. It refuses any read that leaves
// the image, as a real canvas would silently pad it with transparent black.
function imageContext(width, height, pixelAt) {
  const bitmap = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) bitmap.set(pixelAt(x, y), (y * width + x) * 4);
  }
  const reads = [];
  const ctx = {
    getImageData(x, y, w, h) {
      assert.ok(x >= 0 && y >= 0 && w >= 1 && h >= 1 && x + w <= width && y + h <= height,
        `read (${x}, ${y}, ${w}, ${h}) leaves the ${width} × ${height} image`);
      reads.push({ x, y, w, h });
      const data = new Uint8ClampedArray(w * h * 4);
      for (let row = 0; row < h; row++) {
        const start = ((y + row) * width + x) * 4;
        data.set(bitmap.subarray(start, start + w * 4), row * w * 4);
      }
      return { width: w, height: h, data };
    },
  };
  return { ctx, reads, width, height };
}

// Red holds the column and green the row, so a mean names the pixels read.
function coordinateImage(width, height) {
  return imageContext(width, height, (x, y) => [x, y, 100, 255]);
}

function mean(from, to) {
  return (from + to) / 2;
}

test('sampleArea averages the block around the pixel', () => {
  const image = coordinateImage(100, 80);
  const area = (cx, cy, size) => KS.sampleArea(image.ctx, cx, cy, size, image.width, image.height);
  const cases = [
    { at: [50, 40, 5], columns: [48, 52], rows: [38, 42] },
    { at: [50, 40, 10], columns: [45, 54], rows: [35, 44] },
    { at: [0, 0, 10], columns: [0, 9], rows: [0, 9] },
    { at: [99, 79, 10], columns: [94, 99], rows: [74, 79] },
    { at: [2, 77, 10], columns: [0, 9], rows: [72, 79] },
    { at: [50, 40, 1], columns: [50, 50], rows: [40, 40] },
    { at: [50, 40, 0], columns: [50, 50], rows: [40, 40] },
  ];
  for (const { at, columns, rows } of cases) {
    assert.deepEqual(area(...at), { r: mean(...columns), g: mean(...rows), b: 100, clipped: false }, `at ${at}`);
  }
});

test('sampleArea clamps a block larger than the image or outside it', () => {
  const image = coordinateImage(100, 80);
  const area = (cx, cy, size) => KS.sampleArea(image.ctx, cx, cy, size, image.width, image.height);
  const cases = [
    { at: [50, 40, 1000], columns: [0, 99], rows: [0, 79] },
    { at: [500, -30, 4], columns: [99, 99], rows: [0, 3] },
    { at: [-500, 900, 3], columns: [0, 2], rows: [79, 79] },
  ];
  for (const { at, columns, rows } of cases) {
    assert.deepEqual(area(...at), { r: mean(...columns), g: mean(...rows), b: 100, clipped: false }, `at ${at}`);
  }
});

test('sampleArea works on a one-pixel image', () => {
  const image = imageContext(1, 1, () => [12, 34, 56, 255]);
  assert.deepEqual(KS.sampleArea(image.ctx, 0, 0, 50, 1, 1), { r: 12, g: 34, b: 56, clipped: false });
});

test('a block is clipped when any pixel reaches the clip level on any colour channel', () => {
  const withPixel = (pixel) => imageContext(20, 20, (x, y) => (x === 7 && y === 9 ? pixel : [120, 120, 120, 255]));
  const cases = [
    [[250, 0, 0, 255], true], [[0, 250, 0, 255], true], [[0, 0, 255, 255], true],
    [[249, 249, 249, 255], false], [[120, 120, 120, 0], false],
  ];
  for (const [pixel, clipped] of cases) {
    const image = withPixel(pixel);
    assert.equal(KS.sampleArea(image.ctx, 8, 8, 6, 20, 20).clipped, clipped, `pixel ${pixel}`);
    assert.equal(KS.sampleRect(image.ctx, 0, 0, 19, 19, 20, 20).clipped, clipped, `pixel ${pixel}`);
  }
});

test('means are never rounded', () => {
  const image = imageContext(3, 1, (x) => [10 + x, 20, 7 * x, 255]);
  assert.deepEqual(KS.sampleArea(image.ctx, 1, 0, 3, 3, 1), { r: 11, g: 20, b: 7, clipped: false });
  assert.deepEqual(KS.sampleRect(image.ctx, 0, 0, 1, 0, 3, 1), { r: 10.5, g: 20, b: 3.5, clipped: false, area: 2 });
});

test('sampleRect takes inclusive corners in any order, clamped to the image', () => {
  const image = coordinateImage(100, 80);
  const rect = (...corners) => KS.sampleRect(image.ctx, ...corners, image.width, image.height);
  const cases = [
    { corners: [10, 20, 19, 29], columns: [10, 19], rows: [20, 29] },
    { corners: [19, 29, 10, 20], columns: [10, 19], rows: [20, 29] },
    { corners: [19, 20, 10, 29], columns: [10, 19], rows: [20, 29] },
    { corners: [5, 5, 5, 5], columns: [5, 5], rows: [5, 5] },
    { corners: [-40, -40, 500, 500], columns: [0, 99], rows: [0, 79] },
    { corners: [150, 10, 120, 12], columns: [99, 99], rows: [10, 12] },
    { corners: [-9, -9, -1, -1], columns: [0, 0], rows: [0, 0] },
  ];
  for (const { corners, columns, rows } of cases) {
    const area = (columns[1] - columns[0] + 1) * (rows[1] - rows[0] + 1);
    assert.deepEqual(rect(...corners), { r: mean(...columns), g: mean(...rows), b: 100, clipped: false, area },
      `corners ${corners}`);
  }
});

test('a very large rectangle is read on a stride from its top-left pixel', () => {
  // Channels mark the position modulo 2 and 3, so the mean tells which
  // columns and rows were read.
  const image = imageContext(1500, 1500, (x, y) => [x % 2 ? 200 : 0, y % 2 ? 200 : 0, x % 3 ? 90 : 0, 255]);
  const rect = (...corners) => KS.sampleRect(image.ctx, ...corners, image.width, image.height);
  const cases = [
    { corners: [0, 0, 999, 999], area: 1000000, r: 0, g: 0 },
    { corners: [1, 1, 1000, 1000], area: 1000000, r: 200, g: 200 },
    { corners: [0, 1, 999, 1000], area: 1000000, r: 0, g: 200 },
  ];
  for (const { corners, area, r, g } of cases) {
    const sample = rect(...corners);
    assert.deepEqual([sample.r, sample.g, sample.area], [r, g, area], `corners ${corners}`);
  }
  const strideThree = rect(0, 0, 1499, 1499);
  assert.deepEqual([strideThree.b, strideThree.area], [0, 2250000]);
});

test('a rectangle within the read budget is read whole', () => {
  const image = imageContext(707, 707, (x) => [x % 2 ? 200 : 0, 0, 0, 255]);
  const sample = KS.sampleRect(image.ctx, 0, 0, 706, 706, 707, 707);
  assert.equal(sample.area, 499849);
  assert.equal(sample.r, (200 * 353) / 707);
});

test('a strided read visits only the rows it averages', () => {
  const image = imageContext(1200, 1000, (x, y) => [x % 2 ? 200 : 0, y % 2 ? 200 : 0, 0, 255]);
  const sample = KS.sampleRect(image.ctx, 0, 0, 1199, 999, 1200, 1000);
  assert.deepEqual(image.reads, Array.from({ length: 500 }, (_, i) => ({ x: 0, y: 2 * i, w: 1200, h: 1 })));
  assert.deepEqual([sample.r, sample.g, sample.area], [0, 0, 1200000]);
});
