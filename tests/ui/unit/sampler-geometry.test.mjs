import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  aspectMatches,
  backingSize,
  boxPixels,
  imageToCanvas,
  isClick,
  panCentre,
  parseSelection,
  pinchCentre,
  pointerToImage,
  pointPatch,
  regionPixels,
  viewWindow,
  wheelFactor,
  zoomView,
} from '../../../ui/src/sampler/geometry.js';

const near = (actual, expected, what) => assert.ok(Math.abs(actual - expected) < 1e-9, `${what}: ${actual} ≠ ${expected}`);

test('the view window is clamped into the image so a pan never runs past an edge', () => {
  const size = { w: 4000, h: 3000 };
  const cases = [
    [{ zoom: 1, cx: 0.5, cy: 0.5 }, { sx: 0, sy: 0, sw: 4000, sh: 3000 }],
    [{ zoom: 2, cx: 0.5, cy: 0.5 }, { sx: 1000, sy: 750, sw: 2000, sh: 1500 }],
    [{ zoom: 2, cx: 0, cy: 1 }, { sx: 0, sy: 1500, sw: 2000, sh: 1500 }],
    [{ zoom: 4, cx: 0.99, cy: 0.1 }, { sx: 3000, sy: 0, sw: 1000, sh: 750 }],
  ];
  for (const [view, expected] of cases) assert.deepEqual(viewWindow(size, view), expected, JSON.stringify(view));
});

test('image fractions map to the backing store and pointers map back through the on-screen rectangle', () => {
  const size = { w: 4000, h: 3000 };
  const win = viewWindow(size, { zoom: 2, cx: 0.5, cy: 0.5 });
  const canvas = { w: 1100, h: 825 };
  assert.deepEqual(imageToCanvas(0.25, 0.25, size, win, canvas), { x: 0, y: 0 });
  assert.deepEqual(imageToCanvas(0.5, 0.75, size, win, canvas), { x: 550, y: 825 });
  // The element is drawn at 550 × 412.5 layout pixels at (100, 50): half the backing store.
  const rect = { left: 100, top: 50, width: 550, height: 412.5 };
  const cases = [
    [100, 50, { fx: 0.25, fy: 0.25 }],
    [375, 256.25, { fx: 0.5, fy: 0.5 }],
    [650, 462.5, { fx: 0.75, fy: 0.75 }],
    [0, 9999, { fx: 0.25, fy: 0.75 }],
  ];
  for (const [x, y, expected] of cases) {
    const got = pointerToImage(x, y, rect, size, win);
    near(got.fx, expected.fx, `fx at ${x},${y}`);
    near(got.fy, expected.fy, `fy at ${x},${y}`);
  }
});

test('zoom clamps to 1–16, keeps the anchor in place and re-centres at 1', () => {
  const start = { zoom: 1, cx: 0.5, cy: 0.5 };
  const cases = [
    ['in about a corner point', start, 2, { fx: 0.1, fy: 0.9 }, { zoom: 2, cx: 0.3, cy: 0.7 }],
    ['past the top', { zoom: 10, cx: 0.5, cy: 0.5 }, 40, { fx: 0.5, fy: 0.5 }, { zoom: 16, cx: 0.5, cy: 0.5 }],
    ['back to 1 re-centres', { zoom: 3, cx: 0.1, cy: 0.2 }, 0.5, { fx: 0, fy: 0 }, { zoom: 1, cx: 0.5, cy: 0.5 }],
    ['a change under 1e-6 is none', { zoom: 16, cx: 0.2, cy: 0.2 }, 17, { fx: 0, fy: 0 }, null],
    ['at 1 a zoom out is none', start, 0.5, { fx: 0, fy: 0 }, null],
  ];
  for (const [name, view, wanted, anchor, expected] of cases) {
    const got = zoomView(view, wanted, anchor);
    if (expected === null) {
      assert.equal(got, null, name);
      continue;
    }
    for (const key of ['zoom', 'cx', 'cy']) near(got[key], expected[key], `${name} ${key}`);
  }
  // The anchor's image point sits at the same fraction across the canvas before and after.
  const size = { w: 1000, h: 1000 };
  const anchor = { fx: 0.3, fy: 0.6 };
  const before = { zoom: 2, cx: 0.4, cy: 0.55 };
  const after = zoomView(before, 5, anchor);
  const across = (view) => imageToCanvas(anchor.fx, anchor.fy, size, viewWindow(size, view), { w: 1, h: 1 });
  near(across(after).x, across(before).x, 'anchor x');
  near(across(after).y, across(before).y, 'anchor y');
});

test('the wheel step grows with the delta within 1.05–2, in for a negative delta', () => {
  const cases = [
    [-100, 1.25],
    [100, 1 / 1.25],
    [-4, 1.05],
    [-2000, 2],
    [800, 0.5],
  ];
  for (const [delta, factor] of cases) near(wheelFactor(delta), factor, `delta ${delta}`);
});

test('pan moves the centre by the pointer offset scaled to the window; pinch solves the centre under the fingers', () => {
  near(panCentre(0.5, 100, 500, 1000, 4000), 0.45, 'pan left');
  near(panCentre(0.05, -1000, 500, 1000, 4000), 0.55, "pan right");
  assert.equal(panCentre(0.1, 5000, 500, 1000, 4000), 0);
  const pinchCases = [
    [0.3, 0.5, 4, 0.3],
    [0.3, 1, 2, 0.05],
    [0.05, 1, 2, 0],
    [0.3, 0.2, 1, 0.5],
  ];
  for (const [grabbed, u, zoom, expected] of pinchCases) near(pinchCentre(grabbed, u, zoom), expected, `pinch ${grabbed} ${u} ${zoom}`);
});

test('a click is under 4 canvas pixels on both axes', () => {
  const cases = [
    [{ x: 10, y: 10 }, { x: 13, y: 13 }, true],
    [{ x: 10, y: 10 }, { x: 14, y: 10 }, false],
    [{ x: 10, y: 10 }, { x: 10, y: 6 }, false],
    [{ x: 10, y: 10 }, { x: 6.5, y: 13.9 }, true],
  ];
  for (const [start, end, click] of cases) assert.equal(isClick(start, end), click, JSON.stringify(end));
});

test('a kept selection fits a new image only within 1 % of its aspect', () => {
  const cases = [
    [4 / 3, { w: 4000, h: 3000 }, true],
    [4 / 3, { w: 4020, h: 3000 }, true],
    [4 / 3, { w: 4060, h: 3000 }, false],
    [4 / 3, { w: 6000, h: 4000 }, false],
    [undefined, { w: 4000, h: 3000 }, false],
    [0, { w: 4000, h: 3000 }, false],
    [Number.NaN, { w: 4000, h: 3000 }, false],
  ];
  for (const [aspect, size, keeps] of cases) assert.equal(aspectMatches(aspect, size), keeps, `${aspect} on ${size.w}×${size.h}`);
});

test('the backing store is at most 1100 px wide and never larger than the image', () => {
  assert.deepEqual(backingSize({ w: 6000, h: 4000 }), { w: 1100, h: 733 });
  assert.deepEqual(backingSize({ w: 800, h: 600 }), { w: 800, h: 600 });
  assert.deepEqual(backingSize({ w: 1100, h: 1 }), { w: 1100, h: 1 });
});

test('regions, points and boxes become pixels inside the image', () => {
  const size = { w: 200, h: 100 };
  assert.deepEqual(regionPixels({ fx0: 0.101, fy0: 0.2, fx1: 0.3, fy1: 0.415 }, size), { x: 20, y: 20, w: 40, h: 22 });
  assert.deepEqual(regionPixels({ fx0: 0.5, fy0: 0.5, fx1: 0.5, fy1: 0.5 }, size), { x: 100, y: 50, w: 1, h: 1 });
  assert.deepEqual(regionPixels({ fx0: -0.1, fy0: 0.9, fx1: 1.2, fy1: 1 }, size), { x: 0, y: 90, w: 200, h: 10 });
  const edge = pointPatch({ fx: 1, fy: 1 }, size, 3);
  assert.deepEqual([edge.px, edge.py], [199, 99]);
  assert.deepEqual(edge.region, { fx0: 197.5 / 200, fy0: 97.5 / 100, fx1: 1, fy1: 1 });
  const box = boxPixels({ box: true, f0: { fx: 0.75, fy: 0.1 }, f1: { fx: 0.25, fy: 0.6 } }, size);
  assert.deepEqual(box, { x0: 50, y0: 10, x1: 150, y1: 60, region: { fx0: 0.25, fy0: 0.1, fx1: 0.75, fy1: 0.6 } });
});

test('a stored selection that is malformed reads as none', () => {
  const point = { box: false, fx: 0.4, fy: 0.6, aspect: 1.5 };
  const box = { box: true, f0: { fx: 0.1, fy: 0.2 }, f1: { fx: 0.3, fy: 0.4 }, aspect: 4 / 3 };
  assert.deepEqual(parseSelection(JSON.stringify(point)), point);
  assert.deepEqual(parseSelection(JSON.stringify(box)), box);
  const bad = ['', 'null', '{', '[]', '42', '{"box":false,"fx":2,"fy":0.5}', '{"box":true,"f0":{"fx":0.1}}', '{"fx":0.1,"fy":0.1}'];
  for (const text of bad) assert.equal(parseSelection(text), null, text);
  assert.equal(parseSelection(null), null);
});
