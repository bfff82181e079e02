'use strict';

// A photo frame reads only the pixels a sample needs, straight from the decoded
// image, and every reading equals the one a natural-size copy of the photo
// gives: a click square, a dragged box and a region (the guided card area and
// its check), at the corners, on the edges, in the middle and across an edge.
const path = require('node:path');
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { openPage, useHarness } = require('./support/browser.js');

const harness = useHarness({ renderer: { entry: path.join(__dirname, 'support', 'sampler-reads-entry.js') } });

const W = 1600;
const H = 1200;
const point = (fx, fy) => ({ box: false, fx, fy, aspect: W / H });
const box = (f0, f1) => ({ box: true, f0: { fx: f0[0], fy: f0[1] }, f1: { fx: f1[0], fy: f1[1] }, aspect: W / H });
const region = (fx0, fy0, fx1, fy1) => ({ fx0, fy0, fx1, fy1 });

const SELECTIONS = [
  ['a click in the top-left corner', point(0, 0)],
  ['a click in the bottom-right corner', point(1, 1)],
  ['a click on the left edge', point(0, 0.5)],
  ['a click in the centre', point(0.5, 0.5)],
  ['a box across the right edge', box([0.9, 0.4], [1, 0.6])],
  ['a box dragged up and left', box([0.6, 0.7], [0.3, 0.2])],
  // Large enough that the sums read every other row and column.
  ['a box over the whole photo', box([0, 0], [1, 1])],
];
const REGIONS = [
  ['a region in the top-left corner', region(0, 0, 0.05, 0.05)],
  ['a region across the bottom edge', region(0.4, 0.95, 0.6, 1)],
  ['a region in the centre', region(0.45, 0.45, 0.55, 0.55)],
  ['a region past the right edge', region(1, 0.5, 1, 0.5)],
  ['the whole photo as a region', region(0, 0, 1, 1)],
];
// A textured JPEG, as a camera sends, and a PNG whose alpha varies, where a
// read that blended or skipped premultiplication would differ.
const PHOTOS = [
  ['a JPEG photo', { type: 'image/jpeg', alpha: false }],
  ['a PNG with alpha', { type: 'image/png', alpha: true }],
];

// Runs in the page: reads every case both ways and records the largest canvas
// drawn into while the frame loads and samples.
async function readBothWays([spec, selections, regions, w, h]) {
  const { KS, KSW, boxPixels, pointPatch, regionPixels, createImageSampler, state } = window.__sampling;
  const canvas = new OffscreenCanvas(w, h);
  const paint = canvas.getContext('2d');
  const texture = paint.createImageData(w, h);
  let seed = 11;
  for (let i = 0; i < texture.data.length; i += 4) {
    const x = (i / 4) % w;
    const y = Math.floor(i / 4 / w);
    seed = (seed * 1103515245 + 12345) >>> 0;
    texture.data.set([(x * 255) / w, (y * 255) / h, seed >>> 24, spec.alpha ? 40 + ((x + y) % 216) : 255], i);
  }
  paint.putImageData(texture, 0, 0);
  const blob = await canvas.convertToBlob({ type: spec.type, quality: 0.9 });
  const file = new File([blob], 'photo', { type: spec.type });

  const bitmap = await createImageBitmap(file);
  const copy = document.createElement('canvas');
  copy.width = bitmap.width;
  copy.height = bitmap.height;
  const natural = copy.getContext('2d', { willReadFrequently: true });
  natural.drawImage(bitmap, 0, 0);
  bitmap.close();
  const size = { w, h };
  const side = KSW.clickPatchSize(state.sampleSize, w, h);
  const expected = {
    selections: selections.map(([, sel]) => {
      if (!sel.box) {
        const patch = pointPatch(sel, size, side);
        return KS.sampleArea(natural, patch.px, patch.py, side, w, h);
      }
      const px = boxPixels(sel, size);
      return KS.sampleRect(natural, px.x0, px.y0, px.x1, px.y1, w, h);
    }),
    regions: regions.map(([, r]) => {
      const px = regionPixels(r, size);
      return KSW.patchStats(natural.getImageData(px.x, px.y, px.w, px.h).data, KS.CLIP_LEVEL);
    }),
  };

  let largestDrawnInto = 0;
  const draw = CanvasRenderingContext2D.prototype.drawImage;
  CanvasRenderingContext2D.prototype.drawImage = function (...args) {
    largestDrawnInto = Math.max(largestDrawnInto, this.canvas.width * this.canvas.height);
    return draw.apply(this, args);
  };
  const frame = (options) => {
    const wrap = document.createElement('div');
    const view = document.createElement('canvas');
    wrap.append(view);
    document.body.append(wrap);
    return createImageSampler({ canvas: view, wrap, ...options });
  };
  const actual = { selections: [], regions: [] };
  for (const [, sel] of selections) {
    localStorage.setItem('reads-selection', JSON.stringify(sel));
    const sampled = new Promise((resolve) => {
      frame({ keepSelection: true, storeKey: 'reads-selection', onSample: resolve }).loadFile(file);
    });
    actual.selections.push(await sampled);
  }
  const viewer = frame({});
  await viewer.loadFile(file);
  actual.regions = regions.map(([, r]) => viewer.sampleRegion(r));
  CanvasRenderingContext2D.prototype.drawImage = draw;
  return { expected, actual, largestDrawnInto };
}

describe('reading a photo straight from the decoded image', { concurrency: 2 }, () => {
  for (const [photo, spec] of PHOTOS) {
    test(`${photo}: every reading equals the natural copy's, and no canvas of the photo's size is drawn`, async (t) => {
      const { page, context, pageErrors } = await openPage(harness());
      t.after(() => context.close());
      const { expected, actual, largestDrawnInto } = await page.evaluate(readBothWays, [spec, SELECTIONS, REGIONS, W, H]);
      SELECTIONS.forEach(([name], i) => assert.deepEqual(actual.selections[i], expected.selections[i], name));
      REGIONS.forEach(([name], i) => assert.deepEqual(actual.regions[i], expected.regions[i], name));
      assert.ok(largestDrawnInto < W * H, `a ${largestDrawnInto}-pixel canvas was drawn into`);
      assert.deepEqual(pageErrors.map(String), []);
    });
  }
});
